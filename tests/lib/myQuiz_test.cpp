// The user's own quizzes as plain functions: the list entries, the new quiz's id, the editor's
// load, its moves and limits, retitling and deleting, on real files in a temporary folder.

#include "lib/chapterList.h"
#include "lib/myQuiz.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;
namespace mq = vastelo::myQuiz;

namespace {

// A temporary folder with a store working in it, so the tests can write files first and read the
// raw bytes afterwards. dir must be declared before store, which is built from its path.
struct Folder {
    QTemporaryDir dir;
    Store store{dir.path()};

    // A failed ASSERT leaves only this function, not the test that called it. The file is closed
    // when f goes out of scope, so the bytes are on disk before the store reads them.
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(dir.filePath(name));
        // The marker keeps a file that does not exist apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QJsonArray list() { return QJsonDocument::fromJson(read("myQuizList.json")).array(); }
};

// Builds a question with every field set, so that a test can clear a single one and know that it
// alone causes the result. Passing an empty Q leaves out the question text.
Question filled(const QString &N, const QString &Q = QStringLiteral("題"))
{
    Question q = mq::emptyQuestion(QString(), 1);
    q.N = N;
    q.Q = Q;
    q.A = q.B = q.C = q.D = QStringLiteral("選");
    q.R = QStringLiteral("B");
    return q;
}

TEST(MyQuiz, EntriesKeepTheirTokenAndWhatThisAppDoesNotKnow)
{
    Folder f;
    // Four entries: one with a numeric id, one with its id as text, one without an id, and a bare
    // number that is no object. The first two are kept.
    f.put("myQuizList.json",
          R"([{"id":1700000000,"title":"甲","code":"42","token":"ab12","color":"red"},)"
          R"({"id":"1700000001","title":"乙"},{"title":"沒有 id"},7])");
    std::vector<mq::QuizEntry> list = mq::loadList(f.store);
    ASSERT_EQ(list.size(), 2u) << "entries without a whole-number id are left out";
    EXPECT_EQ(list[0].id, 1700000000);
    EXPECT_EQ(list[0].code.value_or(""), "42");
    EXPECT_EQ(list[0].token.value_or(""), "ab12");
    EXPECT_EQ(list[1].idText(), "1700000001");
    EXPECT_FALSE(list[1].code);
    ASSERT_TRUE(mq::findEntry(list, "1700000001"));
    // The whole id must match: "17" begins both ids in the list and still finds nothing.
    EXPECT_FALSE(mq::findEntry(list, "17"));

    mq::saveList(f.store, list);
    const QJsonArray saved = f.list();
    // The loader has no field for "color", yet saving must write it back, or data in the file
    // would be lost each time the list is stored.
    EXPECT_EQ(saved.at(0).toObject().value("color").toString(), "red");
    EXPECT_EQ(saved.at(0).toObject().value("token").toString(), "ab12");
    EXPECT_TRUE(saved.at(0).toObject().value("id").isDouble());
    EXPECT_EQ(saved.at(1).toObject().value("id").toString(), "1700000001")
        << "an id stored as text keeps its form";
}

TEST(MyQuiz, ANewQuizTakesTheNextFreeSecond)
{
    struct Case {
        std::vector<qint64> listed, files;
        qint64 now, expected;
    };
    // The search starts at the current second and moves up until neither the list nor a file holds
    // the number. In the last case 1700000000 is listed and 1700000001 has a file, so the result
    // is 1700000002. A later number that is taken, as in the fourth case, does not matter while
    // the current second is free.
    const Case cases[] = {
        {{}, {}, 1700000000, 1700000000},
        {{1700000000}, {}, 1700000000, 1700000001},
        {{1700000000, 1700000001}, {}, 1700000000, 1700000002},
        {{1700000001}, {}, 1700000000, 1700000000},
        {{}, {1700000000}, 1700000000, 1700000001}, // a file without an entry is not reused
        {{1700000000}, {1700000001}, 1700000000, 1700000002},
    };
    for (const Case &c : cases) {
        std::vector<mq::QuizEntry> list;
        // JSON numbers are doubles, which hold whole numbers of this size exactly, so the id
        // survives the conversion.
        for (qint64 id : c.listed)
            list.push_back(*mq::QuizEntry::fromJson(QJsonObject{{"id", double(id)}}));
        auto exists = [&c](qint64 id) {
            return std::find(c.files.begin(), c.files.end(), id) != c.files.end();
        };
        EXPECT_EQ(mq::newQuizId(list, c.now, exists), c.expected) << c.now;
    }
}

TEST(MyQuiz, OpeningTheEditorOnANewQuizWritesItsEntryAndCounterButNoFile)
{
    Folder f;
    f.put("myQuizList.json", R"([{"id":1700000000,"title":"早一點的"}])");
    f.put("myQuizNum", "4");
    // No id is passed, which asks for a new quiz. The current second equals the id already in the
    // list, so the new id is one higher.
    const mq::EditorState s = mq::openEditor(f.store, std::nullopt, {}, std::nullopt, 1700000000);
    EXPECT_EQ(s.id, "1700000001") << "the second already held by a quiz is skipped";
    ASSERT_EQ(s.quiz.size(), 1u);
    EXPECT_EQ(s.quiz[0].N, "1700000001_1");
    EXPECT_TRUE(s.quiz[0].Q.isEmpty());
    EXPECT_EQ(s.nowNum, 1);
    EXPECT_EQ(f.read("myQuizNum"), "5");
    const QJsonArray list = f.list();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toObject().value("title").toString(), "未命名的試題");
    EXPECT_EQ(list.at(1).toObject().value("id").toDouble(), 1700000001.0);
    // The entry exists before the quiz file does, so other code must accept a listed quiz without
    // a file.
    EXPECT_EQ(f.read("myQuiz_1700000001.json"), "<missing>");

