#pragma once

// The question tools that the question screen draws around a question: its pictures with the
// full-screen picture view, the explanation, the report form, the web search and, on the
// desktop build, the explanation editor and the question number. The rules they follow are
// plain functions in questionToolsRules.h.
//
// Overlays. The picture view, the report form and the search page are groups on top of the
// current scene's view, held in `g.formGroup`; at most one exists. Whoever removes that group
// (a tool's own button, the next question, the system back key) takes its web view with it:
// the web view is removed when the group is destroyed. The overlay goes with the scene.

#include "lib/context.h"
#include "lib/explanation.h"
#include "lib/questionToolsRules.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Group;
class Text;
} // namespace platform

namespace vastelo::questionTools {

// ---- Pictures ----

/// `loadQuestionImage`: places the question, main or explanation picture `name` (of
/// PictureKind `kind`; an extension on the name is ignored) in `parent` at the layout
/// position `y`, centred on x 160, fitted into kQuestionPictureBox, and returns the layout
/// position below it (placePicture()). `first`: the picture is the first element of the
/// content. A picture found under no name (findPicture()) adds nothing and returns `y`.
/// Tapping the picture (a touch that ends without moving more than 10 units) opens the
/// picture view.
double loadQuestionImage(Context &ctx, const QString &name, PictureKind kind,
                         platform::Group *parent, double y, bool first = false);

/// The question picture (`N` + "_Q") and the main picture (`N`) of `q`.
double addQuestionPicture(Context &ctx, const Question &q, platform::Group *parent, double y,
                          bool first = false);
double addMainPicture(Context &ctx, const Question &q, platform::Group *parent, double y,
                      bool first = false);

/// The picture of the option with the record letter `letter` (`N` + "_" + letter), in an
/// option row of `parent` that starts at `rowTop` and is `rowHeight` high; its left edge at
/// `left`. Returns the row's new height (placeOptionPicture(); the row height itself when
/// the option has no picture). Option pictures take no touches.
double addOptionPicture(Context &ctx, const Question &q, QChar letter, platform::Group *parent,
                        double rowTop, double rowHeight, bool hasText, double left);

/// Opens the picture view for the resource file `path` (":/dataImage/..."), replacing an open
/// overlay: a web view showing the file, full width from the top inset down to 50 units above
/// the bottom inset, and in those 50 units the full-width button "返 回" that closes it.
void showPictureView(Context &ctx, const QString &path);

// ---- The explanation ----

/// What showExplanation() added.
struct ExplanationShown {
    platform::Group *group = nullptr; ///< the explanation's objects, in the given parent
    double end = 0;                   ///< the content's lower end: 200 units below the logo
};

/// Shows the explanation of `q` (options shown in `optionOrder`, record indices per display
/// position; empty for a question without options) at the layout position `y` of `parent`,
/// text size `labelSize` x 0.8, as explanationView() prepares it: the explanation picture or
/// the text, on the desktop build the question's `From` under it, then the logo (hidden for
/// "noLogo" and the numbers 111 to 120) and 200 units of room. Nothing for a `Link` with
/// "http": the caller keeps its button, which does nothing further. Otherwise the caller
/// removes the explanation button and records the position in `explanationShown`. `q` is
/// not changed.
std::optional<ExplanationShown> showExplanation(Context &ctx, const Question &q,
                                                const std::vector<int> &optionOrder,
                                                double labelSize, platform::Group *parent,
                                                double y);

// ---- Report and search ----

/// "問題回報": when no overlay is open, opens the report form for `q` (reportAddress() of the
/// profile's form, `N` and `dataVersion`) under a bar with "返 回" that closes it.
void showReport(Context &ctx, const Question &q);

/// "查詢問題". Desktop build: the system browser opens examAnswerAddress() of `Q`. Otherwise
/// an overlay that was hidden is brought back (an overlay in view is left as it is); without
/// an overlay the search page is built: a toolbar with back, forward, reload, hide and close,
/// and a web view loading searchAddress() of `Q`.
void showSearch(Context &ctx, const Question &q);

/// Whether an overlay exists and is in view (not hidden by the search page's hide button):
/// the question screen's bottom buttons ignore taps then.
bool overlayInView(const Globals &g);

// ---- Desktop build ----

/// "增加解析": the explanation editor for `q` over a dimmed screen, with the saved
/// explanation of `N` from "addDetailText.json" (the file is created empty when missing).
/// "OK" stores a non-empty text as the entry of `N` and as `q.Link`, or removes both for an
/// empty text, and saves the file; "OK" and "返回" close the dialog and then call
/// `showAgain`. `q` must outlive the dialog (it is the question in `g.quizArray`).
void editExplanation(Context &ctx, Question &q, std::function<void()> showAgain);

/// The desktop build's question number (questionNumberText() with `g.cccVersion`), small and
/// faint, centred on (160, y) in `parent`. The caller hides it while the explanation button
/// covers it.
platform::Text *addQuestionNumber(Context &ctx, const Question &q, platform::Group *parent,
                                  double y);

} // namespace vastelo::questionTools
