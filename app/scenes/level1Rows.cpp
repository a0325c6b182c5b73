// The chapter list's rows and the record panels they open.

#include "lib/alert.h"
#include "lib/notebook.h"
#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/tableview.h"
#include "scenes/level1.h"

#include "bank/proofreading.h"

#include <QPointer>
#include <cmath>
#include <memory>

namespace vastelo {

using namespace platform;
namespace cl = chapterList;

namespace {

const QString kOverallLabel = QStringLiteral("隨機試題");
const QString kHeartHint = QStringLiteral("測驗加入愛心的題目");
const QString kNoteHint = QStringLiteral("測驗加入筆記的題目");
const QString kStarHint = QStringLiteral("測驗未滿3顆星的題目");
const QString kFirstStar = QStringLiteral(":/images/star1.png");
const Color kStarGold = Color::rgb255(236, 170, 20);
const Color kDarkHighlight = Color::rgb255(52, 66, 96);
constexpr double kLabelLeft = 12, kLabelMaxWidth = 220;
constexpr double kCountsGap = 4; // between the counts and the star record or edit icon
constexpr double kEditIconX = 320 - 24, kEditIconWidth = 18;
constexpr double kStarAreaWidth = 48, kStarIconX = 281, kPercentX = 290, kPercentMaxWidth = 26;
constexpr double kHandOff = 10;

/// What a press area reports: a press, a release inside it, or a press that came to nothing.
struct PressHandlers {
    std::function<void()> press, release, cancel;
};

/// An invisible area of a row that takes its touches, so they never reach the row. A drag
/// beyond the hand-off distance gives the touch to the list (the press is cancelled).
void pressArea(Group *rowView, TableView *list, const QString &name, double x, double y, double w,
               double h, PressHandlers handlers)
{
    auto *area = new Rect(rowView, x, y, w, h);
    area->setObjectName(name);
    area->setFillColor({0, 0, 0, 0});
    area->setHitTestable(true);
    auto tracking = std::make_shared<bool>(false);
    QPointer<TableView> listAlive(list);
    area->onTouch([area, listAlive, tracking, handlers](const TouchEvent &e) {
        switch (e.phase) {
        case TouchPhase::Began:
            *tracking = true;
            area->stage()->setFocus(area);
            if (handlers.press)
                handlers.press();
            return true;
        case TouchPhase::Moved:
            if (*tracking && listAlive && std::hypot(e.x - e.xStart, e.y - e.yStart) > kHandOff)
                listAlive->takeFocus(e); // sends the area Cancelled
            return true;
        case TouchPhase::Ended: {
            if (!*tracking)
                return true;
            *tracking = false;
            area->stage()->setFocus(nullptr);
            const bool inside = area->hitTest(QPointF(e.x, e.y));
            const std::function<void()> &then = inside ? handlers.release : handlers.cancel;
            if (then)
                then();
            return true;
        }
        case TouchPhase::Cancelled:
            if (*tracking && handlers.cancel)
                handlers.cancel();
            *tracking = false;
            return true;
        }
        return true;
    });
    area->onTap([](const TapEvent &) { return true; });
}

Text *boldCount(Group *g, const QString &text, double x, double y, Color c, const QString &name)
{
    auto *t = new Text(g, text, x, y, TextOptions{Font::SansBold, 12, 0, TextAlign::Left});
    t->setAnchor(0, 0.5);
    t->setColor(c);
    t->setObjectName(name);
    return t;
}

} // namespace

void Level1Scene::renderRow(TableRow &row)
{
    const Globals &g = m_ctx.g;
    const int index = row.index;
    if (row.height <= 0 || index < 0 || std::size_t(index) >= m_figures.size())
        return;
    const cl::RowFigures &f = m_figures[std::size_t(index)];
    // The figures of a row are there for the quiz launched from it.
    if (m_starCount.size() < m_figures.size()) {
        m_starCount.resize(m_figures.size(), 0);
        m_starCountAll.resize(m_figures.size(), 0);
    }
    m_starCount[std::size_t(index)] = f.stars;
    m_starCountAll[std::size_t(index)] = f.maximum;

    Group *v = row.view;
    const double h = row.height;
    const bool dark = g.darkMode();
    const Color theme = dark ? Color::rgb255(120, 160, 220) : Color{g.rgb1, g.rgb2, g.rgb3, 1};
    const double r = m_ctx.stage.metrics().aspectFactor;

    if (index == m_remembered) {
        auto *band = new Rect(v, 160, h / 2, 320, h);
        band->setFillColor(dark ? kDarkHighlight : Color{g.rgb1, g.rgb2, g.rgb3, 0.16});
        band->setObjectName(QStringLiteral("rowHighlight"));
    }
    auto *line = new Line(v, 0, h - 0.5, 320, h - 0.5);
    line->setStrokeColor(dark ? Color::rgb255(52, 58, 76) : Color::grey(0.88));
    line->setStrokeWidth(0.8);

    const cl::Chapter *chapter = index > 0 ? &m_chapters[std::size_t(index - 1)] : nullptr;
    const QString second =
        chapter ? cl::rowSecondLine(*chapter, m_ctx.stage.profile() == Profile::Win) : QString();
    const double labelY = second.isEmpty() ? h / 2 : h * 0.36;
    auto *label = new Text(v, chapter ? chapter->record.A : kOverallLabel, kLabelLeft, labelY,
                           TextOptions{Font::Sans, g.rowLabelSize * 0.88, 0, TextAlign::Left});
    label->setAnchor(0, 0.5);
    label->setColor(dark ? Color::grey(0.92) : Color::grey(0.15));
    label->setFontSize(
        cl::fitRowLabel(g.rowLabelSize, f.hearts > 0 && f.notes > 0, [label](double s) {
            label->setFontSize(s);
            return label->width();
        }));
    if (!second.isEmpty()) {
        auto *codeLine = new Text(v, second, kLabelLeft, h * 0.74,
                                  TextOptions{Font::Sans, g.rowLabelSize * 0.58, 0, TextAlign::Left});
        codeLine->setObjectName(QStringLiteral("rowSecondLine"));
        codeLine->setAnchor(0, 0.5);
        codeLine->setColor(dark ? Color::grey(0.7, 0.8) : Color::grey(0.45, 0.8));
    }

    // The counts stand left of the star record (or of the edit icon), laid out by the
    // measured widths of their texts, so that three digits do not run under an icon.
    const double iconW = 14, iconH = 14 * r;
    Text *heartCount = f.hearts > 0 ? boldCount(v, QStringLiteral("x%1").arg(f.hearts), 0, h / 2,
                                                theme, QStringLiteral("heartCount"))
                                    : nullptr;
    Text *noteCount = f.notes > 0 ? boldCount(v, QStringLiteral("x%1").arg(f.notes), 0, h / 2,
                                              theme, QStringLiteral("noteCount"))
                                  : nullptr;
    const double right =
        (m_madeBook ? kEditIconX - kEditIconWidth / 2 : kStarIconX - iconW / 2) - kCountsGap;
    const cl::CountLayout places = cl::layoutCounts(right, heartCount ? heartCount->width() : 0,
                                                    noteCount ? noteCount->width() : 0, iconW);
    if (heartCount) {
        const cl::CountPlace &c = *places.hearts;
        heartCount->setX(c.textX);
        if (Image *heart = Image::create(v, QStringLiteral(":/images/heart1.png"), c.iconX, h / 2,
                                         iconW, iconW * 0.82 * r)) {
            heart->setTint(theme);
            heart->setObjectName(QStringLiteral("heartIcon"));
        }
        addCountArea(v, index, RecordKind::Hearts, c, h);
    }
    if (noteCount) {
        const cl::CountPlace &c = *places.notes;
        noteCount->setX(c.textX);
        if (Image *note = Image::create(v, QStringLiteral(":/lib/notebook/note2.png"), c.iconX,
                                        h / 2, iconW, iconH)) {
            note->setTint(theme);
            note->setObjectName(QStringLiteral("noteIcon"));
        }
        addCountArea(v, index, RecordKind::Notes, c, h);
    }

    if (m_madeBook) {
        addEditArea(v, index, h);
        return;
    }
    if (Image *star = Image::create(v, m_starPicture, kStarIconX, h / 2, iconW, iconH)) {
        if (m_starPicture == kFirstStar)
            star->setTint(Color::rgb255(255, 196, 38));
        star->setObjectName(QStringLiteral("starIcon"));
    }
    addStarArea(v, index, h);
}

void Level1Scene::addCountArea(Group *rowView, int row, RecordKind kind,
                               const cl::CountPlace &place, double h)
{
    const bool hearts = kind == RecordKind::Hearts;
    QPointer<Group> view(rowView);
    const double hintX = std::min(place.textX, 320.0 - 80);
    pressArea(rowView, m_list, hearts ? QStringLiteral("heartArea") : QStringLiteral("noteArea"),
              place.areaX, h / 2, place.areaWidth, h,
              {[this, view, hearts, hintX] {
                   if (view)
                       showHint(view, hearts ? kHeartHint : kNoteHint, hintX);
               },
               [this, row, kind] {
                   hideHint();
                   if (!m_rowsLocked)
                       openPanel(row, kind);
               },
               [this] { hideHint(); }});
}

void Level1Scene::addStarArea(Group *rowView, int row, double h)
{
    const cl::RowFigures &f = m_figures[std::size_t(row)];
    const Color gold = kStarGold;
    auto *pct = new Text(rowView, QStringLiteral("%1%").arg(cl::percent(f)), kPercentX, h / 2,
                         TextOptions{Font::SansBold, 12, 0, TextAlign::Left});
    pct->setAnchor(0, 0.5);
    pct->setColor(gold);
    pct->setFontSize(cl::shrinkToFit(12, 0.5, 10, kPercentMaxWidth, [pct](double s) {
        pct->setFontSize(s);
        return pct->width();
    }));
    auto *exact = new Text(rowView, cl::exactFigure(f), 320 - 4, h * 0.72,
                           TextOptions{Font::SansBold, 9, 0, TextAlign::Right});
    exact->setAnchor(1, 0.5);
    exact->setColor(gold);
    exact->setVisible(false);
    exact->setObjectName(QStringLiteral("exactStars"));

    QPointer<Group> view(rowView);
    QPointer<Text> pctAlive(pct), exactAlive(exact);
    auto restore = [this, pctAlive, exactAlive, h] {
        hideHint();
        if (pctAlive)
            pctAlive->setY(h / 2);
        if (exactAlive)
            exactAlive->setVisible(false);
    };
    pressArea(rowView, m_list, QStringLiteral("starArea"), 320 - kStarAreaWidth / 2, h / 2,
              kStarAreaWidth, h,
              {[this, view, pctAlive, exactAlive, h] {
                   if (m_rowsLocked || !view)
                       return;
                   showHint(view, kStarHint, 320 - kStarAreaWidth - 76);
                   if (pctAlive)
                       pctAlive->setY(h * 0.32);
                   if (exactAlive)
                       exactAlive->setVisible(true);
               },
               [this, row, restore] {
                   restore();
                   if (!m_rowsLocked)
                       openPanel(row, std::nullopt);
               },
               restore});
}

void Level1Scene::addEditArea(Group *rowView, int row, double h)
{
    const Globals &g = m_ctx.g;
    if (Image *edit =
            Image::create(rowView, QStringLiteral(":/images/edit.png"), kEditIconX, h / 2,
                          kEditIconWidth, kEditIconWidth * m_ctx.stage.metrics().aspectFactor)) {
        edit->setTint(g.darkMode() ? Color::grey(0.85) : Color{g.rgb1, g.rgb2, g.rgb3, 1});
        edit->setObjectName(QStringLiteral("editIcon"));
    }
    pressArea(rowView, m_list, QStringLiteral("editArea"), 320 - kStarAreaWidth / 2, h / 2,
              kStarAreaWidth, h,
              {{},
               [this, row] {
                   if (!m_rowsLocked)
                       openQuizMenu(row);
               },
               {}});
}

void Level1Scene::showHint(Group *rowView, const QString &text, double x)
{
    // The hint sits near the top of the group it is given, below where the top bar would be;
    // a holder lifted by the bar's height puts it inside the row instead.
    auto *holder = new Group(rowView);
    holder->setY(-(m_ctx.g.topBgY0 + m_ctx.g.topBgY) - 4);
    alert3(m_ctx, text, holder, x);
}

void Level1Scene::hideHint()
{
    alert3(m_ctx, std::nullopt, nullptr);
}

void Level1Scene::rowTouched(const RowTouchEvent &e)
{
    if (e.phase != RowPhase::Release || m_rowsLocked || !e.row)
        return;
    launch(e.row->index, QuizFilter{});
}

void Level1Scene::openPanel(int row, std::optional<RecordKind> kind)
{
    if (row < 0 || std::size_t(row) >= m_figures.size())
        return;
    m_ctx.g.select2 = QString::number(row);
    lockRows();
    const cl::RowFigures &f = m_figures[std::size_t(row)];
    if (kind) {
        const bool hearts = *kind == RecordKind::Hearts;
        openRecordPanel(
            m_ctx, m_root, *kind, hearts ? f.hearts : f.notes,
            panelActions(row, hearts ? savePastExam::kFileName : notebook::kNotebookFile));
        return;
    }
    StarsPanelData data;
    data.counts = cl::starLimitCounts(m_chapters, row,
                                      questionTable::load(m_ctx.store, saveProgress::kFileName));
    data.hasStars = f.stars > 0;
    if (m_downloadedBook && row > 0)
        data.code = m_chapters[std::size_t(row - 1)].path;
    if (m_ctx.stage.profile() == Profile::Win && !m_downloadedBook && row > 0) {
        const QString P = m_chapters[std::size_t(row - 1)].record.P;
        data.answerKeyTitle = P;
        data.answerKey = m_answerKeys.value(P, proofreading::answerKey({}));
    }
    PanelActions actions = panelActions(row, saveProgress::kFileName);
    const QString code = data.code;
    actions.deleteQuiz = [this, code] {
        cl::deleteDownloadedQuiz(m_ctx.store, code);
        reload();
    };
    openStarsPanel(m_ctx, m_root, data, std::move(actions));
}

PanelActions Level1Scene::panelActions(int row, const QString &file)
{
    PanelActions a;
    a.closed = [this] { releaseRowsLater(); };
    a.start = [this, row](const QuizFilter &filter) {
        releaseRowsLater();
        launch(row, filter);
    };
    a.reset = [this, row, file] {
        {
            StoreAction action(m_ctx.store);
            questionTable::removeQuestions(m_ctx.store, file, cl::rowQuestions(m_chapters, row));
            cl::rememberRow(m_ctx.store, m_rowKey, row);
        }
        reload();
    };
    return a;
}

void Level1Scene::lockRows()
{
    clock().cancel(m_unlockTimer);
    m_unlockTimer = 0;
    m_rowsLocked = true;
}

void Level1Scene::releaseRowsLater()
{
    clock().cancel(m_unlockTimer);
    m_unlockTimer = after(100, [this] {
        m_unlockTimer = 0;
        m_rowsLocked = false;
    });
}

} // namespace vastelo
