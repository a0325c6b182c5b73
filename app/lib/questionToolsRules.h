#pragma once

// The rules of the question tools that need no display: the fitting boxes of the question
// pictures, the place of an option picture in its row, the addresses of the report form and
// of the two searches, which tool buttons a question gets, the desktop build's question
// number and the entries of "addDetailText.json". The drawing lives in questionTools.h.

#include "lib/question.h"

#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <optional>

namespace vastelo::questionTools {

/// A fitting box: a picture is shown at its natural size (pixels) divided by `divisor`, then
/// scaled down to fit `width` x `height`.
struct PictureBox {
    double divisor;
    double width, height;
};
/// Question, main and explanation pictures.
inline constexpr PictureBox kQuestionPictureBox{1.8, 299.88, 176.4};
/// Option pictures.
inline constexpr PictureBox kOptionPictureBox{1.75, 250, 150};

/// The size a picture of `natural` pixels is shown at: natural / divisor; wider than the box,
/// scaled (both sides) to the box's width; else taller than the box, scaled to the box's
/// height; the height is then multiplied by `aspectFactor`. A picture of zero width or height
/// gives an empty size (it counts as missing).
QSizeF fitPicture(QSizeF natural, const PictureBox &box, double aspectFactor);

/// Where a question, main or explanation picture of the shown `size` goes when the layout
/// stands at `y`: it starts at `y` (8 x r lower when it is the first element of the content)
/// and the layout continues 8 x r below it.
struct PicturePlace {
    double top = 0;
    double next = 0;
};
PicturePlace placePicture(double y, double shownHeight, bool first, double r);

/// The place of an option picture of the shown height `pictureHeight` in an option row that
/// starts at `rowTop` and is `rowHeight` high as its text made it. Under a text the picture
/// starts at the row's lower edge and the row grows to 10 x r below the picture. Without a
/// text (`hasText` false: empty or a single space) it starts 10 x r below the row's top; when
/// it is taller than two thirds of the row the row ends 8 x r below it, otherwise it is
/// centred on the row, whose height stays.
struct OptionPicturePlace {
    double top = 0;       ///< upper edge of the picture
    double rowHeight = 0; ///< the row's new height
};
OptionPicturePlace placeOptionPicture(double pictureHeight, double rowTop, double rowHeight,
                                      bool hasText, double r);

/// The report form's address for a question: the form address `form` (the profile's
/// `input_quizReport`, which ends with a query key awaiting its value) followed by the text
/// `N` + "(" + `dataVersion` + ")" ("1.0" for an empty version). The text is URL-encoded, so
/// a question number can never add a query key, a fragment or a path to the address; the form
/// decodes it back to the same text.
QUrl reportAddress(const QString &form, const QString &number, const QString &dataVersion);

/// The prefilled text of the report form, as the form shows it.
QString reportText(const QString &number, const QString &dataVersion);

/// The web search of the question text: the Taiwan search page with "q" = the encoded text.
QUrl searchAddress(const QString &questionText);

/// The desktop build's exam-answer search site (path "search.php" below it).
/// The exam-answer search of the question text: "q" = the encoded text, "type" = "item".
/// The exam-answer search of the desktop build on `site` (a setting) for a question text.
QUrl examAnswerAddress(const QString &site, const QString &questionText);

/// Opacity of the search page's back and forward buttons: full when the page can go that
/// way, 30 % otherwise.
double historyButtonAlpha(bool possible);

/// Which tool buttons a question gets in the tool row.
struct ToolButtons {
    bool search = false; ///< "查詢問題": the question text is not empty
    bool report = false; ///< "問題回報": not for "自訂題庫", not on the desktop build
    bool editor = false; ///< "增加解析": the desktop build only
};
ToolButtons toolButtons(const Question &q, const QString &category, bool desktop);

/// The desktop build's question number in the tool row: `N`, followed by the bank version in
/// parentheses when the chapter list found one.
QString questionNumberText(const QString &number, const QString &bankVersion);

/// The file of the explanations written with the desktop editor.
inline const QString kDetailTextFile = QStringLiteral("addDetailText.json");

/// The saved explanation of question `number` in the content of "addDetailText.json";
/// nothing when it has none.
std::optional<QString> detailText(const QJsonObject &file, const QString &number);

/// The content of "addDetailText.json" after the editor's OK: a non-empty `text` becomes the
/// entry of `number` ({"Link": text}); an empty text removes the entry. Other entries stay.
QJsonObject withDetailText(QJsonObject file, const QString &number, const QString &text);

} // namespace vastelo::questionTools
