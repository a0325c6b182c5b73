// The info strip under the top bar: the question's stars, "(多選題)", the jumps to the first
// and the last question, the text size buttons, the notebook's place and the heart toggle.

#include "lib/notebook.h"
#include "lib/store.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/quiz.h"

namespace vastelo {

using namespace platform;

namespace {
constexpr double kIconSize = 21;
constexpr double kMultipleX = 63;
constexpr double kFirstX = 166, kLastX = 192, kLargerX = 224, kSmallerX = 250;
constexpr double kNoteX = 278, kHeartX = 304;
} // namespace

void QuizScene::buildStrip()
{
    if (!m_stripItems)
        return;
    removeChildren(m_stripItems);
    const Question &q = question();
    const double y = stripTop() + stripHeight() / 2;
    const bool dark = m_ctx.g.darkMode();

    m_stars.add(m_ctx, q.N, std::nullopt, m_stripItems, y);
    if (answerKind(q) == AnswerKind::Multiple) {
        auto *multiple = new Text(m_stripItems, QStringLiteral("(多選題)"), kMultipleX, y,
                                  TextOptions{Font::SansBold, 12, 0, TextAlign::Left});
        multiple->setAnchor(0, 0.5);
        multiple->setColor(dark ? Color::rgb255(255, 196, 38) : Color::rgb255(200, 60, 50));
    }

    using quizRules::Move;
    stripButton(kFirstX, QStringLiteral(":/images/quizFirst.png"), QStringLiteral("jumpFirst"),
                [this] { move(Move::First); });
    stripButton(kLastX, QStringLiteral(":/images/quizLast.png"), QStringLiteral("jumpLast"),
                [this] { move(Move::Last); });
    stripButton(kLargerX, QStringLiteral(":/images/textLarger.png"), QStringLiteral("textLarger"),
                [this] { changeLabelSize(quizRules::largerLabelSize(m_labelSize)); });
    stripButton(kSmallerX, QStringLiteral(":/images/textSmaller.png"),
                QStringLiteral("textSmaller"),
                [this] { changeLabelSize(quizRules::smallerLabelSize(m_labelSize)); });
    addNotebookTools(kNoteX);
    m_heartX = kHeartX;
    m_heart.addBtn(m_ctx, q.N, m_stripItems, kHeartX, y - 1);
}

Button *QuizScene::stripButton(double x, const QString &picture, const QString &name,
                               std::function<void()> onRelease)
{
    ButtonOptions o;
    o.look = ButtonOptions::Look::Image;
    o.image = picture;
    o.width = kIconSize;
    o.height = kIconSize * r();
    o.onRelease = [onRelease](const TouchEvent &) { onRelease(); };
    auto *b = new Button(m_stripItems, x, stripTop() + stripHeight() / 2, o);
    b->setObjectName(name);
    if (auto *icon = qobject_cast<Image *>(b->shape())) {
        const Color theme = themeColor();
        // The pictures are white; the strip shows them in a deep shade of the theme colour.
        icon->setTint(m_ctx.g.darkMode()
                          ? Color::grey(0.85)
                          : Color{theme.r * 0.75, theme.g * 0.75, theme.b * 0.75, 1});
    }
    return b;
}

void QuizScene::changeLabelSize(double size)
{
    if (size == m_labelSize)
        return;
    m_labelSize = size;
    m_ctx.store.writeKeyFile(QStringLiteral("quizLabelSize"), size);
    showQuestion(m_run.nowNum);
}

void QuizScene::addNotebookTools(double noteX)
{
    // The filled note in the theme colour, under a transparent button that opens the editor;
    // the notebook draws the outline and the hidden-question badge next to the stars.
    const QString N = question().N;
    const double y = stripTop() + stripHeight() / 2;
    QPointer<Image> icon = Image::create(m_stripItems, notebook::kNoteIconPicture, noteX, y,
                                         kIconSize, kIconSize * r());
    if (!icon)
        return;
    icon->setTint(themeColor());
    ButtonOptions o;
    o.width = kIconSize;
    o.height = kIconSize * r();
    o.onRelease = [this, N, icon](const TouchEvent &) {
        notebook::addNotebook(m_ctx, N, icon, m_stripItems, view());
    };
    auto *button = new Button(m_stripItems, noteX, y, o);
    button->setObjectName(QStringLiteral("noteButton"));
    notebook::checkNotebook(m_ctx, N, icon, m_stripItems);
}

} // namespace vastelo
