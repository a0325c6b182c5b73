#pragma once

#include "lib/context.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace platform {
class Group;
}

namespace vastelo {

/// The record filter a panel starts its quiz with; at most one is set.
struct QuizFilter {
    bool heartsOnly = false;
    bool notesOnly = false;
    std::optional<int> starLimit; ///< 0, 1 or 2
};

/// What a record panel hands back to the chapter list. The panel has removed itself before
/// `closed` and `start` run; `reset` and `deleteQuiz` run with the panel still open (the
/// chapter list then reloads, which takes the panel with it).
struct PanelActions {
    std::function<void()> closed;                  ///< "NO" or a tap on the dim layer
    std::function<void(const QuizFilter &)> start; ///< "YES" or a star choice
    std::function<void()> reset;                   ///< the reset was confirmed with "YES"
    std::function<void()> deleteQuiz;              ///< the deletion was confirmed with "YES"
};

enum class RecordKind { Hearts, Notes };

/// The hearts or notes panel of a row: a dim layer that closes it when tapped, the card with
/// the panel's title on a band in the theme colour, "共 n 題" and "是否要進行測驗?", "NO" and
/// "YES", and under the card the reset button, which asks "是否要重置紀錄?" with a native
/// alert first. The panel is made in `parent` (the chapter list's view), which owns it.
void openRecordPanel(Context &ctx, platform::Group *parent, RecordKind kind, int count,
                     PanelActions actions);

/// What the stars panel shows of its row.
struct StarsPanelData {
    std::array<int, 3> counts{}; ///< [i]: questions within the star limit i
    bool hasStars = false;       ///< the row holds at least one star: the reset is offered
    QString code; ///< a row of "我下載的試題": the quiz's code ("刪除試題")
    /// The desktop build, on a chapter row that is no downloaded quiz: "顯示答案" shows
    /// `answerKey` in a native alert titled `answerKeyTitle` (the chapter's code).
    std::optional<QString> answerKey;
    QString answerKeyTitle;
};

/// The stars panel of a row: the band "依照星星數量測驗", three choice rows (a row counting 0
/// is disabled) that start the quiz with the star limit 0, 1 or 2, two lines of explanation,
/// the reset button "重置星星數量" when the row has stars, and on a downloaded quiz's row its
/// code and "刪除試題" over the reset button's place, and "顯示答案" under it when the data
/// carries an answer key. Confirmations are native alerts. Made in and owned by `parent`.
void openStarsPanel(Context &ctx, platform::Group *parent, const StarsPanelData &data,
                    PanelActions actions);

} // namespace vastelo
