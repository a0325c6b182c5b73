#include "shell/tour.h"

#include "lib/question.h"
#include "platform/composer.h"
#include "platform/driver.h"
#include "platform/native/native.h"
#include "shell/app.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace vastelo {

using namespace platform;

namespace {

const QString kCategory = QStringLiteral("丙級檢定題庫");
const QString kBook = QStringLiteral("烘焙食品");
constexpr double kSettleMs = 300;        // a screen's timers and transitions run out in this time
constexpr double kResultsCountMs = 1500; // the results count the new stars in after 1 s
constexpr int kMostQuestionsTried = 40;

/// One walk in one mode. Every step names the screen it expects; `fail` stops the walk.
class Walk {
public:
    Walk(const TourOptions &options, bool dark, QStringList &saved)
        : m_options(options), m_dark(dark), m_saved(saved)
    {}

    /// Runs the walk; the first failed step, or empty.
    QString run();

private:
    bool boot();
    bool step(const QString &name, const QString &scene, const QString &mustShow = {},
              double settleMs = kSettleMs);
    bool tap(const QString &key, const QString &what);
    const Question *shownQuestion() const;
    bool answer(bool right);
    bool findExplainedQuestion();

    const TourOptions &m_options;
    bool m_dark;
    QStringList &m_saved;
    QTemporaryDir m_docs;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Driver> m_driver;
    QString m_failure;
};

bool Walk::boot()
{
    if (!m_docs.isValid()) {
        m_failure = QStringLiteral("no scratch documents folder");
        return false;
    }
    // Questions in the bank's order (the settings screen's choice), so that every walk meets
    // the same questions; dark mode for the second walk.
    std::vector<std::pair<QString, QByteArray>> keys{{QStringLiteral("setting_random"), "1"}};
    if (m_dark)
        keys.emplace_back(QStringLiteral("page07_mode11"), "0.95");
    for (const auto &[key, value] : keys) {
        QFile file(m_docs.filePath(key));
        if (!file.open(QIODevice::WriteOnly) || file.write(value) != value.size()) {
            m_failure = QStringLiteral("cannot prepare the scratch folder");
            return false;
        }
    }
    AppOptions o;
    o.documentsDir = m_docs.path();
    o.profile = m_options.profile;
    o.clockMode = Clock::Mode::Virtual;
    o.windowSize = m_options.windowSize;
    o.settings = m_options.settings;
    m_app = std::make_unique<App>(o);
    m_app->clock().setWallTime(QDateTime::currentSecsSinceEpoch());
    // The tour stays inside the app: no browser, store page or exit.
    m_app->native().setBrowserHook([](const QUrl &) {});
    m_app->native().setStoreHook([](const StoreRequest &) {});
    m_app->native().setExitHook([] {});
    m_driver = std::make_unique<Driver>(m_app->stage(), m_app->native());
    m_app->start();
    m_driver->advance(400 + kSettleMs);
    return true;
}

bool Walk::step(const QString &name, const QString &scene, const QString &mustShow,
                double settleMs)
{
    m_driver->advance(settleMs);
    const QString current = m_app->composer().currentName();
    if (current != scene) {
        m_failure =
            QStringLiteral("%1: expected the screen %2, found %3").arg(name, scene, current);
        return false;
    }
    if (!mustShow.isEmpty() && !m_driver->find(mustShow)) {
        m_failure = QStringLiteral("%1: %2 is not shown").arg(name, mustShow);
        return false;
    }
    const QString file = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(m_options.screenshotsDir)
                             .arg(m_saved.size() + 1, 2, 10, QLatin1Char('0'))
                             .arg(m_dark ? QStringLiteral("dark") : QStringLiteral("light"), name);
    if (!m_app->stage().grab().save(file)) {
        m_failure = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    m_saved << file;
    return true;
}

bool Walk::tap(const QString &key, const QString &what)
{
    if (m_driver->tap(key))
        return true;
    m_failure = QStringLiteral("%1: %2 is not shown").arg(what, key);
    return false;
}

const Question *Walk::shownQuestion() const
{
    const Globals &g = m_app->globals();
    const int at = g.nowNum222 - 1;
    return at >= 0 && at < int(g.quizArray.size()) ? &g.quizArray[std::size_t(at)] : nullptr;
}

bool Walk::answer(bool right)
{
    const Question *q = shownQuestion();
    if (!q || q->R.size() != 1) {
        m_failure = QStringLiteral("the question shown takes no single answer");
        return false;
    }
    const QChar key = q->R.front();
    for (const QChar letter : QStringLiteral("ABCDEF")) {
        if ((letter == key) == right && m_driver->find(QStringLiteral("option") + letter))
            return tap(QStringLiteral("option") + letter, QStringLiteral("answer"));
    }
    m_failure = QStringLiteral("no option to answer with");
    return false;
}

/// Moves on to the next question that has a written explanation, so that the wrong answer
/// there opens "解析".
bool Walk::findExplainedQuestion()
{
    for (int i = 0; i < kMostQuestionsTried; ++i) {
        if (!tap(QStringLiteral("下一題"), QStringLiteral("next question")))
            return false;
        const Question *q = shownQuestion();
        if (q && q->R.size() == 1 && q->Link && !q->Link->isEmpty())
            return true;
    }
    m_failure = QStringLiteral("no question with an explanation in reach");
    return false;
}

QString Walk::run()
{
    if (!boot())
        return m_failure;
    const QString chapter = [this] {
        for (const CategoryRecord &r : m_app->globals().input_level0ccc)
            if (r.B == kCategory && r.C == kBook)
                return r.A;
        return QString();
    }();
    const bool ok =
        step(QStringLiteral("category-menu"), QStringLiteral("covermenu"), kCategory) &&
        tap(kCategory, QStringLiteral("category")) &&
        step(QStringLiteral("book-list"), QStringLiteral("level0")) &&
        tap(QStringLiteral("bookCard:") + kBook, QStringLiteral("book")) &&
        step(QStringLiteral("chapter-list"), QStringLiteral("level1"), chapter) &&
        tap(chapter, QStringLiteral("chapter")) &&
        step(QStringLiteral("question"), QStringLiteral("quiz")) && answer(true) &&
        step(QStringLiteral("right-answer"), QStringLiteral("quiz"),
             QStringLiteral("rightMark")) &&
        findExplainedQuestion() && answer(false) &&
        step(QStringLiteral("wrong-answer"), QStringLiteral("quiz"),
             QStringLiteral("wrongMark")) &&
        tap(QStringLiteral("heartButton"), QStringLiteral("heart")) &&
        tap(QStringLiteral("解析"), QStringLiteral("explanation")) &&
        step(QStringLiteral("explanation"), QStringLiteral("quiz"),
             QStringLiteral("explanationText")) &&
        tap(QStringLiteral("結束測驗"), QStringLiteral("end")) &&
        tap(QStringLiteral("YES"), QStringLiteral("end prompt")) &&
        step(QStringLiteral("results"), QStringLiteral("gameover"),
             QStringLiteral("gameoverScore"), kResultsCountMs) &&
        tap(QStringLiteral("返 回"), QStringLiteral("back from the results")) &&
        tap(QStringLiteral("statisticsButton"), QStringLiteral("statistics")) &&
        step(QStringLiteral("statistics"), QStringLiteral("statistics")) &&
        tap(QStringLiteral("backBtn"), QStringLiteral("back from the statistics")) &&
        tap(QStringLiteral("heartArea"), QStringLiteral("hearts")) &&
        step(QStringLiteral("hearts-panel"), QStringLiteral("level1"),
             QStringLiteral("測驗加入愛心的題目")) &&
        tap(QStringLiteral("NO"), QStringLiteral("close the panel")) &&
        step(QStringLiteral("chapter-list-after"), QStringLiteral("level1"),
             QStringLiteral("heartArea"));
    m_driver.reset();
    m_app.reset();
    return ok ? QString() : m_failure;
}

} // namespace

TourResult runTour(const TourOptions &options)
{
    TourResult result;
    if (!QDir().mkpath(options.screenshotsDir)) {
        result.failure = QStringLiteral("cannot create %1").arg(options.screenshotsDir);
        return result;
    }
    for (const bool dark : {false, true}) {
        Walk walk(options, dark, result.saved);
        result.failure = walk.run();
        if (!result.failure.isEmpty())
            break;
    }
    return result;
}

} // namespace vastelo