    // The reload that follows carries the quiz in the shared values: nothing is written again.
    const mq::EditorState again = mq::openEditor(f.store, s.id, s.quiz, s.nowNum, 1700000009);
    EXPECT_EQ(again.id, s.id);
    EXPECT_EQ(f.read("myQuizNum"), "5");
    EXPECT_EQ(f.list().size(), 2);
}

TEST(MyQuiz, OpeningTheEditorOnAnExistingQuiz)
{
    Folder f;
    f.put("myQuizList.json", R"([{"id":1700000000,"title":"三題"}])");
    QJsonArray quiz;
    for (int i = 1; i <= 3; ++i)
        quiz.append(filled("1700000000_" + QString::number(i)).toJson());
    f.put("myQuiz_1700000000.json", QJsonDocument(quiz).toJson());
    struct Case {
        std::optional<int> nowNum;
        int expected;
    };
    // Without a remembered number the editor opens on the last question. A remembered one is kept
    // within 1 to 3, so 9 becomes 3 and 0 becomes 1.
    for (const Case &c : {Case{std::nullopt, 3}, Case{2, 2}, Case{9, 3}, Case{0, 1}}) {
        // The current time is far from the stored id, so a quiz created by mistake would show up
        // under another number.
        const mq::EditorState s = mq::openEditor(f.store, "1700000000", {}, c.nowNum, 1800000000);
        EXPECT_EQ(s.quiz.size(), 3u);
        EXPECT_EQ(s.nowNum, c.expected) << c.nowNum.value_or(-1);
    }
    // The test never wrote this counter, so the "0" was put there by the code under test.
    EXPECT_EQ(f.read("myQuizNum"), "0") << "no quiz was created";

    // A quiz whose file is gone starts again under its own id, without a second entry.
    ASSERT_TRUE(QFile::remove(f.dir.filePath("myQuiz_1700000000.json")));
    const mq::EditorState s = mq::openEditor(f.store, "1700000000", {}, std::nullopt, 1800000000);
    EXPECT_EQ(s.id, "1700000000");
    EXPECT_EQ(s.quiz.size(), 1u);
    EXPECT_EQ(f.list().size(), 1);
    // The restart still raises the counter, although the list keeps its single entry.
    EXPECT_EQ(f.read("myQuizNum"), "1");
}

TEST(MyQuiz, NextQuestionRules)
{
    std::vector<Question> quiz{filled("9_1"), mq::emptyQuestion("9", 2)};
    std::vector<Question> full;
    // One hundred questions with only the last incomplete, to show which rule wins when both the
    // limit and a missing field apply.
    for (int i = 1; i <= 100; ++i)
        full.push_back(i == 100 ? mq::emptyQuestion("9", i) : filled("9_" + QString::number(i)));
    Question noQ = filled("9_1", QString());
    Question noAnswer = filled("9_1");
    noAnswer.R.clear();
    struct Case {
        // Points to the vectors above, so they must outlive the table. quiz is changed only after
        // the loop has used it.
        const std::vector<Question> *quiz;
        int nowNum;
        mq::NextStep expected;
    };
    const std::vector<Question> justNoQ{noQ}, justNoAnswer{noAnswer};
    const Case cases[] = {
        {&quiz, 1, mq::NextStep::Move},
        {&quiz, 2, mq::NextStep::Incomplete},
        {&justNoQ, 1, mq::NextStep::Incomplete},
        {&justNoAnswer, 1, mq::NextStep::Incomplete},
        {&full, 99, mq::NextStep::Move},
        {&full, 100, mq::NextStep::AtLimit}, // even though question 100 is incomplete
    };
    for (const Case &c : cases)
        EXPECT_EQ(mq::nextStep(*c.quiz, c.nowNum), c.expected) << c.nowNum;

    // Moving on from question 1 reaches the existing question 2; from 2 (once complete) a new
    // question 3 is made.
    EXPECT_EQ(mq::moveNext(quiz, "9", 1), 2);
    // Question 2 was already there, so moving to it adds nothing; the vector grows only when the
    // step goes beyond its end.
    EXPECT_EQ(quiz.size(), 2u);
    quiz[1] = filled("9_2");
    EXPECT_EQ(mq::moveNext(quiz, "9", 2), 3);
    ASSERT_EQ(quiz.size(), 3u);
    EXPECT_EQ(quiz[2].N, "9_3");
}

