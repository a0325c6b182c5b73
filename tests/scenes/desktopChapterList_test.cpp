// The desktop build's chapter list as a proofreading tool, on the real app: the check alerts
// of a book's questions (a few at a time, answered in any order, "不再顯示" muting the build's
// first failing question), the chapter codes under the titles, and the answer key of the stars
// panel; and that a phone shows none of it.

#include "bank/proofreading.h"
#include "harness/harness.h"
#include "harness/quizEditing.h"
#include "lib/chapterList.h"
#include "lib/desktopChecks.h"
#include "lib/inputData.h"
#include "platform/widgets/tableview.h"
#include "scenes/level1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
namespace cl = vastelo::chapterList;

static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

namespace {

const QString kCustom = QStringLiteral("自訂題庫");
const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");
const QString kP = QStringLiteral("myQuiz_1700000000");

QJsonObject record(int i, const QString &Q, const QString &R = QStringLiteral("A"),
                   const QString &A = QStringLiteral("甲"))
{
    return QJsonObject{{"N", QStringLiteral("1700000000_%1").arg(i)},
                       {"Q", Q},
                       {"A", A},
                       {"B", "乙"},
                       {"C", "丙"},
                       {"D", "丁"},
                       {"R", R}};
}

QString key(int i)
{
    return desktopChecks::questionKey(kP, QStringLiteral("1700000000_%1").arg(i));
}

/// A quiz of the user's own with a clean question first and then one fault after another.
Harness::Options suspectBook(Profile profile,
                             std::vector<std::pair<QString, QByteArray>> more = {})
{
    const QString longText = QString(150, QChar(0x5B57)); // 450 bytes
    QJsonObject four = record(4, QStringLiteral("選項很長"));
    for (const char *l : {"A", "B", "C", "D"})
        four.insert(QLatin1String(l), longText);
    const QJsonArray quiz = {record(1, QStringLiteral("沒有問題")),
                             record(2, QStringLiteral("承上題，下列何者正確")),
                             record(3, QStringLiteral("沒有答案的題目"), QString()),
                             four,
                             record(5, QStringLiteral("請回答下列問題")),
                             record(6, QStringLiteral("選項有重複的圈號"), QStringLiteral("A"),
                                    QStringLiteral("①①號桶"))};
    Harness::Options o;
    o.profile = profile;
    o.files = {{QStringLiteral("select0"), kCustom.toUtf8()},
               {cl::kMadeListFile, R"([{"id":1700000000,"title":"校對用"}])"},
               {kP + QStringLiteral(".json"), QJsonDocument(quiz).toJson()}};
    for (auto &f : more)
        o.files.push_back(std::move(f));
    return o;
}

Level1Scene *openBook(Harness &h, const QString &select0, const QString &select1)
{
    test::openChapterList(h, select0, select1);
    return qobject_cast<Level1Scene *>(h.composer().scene(QStringLiteral("level1")));
}

Level1Scene *openMadeBook(Harness &h)
{
    return openBook(h, kCustom, cl::kMadeBook);
}

DisplayObject *inRow(Level1Scene *s, int row, const QString &name)
{
    TableRow *r = s && s->list() ? s->list()->row(row) : nullptr;
    if (!r || !r->view)
        return nullptr;
    for (DisplayObject *o : r->view->children())
        if (o->objectName() == name)
            return o;
    return nullptr;
}

/// Answers every open alert with OK, bottom first, until none is left; returns what was seen.
std::vector<desktopChecks::CheckAlert> answerAll(Harness &h)
{
    std::vector<desktopChecks::CheckAlert> seen;
    for (int guard = 0; guard < 100 && !h.alerts().isEmpty(); ++guard) {
        const AlertInfo a = h.alerts().front();
        seen.push_back({a.title, a.message});
        h.native().pressAlertButton(a.id, 1);
    }
    return seen;
}

} // namespace

TEST(DesktopChecks, EachFaultRaisesItsAlertAFewAtATimeInAnyOrder)
{
    Harness h(suspectBook(Profile::Win));
    Level1Scene *s = openMadeBook(h);
    ASSERT_TRUE(s);
    // Three at a time, none of them dims or holds the list.
    QList<AlertInfo> open = h.alerts();
    ASSERT_EQ(open.size(), 3);
    for (const AlertInfo &a : open) {
        EXPECT_FALSE(a.blocking) << a.title;
        EXPECT_EQ(a.buttons, QStringList({"OK", "不再顯示"}));
    }
    EXPECT_EQ(open[0].title, key(2));
    EXPECT_EQ(open[0].message, "題目有<承上題>");
    EXPECT_EQ(open[1].title, key(3));
    EXPECT_EQ(open[1].message, "沒有答案");
    h.screenshot(QStringLiteral("desktop_checks_win"));

    // The middle one first: the next of the queue takes its place.
    ASSERT_TRUE(h.native().pressAlertButton(open[1].id, 1));
    open = h.alerts();
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open[2].title, key(4));
    EXPECT_EQ(open[2].message, "選項B的字數太多");

    const std::vector<desktopChecks::CheckAlert> rest = answerAll(h);
    const std::vector<desktopChecks::CheckAlert> expected = {
        {key(2), "題目有<承上題>"},
        {key(4), "選項A的字數太多"},
        {key(4), "選項B的字數太多"},
        {key(4), "選項C的字數太多"},
        {key(4), "選項D的字數太多"},
        {key(5), "題目有<1.回答 2.題>"},
        {key(6), "①①"},
    };
    EXPECT_EQ(rest, expected);
    EXPECT_TRUE(h.readDocument(desktopChecks::kMuteFile).isEmpty()) << "OK mutes nothing";
}

