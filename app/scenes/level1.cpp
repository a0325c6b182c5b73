#include "scenes/level1.h"

#include "bank/proofreading.h"
#include "lib/alert.h"
#include "lib/btn.h"
#include "lib/inputData.h"
#include "lib/launchQuiz.h"
#include "lib/quizRun.h"
#include "lib/saveProgress.h"
#include "lib/store.h"
#include "lib/topBar.h"
#include "lib/uploadQuiz.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"
#include "scenes/codeEntry.h"
#include "scenes/quizMenu.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcLevel1, "vastelo.level1")

namespace vastelo {

using namespace platform;
namespace cl = chapterList;

namespace {
const Color kDarkBackground = Color::rgb255(25, 28, 40);
const Color kDarkContinue = Color::rgb255(44, 82, 140);
constexpr double kTitleSize = 16, kTitleMaxWidth = 220;
const QString kBookList = QStringLiteral("level0");
} // namespace

Level1Scene::Level1Scene(Context &ctx) : m_ctx(ctx) {}

std::unique_ptr<Scene> makeLevel1Scene(Context &ctx)
{
    return std::make_unique<Level1Scene>(ctx);
}

void Level1Scene::create()
{
    m_ctx.g.previousPage = QStringLiteral("level0");
}

void Level1Scene::willShow()
{
    build();
}

void Level1Scene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty() && previous != name())
        composer().removeScene(previous);
    resumeDesktopQuiz();
}

void Level1Scene::willHide()
{
    hideHint();
    // The reports belong to the list: they do not follow the user into a quiz.
    for (const AlertId id : m_openChecks)
        m_ctx.native.cancelAlert(id);
    m_openChecks.clear();
    m_checkQueue.clear();
    m_nextCheck = 0;
}

void Level1Scene::reload()
{
    hideHint();
    clock().cancel(m_unlockTimer);
    clock().cancel(m_scrollTimer);
    m_unlockTimer = m_scrollTimer = 0;
    m_rowsLocked = false;
    // Reloads come from touch handlers of what is being replaced: take it off the stage now
    // and let it be freed once the handler has returned.
    if (m_root)
        m_root->removeSelf();
    m_root = nullptr;
    m_list = nullptr;
    m_ctx.g.previousPage = QStringLiteral("level0");
    build();
    resumeDesktopQuiz();
}

void Level1Scene::build()
{
    Globals &g = m_ctx.g;
    m_root = new Group(view());
    auto *bg = new Rect(m_root, 160, 240, 320, 480);
    bg->setFillColor(g.darkMode() ? kDarkBackground : Color{1, 1, 1, 1});

    clock().seed(std::uint32_t(clock().unixTime()));
    collectChapters();
    runDesktopQuestionChecks();

    // Counts of hearts, notes and stars; the star store exists after the first visit. One that
    // is there already would be written back as it was read, so it is left alone.
    const cl::RecordTables records = cl::RecordTables::load(m_ctx.store);
    m_figures = cl::rowFigures(m_chapters, records);
    if (!m_ctx.store.loadJsonTable(saveProgress::kFileName, JsonKind::Object))
        m_ctx.store.saveJsonTable(QJsonValue(records.saveProgress), saveProgress::kFileName);

    m_starPicture = cl::starPicture(m_ctx.store.readKeyNumber(QStringLiteral("starType")));
    m_rowKey = cl::rowKey(g.select0, g.select1);
    m_remembered =
        cl::rememberedRow(m_ctx.store.loadJsonTable(cl::kSelect2File, JsonKind::Object), m_rowKey);

    drawTopBar();
    const double bottom = drawContinueButton();
    drawList(bottom);
    drawTopBarButtons();
    scrollToRememberedRow();
}

