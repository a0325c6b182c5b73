#pragma once

#include "lib/context.h"

#include <QJsonObject>
#include <QString>

class Store;

namespace platform {
class Group;
class Image;
} // namespace platform

namespace vastelo::notebook {

/// The file of the notes: an object keyed by question number `N`, each value the note's text.
/// A question without a note has no key; an empty note is never stored.
inline const QString kNotebookFile = QStringLiteral("notebook.json");

/// The text that marks a question as hidden from later quizzes. It stands at the end of the
/// note; a note may consist of the marker alone.
inline const QString kHiddenMarker = QStringLiteral("（此題已隱藏）");

/// The filled note that the question screen places in its info strip, tinted in the theme
/// colour, and hands to checkNotebook() and addNotebook() as the note icon.
inline const QString kNoteIconPicture = QStringLiteral(":/lib/notebook/note00.png");

/// Where the question screen puts the hidden-question badge when it gives no place: in the info
/// strip right of the stars and of "(多選題)", left of the jump buttons.
constexpr double kDefaultBadgeX = 136;

// --- The notes as data ------------------------------------------------------------------------

/// The notes in "notebook.json". A missing file is created as an empty object, so that every
/// reader afterwards finds one. A file that does not decode is moved aside by the store and
/// gives no notes; the fresh empty object written then cannot destroy it. A file that decodes
/// to something other than an object gives no notes and is left as it is.
QJsonObject loadNotes(Store &store);

/// The note of `N` (empty when there is none). A value that is not a text counts as none.
QString noteOf(const QJsonObject &notes, const QString &N);

/// Sets the note of `N` to `text`; an empty text removes the key.
void setNote(QJsonObject &notes, const QString &N, const QString &text);

/// Loads the notes, sets the note of `N` as setNote() does, and saves the file.
void saveNote(Store &store, const QString &N, const QString &text);

/// Whether a note marks its question as hidden (holds kHiddenMarker anywhere).
bool isHidden(const QString &note);

/// "隱藏本題" on a text: every marker removed when the text holds one, else the marker
/// appended. Applied twice to a text without a marker it gives the text back.
QString toggleHidden(const QString &text);

// --- The note button in the question screen ---------------------------------------------------

/// Draws the note button's state for question `N` from "notebook.json" (created empty when
/// missing):
///  - `noteIcon`, the filled note ("lib/notebook/note00.png" in the theme colour, placed by the
///    question screen), is shown when `N` has a note and hidden otherwise;
///  - an outline lies over it at the same place and size, the one this function drew before
///    for the same icon being removed first: "lib/notebook/note000w.png" in light mode with a
///    note, else "lib/notebook/note000.png", which dark mode tints dark grey with a note and
///    leaves light without;
///  - the badge of `g.forbiddenImage` is removed, and when the note holds kHiddenMarker a new
///    badge "lib/notebook/forbidden.png", a third of the icon's size, is drawn into `strip`
///    centred at (`badgeX`, the icon's y) and kept in `g.forbiddenImage`.
/// The outline and the badge belong to `strip`. Nothing is drawn without an icon or a strip.
void checkNotebook(Context &ctx, const QString &N, platform::Image *noteIcon,
                   platform::Group *strip, double badgeX = kDefaultBadgeX);
void checkNotebook(Globals &g, Store &store, const QString &N, platform::Image *noteIcon,
                   platform::Group *strip, double badgeX = kDefaultBadgeX);

/// Opens the note editor of question `N` over the screen and returns its overlay, which is
/// also held in `ctx.g.notebookGroup` until it closes. The overlay goes into `parent`, or onto
/// the stage's overlay layer when `parent` is null; `noteIcon`, `strip` and `badgeX` are those
/// of checkNotebook(), redrawn as the editor changes the note.
///
/// The editor: a dark dimmer over the whole screen; a panel 300 wide with a header band in the
/// theme colour (dark blue-grey in dark mode) holding "筆記本", "取消" at the left and "儲存"
/// at the right, and under it a white writing area with a native text box (296 x 130, text
/// size 16) holding the note; under the panel the rounded button "隱藏本題", its label at full
/// opacity when the note is hidden and at half otherwise.
///
/// The overlay fades in within 10 ms. "儲存" and "取消" show once the text is being edited;
/// "儲存" saves the box's text, "取消" puts the saved note back; both dismiss the keyboard.
/// While the keyboard is up the panel sits 82 units higher (slides of 85 ms). "隱藏本題"
/// toggles the marker on the box's text and saves the result at once. A touch ending on the
/// dimmer closes the editor only when nothing is unsaved ("儲存" hidden).
///
/// The overlay owns the text box: the box goes when the overlay is destroyed, and when the
/// overlay is removed from outside (the system back key removes `notebookGroup` after taking
/// the keyboard away) the unsaved text is dropped and the note button shows the saved state
/// again.
platform::Group *addNotebook(Context &ctx, const QString &N, platform::Image *noteIcon,
                             platform::Group *strip, platform::Group *parent = nullptr,
                             double badgeX = kDefaultBadgeX);

} // namespace vastelo::notebook
