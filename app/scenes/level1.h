#pragma once

#include "lib/chapterList.h"
#include "lib/context.h"
#include "lib/desktopChecks.h"
#include "platform/composer.h"
#include "scenes/recordPanels.h"

#include "platform/native/native.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace platform {
class Group;
class TableView;
class Text;
struct TableRow;
struct RowTouchEvent;
} // namespace platform

namespace vastelo {

/// The chapter list `level1`: one row for the whole book and one per chapter, each with its
/// hearts, notes and share of stars; a row starts a quiz, its counts open the record panels.
/// The top bar carries the book's name, the back button and the statistics button (bank
/// books) or "+" (the custom books); the continue button resumes a quiz of this book.
///
/// The rules (which chapters, their question lists, the counts, the star summary, the
/// remembered row, when the continue button shows) are lib/chapterList's; this class draws
/// and routes touches. Everything it draws belongs to its view; it is built anew on every
/// entry and on every reload.
class Level1Scene : public platform::Scene {
    Q_OBJECT
public:
    explicit Level1Scene(Context &ctx);

    void create() override;
    void willShow() override;
    void didShow() override;
    void willHide() override;

    /// Builds the list again from scratch, as leaving and entering the scene would: after a
    /// reset, a deletion, or a launch that found nothing to ask.
    void reload();

    /// The list, while the scene is built (tests look at its rows).
    platform::TableView *list() const { return m_list; }

private:
    // Building (level1.cpp).
    void build();
    void collectChapters();
    /// The desktop build's proofreading checks of the chapters' questions; the place where they
    /// run in the build, after the question lists are made.
    void runDesktopQuestionChecks();
    /// The desktop build's proofreading of the book's bank lists, before the rows take them:
    /// the check alerts and each chapter's answer key.
    void proofread(const QuestionsByChapter &lists);
    /// Opens queued check alerts while fewer than a few are open.
    void showQueuedChecks();
    /// The desktop build's resume of a quiz left open at exit; the last step of the build.
    void resumeDesktopQuiz();
    void drawTopBar();
    double drawContinueButton();
    void drawList(double bottom);
    void drawTopBarButtons();
    void scrollToRememberedRow();

    // Actions (level1.cpp).
    void launch(int row, const QuizFilter &filter);
    void goBack();
    void openStatistics();
    void plusPressed();
    void openQuizMenu(int row);
    void openCodeEntry();
    /// Reloads the list if this scene still shows it when called.
    std::function<void()> reloadWhileShown();

    // Rows and panels (level1Rows.cpp).
    void renderRow(platform::TableRow &row);
    void rowTouched(const platform::RowTouchEvent &e);
    void addCountArea(platform::Group *rowView, int row, RecordKind kind,
                      const chapterList::CountPlace &place, double h);
    void addStarArea(platform::Group *rowView, int row, double h);
    void addEditArea(platform::Group *rowView, int row, double h);
    void showHint(platform::Group *rowView, const QString &text, double x);
    void hideHint();
    void openPanel(int row, std::optional<RecordKind> kind);
    PanelActions panelActions(int row, const QString &file);
    void lockRows();
    void releaseRowsLater();

    Context &m_ctx;
    platform::Group *m_root = nullptr; ///< everything of one build; replaced on reload
    platform::TableView *m_list = nullptr;

    // What one build computed.
    std::vector<chapterList::Chapter> m_chapters;
    std::vector<chapterList::RowFigures> m_figures; ///< [0] overall row, [k] chapter k
    QString m_bookCode, m_rowKey, m_starPicture;
    int m_remembered = 0;
    bool m_customCategory = false, m_madeBook = false, m_downloadedBook = false;
    double m_rowHeight = 49;
    /// Stars earned and attainable per row as the rows were drawn, indexed by row - 1.
    std::vector<double> m_starCount, m_starCountAll;

    // The desktop build's checks: what this build found, what is still to show, what is open.
    std::vector<desktopChecks::CheckAlert> m_checkQueue;
    std::size_t m_nextCheck = 0;
    std::vector<platform::AlertId> m_openChecks;
    QString m_firstFailingKey;
    QHash<QString, QString> m_answerKeys; ///< chapter code -> answer key

    bool m_rowsLocked = false;
    platform::ClockId m_unlockTimer = 0, m_scrollTimer = 0;
};

/// The factory the app registers for "level1".
std::unique_ptr<platform::Scene> makeLevel1Scene(Context &ctx);

} // namespace vastelo
