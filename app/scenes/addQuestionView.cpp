// The editor's field tabs and the question as the quiz will ask it.

#include "lib/quizRules.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/addQuestion.h"
#include "scenes/cardPanel.h"

#include <array>

namespace vastelo {

using namespace platform;

namespace {

// One editable field: the letter that selects it in the question and the UTF-8 caption of its tab.
struct Tab {
    QChar field;
    const char *label;
};
// The order is the order on screen from left to right, and the array's size sets the width of a
// tab.
const std::array<Tab, 6> kTabs{
    {{u'Q', "題目"}, {u'A', "(A)"}, {u'B', "(B)"}, {u'C', "(C)"}, {u'D', "(D)"}, {u'R', "答案"}}};

constexpr double kQuestionLeft = 9, kQuestionWidth = 302;
constexpr double kOptionLeft = 34, kOptionWidth = 280;

// The question text and the answer are members of their own; the four choices are read through
// option().
QString fieldText(const Question &q, QChar field)
{
    return field == u'Q' ? q.Q : field == u'R' ? q.R : q.option(field);
}

} // namespace

double AddQuestionScene::labelSize()
{
    // Read from the store at each build, so a changed size setting shows the next time the editor
    // is drawn.
    return quizRules::labelSizeFromKey(m_ctx.store.readKeyNumber(QStringLiteral("quizLabelSize")));
}

void AddQuestionScene::drawTabs()
{
    const Globals &g = m_ctx.g;
    const double r = m_ctx.stage.metrics().aspectFactor;
    const double top = g.topBgY0 + g.topBgY;
    const double h = 40 * r;
    // Six tabs get 320 / 6, about 53.3 each, with centres at about 26.7, 80 and so on. Each button
    // is drawn one unit narrower to leave a gap.
    const double w = 320.0 / kTabs.size();
    // The tabs' lower edge is where drawQuestion() starts its scroll view.
    m_contentTop = top + h;
    const Question &q = m_state.quiz[std::size_t(m_state.nowNum - 1)];
    const Color filled = panelButtonColor(g);
    const Color empty = g.darkMode() ? Color::grey(0.3) : Color::grey(0.72);
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const Tab &tab = kTabs[i];
        // Any text counts as filled. A field is not checked for sense here, only for being
        // non-empty.
        const bool done = !fieldText(q, tab.field).isEmpty();
        ButtonOptions o;
        o.look = ButtonOptions::Look::Rect;
        o.width = w - 1;
        o.height = h;
        o.fill = done ? filled : empty;
        o.fillOver = {o.fill.r, o.fill.g, o.fill.b, 0.6};
        o.label = QString::fromUtf8(tab.label);
        o.labelOptions = TextOptions{Font::SansBold, 12, 0, TextAlign::Center};
        o.labelColor = {1, 1, 1, 1};
        o.labelColorOver = {1, 1, 1, 0.6};
        // Copied so that the handler can capture them by value; it runs long after this loop has
        // ended.
        const QChar field = tab.field;
        const QString label = o.label;
        o.onRelease = [this, field, label](const TouchEvent &) {
            if (overlayOpen())
                return;
            // The answer is picked from four letters; the other five fields are typed.
            if (field == u'R')
                openAnswerPanel();
            else
                openTextPanel(field, label);
        };
        auto *button = new Button(m_root, w * (double(i) + 0.5), top + h / 2, o);
        button->setObjectName(QStringLiteral("tab") + field);
    }
}

void AddQuestionScene::drawQuestion()
{
    const Globals &g = m_ctx.g;
    const double r = m_ctx.stage.metrics().aspectFactor;
    ScrollViewOptions so;
    so.top = m_contentTop;
    // Clamped at zero so that tall bars on a short screen cannot produce a negative height.
    so.height = std::max(0.0, m_contentBottom - m_contentTop);
    auto *scroll = new ScrollView(m_root, so);
    scroll->setObjectName(QStringLiteral("questionView"));
    Group *content = scroll->content();
    const Question &q = m_state.quiz[std::size_t(m_state.nowNum - 1)];
    const double size = labelSize() * 0.95;
    const Color ink = g.darkMode() ? Color::grey(0.92) : Color::grey(0.12);

    // y runs down the content as the top edge of the next text. The texts are anchored at their
    // top left, so adding each height makes room for wrapped lines.
    double y = 15 * r;
    auto *question = new Text(content, q.Q, kQuestionLeft, y,
                              TextOptions{Font::Sans, size, kQuestionWidth, TextAlign::Left});
    question->setAnchor(0, 0);
    question->setColor(ink);
    question->setObjectName(QStringLiteral("previewQ"));
    y += question->height();
    for (QChar letter : {u'A', u'B', u'C', u'D'}) {
        y += 15 * r;
        const QString text = q.option(letter);
        auto *option = new Text(content, text, kOptionLeft, y,
                                TextOptions{Font::Sans, size, kOptionWidth, TextAlign::Left});
        option->setAnchor(0, 0);
        option->setColor(ink);
        option->setObjectName(QStringLiteral("preview") + letter);
        // An empty option gets no label and no check mark, even if it is the chosen answer, but
        // the spacing still advances.
        if (!text.isEmpty()) {
            // Centres the label on the option's first line, taken as at most 1.4 times the font
            // size. At size 20, an option 75 high gives min(75, 28) / 2 = 14 below its top.
            const double labelY = y + std::min(option->height(), size * 1.4) / 2;
            auto *label = new Text(content, u'(' + QString(letter) + u')', kQuestionLeft, labelY,
                                   TextOptions{Font::Sans, size * 0.8, 0, TextAlign::Left});
            label->setAnchor(0, 0.5);
            label->setColor(ink);
            // The answer's label is covered by the check mark.
            if (q.R == QString(letter)) {
                // The mark is wider than the label's font size, 1.25 against 0.8 of the text size,
                // and is created later, so it lies on top.
                const double side = size * 1.25;
                if (Image *check = Image::create(content, QStringLiteral(":/images/right.png"),
                                                 kQuestionLeft + side / 2, labelY, side, side))
                    check->setObjectName(QStringLiteral("answerCheck"));
            }
        }
        y += option->height();
    }
    // The full height is known only after the last option; the extra 30 leaves room below it.
    scroll->setScrollHeight(y + 30 * r);
}

} // namespace vastelo