TEST(MyQuiz, LimitsCountUtf8Bytes)
{
    struct Case {
        QString text;
        int bytes;
        std::optional<QString> notice;
    };
    // 200 characters of 3 bytes make exactly 600, which is still allowed. One more letter gives
    // 601 and the notice, so the limit counts bytes and not characters.
    const QString chinese200 = QString(200, QChar(0x984C)); // 題, 3 bytes each
    const Case cases[] = {
        {QString(), 0, std::nullopt},
        {QString(600, u'a'), 600, std::nullopt},
        {QString(601, u'a'), 601, QStringLiteral("超過字元上限601/600")},
        {chinese200, 600, std::nullopt},
        {chinese200 + u'a', 601, QStringLiteral("超過字元上限601/600")},
        {QString(201, QChar(0x984C)), 603, QStringLiteral("超過字元上限603/600")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mq::utf8Bytes(c.text), c.bytes) << c.text.size();
        EXPECT_EQ(mq::fieldTooLong(c.text), c.notice) << c.text.size();
    }
    // Eleven characters of 3 bytes give 33, and twelve give 36.
    EXPECT_EQ(mq::utf8Bytes(QStringLiteral("十一個中文字的標題啊啊")), 33);
    EXPECT_EQ(mq::utf8Bytes(QStringLiteral("十二個中文字的標題啊啊啊")), 36);
}

TEST(MyQuiz, AnswerableQuestionsMayLackTheirQuestionText)
{
    Question noQ = filled("1", QString());
    Question noAnswer = filled("2");
    noAnswer.R.clear();
    Question noOption = filled("3");
    noOption.C.clear();
    const std::vector<Question> quiz{filled("0"), noQ, noAnswer, noOption};
    // The complete question and the one without its text count. The other two each lack a field
    // that answering needs.
    EXPECT_EQ(mq::answerableCount(quiz), 2);
    EXPECT_TRUE(mq::isAnswerable(noQ));
    EXPECT_FALSE(mq::isComplete(noQ));
}

TEST(MyQuiz, FieldsAnswerTitleAndDeletionAreSavedAtOnce)
{
    Folder f;
    // The second entry is there to show that retitling and deleting touch only the quiz with the
    // given id.
    f.put("myQuizList.json",
          R"([{"id":1700000000,"title":"未命名的試題"},{"id":5,"title":"別的"}])");
    f.put("saveProgress.json", R"({"1700000000_1":2})");
    std::vector<Question> quiz{mq::emptyQuestion("1700000000", 1)};
    mq::setField(f.store, "1700000000", quiz, 1, u'Q', QStringLiteral("中文題目"));
    mq::setField(f.store, "1700000000", quiz, 1, u'C', QStringLiteral("丙"));
    mq::setAnswer(f.store, "1700000000", quiz, 1, u'C');
    mq::setAnswer(f.store, "1700000000", quiz, 1, u'E'); // no such choice: nothing changes
    // Loaded from the file and not read from the vector in memory, which proves that each change
    // was stored without a separate save.
    std::optional<std::vector<Question>> stored = mq::loadQuiz(f.store, "1700000000");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[0].Q, "中文題目");
    EXPECT_EQ((*stored)[0].C, "丙");
    EXPECT_EQ((*stored)[0].R, "C");
    EXPECT_FALSE((*stored)[0].fileName);

    mq::retitle(f.store, "1700000000", quiz, QStringLiteral("烘焙小考"));
    EXPECT_EQ(f.list().at(0).toObject().value("title").toString(), "烘焙小考");
    // The title lives in two places, the list entry and the questions in the quiz file, and a
    // retitle must update both.
    stored = mq::loadQuiz(f.store, "1700000000");
    EXPECT_EQ((*stored)[0].fileName.value_or(""), "烘焙小考");

    mq::deleteQuiz(f.store, "1700000000");
    EXPECT_EQ(f.read("myQuiz_1700000000.json"), "<missing>");
    ASSERT_EQ(f.list().size(), 1);
    EXPECT_EQ(f.list().at(0).toObject().value("title").toString(), "別的");
    EXPECT_EQ(f.read("saveProgress.json"), R"({"1700000000_1":2})") << "its stars stay";
}

} // namespace
