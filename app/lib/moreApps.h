#pragma once

#include <QString>
#include <vector>

namespace vastelo::moreApps {

/// One further app of ours, as the list gives it.
struct App {
    QString A;       ///< name; also names its icon ":/moreApp/" + A + ".png"
    QString iOS;     ///< identifier in the iOS store ("id" and digits)
    QString Android; ///< Android package name
    QString D;       ///< one-line description
};

/// The list as it is written into the app: a JSON array of records with the text fields
/// `A`, `iOS`, `Android` and `D`.
const QString &listJson();

/// Decodes a list in that form. Records that are not objects are skipped; a field that is
/// missing or not a text reads as empty. Text that is not a JSON array gives an empty list.
std::vector<App> decode(const QString &json);

/// The apps to show: the decoded list without every record whose `Android` equals
/// `ownPackage`, so that the app never offers itself; the rest keep their order.
std::vector<App> withoutOwn(std::vector<App> apps, const QString &ownPackage);

/// The icon picture of an app.
QString iconPicture(const App &app);

} // namespace vastelo::moreApps