void Level1Scene::collectChapters()
{
    Globals &g = m_ctx.g;
    m_customCategory = g.select0 == inputData::kCustomCategory;
    m_madeBook = m_customCategory && g.select1 == cl::kMadeBook;
    m_downloadedBook = m_customCategory && g.select1 == cl::kDownloadedBook;
    m_bookCode = cl::bookCode(g.ccc, g.select0, g.select1);

    // A custom book's chapters are its quizzes alone; a bank book's come from the banks,
    // decoded once per run and copied here only for the book's own chapters.
    std::optional<cl::CustomBook> custom;
    if (m_madeBook || m_downloadedBook) {
        custom = cl::assembleCustomBook(m_ctx.store, g.select0, g.select1);
        g.ccc = custom->records;
    }

    const double r = m_ctx.stage.metrics().aspectFactor;
    m_rowHeight = std::min(52 * r, 49.0);
    g.quizArray.clear();
    g.gameoverStarCount = g.gameoverStarCountAll = 0;
    m_starCount.clear();
    m_starCountAll.clear();

    g.cccVersion = cl::bookVersion(g.ccc, g.select0, g.select1, g.cccVersion);
    if (m_ctx.stage.profile() == Profile::Win)
        proofread(custom ? custom->questions : inputData::bookQuestions(g));
    if (custom)
        m_chapters = cl::bookChapters(g.ccc, g.select0, g.select1, custom->questions, &*custom);
    else
        m_chapters =
            cl::bookChapters(g.ccc, g.select0, g.select1, inputData::bookQuestions(g));
}

void Level1Scene::proofread(const QuestionsByChapter &lists)
{
    const Globals &g = m_ctx.g;
    std::vector<desktopChecks::ChapterList> chapters;
    m_answerKeys.clear();
    for (const CategoryRecord &r : g.ccc) {
        if (r.C != g.select1 || r.B != g.select0)
            continue;
        const auto list = lists.find(r.P);
        if (list == lists.end() || list->second.empty())
            continue;
        chapters.emplace_back(r.P, &list->second);
        m_answerKeys.insert(r.P, proofreading::answerKey(list->second));
    }
    const QStringList mutedList = desktopChecks::loadMuted(m_ctx.store);
    const QSet<QString> muted(mutedList.begin(), mutedList.end());
    m_checkQueue = desktopChecks::bookAlerts(chapters, muted);
}

void Level1Scene::runDesktopQuestionChecks()
{
    // A new build checks again from the start: what the last one still had queued is dropped.
    m_nextCheck = 0;
    m_firstFailingKey = m_checkQueue.empty() ? QString() : m_checkQueue.front().key;
    showQueuedChecks();
}

void Level1Scene::showQueuedChecks()
{
    // A book with hundreds of suspect questions opens a few alerts at a time; they leave the
    // list usable, and each one answered lets the next one in.
    constexpr std::size_t kOpenAtOnce = 3;
    while (m_openChecks.size() < kOpenAtOnce && m_nextCheck < m_checkQueue.size()) {
        const desktopChecks::CheckAlert &a = m_checkQueue[m_nextCheck++];
        QPointer<Level1Scene> self(this);
        Store *store = &m_ctx.store;
        const QString first = m_firstFailingKey;
        auto id = std::make_shared<AlertId>(0);
        *id = m_ctx.native.showNotice(
            a.key, a.message, {QStringLiteral("OK"), QStringLiteral("不再顯示")},
            [self, store, first, id](int index) {
                // "不再顯示" mutes the build's first failing question, whichever alert it is on.
                if (index == 2 && !first.isEmpty())
                    desktopChecks::mute(*store, first);
                if (!self)
                    return;
                std::erase(self->m_openChecks, *id);
                self->showQueuedChecks();
            });
        m_openChecks.push_back(*id);
    }
}

void Level1Scene::resumeDesktopQuiz()
{
    Globals &g = m_ctx.g;
    if (m_ctx.stage.profile() != Profile::Win || !g.LLLLL ||
        composer().previousName() != kBookList)
        return;
    const QJsonValue recorded = g.LLLLL->value(QStringLiteral("select2"));
    if (!recorded.isDouble() || !m_list)
        return;
    composer().removeScene(kBookList);
    const int select222 = g.select222 != 0 ? g.select222 : int(recorded.toDouble());
    // The record walks on once: the quiz takes its position, and a list that has nothing to
    // ask on the remembered row does not try again on its reload.
    g.LLLLL->remove(QStringLiteral("select2"));
    g.desktopResumeLaunch = true;
    launch(m_remembered, QuizFilter{});
    g.select222 = select222;
}

void Level1Scene::drawTopBar()
{
    const Globals &g = m_ctx.g;
    addTopBar(g, QString(), 160, m_root);
    auto *title = new Text(m_root, g.select1, 160, g.topBgY0 + g.topBgY / 2,
                           TextOptions{Font::Sans, kTitleSize, 0, TextAlign::Center});
    title->setColor({1, 1, 1, 1});
    title->setObjectName(QStringLiteral("level1Title"));
    title->setFontSize(cl::shrinkToFit(kTitleSize, 0.5, 12, kTitleMaxWidth, [title](double s) {
        title->setFontSize(s);
        return title->width();
    }));
}

