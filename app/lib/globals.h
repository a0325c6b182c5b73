#pragma once

#include "lib/question.h"
#include "platform/display.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace vastelo {

/// One row of the category table: a chapter of a book of a category.
struct CategoryRecord {
    QString A;         ///< chapter title
    QString B;         ///< category title
    QString C;         ///< book title (filled down from the row above when empty)
    QString P;         ///< chapter code
    QString Title;     ///< copy of A, shown by the chapter list
    QString subtitle;  ///< optional second line of a book card
    QString version;   ///< "版本": optional version label of the chapter's bank

    static CategoryRecord fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

/// The values that screens hand to each other, under the names the screens use. One instance
/// is owned by the app and passed to every scene and module; "nothing" is an empty optional or
/// a null handle. Nothing else is global.
struct Globals {
    // The profile (set by mainInfo).
    bool categoryMenuMode = false;
    QStringList input_titleText;
    QString input_appTitle;
    std::vector<CategoryRecord> input_level0ccc;
    platform::Color input_startColor{89 / 255.0, 157 / 255.0, 222 / 255.0, 1};
    QString input_iOSAppId;
    QString input_androidAppPackageName;
    QString input_forms;
    QString input_quizReport;
    QString statisticsLastWord;
    bool noAdd_N = false;
    QString dataVersion;

    // Layout and theme (set at start-up).
    double topBgY0 = 0;
    double topBgY = 33;
    double bottomHeight = 0;
    std::optional<double> mainBgColor;  ///< 1 light, 0.05 dark; nothing before start-up
    double rgb1 = 89 / 255.0, rgb2 = 157 / 255.0, rgb3 = 222 / 255.0;
    double ipadScale = 1;
    QString sumUsedTime;
    bool isNetWorkConnection = false;
    std::optional<QJsonObject> LLLLL;

    // Navigation.
    std::optional<QString> previousPage;
    QString select0, select1;
    int select11 = 0;
    int select222 = 0;  ///< the chosen chapter row, for the desktop resume record
    int nowNum222 = 0;  ///< the current question, for the desktop resume record
    /// Set by the chapter list when it starts the desktop resume's quiz: only that quiz moves to
    /// the record's `nowNum`; a chapter tapped by hand always starts at its first question.
    bool desktopResumeLaunch = false;
    QStringList bookList;  ///< the book titles of the chosen category, in card order
    std::vector<CategoryRecord> ccc;  ///< the category rows of the chosen book

    // The chosen chapter and the quiz formed from it (chapter list and quiz launch).
    QString select2;  ///< the title of the chosen chapter row
    std::vector<Question> quizArray;
    std::optional<QJsonObject> downloadedQuestions;  ///< loaded once per run by the launch
    int gameoverStarCount = 0, gameoverStarCountAll = 0;
    bool continueQuizMode = false;

    // The running quiz, read by the result screen.
    int rightNum = 0, wrongNum = 0, addStar = 0;
    std::vector<Question> wrongQuizArray;
    double quizStartTime = 0;

    // Further shared values of the screens are added below this line, one block per screen.

    // Question screen: the set's title as shown ("隨機試題" or the chapter's Title); the row
    // number stays in select2. The launch sets it, a resumed run takes it from its record.
    QString select2Title;

    // Notebook: the hidden-question badge drawn in the question screen's info strip.
    QPointer<platform::Image> forbiddenImage;
    // In-app web view: true for a moment after a toolbar or chooser action, so that the touch
    // which brought the dictionary chooser into view does not also choose a row.
    bool isHeartPress = false;
    // Question tools: the bank version of the chosen book (its category record's "版本"), shown
    // after the question number on the desktop build; empty when the chapter list found none.
    QString cccVersion;
    // Book list: the base font size of the book cards, which the chapter rows also use.
    double rowLabelSize = 16;
    // Chapter list: what its "+" button hands to the question editor; nothing asks the editor
    // for a new quiz (addQuestionPath) shown at its last question (nowNum).
    std::optional<QString> addQuestionPath;
    std::optional<int> nowNum;

    // Settings: which list the appearance screen shows (1 theme colours, 2 star icons).
    int UI_settingSelect = 1;
    // Card game: the chosen level 1 to 3; nothing makes the game ask for it first.
    std::optional<int> cardLv;
    // Start-up: the frame clock when the app started, the base of the time of use added to
    // `sumUsedTime`.
    double appStartTime = 0;

    // Overlays open above the current scene; null when closed.
    QPointer<platform::Group> formGroup, webGroup, notebookGroup;
    QPointer<QObject> webView;

    bool darkMode() const { return mainBgColor.value_or(1) <= 0.5; }
};

}  // namespace vastelo
