#pragma once

#include "bank/optionLines.h"
#include "lib/question.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vastelo {

// ---- Question pictures ----

/// Folder of the question pictures in the resource directory, and the desktop build's folder
/// of pictures that are not in a bank yet.
inline const QString kPictureFolder = QStringLiteral(":/dataImage/");
inline const QString kNewPictureFolder = QStringLiteral(":/dataImageNew/");
/// The shared-picture table in the resource directory.
inline const QString kSharedPictureTable = QStringLiteral(":/dataImage/sameImage.json");

/// The pictures of a question, named by its number `N` and a suffix.
enum class PictureKind {
    Question,    ///< `N` + "_Q", above the question text
    Main,        ///< `N` alone, below the question text
    Option,      ///< `N` + "_" + the option's letter in the record
    Explanation, ///< `N` + "_DDD", in place of the explanation text
};

/// The picture name (without extension) of a question's picture; `optionLetter` is used for
/// PictureKind::Option only.
QString pictureName(const QString &number, PictureKind kind, QChar optionLetter = QChar());

/// Picture name -> file name (with extension) of another picture that serves for it.
using SharedPictures = QHash<QString, QString>;

/// The table `nameArray` of a shared-picture file ({"nameArray": {"name": "file.PNG"}}).
/// Entries whose value is not a text are left out; a file that does not decode gives an empty
/// table.
SharedPictures parseSharedPictures(const QByteArray &json);
/// parseSharedPictures() of kSharedPictureTable; empty when the resource is missing.
SharedPictures loadSharedPictures();

/// The files tried for the picture `name`, in order. A trailing ".png", ".PNG" or ".jpg" is
/// taken off `name`; then kPictureFolder with ".png", ".PNG" and ".jpg"; on the desktop build
/// the same under kNewPictureFolder (not for explanation pictures); then, for question and
/// main pictures only, the file that `shared` gives for the name, under kPictureFolder.
QStringList pictureCandidates(const QString &name, PictureKind kind, bool desktop,
                              const SharedPictures &shared);

/// Whether a file exists in the resource directory (a full path such as ":/dataImage/1.png").
using FileExists = std::function<bool(const QString &path)>;

/// The first of pictureCandidates() that `exists`; nothing when none does, and the caller
/// then leaves no gap.
std::optional<QString> findPicture(const QString &name, PictureKind kind, bool desktop,
                                   const SharedPictures &shared, const FileExists &exists);

// ---- The explanation ----

/// Whether the question has an explanation, and so an explanation button: a non-empty `Link`,
/// or the picture `N` + "_DDD.PNG" (only that spelling counts here).
bool hasExplanation(const Question &q, const FileExists &exists);

/// Whether an explanation is not shown at all: its `Link` holds "http".
bool isLinkOnlyExplanation(const QString &link);

/// The marker in `Link` that suppresses the logo under the explanation.
inline const QString kNoLogo = QStringLiteral("noLogo");

/// Whether the question number hides the logo: it holds one of 111 to 120 in digits,
/// anywhere ("A112" and "1120" do, "110" and "121" do not).
bool numberHidesLogo(const QString &number);

/// What the explanation button shows.
struct ExplanationView {
    enum class Kind {
        Nothing, ///< a `Link` with "http": the button stays and does nothing
        Picture, ///< the explanation picture `picture`
        Text,    ///< the prepared `text`
    };
    Kind kind = Kind::Nothing;
    QString picture;
    QString text;
    bool logo = false; ///< whether "dataImage/logo.png" goes under it
};

/// The explanation of `q` with its options shown in `optionOrder` (see rewriteOptionLetters();
/// empty for a question without options): nothing for a `Link` with "http"; else the
/// explanation picture when findPicture() finds one; else the text of `Link` without
/// "noLogo", its letters rewritten and its option lines reordered. The logo goes under a
/// picture or a text unless `Link` holds "noLogo" or numberHidesLogo(`N`). `q` is not
/// changed, so the same question gives the same view each time it is opened.
ExplanationView explanationView(const Question &q, const std::vector<int> &optionOrder,
                                bool desktop, const SharedPictures &shared,
                                const FileExists &exists);

} // namespace vastelo
