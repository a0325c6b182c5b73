#pragma once

#include "lib/context.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Group;
}

namespace vastelo {

/// What the quiz menu hands back to the chapter list. The menu has removed itself before any of
/// them runs.
struct QuizMenuActions {
    std::function<void()> edit;    ///< "修改試題"
    std::function<void()> upload;  ///< "上傳試題"
    std::function<void()> removed; ///< "刪除試題" confirmed and done: the quiz is gone
};

/// The menu of one of the user's quizzes over the chapter list: a dark translucent layer that
/// closes it when tapped, the rounded buttons "修改試題", "上傳試題" and "刪除試題" under one
/// another in the upper part of the screen, and the line "試題代碼 : " + code under them when
/// the quiz has one. "刪除試題" asks "是否要刪除此試題?" first; "YES" removes the quiz's list
/// entry and file (myQuiz::deleteQuiz). Made in and owned by `parent`.
void openQuizMenu(Context &ctx, platform::Group *parent, const QString &id,
                  const std::optional<QString> &code, QuizMenuActions actions);

} // namespace vastelo