TEST(DesktopChecks, DontShowAgainMutesTheBuildsFirstFailingQuestion)
{
    Harness h(suspectBook(Profile::Win));
    ASSERT_TRUE(openMadeBook(h));
    const QList<AlertInfo> open = h.alerts();
    ASSERT_EQ(open.size(), 3);
    // Pressed on the third alert (question 4), it mutes question 2, the first that failed.
    ASSERT_TRUE(h.native().pressAlertButton(open[2].id, 2));
    EXPECT_EQ(QJsonDocument::fromJson(h.readDocument(desktopChecks::kMuteFile)).array(),
              QJsonArray({key(2)}));
    answerAll(h);

    // The next visit skips the muted question and mutes the next first one on request.
    Harness again(suspectBook(
        Profile::Win,
        {{desktopChecks::kMuteFile, QJsonDocument(QJsonArray({key(2), key(4)})).toJson()}}));
    ASSERT_TRUE(openMadeBook(again));
    const std::vector<desktopChecks::CheckAlert> seen = answerAll(again);
    const std::vector<desktopChecks::CheckAlert> expected = {
        {key(3), "沒有答案"}, {key(5), "題目有<1.回答 2.題>"}, {key(6), "①①"}};
    EXPECT_EQ(seen, expected);
}

TEST(DesktopChecks, ChapterCodesAndTheAnswerKey)
{
    Harness::Options o;
    o.profile = Profile::Win;
    o.files = {{QStringLiteral("select0"), kLevelC.toUtf8()}};
    Harness h(o);
    Level1Scene *s = openBook(h, kLevelC, kBakery);
    ASSERT_TRUE(s);
    answerAll(h);
    const Globals &g = h.app().globals();
    const std::vector<cl::Chapter> chapters =
        cl::bookChapters(g.input_level0ccc, kLevelC, kBakery, inputData::bookQuestions(g));
    ASSERT_GE(chapters.size(), 2u);
    for (int row = 1; row <= 2; ++row) {
        DisplayObject *code = inRow(s, row, "rowSecondLine");
        ASSERT_TRUE(code) << row;
        EXPECT_EQ(code->text(), chapters[std::size_t(row - 1)].record.P) << row;
    }
    EXPECT_FALSE(inRow(s, 0, "rowSecondLine")) << "the whole book's row has no code";
    h.screenshot(QStringLiteral("desktop_codes_win"));

    DisplayObject *stars = inRow(s, 1, "starArea");
    ASSERT_TRUE(stars);
    h.tapAt(stars->contentBounds().center());
    ASSERT_TRUE(h.tap("showAnswers"));
    const QList<AlertInfo> open = h.alerts();
    ASSERT_EQ(open.size(), 1);
    const QString P = chapters[0].record.P;
    EXPECT_EQ(open[0].title, P);
    // The key of the chapter's whole bank list, in lines of ten full-width letters.
    const std::vector<Question> &list = inputData::bookQuestions(g).at(P);
    EXPECT_EQ(open[0].message, proofreading::answerKey(list));
    const QStringList lines = open[0].message.split(QStringLiteral("\n\n"));
    EXPECT_EQ(lines.size(), (int(list.size()) + 9) / 10) << open[0].message;
    EXPECT_EQ(lines.front().split(QStringLiteral("  "), Qt::SkipEmptyParts).size(),
              std::min<int>(10, list.size()));
    EXPECT_EQ(lines.front().front(), QChar(0xFF21 + (list.front().R.front().unicode() - 'A')));
    EXPECT_EQ(open[0].buttons, QStringList({"OK"}));
    h.screenshot(QStringLiteral("desktop_answer_key_win"));
}

TEST(DesktopChecks, APhoneHasNoneOfIt)
{
    Harness::Options o = suspectBook(Profile::Android);
    Harness h(o);
    ASSERT_TRUE(openMadeBook(h));
    EXPECT_TRUE(h.alerts().isEmpty()) << "no checks on a phone";

    Harness::Options bank;
    bank.files = {{QStringLiteral("select0"), kLevelC.toUtf8()}};
    Harness b(bank);
    Level1Scene *s = openBook(b, kLevelC, kBakery);
    ASSERT_TRUE(s);
    EXPECT_TRUE(b.alerts().isEmpty());
    EXPECT_FALSE(inRow(s, 1, "rowSecondLine"));
    DisplayObject *stars = inRow(s, 1, "starArea");
    ASSERT_TRUE(stars);
    b.tapAt(stars->contentBounds().center());
    EXPECT_TRUE(b.find("starsPanel"));
    EXPECT_FALSE(b.find("showAnswers"));
}
