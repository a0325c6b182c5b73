// The question editor on the real app booted headless: a quiz written through the input
// method, the moves between questions and their limits, retitling, the over-long texts, the
// quiz menu's edit and delete, and screenshots of every panel in both profiles and themes.

#include "harness/harness.h"
#include "harness/quizEditing.h"
#include "lib/chapterList.h"
#include "platform/display.h"
#include "platform/native/textinput.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"
#include "scenes/addQuestion.h"
#include "scenes/level1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::AddQuestionScene;
using vastelo::Level1Scene;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;
namespace t = vastelo::test;

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;
// Id of the preset quiz. Question ids are built from it, such as "1700000000_2" for the second
// question. quizFiles spells the same digits out in the list entry and in the file name, so all
// three have to change together.
const QString kId = QStringLiteral("1700000000");

// Builds the start state shared by the tests: the given documents, then the chapter list's
// "select0" entry, then the stored value that turns on the dark look. A light look adds no
// document of its own.
Harness::Options options(Files files = {}, Profile profile = Profile::Android, bool dark = false,
                         bool tall = false)
{
    Harness::Options o = tall ? Harness::tallPhone(profile) : Harness::Options();
    // This assignment replaces the option's file list, so the fixed documents have to be appended
    // after it.
    o.files = std::move(files);
    o.files.emplace_back(QStringLiteral("select0"), QStringLiteral("自訂題庫").toUtf8());
    o.profile = profile;
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

QJsonValue document(Harness &h, const QString &name)
{
    // The brackets turn the stored text into a one-element array, so a bare value parses as well
    // as an object or an array. An empty document becomes "[]", at(0) is then undefined and its
    // toArray() is empty. A size of 0 therefore fits both a document that is gone and a list with
    // no entries.
    return QJsonDocument::fromJson("[" + h.readDocument(name) + "]").array().at(0);
}

/// A quiz of `complete` complete questions, then `incomplete` questions without an answer.
QByteArray quizFile(int complete, int incomplete = 0)
{
    QJsonArray a;
    // Ids count from 1, and only "R" tells a complete question from an incomplete one. With
    // quizFile(99, 1) questions 1 to 99 get the answer "A" and question 100 gets an empty one.
    for (int i = 1; i <= complete + incomplete; ++i) {
        a.append(QJsonObject{{"N", kId + u'_' + QString::number(i)},
                             {"Q", "第" + QString::number(i) + "題"},
                             {"A", "甲"},
                             {"B", "乙"},
                             {"C", "丙"},
                             {"D", "丁"},
                             {"R", i <= complete ? "A" : ""}});
    }
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

Files quizFiles(int complete, int incomplete = 0)
{
    // The list entry carries the id as a number and the quiz file carries it in its name. The
    // editor can open the quiz from the list only when the two agree.
    return {{cl::kMadeListFile, R"([{"id":1700000000,"title":"未命名的試題"}])"},
            {"myQuiz_1700000000.json", quizFile(complete, incomplete)}};
}

AddQuestionScene *editor(Harness &h)
{
    // The cast gives null when the scene is absent or of another class.
    return qobject_cast<AddQuestionScene *>(h.composer().scene(QStringLiteral("addQuestion")));
}

// A missing object yields a readable placeholder instead of a null access, so a failed comparison
// prints the name that was not on screen.
QString textOf(Harness &h, const QString &name)
{
    DisplayObject *o = h.find(name);
    return o ? o->text() : QStringLiteral("<%1 not shown>").arg(name);
}

/// Opens the editor on the preset quiz through the quiz menu's "修改試題".
void editPresetQuiz(Harness &h)
{
    // A failed ASSERT returns from this helper only, and the calling test runs on after it. The
    // helper has to return void for ASSERT to compile here.
    t::openCustomBook(h, cl::kMadeBook);
    auto *list = qobject_cast<Level1Scene *>(h.composer().scene(QStringLiteral("level1")));
    ASSERT_TRUE(list && list->list());
    ASSERT_TRUE(h.tap(QStringLiteral("editArea")));
    ASSERT_TRUE(h.find(QStringLiteral("quizMenu")));
    ASSERT_TRUE(h.tap(QStringLiteral("修改試題")));
    ASSERT_EQ(h.currentScene(), "addQuestion");
}

// Reads the fill of the button's shape, which is how the editor shows whether a field has text. A
// missing tab, or one without a shape, gives a default Color.
Color tabColour(Harness &h, QChar field)
{
    auto *tab = qobject_cast<Button *>(h.find(QStringLiteral("tab") + field));
    auto *shape = tab ? qobject_cast<Shape *>(tab->shape()) : nullptr;
    return shape ? shape->fillColor() : Color{};
}

// The counter starts at 2 and becomes 3 as soon as "+" is tapped, when the list entry is written
// too. Leaving without typing takes the entry back but not the number, so the counter still reads
// 3 at the end.
TEST(AddQuestion, AQuizCreatedAndLeftEmptyLeavesNoRowButRaisesTheCounter)
{
    Harness h(options({{"myQuizNum", "2"}}));
    t::openCustomBook(h, cl::kMadeBook);
    ASSERT_TRUE(h.tap(QStringLiteral("+")));
    ASSERT_EQ(h.currentScene(), "addQuestion");
    EXPECT_EQ(h.readDocument("myQuizNum"), "3");
    EXPECT_EQ(document(h, cl::kMadeListFile).toArray().size(), 1) << "its entry is written";
    EXPECT_EQ(textOf(h, "questionCounter"), "1/1");
    EXPECT_EQ(textOf(h, "topBarTitle"), "未命名的試題");
    // The expected id is taken from the harness clock after the quiz was made. Advancing the clock
    // before this check could change the right-hand side while the id stays as it was.
    EXPECT_EQ(textOf(h, "questionId"), QString::number(h.clock().unixTime()) + "_1");

    ASSERT_TRUE(h.tap(QStringLiteral("backBtn")));
    ASSERT_EQ(h.currentScene(), "level1");
    auto *list = qobject_cast<Level1Scene *>(h.composer().scene(QStringLiteral("level1")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->list()->numRows(), 0);
    EXPECT_EQ(document(h, cl::kMadeListFile).toArray().size(), 0) << "and removed again";
    EXPECT_EQ(h.readDocument("myQuizNum"), "3");
}

TEST(AddQuestion, AQuestionTypedThroughTheInputMethodIsSavedFieldByField)
{
    Harness h(options());
    t::openCustomBook(h, cl::kMadeBook);
    ASSERT_TRUE(h.tap(QStringLiteral("+")));
    // A new quiz gets its id at creation, so the file name can only be worked out by asking the
    // open editor.
    const QString id = editor(h)->state().id;
    const QString file = "myQuiz_" + id + ".json";
    EXPECT_TRUE(h.readDocument(file).isEmpty()) << "nothing typed, no file";
    for (QChar f : {u'Q', u'A', u'B', u'C', u'D', u'R'}) {
        EXPECT_EQ(tabColour(h, f), Color::grey(0.72)) << "an empty field's tab is grey";
    }

    ASSERT_TRUE(h.tap(QStringLiteral("tabQ")));
    // The clock is run on before the focus is read or text is typed; each test that opens a text
    // box by a direct tap does the same.
    h.advance(100);
    TextInput *box = h.native().keyboardFocus();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isMultiLine());
    EXPECT_TRUE(h.find(QStringLiteral("請輸入題目")));
    // The second argument is a phonetic letter of the kind an input method shows while composing.
    // The box must end up with the committed sentence alone, without that letter.
    ASSERT_TRUE(
        h.native().typeText(QStringLiteral("麵包的主要原料是什麼？"), QStringLiteral("ㄇ")));
    EXPECT_EQ(box->text(), "麵包的主要原料是什麼？");
    ASSERT_TRUE(h.tap(QStringLiteral("OK")));
    EXPECT_FALSE(h.native().keyboardFocus()) << "the panel gave the keyboard back";
    // The document is read while the editor is still open, so this shows that OK itself stores the
    // field, not leaving the scene.
    EXPECT_EQ(document(h, file).toArray().at(0).toObject().value("Q").toString(),
              "麵包的主要原料是什麼？");
    EXPECT_EQ(textOf(h, "previewQ"), "麵包的主要原料是什麼？");
    EXPECT_NE(tabColour(h, u'Q'), Color::grey(0.72)) << "a filled field's tab is tinted";

    // "返回" leaves the field as it was.
    ASSERT_TRUE(h.tap(QStringLiteral("tabA")));
    h.advance(100);
    ASSERT_TRUE(h.native().typeText(QStringLiteral("不要的")));
    ASSERT_TRUE(h.tap(QStringLiteral("返回")));
    EXPECT_FALSE(h.find(QStringLiteral("textPanel")));
    // toString() gives an empty string for a missing key too, so this holds whether "A" is stored
    // empty or not at all.
    EXPECT_EQ(document(h, file).toArray().at(0).toObject().value("A").toString(), "");

    // The question was stored above, so its place here is a null string; the four options and the
    // answer follow.
    ASSERT_TRUE(t::writeQuestion(h, {QString(), "麵粉", "砂糖", "奶油", "酵母", u'A'}));
    const QJsonObject q = document(h, file).toArray().at(0).toObject();
    EXPECT_EQ(q.value("A").toString(), "麵粉");
    EXPECT_EQ(q.value("D").toString(), "酵母");
    EXPECT_EQ(q.value("R").toString(), "A");
    EXPECT_EQ(q.value("N").toString(), id + "_1");
    // The quiz has not been retitled yet; the retitling test below shows the key appearing on the
    // first question.
    EXPECT_FALSE(q.contains("fileName"));
    EXPECT_FALSE(h.find(QStringLiteral("answerPanel"))) << "a choice closes the answer panel";
    DisplayObject *check = h.find(QStringLiteral("answerCheck"));
    DisplayObject *optionA = h.find(QStringLiteral("previewA"));
    ASSERT_TRUE(check && optionA);
    // The mark's centre may lie 3 to 15 units below the top of option A (9 plus or minus 6), which
    // ties it to the top of the option's text rather than to its middle.
    EXPECT_NEAR(check->contentBounds().center().y(), optionA->contentBounds().top() + 9, 6)
        << "the check mark stands at the answer's label";
}

TEST(AddQuestion, MovingBetweenQuestions)
{
    // All three questions are complete, because the editor refuses to make another one after an
    // incomplete last question.
    Harness h(options(quizFiles(3)));
    editPresetQuiz(h);
    EXPECT_EQ(textOf(h, "questionCounter"), "3/3") << "the editor opens at the last question";
    ASSERT_TRUE(h.tap(QStringLiteral("上一題")));
    EXPECT_EQ(textOf(h, "questionCounter"), "2/3");
    ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
    EXPECT_EQ(textOf(h, "questionCounter"), "3/3") << "back then forward reaches the existing one";
    EXPECT_EQ(document(h, "myQuiz_1700000000.json").toArray().size(), 3);
    EXPECT_EQ(textOf(h, "previewQ"), "第3題");

    ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
    EXPECT_EQ(textOf(h, "questionCounter"), "4/4") << "past the last one a new question is made";
    EXPECT_EQ(textOf(h, "questionId"), kId + "_4");
    // The new question is in the file before anything is typed into it.
    EXPECT_EQ(document(h, "myQuiz_1700000000.json").toArray().size(), 4);
    // Question 4 is still blank, so the same button now gives a message and makes no fifth
    // question.
    ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
    EXPECT_TRUE(h.find(QStringLiteral("此題尚未製作完成")));
    EXPECT_EQ(textOf(h, "questionCounter"), "4/4");

    // Three steps lead from 4 to 1. The blank fourth question is kept on the way, so the total
    // stays 4.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(h.tap(QStringLiteral("上一題")));
    }
    EXPECT_EQ(textOf(h, "questionCounter"), "1/4");
    ASSERT_TRUE(h.tap(QStringLiteral("上一題")));
    EXPECT_TRUE(h.find(QStringLiteral("已經是第一題了")));
    EXPECT_EQ(textOf(h, "questionCounter"), "1/4");
}

TEST(AddQuestion, TheHundredthQuestionIsTheLast)
{
    // 99 complete questions and one incomplete make exactly 100, so both reasons to refuse a
    // further question apply at once. The limit has to be the one reported, which fixes the order
    // of the two checks.
    Harness h(options(quizFiles(99, 1)));
    editPresetQuiz(h);
    EXPECT_EQ(textOf(h, "questionCounter"), "100/100");
    ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
    EXPECT_TRUE(h.find(QStringLiteral("已達題數上限"))) << "even with question 100 incomplete";
    EXPECT_FALSE(h.find(QStringLiteral("此題尚未製作完成")));
    EXPECT_EQ(document(h, "myQuiz_1700000000.json").toArray().size(), 100);
}

TEST(AddQuestion, OverLongTextsAreRefusedAndNothingIsStored)
{
    Harness h(options(quizFiles(1)));
    editPresetQuiz(h);
    // The raw bytes are kept, so the later comparison notices any rewrite of the file that changes
    // its content, not only a change to "B".
    const QByteArray before = h.readDocument("myQuiz_1700000000.json");
    ASSERT_TRUE(h.tap(QStringLiteral("tabB")));
    h.advance(100);
    // The preset option "乙" is already in the box and takes 3 bytes. Left there, it would raise
    // the count in the alert from 601 to 604.
    h.native().keyboardFocus()->setText(QString());
    // The repeated character takes 3 bytes in UTF-8, so 200 of them make 600 and the "x" makes
    // 601. The "x" comes last so that one Backspace brings the text to exactly 600.
    ASSERT_TRUE(h.native().typeText(QString(200, QChar(0x984C)) + u'x')); // 601 bytes
    ASSERT_TRUE(h.tap(QStringLiteral("OK")));
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts()[0].title, "提示");
    EXPECT_EQ(h.alerts()[0].message, "超過字元上限601/600");
    EXPECT_EQ(h.alerts()[0].buttons, QStringList({"YES"}));
    ASSERT_TRUE(h.pressAlertButton(QStringLiteral("YES")));
    EXPECT_TRUE(h.find(QStringLiteral("textPanel"))) << "the panel stays";
    EXPECT_EQ(h.readDocument("myQuiz_1700000000.json"), before);

    // Taking one letter away makes it fit: 600 bytes are allowed.
    ASSERT_TRUE(h.native().pressKey(Qt::Key_Backspace));
    ASSERT_TRUE(h.tap(QStringLiteral("OK")));
    EXPECT_TRUE(h.alerts().isEmpty());
    // The stored size is 200 characters although the limit is 600, because the limit counts bytes.
    EXPECT_EQ(document(h, "myQuiz_1700000000.json")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("B")
                  .toString()
                  .size(),
              200);
}

