#include "harness/quizEditing.h"

#include "lib/globals.h"
#include "platform/display.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"

namespace vastelo::test {

using platform::DisplayObject;

void openChapterList(Harness &h, const QString &select0, const QString &select1)
{
    h.advance(400);
    // The list is built on entry: leave it first when it is already shown.
    if (h.currentScene() == QStringLiteral("level1")) {
        h.composer().gotoScene(QStringLiteral("level0"));
        h.advance(20);
    }
    Globals &g = h.app().globals();
    g.select0 = select0;
    g.select1 = select1;
    g.ccc = g.input_level0ccc;
    h.composer().gotoScene(QStringLiteral("level1"));
    h.advance(20);
}

void openCustomBook(Harness &h, const QString &book)
{
    openChapterList(h, QStringLiteral("自訂題庫"), book);
}

bool writeField(Harness &h, QChar field, const QString &text)
{
    if (!h.tap(QStringLiteral("tab") + field))
        return false;
    h.advance(100); // the panel slides in
    if (!h.native().keyboardFocus())
        return false;
    // What is already there is replaced, as a user selecting it all and typing would.
    h.native().keyboardFocus()->setText(QString());
    const QString composing = text.left(1);
    if (!h.native().typeText(text, composing))
        return false;
    h.advance(16);
    return h.tap(QStringLiteral("OK"));
}

bool chooseAnswer(Harness &h, QChar letter)
{
    if (!h.tap(QStringLiteral("tabR")))
        return false;
    DisplayObject *panel = h.find(QStringLiteral("answerPanel"));
    if (!panel)
        return false;
    const QString label = u'(' + QString(letter) + u')';
    // The choice lies on the panel, in front of the preview's labels.
    for (DisplayObject *o : h.findAll(label)) {
        for (DisplayObject *p = o; p; p = p->parentGroup()) {
            if (p == panel) {
                h.tapAt(o->contentBounds().center());
                return true;
            }
        }
    }
    return false;
}

bool writeQuestion(Harness &h, const WrittenQuestion &q)
{
    const std::pair<QChar, QString> fields[] = {
        {u'Q', q.Q}, {u'A', q.A}, {u'B', q.B}, {u'C', q.C}, {u'D', q.D}};
    for (const auto &[field, text] : fields) {
        if (!text.isEmpty() && !writeField(h, field, text))
            return false;
    }
    return q.R.isNull() || chooseAnswer(h, q.R);
}

QString alertTexts(Harness &h)
{
    QStringList out;
    for (const platform::AlertInfo &a : h.alerts())
        out << a.title + u'/' + a.message;
    return out.join(QStringLiteral(" | "));
}

} // namespace vastelo::test
