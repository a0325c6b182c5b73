#include "shell/shell.h"

#include "lib/alert.h"
#include "lib/bankMigration.h"
#include "lib/inputData.h"
#include "lib/store.h"
#include "platform/clock.h"
#include "platform/composer.h"
#include "platform/display.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/scrollview.h"
#include "scenes/level0.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcShell, "vastelo.shell")

namespace vastelo {

using namespace platform;

namespace {
constexpr double kFirstScreenDelayMs = 400;
constexpr double kUsageTimerMs = 10000;
constexpr double kTrackingRetryMs = 3000;
constexpr int kTrackingRetries = 10;
constexpr double kVersionDate = 20190603;
const QString kQuiz = QStringLiteral("quiz");

// The start-up trace (QT_LOGGING_RULES="vastelo.startup.debug=true"): each step's time since
// the program's libraries were loaded, to see where the first screen's time goes.
Q_LOGGING_CATEGORY(lcStartup, "vastelo.startup", QtWarningMsg)
const QElapsedTimer &sinceLoad()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// Starts the timer while the program is being loaded, before main().
const bool kTimerStarted = sinceLoad().isValid();

void trace(const char *step)
{
    qCDebug(lcStartup, "%7.1f ms  %s", double(sinceLoad().nsecsElapsed()) / 1e6, step);
}
}  // namespace

Shell::Shell(Context &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

void Shell::start()
{
    trace("start-up sequence begins");
    Globals &g = m_ctx.g;
    Store &store = m_ctx.store;
    // What the start-up writes (counters, reset settings, first values) is one action: one
    // synced journal instead of a synced write per file.
    StoreAction action(store);
    const Profile profile = m_ctx.stage.profile();

    // 1. The random generator.
    m_ctx.clock.seed(std::uint32_t(m_ctx.clock.unixTime()));
    // 2. The counters; the usage time read now is the base of every later write.
    g.sumUsedTime = store.readKeyFile(QStringLiteral("sumUsedTime"));
    store.readKeyFile(QStringLiteral("sumRightNum"));
    store.readKeyFile(QStringLiteral("sumAllNum"));
    m_startTime = m_ctx.clock.now();
    g.appStartTime = m_startTime;
    // 3. System bars.
    m_ctx.native.setStatusBar(StatusBarStyle::TranslucentLight);
    if (profile == Profile::Android)
        m_ctx.native.setSystemUiMode(SystemUiMode::ImmersiveSticky);
    // 4. The profile module: its first use starts the question-update check.
    m_update = std::make_unique<QuestionUpdate>(m_ctx, this);
    m_update->startIfDue();
    inputData::mainInfo(g, store, m_ctx.settings);
    // Question ids of re-cut books are renamed before any screen reads a per-question file.
    bankMigration::run(store, g.input_level0ccc);
    // 5. The custom category.
    g.input_titleText << inputData::kCustomCategory;
    g.input_level0ccc.push_back(CategoryRecord{QString(), inputData::kCustomCategory,
                                               QStringLiteral("我下載的試題"),
                                               QStringLiteral("myQuiz"), QString(), QString()});
    g.input_level0ccc.push_back(CategoryRecord{QString(), inputData::kCustomCategory,
                                               QStringLiteral("我製作的試題"),
                                               QStringLiteral("myQuiz"), QString(), QString()});
    // 6. Rows without a chapter code.
    for (size_t i = g.input_level0ccc.size(); i-- > 0;) {
        if (g.input_level0ccc[i].P.isEmpty())
            g.input_level0ccc.erase(g.input_level0ccc.begin() + long(i));
    }
    // 7. Fixed orders on the desktop build.
    if (profile == Profile::Win) {
        store.writeKeyFile(QStringLiteral("setting_random_answer"), 1);
        store.writeKeyFile(QStringLiteral("setting_random"), 1);
    }
    // 8. The word lookup's helpers are plain functions of lib/ (urlEncode, webDictionary).
    // 9. Layout metrics.
    computeInsets();
    // 10. Light or dark.
    const double mode = store.readKeyNumber(QStringLiteral("page07_mode11")).value_or(0);
    g.mainBgColor = std::abs(1 - mode);
    g.ipadScale = 1;
    m_ctx.stage.setBackgroundColor(g.darkMode() ? Color::rgb255(25, 28, 40)
                                                : Color::grey(*g.mainBgColor));
    m_ctx.native.setDarkMode(g.darkMode());
    // 11. The theme colour.
    loadTheme();
    // 12. addTopBar is lib/topBar.
    // 13. Tracking authorisation, everywhere but Android; its status is read once, here.
    if (profile != Profile::Android &&
        m_ctx.native.trackingStatus() == TrackingStatus::Undetermined) {
        m_ctx.clock.after(kTrackingRetryMs, [this] { m_ctx.native.requestTracking({}); },
                          kTrackingRetries, this);
    }
    // 14. The back key.
    if (profile == Profile::Android) {
        m_ctx.native.setBackKeyHandler([this](KeyPhase phase) {
            return phase == KeyPhase::Up && onBackKey();
        });
    }
    // 15. The usage timer.
    m_ctx.clock.after(kUsageTimerMs, [this] {
        const double base = parseNumber(m_ctx.g.sumUsedTime).value_or(0);
        m_ctx.store.writeKeyFile(QStringLiteral("sumUsedTime"),
                                 base + std::floor(m_ctx.clock.now() - m_startTime));
    }, 0, this);
    // 16. The first screen.
    m_ctx.clock.after(kFirstScreenDelayMs, [this] { openFirstScreen(); }, 1, this);
    trace("start-up sequence done; the first screen waits its delay");
    // The wait is idle time: the fonts, and the book list that a returning user meets, are
    // made ready in it.
    m_ctx.clock.after(
        0, [this] { warmUpFirstScreen(); }, 1, this);
    // 17. The desktop resume record and the exit handler.
    if (profile == Profile::Win) {
        g.LLLLL = QJsonObject();
        m_ctx.native.setApplicationExitHandler([this] { onApplicationExit(); });
        const auto loaded = store.loadJsonTable(QStringLiteral("LLLLL.json"), JsonKind::Object);
        if (loaded && loaded->isObject())
            g.LLLLL = loaded->toObject();
        else
            g.LLLLL.reset();
    }
}

void Shell::computeInsets()
{
    Globals &g = m_ctx.g;
    const Metrics m = m_ctx.stage.metrics();
    g.topBgY0 = std::max(m.safeAreaTop, m.statusBarHeight);
    g.topBgY = 33 * m.aspectFactor;
    g.bottomHeight = std::max(0.0, 480 - g.topBgY0 - m.safeAreaHeight);
}

void Shell::loadTheme()
{
    Globals &g = m_ctx.g;
    Store &store = m_ctx.store;
    const QJsonArray start{g.input_startColor.r, g.input_startColor.g, g.input_startColor.b};
    auto rgbs = store.loadJsonTable(QStringLiteral("rgbs.json"), JsonKind::Array);
    if (!rgbs) {
        store.saveJsonTable(QJsonValue(start), QStringLiteral("rgbs.json"));
        rgbs = QJsonValue(start);
    }
    const auto version = store.readKeyNumber(QStringLiteral("versionDate"));
    if (!version || *version < kVersionDate) {
        // A date stamp that is not a number is as old as no date stamp.
        store.writeKeyFile(QStringLiteral("versionDate"), QStringLiteral("20190603"));
        store.saveJsonTable(QJsonValue(start), QStringLiteral("rgbs.json"));
        rgbs = QJsonValue(start);
    }
    const QJsonArray c = rgbs->toArray();
    if (c.size() >= 3 && c[0].isDouble() && c[1].isDouble() && c[2].isDouble()) {
        g.rgb1 = c[0].toDouble();
        g.rgb2 = c[1].toDouble();
        g.rgb3 = c[2].toDouble();
    } else {
        qCWarning(lcShell) << "rgbs.json holds no colour; using the start colour";
        g.rgb1 = g.input_startColor.r;
        g.rgb2 = g.input_startColor.g;
        g.rgb3 = g.input_startColor.b;
    }
}

void Shell::warmUpFirstScreen()
{
    platform::openFonts();
    trace("the fonts are open");
    const auto select0 = m_ctx.store.readKeyNumber(QStringLiteral("select0"));
    if (select0 && *select0 == 0)
        return;
    Level0Scene::warmUp(m_ctx);
    trace("the book list is ready to be built");
}

void Shell::openFirstScreen()
{
    computeInsets();
    m_ctx.g.isNetWorkConnection = true;
    const auto select0 = m_ctx.store.readKeyNumber(QStringLiteral("select0"));
    const bool none = select0 && *select0 == 0;
    trace("first screen opens");
    m_ctx.composer.gotoScene(none ? QStringLiteral("covermenu") : QStringLiteral("level0"));
    trace("first screen built");
    prefetchBanks();
}

// The banks are decoded while the first screen is looked at, one bank every other frame (a
// fraction of a frame each), so that the first chapter list finds them decoded as every later
// one does.
void Shell::prefetchBanks()
{
    QStringList names;
    for (const inputData::TradeBank &b : inputData::tradeBanks())
        names << b.prefix;
    names << QStringLiteral("common1") << QStringLiteral("common2") << inputData::entranceKeys();
    constexpr double kEveryOtherFrameMs = 2000.0 / 60;
    auto next = std::make_shared<qsizetype>(0); // the clock may call copies of the function
    m_ctx.clock.after(kEveryOtherFrameMs,
                      [names, next] {
                          if (*next < names.size())
                              inputData::bank(names[(*next)++]);
                      },
                      int(names.size()), this);
}

bool Shell::onBackKey()
{
    Globals &g = m_ctx.g;
    if (!g.previousPage && !g.formGroup && !g.notebookGroup) {
        roundedAlert(m_ctx, QStringLiteral("提示"), QStringLiteral("是否要結束程式?"), nullptr,
                     [this] { m_ctx.native.exitApp(); });
        return true;
    }
    if (g.formGroup) {
        g.formGroup->removeSelf();
        g.formGroup = nullptr;
        return true;
    }
    if (g.webGroup) {
        g.webGroup->removeSelf();
        g.webGroup = nullptr;
        if (g.webView) {
            g.webView->deleteLater();
            g.webView = nullptr;
        }
        return true;
    }
    if (g.notebookGroup) {
        m_ctx.native.setKeyboardFocus(nullptr);
        g.notebookGroup->removeSelf();
        g.notebookGroup = nullptr;
        return true;
    }
    if (m_ctx.composer.currentName() == kQuiz) {
        roundedAlert(m_ctx, QStringLiteral("提示"), QStringLiteral("是否要結束測驗?"), nullptr,
                     [this] {
                         if (m_ctx.composer.currentName() == kQuiz && m_ctx.g.previousPage)
                             m_ctx.composer.gotoScene(*m_ctx.g.previousPage);
                     });
        return true;
    }
    if (g.previousPage)
        m_ctx.composer.gotoScene(*g.previousPage);
    return true;
}

void Shell::onApplicationExit()
{
    Globals &g = m_ctx.g;
    QJsonObject record;
    if (m_ctx.composer.currentName() == kQuiz) {
        record.insert(QStringLiteral("select11"), g.select11);
        record.insert(QStringLiteral("select1"), g.select1);
        record.insert(QStringLiteral("select2"), g.select222);
        record.insert(QStringLiteral("nowNum"), g.nowNum222);
    }
    m_ctx.store.saveJsonTable(QJsonValue(record), QStringLiteral("LLLLL.json"));
}

}  // namespace vastelo
