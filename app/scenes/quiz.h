#pragma once

#include "lib/context.h"
#include "lib/explanation.h"
#include "lib/heartToggle.h"
#include "lib/quizRules.h"
#include "lib/quizRun.h"
#include "lib/starRow.h"
#include "platform/composer.h"

#include <QPointer>
#include <optional>
#include <vector>

namespace platform {
class Button;
class Group;
class ScrollView;
class Text;
} // namespace platform

namespace vastelo {

/// The question screen `quiz`: shows the questions of `quizArray` one at a time with their
/// passage, options and tools, takes the answers, marks them, and moves between questions by
/// buttons, jumps and swipes. The run itself (positions, option orders, answers, counts,
/// resume files, checking and booking) is a QuizRun of lib/quizRun; this scene draws it,
/// routes the touches to it and mirrors its counts into the shared values that the results
/// screen reads.
///
/// Ownership: the composer owns the scene; everything drawn lies in the scene's view group
/// (the frame) or in the groups below it that are rebuilt with each question (strip items,
/// scroll content). Pointers to drawn objects are guarded, since a rebuild removes them.
///
/// The scene's code is split by concern: quiz.cpp (visit, frame, top and bottom bar),
/// quizStrip.cpp (info strip), quizContent.cpp (question content and its layout),
/// quizAnswer.cpp (answers, marks, written answers, explanation), quizNav.cpp (moves, swipes,
/// the end prompt).
class QuizScene : public platform::Scene {
    Q_OBJECT
public:
    explicit QuizScene(Context &ctx);

    void willShow() override;
    void didShow() override;
    void willHide() override;

    /// The run being shown (for tests and the results hand-over).
    const QuizRun &run() const { return m_run; }
    /// The current base text size (`labelSize`).
    double labelSize() const { return m_labelSize; }

private:
    // quiz.cpp
    QuizHandOver handOver();
    void mirrorRun();
    void startRun();
    void buildFrame();
    void buildTopBar();
    void buildBottomBar();
    double r() const;
    double stripTop() const;
    double stripHeight() const;
    double bottomBarHeight() const;
    platform::Color textColor() const;
    platform::Color themeColor() const;
    const Question &question() const;
    bool isLastPosition() const { return m_run.nowNum >= m_run.size(); }

    /// Takes every child of `group` off the stage, to be freed later.
    static void removeChildren(platform::Group *group);

    // quizStrip.cpp
    void buildStrip();
    platform::Button *stripButton(double x, const QString &picture, const QString &name,
                                  std::function<void()> onRelease);
    void changeLabelSize(double size);
    /// Place of the hidden-question badge and the note button (the notebook's tools).
    void addNotebookTools(double noteX);

    // quizContent.cpp
    /// `showQuestion`: shows `position` (a rebuild when it is the current one).
    void showQuestion(int position);
    void buildContent();
    double addPassage(double y);
    double addQuestionText(double y);
    double addEnglishTexts(double y);
    double addOptions(double y);
    double addToolRow(double y);
    double addWrittenAnswer(double y);
    void finishContent();
    /// A rounded button of the tool row (or at `y` in `parent`), `width` x 30.
    platform::Button *toolButton(double x, const QString &label, double size,
                                 std::function<void()> act, platform::Group *parent = nullptr,
                                 double y = -1, double width = 60);
    platform::Text *addText(const QString &text, double x, double y, double size, double width);
    /// Places of the question's pictures (question, main and option pictures); each returns
    /// the layout position below what it placed.
    double addQuestionPicture(double y);
    double addMainPicture(double y);
    double addOptionPicture(int optionIndex, double rowTop, double rowHeight);
    /// Places of the search and report tools at the ends of the tool row.
    void addSearchTool(double y);
    void addReportTool(double y);
    /// A word of an English text was tapped, or an answered option in the English mode.
    void lookUpWord(const QString &word);

    // quizAnswer.cpp
    void onOptionReleased(int optionIndex);
    void submitSelection();
    void runCheckAnswer(std::optional<Reply> answer);
    void drawMarks(const AnswerMarks &marks);
    void drawSelection();
    void revealWrittenAnswer();
    void gradeWrittenAnswer(bool remembered);
    bool hasExplanation() const;
    void showExplanationButton();
    void openExplanation();
    int addStarChange(const QString &N, int change);

    // quizNav.cpp
    void move(quizRules::Move m);
    void askToEnd();
    void leaveByBackButton();
    void updateNavButtons();
    bool overlayBlocksBar() const;
    void onContentTouch(const platform::TouchEvent &e);
    /// A key of the desktop build's keyboard; false when it does nothing here now.
    bool onDesktopKey(int key);

    /// An option row as drawn.
    struct OptionRow {
        int index = 0; ///< option index in the record (1 is `A`)
        QPointer<platform::Button> button;
        QPointer<platform::Rect> tint;
        QPointer<platform::Group> marks;
        double labelX = 0, centreY = 0, height = 0;
    };

    Context &m_ctx;
    QuizRun m_run;
    double m_labelSize = 16.5;
    bool m_englishBook = false;
    quizRules::SwipeTracker m_swipe;
    SharedPictures m_sharedPictures;

    QPointer<platform::Group> m_stripItems;
    QPointer<platform::ScrollView> m_scroll;
    QPointer<platform::Text> m_counter;
    QPointer<platform::Button> m_prevButton, m_nextButton;
    StarRow m_stars;
    HeartToggle m_heart;
    double m_heartX = 0;

    // The question on screen.
    std::optional<QString> m_shownPassage;
    bool m_shownAny = false;
    std::vector<OptionRow> m_rows;
    std::vector<int> m_selection;
    QPointer<platform::Button> m_submit, m_middleTool, m_remember, m_forget;
    QPointer<platform::Text> m_questionNumber;  ///< the desktop build's question number
    QPointer<platform::Group> m_writtenGroup, m_explanationGroup;
    QPointer<platform::Group> m_prompt; ///< the open "是否要結束測驗?", if any
    double m_toolY = 0;
    double m_contentEnd = 0; ///< below the tool row
    double m_writtenEnd = 0; ///< below the written answer and its grading buttons
    double m_explanationRoom = 0;
    bool m_revealed = false;
};

} // namespace vastelo