double Level1Scene::drawContinueButton()
{
    Globals &g = m_ctx.g;
    const double bottom = 480 - g.bottomHeight;
    // A run whose files cannot all be used is not offered: its row starts a fresh quiz.
    if (!cl::showsContinue(m_ctx.store.loadJsonTable(cl::kContinueFile, JsonKind::Object),
                           g.select0, g.select1) ||
        !canResume(m_ctx.store))
        return bottom;
    const double h = std::min(44 * m_ctx.stage.metrics().aspectFactor, 44.0);
    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = 320;
    o.height = h;
    o.fill = g.darkMode() ? kDarkContinue : Color{g.rgb1, g.rgb2, g.rgb3, 1};
    o.fillOver = {o.fill.r, o.fill.g, o.fill.b, 0.6};
    o.label = QStringLiteral("繼 續 測 驗");
    o.labelOptions = TextOptions{Font::Sans, 15, 0, TextAlign::Center};
    o.labelColor = {1, 1, 1, 1};
    o.labelColorOver = {1, 1, 1, 0.6};
    o.onRelease = [this](const TouchEvent &) {
        m_ctx.g.continueQuizMode = true;
        composer().gotoScene(QStringLiteral("quiz"));
    };
    auto *button = new Button(m_root, 160, bottom - h / 2, o);
    button->setObjectName(QStringLiteral("continueButton"));
    return bottom - h;
}

void Level1Scene::drawList(double bottom)
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    TableViewOptions o;
    o.scroll.left = 0;
    o.scroll.top = g.topBgY0 + g.topBgY;
    o.scroll.width = 320;
    o.scroll.height = std::max(0.0, bottom - o.scroll.top);
    o.onRowRender = [this](TableRow &row) { renderRow(row); };
    o.onRowTouch = [this](const RowTouchEvent &e) { rowTouched(e); };
    o.noLines = true; // each row draws its own separator
    m_list = new TableView(m_root, o);
    m_list->setObjectName(QStringLiteral("chapterList"));

    auto insert = [&](double height) {
        TableRow row;
        row.height = height;
        row.rowColor = dark ? kDarkBackground : Color{1, 1, 1, 1};
        row.rowColorOver = dark ? Color::rgb255(45, 52, 72) : Color::grey(0.9);
        m_list->insertRow(row);
    };
    // "我製作的試題" hides its overall row, and has one only while it holds a quiz.
    if (!m_madeBook || !m_chapters.empty()) {
        insert(m_madeBook ? 0 : m_rowHeight);
        // Written when it changed only: a visit that earned nothing writes nothing.
        const QJsonValue summary(cl::starSummary(m_chapters, m_figures));
        const QString file = cl::starSummaryFile(m_bookCode);
        if (m_ctx.store.loadJsonTable(file) != summary)
            m_ctx.store.saveJsonTable(summary, file);
    }
    for (std::size_t k = 0; k < m_chapters.size(); ++k)
        insert(m_rowHeight);
}

void Level1Scene::drawTopBarButtons()
{
    Globals &g = m_ctx.g;
    backBtn(
        m_ctx, [this] { goBack(); }, m_root);
    const double y = g.topBgY0 + g.topBgY / 2;
    ButtonOptions o;
    o.look = ButtonOptions::Look::Invisible;
    o.width = 44;
    o.height = g.topBgY;
    o.fillOver = {1, 1, 1, 0.15};
    if (m_customCategory) {
        o.label = QStringLiteral("+");
        o.labelOptions = TextOptions{Font::Sans, 18, 0, TextAlign::Center};
        o.labelColor = {1, 1, 1, 1};
        o.labelColorOver = {1, 1, 1, 0.6};
        o.onRelease = [this](const TouchEvent &) { plusPressed(); };
        new Button(m_root, 320 - 22, y, o);
        return;
    }
    o.onRelease = [this](const TouchEvent &) { openStatistics(); };
    auto *button = new Button(m_root, 320 - 22, y, o);
    button->setObjectName(QStringLiteral("statisticsButton"));
    const double side = std::min(g.topBgY * 0.62, 22.0);
    if (Image *icon = Image::create(m_root, QStringLiteral(":/images/statisticsIcon.png"),
                                    320 - 22, y, side, side)) {
        icon->setObjectName(QStringLiteral("statisticsIcon"));
        const bool records =
            cl::hasStatistics(m_ctx.store.loadJsonTable(cl::kStatisticsFile, JsonKind::Object),
                              g.select0, g.select1);
        icon->setAlpha(records ? 0.9 : 0.4);
    }
}