TEST(AddQuestion, RetitlingSetsTheListTitleAndTheFirstQuestionsFileName)
{
    // Two questions are needed: the first receives the new file name and the second shows that the
    // others do not.
    Harness h(options(quizFiles(2)));
    editPresetQuiz(h);
    // An empty toast means that no message is looked for, not that none may appear.
    struct Case {
        QString typed;
        bool taken;
        QString toast;
    };
    // The accepted title has to come last, since the checks after the loop read what it stored.
    // Twelve characters of 3 bytes are refused and eleven are taken, so the cases place the limit
    // from 33 to 35 bytes.
    const Case cases[] = {
        {QString(), false, QString()},
        {QStringLiteral("十二個中文字的標題啊啊啊"), false,
         QStringLiteral("超過字數上限")},                            // 36 B
        {QStringLiteral("十一個中文字的標題啊啊"), true, QString()}, // 33 B
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(h.tap(QStringLiteral("topBarTitle")));
        h.advance(100);
        ASSERT_TRUE(h.find(QStringLiteral("請輸入新名稱")));
        ASSERT_TRUE(h.native().keyboardFocus());
        if (!c.typed.isEmpty()) {
            ASSERT_TRUE(h.native().typeText(c.typed));
        }
        ASSERT_TRUE(h.tap(QStringLiteral("retitlePanelSend")));
        h.advance(20);
        // Acceptance is read from the panel: it closes when the title is taken and stays open when
        // it is refused.
        EXPECT_EQ(!h.find(QStringLiteral("retitlePanel")), c.taken) << c.typed.toStdString();
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(h.find(c.toast)) << c.typed.toStdString();
        }
        // A refused title leaves the panel open, so it has to be closed before the next round taps
        // the title bar again.
        if (!c.taken) {
            ASSERT_TRUE(h.tap(QStringLiteral("panelLayer"))) << "a tap beside it closes it";
        }
        h.advance(1300);
    }
    EXPECT_EQ(textOf(h, "topBarTitle"), "十一個中文字的標題啊啊");
    EXPECT_EQ(document(h, cl::kMadeListFile).toArray().at(0).toObject().value("title").toString(),
              "十一個中文字的標題啊啊");
    const QJsonArray quiz = document(h, "myQuiz_1700000000.json").toArray();
    EXPECT_EQ(quiz.at(0).toObject().value("fileName").toString(), "十一個中文字的標題啊啊");
    EXPECT_FALSE(quiz.at(1).toObject().contains("fileName"));
}

