// The question content in the scroll view: passage, question text, options in their display
// order, the tool row and the written answer, and `showQuestion`, which rebuilds it all.

#include "lib/libWebView.h"
#include "lib/questionTools.h"
#include "lib/showBtnWords.h"
#include "lib/urlEncode.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/quiz.h"

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcQuiz)

namespace vastelo {

using namespace platform;

namespace {

constexpr double kTextLeft = 9, kTextWidth = 302;
constexpr double kOptionTextLeft = 31, kOptionTextWidth = 281;
constexpr double kOptionLabelX = 16;
constexpr double kOptionsTop = 65;
/// A little air between the strip and the first line of text.
constexpr double kContentTop = 6;
constexpr double kToolHeight = 30;
constexpr double kScrollBackMs = 250;

} // namespace

void QuizScene::removeChildren(Group *group)
{
    // Group::clear() would delete at once; a rebuild often starts inside the touch handler
    // of one of the children.
    for (DisplayObject *child : group->children())
        child->removeSelf();
}

void QuizScene::showQuestion(int position)
{
    if (!m_scroll || position < 1 || position > m_run.size())
        return;
    const bool toTop =
        !m_shownAny || quizRules::scrollsToTop(m_shownPassage, m_ctx.g.quizArray[position - 1].QQ);
    m_run.nowNum = position;
    m_ctx.g.nowNum222 = position;
    if (m_ctx.g.formGroup) {
        m_ctx.g.formGroup->removeSelf();
        m_ctx.g.formGroup = nullptr;
    }
    m_shownPassage = question().QQ;
    m_shownAny = true;

    const double offset = m_scroll->contentPosition();
    buildContent();
    buildStrip();
    if (m_counter)
        m_counter->setText(quizRules::counterText(position, m_run.size()));
    updateNavButtons();
    if (toTop) {
        m_scroll->scrollToTop(kScrollBackMs);
    } else {
        const double lowest = std::min(0.0, m_scroll->viewHeight() - m_scroll->scrollHeight());
        m_scroll->setContentPosition(std::clamp(offset, lowest, 0.0));
    }
    runCheckAnswer(std::nullopt);
}

void QuizScene::buildContent()
{
    removeChildren(m_scroll->content());
    m_rows.clear();
    m_selection.clear();
    m_revealed = false;
    m_explanationRoom = 0;

    const Question &q = question();
    double y = 0;
    if (quizRules::englishModeFor(m_englishBook, q)) {
        y = addEnglishTexts(y);
    } else {
        y = kContentTop * r();
        y = addPassage(y);
        y = addQuestionText(y);
    }
    y = addMainPicture(y);
    y = addOptions(y);
    y = addToolRow(y);
    m_contentEnd = y;
    addWrittenAnswer(y);
    finishContent();
}

Text *QuizScene::addText(const QString &text, double x, double y, double size, double width)
{
    auto *t = new Text(m_scroll->content(), text, x, y,
                       TextOptions{Font::Sans, size, width, TextAlign::Left});
    t->setAnchor(0, 0);
    t->setColor(textColor());
    return t;
}

double QuizScene::addPassage(double y)
{
    const Question &q = question();
    if (!quizRules::showsPassage(q.QQ))
        return y;
    y += 12 * r();
    Text *t = addText(quizRules::scriptMarks(*q.QQ), kTextLeft, y, m_labelSize * 0.95, kTextWidth);
    t->setObjectName(QStringLiteral("passage"));
    return y + t->height() + 12 * r();
}

double QuizScene::addQuestionText(double y)
{
    const Question &q = question();
    if (quizRules::passageLeavesTopGap(q.QQ))
        y += 10 * r();
    y = addQuestionPicture(y);
    if (!q.Q.isEmpty()) {
        Text *t =
            addText(quizRules::scriptMarks(q.Q), kTextLeft, y, m_labelSize * 0.95, kTextWidth);
        t->setObjectName(QStringLiteral("questionText"));
        y += t->height();
    }
    if (quizRules::spaceAfterQuestion(q.Q))
        y += 8 * r();
    return y;
}

double QuizScene::addEnglishTexts(double y)
{
    // In the English mode "^" marks an italic word, so the texts go to the word layout as
    // they are written.
    const Question &q = question();
    const QString passage = q.QQ.value_or(QString());
    const QString text = englishQuestionText(q.Q);
    const auto tapped = [this](const QString &word) { lookUpWord(word); };
    Group *c = m_scroll->content();
    if (!passage.isEmpty()) {
        y = showBtnWords2(m_ctx.g, passage, 6, y + 14 * r(), 310, c, tapped, m_labelSize * 0.8);
        y += 18 * r();
        if (passage == QStringLiteral(" ") || passage == QStringLiteral("  "))
            y = stripHeight() - 15 * r();
        y = addQuestionPicture(y);
        y = showBtnWords2(m_ctx.g, QStringLiteral("Q: ") + text, 6, y + 25 * r(), 308, c, tapped,
                          m_labelSize * 0.8);
        return y + 18 * r();
    }
    y = showBtnWords2(m_ctx.g, text, 6, y + 15 * r(), 308, c, tapped, m_labelSize * 0.9);
    return y + 18 * r();
}

double QuizScene::addOptions(double y)
{
    const Question &q = question();
    Group *c = m_scroll->content();
    const bool dark = m_ctx.g.darkMode();
    const bool english = quizRules::englishModeFor(m_englishBook, q);
    const Color separator = Color::grey(dark ? 0.3 : 0.85);
    const auto line = [&](double at, Color colour, double width) {
        auto *l = new Line(c, 0, at, 320, at);
        l->setStrokeColor(colour);
        l->setStrokeWidth(width);
    };

    double top = std::max(y + 8 * r(), kOptionsTop);
    line(top, separator, 0.8);
    const std::vector<int> &order = m_run.optionOrder[std::size_t(m_run.nowNum - 1)];
    if (order.empty())
        return top;
    const Color shadow = dark ? Color{0, 0, 0, 0.35} : Color{0, 0, 0, 0.06};
    line(top - 1.2, shadow, 1.6);
    const int count = int(order.size());
    for (int p = 0; p < count; ++p) {
        const int index = order[std::size_t(p)];
        const QChar letter = optionLetter(index);
        QString text = q.option(letter);
        if (!english)
            text = quizRules::scriptMarks(text);
        OptionRow row;
        row.index = index;
        row.tint = new Rect(c, 160, top, 320, 10);
        row.tint->setAlpha(0);
        Text *t = nullptr;
        if (!text.isEmpty() && text != QStringLiteral(" "))
            t = new Text(
                c, text, kOptionTextLeft, top,
                TextOptions{Font::Sans, m_labelSize * 0.92, kOptionTextWidth, TextAlign::Left});
        double h = quizRules::optionRowHeight(r(), count, t ? t->height() : 0);
        h = addOptionPicture(index, top, h);
        row.height = h;
        row.centreY = top + h / 2;
        row.labelX = kOptionLabelX;
        row.tint->setSize(320, h);
        row.tint->setY(row.centreY);
        if (t) {
            t->setAnchor(0, 0.5);
            t->setY(row.centreY);
            t->setColor(textColor());
        }
        auto *label = new Text(c, quizRules::displayLabel(p), kOptionLabelX, row.centreY,
                               TextOptions{Font::Sans, 11.5, 0, TextAlign::Center});
        label->setColor(Color::grey(dark ? 0.7 : 0.35));
        row.marks = new Group(c);

        ButtonOptions o;
        o.width = 320;
        o.height = h;
        o.onPress = [this](const TouchEvent &e) { m_swipe.begin(e.xStart, e.yStart, e.time); };
        o.onRelease = [this, index](const TouchEvent &) {
            m_swipe.end();
            onOptionReleased(index);
        };
        row.button = new Button(c, 160, row.centreY, o);
        row.button->setObjectName(QStringLiteral("option") + letter);
        m_rows.push_back(row);

        top += h;
        line(top, p + 1 < count ? separator : Color::grey(dark ? 0.3 : 0.85), 0.8);
    }
    line(top + 1.2, shadow, 1.6);
    return top;
}

double QuizScene::addToolRow(double y)
{
    m_toolY = y + 7 * r() + kToolHeight / 2;
    m_middleTool = nullptr;
    addSearchTool(m_toolY);
    addReportTool(m_toolY);
    const Question &q = question();
    m_questionNumber = nullptr;
    if (m_ctx.stage.profile() == platform::Profile::Win)
        m_questionNumber = questionTools::addQuestionNumber(m_ctx, q, m_scroll->content(), m_toolY);
    if (q.RR && !q.RR->isEmpty()) {
        m_middleTool =
            toolButton(160, QStringLiteral("顯示答案"), 13, [this] { revealWrittenAnswer(); });
    }
    return m_toolY + kToolHeight / 2;
}

double QuizScene::addWrittenAnswer(double y)
{
    m_writtenGroup = nullptr;
    m_remember = m_forget = nullptr;
    const Question &q = question();
    if (!q.RR || q.RR->isEmpty())
        return y;
    auto *g = new Group(m_scroll->content());
    g->setObjectName(QStringLiteral("writtenAnswer"));
    g->setVisible(false);
    m_writtenGroup = g;
    const bool dark = m_ctx.g.darkMode();
    const double top = y + 10 * r();
    double bottom = top;
    if (quizRules::englishModeFor(m_englishBook, q)) {
        bottom = showBtnWords2(
            m_ctx.g, *q.RR, 6, top + 12 * r(), 310, g, [this](const QString &w) { lookUpWord(w); },
            m_labelSize * 0.8);
        bottom += 14 * r();
    } else {
        auto *frame = new RoundedRect(g, 160, top, 300, 10, 8);
        frame->setFillColor(dark ? Color::rgb255(38, 43, 58) : Color::grey(0.97));
        frame->setStrokeColor(Color::grey(dark ? 0.35 : 0.8));
        frame->setStrokeWidth(0.8);
        auto *text = new Text(g, *q.RR, 160, top + 10,
                              TextOptions{Font::Sans, m_labelSize * 0.8, 270, TextAlign::Left});
        text->setAnchor(0.5, 0);
        text->setColor(textColor());
        const double h = text->height() + 20;
        frame->setSize(300, h);
        frame->setY(top + h / 2);
        bottom = top + h;
    }
    m_writtenEnd = bottom;
    if (q.R.isEmpty()) {
        const double by = bottom + 12 * r() + kToolHeight / 2;
        m_remember = toolButton(
            100, QStringLiteral("記得"), 14, [this] { gradeWrittenAnswer(true); }, g, by, 80);
        m_forget = toolButton(
            220, QStringLiteral("不記得"), 14, [this] { gradeWrittenAnswer(false); }, g, by, 80);
        m_writtenEnd = by + kToolHeight / 2;
    }
    return m_writtenEnd;
}

Button *QuizScene::toolButton(double x, const QString &label, double size,
                              std::function<void()> act, Group *parent, double y, double width)
{
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = width;
    o.height = kToolHeight;
    o.cornerRadius = 6;
    o.label = label;
    o.labelOptions = TextOptions{Font::SansBold, size, 0, TextAlign::Center};
    const Color fill = m_ctx.g.darkMode() ? Color::rgb255(52, 84, 128) : themeColor();
    o.fill = fill;
    o.fillOver = {fill.r, fill.g, fill.b, 0.6};
    o.labelColor = Color::grey(1);
    o.labelColorOver = {1, 1, 1, 0.6};
    o.onPress = [this](const TouchEvent &e) { m_swipe.begin(e.xStart, e.yStart, e.time); };
    o.onRelease = [this, act](const TouchEvent &) {
        m_swipe.end();
        act();
    };
    return new Button(parent ? parent : m_scroll->content(), x, y < 0 ? m_toolY : y, o);
}

void QuizScene::finishContent()
{
    const Question &q = question();
    const bool written = q.RR && !q.RR->isEmpty();
    const double answerHeight = written ? m_writtenEnd - m_contentEnd : 0;
    double h = m_contentEnd + quizRules::roomBelowTools(written, answerHeight);
    h = std::max(h, m_explanationRoom);
    m_scroll->setScrollHeight(h);
}

double QuizScene::addQuestionPicture(double y)
{
    return questionTools::addQuestionPicture(m_ctx, question(), m_scroll->content(), y,
                                             y <= kContentTop * r());
}

double QuizScene::addMainPicture(double y)
{
    return questionTools::addMainPicture(m_ctx, question(), m_scroll->content(), y,
                                         y <= kContentTop * r());
}

double QuizScene::addOptionPicture(int optionIndex, double rowTop, double rowHeight)
{
    const QChar letter = optionLetter(optionIndex);
    const QString text = question().option(letter);
    const bool hasText = !text.isEmpty() && text != QStringLiteral(" ");
    return questionTools::addOptionPicture(m_ctx, question(), letter, m_scroll->content(), rowTop,
                                           rowHeight, hasText, kOptionTextLeft);
}

void QuizScene::addSearchTool(double y)
{
    const bool desktop = m_ctx.stage.profile() == Profile::Win;
    if (questionTools::toolButtons(question(), m_ctx.g.select0, desktop).search)
        toolButton(
            37, QStringLiteral("查詢問題"), 11,
            [this] { questionTools::showSearch(m_ctx, question()); }, nullptr, y);
}

void QuizScene::addReportTool(double y)
{
    const bool desktop = m_ctx.stage.profile() == Profile::Win;
    const questionTools::ToolButtons tools =
        questionTools::toolButtons(question(), m_ctx.g.select0, desktop);
    if (tools.report)
        toolButton(
            283, QStringLiteral("問題回報"), 11,
            [this] { questionTools::showReport(m_ctx, question()); }, nullptr, y);
    if (tools.editor) {
        Button *editor = toolButton(
            283, QStringLiteral("增加解析"), 11,
            [this] {
                questionTools::editExplanation(m_ctx, m_ctx.g.quizArray[m_run.nowNum - 1],
                                               [this] { showQuestion(m_run.nowNum); });
            },
            nullptr, y);
        editor->setAlpha(0.5);
    }
}

void QuizScene::lookUpWord(const QString &word)
{
    if (const std::optional<DictionaryLookup> lookup = webDictionary(m_ctx.store, word))
        libWebView::show(m_ctx, lookup->address, lookup->word);
}

} // namespace vastelo