void Level1Scene::scrollToRememberedRow()
{
    const std::optional<int> top = cl::scrollTopRow(m_remembered, m_list->numRows());
    if (!top)
        return;
    const int index = *top;
    m_scrollTimer = after(10, [this, index] {
        m_scrollTimer = 0;
        if (m_list)
            m_list->scrollToIndex(index, 0);
    });
}

void Level1Scene::launch(int row, const QuizFilter &filter)
{
    Globals &g = m_ctx.g;
    g.select222 = row;
    g.select2 = QString::number(row);
    cl::rememberRow(m_ctx.store, m_rowKey, row);

    LaunchInput in;
    in.select2 = row;
    in.chapters.reserve(m_chapters.size());
    for (const cl::Chapter &c : m_chapters)
        in.chapters.push_back(LaunchChapter{c.record.Title, {}, &c.questions});
    in.gameoverStarCount = m_starCount;
    in.gameoverStarCountAll = m_starCountAll;
    in.heartsOnly = filter.heartsOnly;
    in.notesOnly = filter.notesOnly;
    in.starLimit = filter.starLimit;
    in.customCategory = m_customCategory;
    in.downloadedQuestions = g.downloadedQuestions;

    LaunchResult result = launchQuiz(m_ctx.store, in, clockRandom(clock()));
    g.downloadedQuestions = result.downloadedQuestions;
    g.gameoverStarCount = int(result.gameoverStarCount);
    g.gameoverStarCountAll = int(result.gameoverStarCountAll);
    if (!result.startsQuiz()) {
        reload();
        m_ctx.native.showAlert(kNothingToAskTitle, kNothingToAskMessage, {kNothingToAskButton});
        return;
    }
    g.quizArray = std::move(result.quizArray);
    g.select2 = result.select2;
    g.select2Title = result.select2;
    g.continueQuizMode = result.continueQuizMode;
    composer().gotoScene(QStringLiteral("quiz"));
}

void Level1Scene::goBack()
{
    composer().gotoScene(m_ctx.g.previousPage.value_or(QStringLiteral("level0")));
}

void Level1Scene::openStatistics()
{
    const Globals &g = m_ctx.g;
    if (cl::hasStatistics(m_ctx.store.loadJsonTable(cl::kStatisticsFile, JsonKind::Object),
                          g.select0, g.select1))
        composer().gotoScene(QStringLiteral("statistics"));
    else
        alert2(m_ctx, QStringLiteral("目前沒有紀錄"));
}

void Level1Scene::plusPressed()
{
    Globals &g = m_ctx.g;
    if (m_downloadedBook) {
        openCodeEntry();
        return;
    }
    g.quizArray.clear();
    g.nowNum.reset();
    g.addQuestionPath.reset();
    composer().gotoScene(QStringLiteral("addQuestion"));
}

void Level1Scene::openQuizMenu(int row)
{
    if (row < 1 || std::size_t(row) > m_chapters.size())
        return;
    const cl::Chapter &chapter = m_chapters[std::size_t(row - 1)];
    const QString id = chapter.path;
    m_ctx.g.addQuestionPath = id;
    QuizMenuActions actions;
    actions.edit = [this] {
        m_ctx.g.quizArray.clear();
        m_ctx.g.nowNum.reset();
        composer().gotoScene(QStringLiteral("addQuestion"));
    };
    actions.upload = [this, id] { uploadQuiz::shareQuiz(m_ctx, id, reloadWhileShown()); };
    actions.removed = reloadWhileShown();
    vastelo::openQuizMenu(m_ctx, m_root, id,
                          chapter.code.isEmpty() ? std::nullopt : std::optional(chapter.code),
                          std::move(actions));
}

void Level1Scene::openCodeEntry()
{
    vastelo::openCodeEntry(m_ctx, m_root, reloadWhileShown());
}

std::function<void()> Level1Scene::reloadWhileShown()
{
    // Replies of the content server may come after the user left the list.
    return [self = QPointer<Level1Scene>(this)] {
        if (self && self->m_root)
            self->reload();
    };
}

} // namespace vastelo