TEST(AddQuestion, TheQuizMenuDeletesAfterAskingAndKeepsTheRecords)
{
    Files files = quizFiles(2);
    // The key is the id of the first question in the quiz to be deleted, so this record would be
    // the one to go if deletion also cleared progress.
    files.emplace_back("saveProgress.json", R"({"1700000000_1":3})");
    Harness h(options(files));
    t::openCustomBook(h, cl::kMadeBook);
    ASSERT_TRUE(h.tap(QStringLiteral("editArea")));
    EXPECT_FALSE(h.find(QStringLiteral("quizMenuCode"))) << "no code before a first upload";
    ASSERT_TRUE(h.tap(QStringLiteral("刪除試題")));
    ASSERT_EQ(h.alerts().size(), 1);
    EXPECT_EQ(h.alerts()[0].message, "是否要刪除此試題?");
    ASSERT_TRUE(h.pressAlertButton(QStringLiteral("NO")));
    EXPECT_FALSE(h.readDocument("myQuiz_1700000000.json").isEmpty());

    // The first round ended with "NO" and left the quiz alone; the menu is opened again to go
    // through the same question with "YES".
    ASSERT_TRUE(h.tap(QStringLiteral("editArea")));
    ASSERT_TRUE(h.tap(QStringLiteral("刪除試題")));
    ASSERT_TRUE(h.pressAlertButton(QStringLiteral("YES")));
    h.advance(20);
    auto *list = qobject_cast<Level1Scene *>(h.composer().scene(QStringLiteral("level1")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->list()->numRows(), 0);
    // The quiz file and its list entry are separate documents, so the removal of each is checked
    // on its own.
    EXPECT_TRUE(h.readDocument("myQuiz_1700000000.json").isEmpty());
    EXPECT_EQ(document(h, cl::kMadeListFile).toArray().size(), 0);
    EXPECT_EQ(h.readDocument("saveProgress.json"), R"({"1700000000_1":3})");
}

TEST(AddQuestion, TheBackKeyLeavesTheAnswerPanelAndTheEditor)
{
    Harness h(options(quizFiles(1)));
    editPresetQuiz(h);
    ASSERT_TRUE(h.tap(QStringLiteral("tabR")));
    ASSERT_TRUE(h.find(QStringLiteral("answerPanel")));
    ASSERT_TRUE(h.tap(QStringLiteral("請輸入答案")));
    EXPECT_TRUE(h.find(QStringLiteral("answerPanel"))) << "a tap beside the choices does nothing";
    // One press leaves the editor although the answer panel is open; the panel does not use up the
    // key for itself.
    h.pressBack();
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");

    // The text panel's native box goes with the editor too.
    editPresetQuiz(h);
    ASSERT_TRUE(h.tap(QStringLiteral("tabQ")));
    h.advance(100);
    ASSERT_TRUE(h.native().keyboardFocus());
    h.pressBack();
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");
    EXPECT_FALSE(h.native().keyboardFocus());
    // Losing the focus does not prove that a box is gone from view, so the native boxes still
    // under the host are checked as well. A box may remain there as long as it is hidden.
    for (QPlainTextEdit *box : h.native().host()->findChildren<QPlainTextEdit *>()) {
        EXPECT_FALSE(box->isVisible()) << "no text box is left over the chapter list";
    }
}

// Each look starts its own harness and goes through the same four pictures: the half-filled
// editor, the text panel, the answer panel and the retitle panel. The prefix keeps their names
// apart, as in "addQuestion_win_dark_text_panel".
TEST(AddQuestion, ScreenshotsWithEveryPanelInsideTheScreen)
{
    struct Look {
        const char *name;
        Profile profile;
        bool dark;
        bool tall;
    };
    const Look looks[] = {
        {"android_light", Profile::Android, false, false},
        {"android_dark", Profile::Android, true, false},
        {"win_light", Profile::Win, false, false},
        {"win_dark", Profile::Win, true, false},
        {"android_tall_light", Profile::Android, false, true},
        {"ios_tall_dark", Profile::Ios, true, true},
    };
    // The tall looks are measured against this same rectangle, so the button and the text box have
    // to fit into 320 by 480 units there too.
    const QRectF screen(0, 0, 320, 480);
    for (const Look &look : looks) {
        const QString prefix = QStringLiteral("addQuestion_%1_").arg(QLatin1String(look.name));
        Harness h(options(quizFiles(2), look.profile, look.dark, look.tall));
        editPresetQuiz(h);
        // The editor opens at question 2 of 2, so this makes a blank third question. Filling only
        // "Q" and "A" leaves filled and empty tabs side by side in the picture.
        ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
        ASSERT_TRUE(t::writeField(h, u'Q', QStringLiteral("烤焙時麵包體積膨脹的主要原因為何？")));
        ASSERT_TRUE(t::writeField(h, u'A', QStringLiteral("酵母產生二氧化碳")));
        h.screenshot(prefix + "editor_half_filled");
        DisplayObject *tabs = h.find(QStringLiteral("tabQ"));
        DisplayObject *preview = h.find(QStringLiteral("previewQ"));
        DisplayObject *next = h.find(QStringLiteral("nextButton"));
        ASSERT_TRUE(tabs && preview && next) << look.name;
        // Together these checks fix the order from top to bottom: tabs, preview, next button.
        // Edges may touch but not overlap.
        EXPECT_LE(tabs->contentBounds().bottom(), preview->contentBounds().top()) << look.name;
        EXPECT_LE(preview->contentBounds().bottom(), next->contentBounds().top()) << look.name;
        EXPECT_TRUE(screen.contains(next->contentBounds())) << look.name;

        ASSERT_TRUE(h.tap(QStringLiteral("tabB")));
        h.advance(100);
        TextInput *box = h.native().keyboardFocus();
        ASSERT_TRUE(box);
        ASSERT_TRUE(h.native().typeText(QStringLiteral("麵筋受熱凝固")));
        h.screenshot(prefix + "text_panel");
        DisplayObject *ok = h.find(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        // The native box and the drawn button are compared directly, so rect() and contentBounds()
        // have to be in the same units.
        EXPECT_LT(box->rect().bottom(), ok->contentBounds().top())
            << look.name << ": the buttons stand below the box";
        EXPECT_TRUE(screen.contains(box->rect())) << look.name;
        // The typed text is dropped here, so "B" is still empty in the pictures that follow.
        ASSERT_TRUE(h.tap(QStringLiteral("返回")));
        ASSERT_TRUE(h.tap(QStringLiteral("tabR")));
        h.screenshot(prefix + "answer_panel");
        // A choice closes the answer panel, which clears the way for the tap on the title bar.
        ASSERT_TRUE(t::chooseAnswer(h, u'A'));
        ASSERT_TRUE(h.tap(QStringLiteral("topBarTitle")));
        h.advance(100);
        ASSERT_TRUE(h.native().typeText(QStringLiteral("烘焙小考")));
        h.screenshot(prefix + "retitle");
        DisplayObject *send = h.find(QStringLiteral("retitlePanelSend"));
        ASSERT_TRUE(send && h.native().keyboardFocus());
        // The title is typed but not sent, because the field and its button can only be compared
        // while the panel is open.
        EXPECT_LE(h.native().keyboardFocus()->rect().right(), send->contentBounds().left())
            << look.name << ": the field ends before 送出";
    }
}

} // namespace
