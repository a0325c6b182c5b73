#pragma once

#include "harness/harness.h"

#include <QString>

namespace vastelo::test {

/// Opens the chapter list of book `select1` of category `select0`, as the book list would,
/// once the first screen is up.
void openChapterList(Harness &h, const QString &select0, const QString &select1);
/// Opens "我製作的試題" or "我下載的試題" of "自訂題庫".
void openCustomBook(Harness &h, const QString &book);

/// In the question editor: taps the tab of `field` ('Q', 'A'..'D'), types `text` into the
/// panel's box through the input method (as a composition that is then committed) and presses
/// "OK". False when a step found nothing to act on.
bool writeField(Harness &h, QChar field, const QString &text);
/// In the question editor: opens the answer panel and chooses `letter`.
bool chooseAnswer(Harness &h, QChar letter);

/// One question as the editor's user writes it; an empty answer is left unchosen.
struct WrittenQuestion {
    QString Q, A, B, C, D;
    QChar R;
};
/// Writes every field of `q` that is not empty into the question in view.
bool writeQuestion(Harness &h, const WrittenQuestion &q);

/// The texts of the open native alerts, for failure messages.
QString alertTexts(Harness &h);

} // namespace vastelo::test
