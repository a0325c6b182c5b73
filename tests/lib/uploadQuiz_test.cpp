// The sharing rules as plain functions: the throttle, what a share code is, the counter's
// reply, what a downloaded quiz must decode as, its ids and title, and its list entry.

#include "lib/chapterList.h"
#include "lib/store.h"
#include "lib/uploadQuiz.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;
namespace uq = vastelo::uploadQuiz;
namespace cl = vastelo::chapterList;

namespace {

TEST(UploadQuiz, ThrottleInEitherDirection)
{
    struct Case {
        qint64 now, last;
        std::optional<int> wait;
    };
    const Case cases[] = {
        {1800000000, 0, std::nullopt},          // never uploaded
        {1800000010, 1800000000, 20},           // ten seconds after
        {1800000000, 1800000000, 30},           // at once
        {1800000030, 1800000000, 0},            // thirty is not "more than thirty"
        {1800000031, 1800000000, std::nullopt}, //
        {1800000000, 1800000010, 20},           // the clock went back ten seconds
        {1800000000, 1800000031, std::nullopt}, // or more than thirty
    };
    for (const Case &c : cases)
        EXPECT_EQ(uq::throttleWait(c.now, c.last), c.wait) << c.now - c.last;
}

TEST(UploadQuiz, ShareCodesAreDigitsOnly)
{
    struct Case {
        const char *text;
        bool code;
    };
    const Case cases[] = {{"1024", true}, {"2", true},     {"0", true},    {"", false},
                          {"12a", false}, {"1 2", false},  {" 12", false}, {"-3", false},
                          {"1.5", false}, {"１２", false}, {"12\n", false}};
    for (const Case &c : cases)
        EXPECT_EQ(uq::isShareCode(QString::fromUtf8(c.text)), c.code) << c.text;
}

TEST(UploadQuiz, TheCountersReply)
{
    struct Case {
        QByteArray body;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {"1024", QStringLiteral("1024")},
        {"2\n", QStringLiteral("2")},
        {"1", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"12.5", std::nullopt},
        {"Error", std::nullopt},
        {"<html>500</html>", std::nullopt},
        {"", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(uq::parseCountReply(c.body), c.code) << c.body.toStdString();
}

TEST(UploadQuiz, OnlyAListOfQuestionRecordsIsAQuiz)
{
    struct Case {
        QByteArray body;
        int questions; ///< 0: not a quiz
    };
    const Case cases[] = {
        {R"([{"N":"1_1","Q":"題","A":"甲","B":"乙","C":"丙","D":"丁","R":"A"}])", 1},
        {R"([{"A":"甲"},{"Q":"","R":""}])", 2},
        {"Not Found", 0},
        {"<html><body>502 Bad Gateway</body></html>", 0},
        {"[]", 0},
        {"{}", 0},
        {R"({"Q":"題"})", 0},
        {R"([{"Q":1}])", 0}, // a record's texts are texts
        {R"([{}])", 0},      // an object with no field of a question
        {R"([{"A":"甲"},2])", 0},
        {R"([{"A":"甲"})", 0}, // cut short
        {"", 0},
    };
    for (const Case &c : cases) {
        const std::optional<std::vector<Question>> quiz = uq::decodeSharedQuiz(c.body);
        EXPECT_EQ(quiz ? int(quiz->size()) : 0, c.questions) << c.body.toStdString();
    }
}

TEST(UploadQuiz, ADownloadedQuizTakesTheCodeInItsIdsAndItsTitleFromTheFirstQuestion)
{
    std::optional<std::vector<Question>> quiz = uq::decodeSharedQuiz(
        R"([{"N":"1700000000_1","A":"甲","fileName":"烘焙小考"},{"N":"x","A":"乙"}])");
    ASSERT_TRUE(quiz);
    uq::relabel(*quiz, QStringLiteral("1024"));
    EXPECT_EQ((*quiz)[0].N, "1024_1");
    EXPECT_EQ((*quiz)[1].N, "1024_2");
    EXPECT_EQ(uq::sharedTitle(*quiz), "烘焙小考");
    (*quiz)[0].fileName.reset();
    EXPECT_EQ(uq::sharedTitle(*quiz), "未命名的試題");
    (*quiz)[0].fileName = QString();
    EXPECT_EQ(uq::sharedTitle(*quiz), "未命名的試題");
}

TEST(UploadQuiz, ADownloadKeepsItsPlaceInTheList)
{
    QTemporaryDir dir;
    Store store(dir.path());
    auto list = [&] {
        return store.loadJsonTable(cl::kDownloadedListFile).value_or(QJsonValue()).toArray();
    };
    EXPECT_TRUE(uq::recordDownload(store, "55", "第一份"));
    EXPECT_TRUE(uq::recordDownload(store, "66", "第二份"));
    EXPECT_TRUE(uq::recordDownload(store, "55", "改名了"));
    const QJsonArray expected{QJsonObject{{"code", "55"}, {"fileName", "改名了"}},
                              QJsonObject{{"code", "66"}, {"fileName", "第二份"}}};
    EXPECT_EQ(list(), expected);

    // A list file that is no list is left as it is, and nothing is listed.
    {
        QFile f(dir.filePath(cl::kDownloadedListFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"55":"?"})");
    }
    EXPECT_FALSE(uq::recordDownload(store, "77", "第三份"));
    QFile f(dir.filePath(cl::kDownloadedListFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"55":"?"})");
}

TEST(UploadQuiz, ServerPathsUnderTheBaseAddress)
{
    for (const char *base : {"http://127.0.0.1:8760/", "http://127.0.0.1:8760",
                             "https://example.org/vastelo/", "https://example.org/vastelo"}) {
        const QString root = QString::fromLatin1(base).endsWith(u'/')
                                 ? QString::fromLatin1(base)
                                 : QString::fromLatin1(base) + u'/';
        EXPECT_EQ(uq::countUrl(QUrl(base)).toString(), root + "apps/quiz/count.php") << base;
        EXPECT_EQ(uq::uploadUrl(QUrl(base)).toString(), root + "apps/quiz/uploadQuiz.php") << base;
        EXPECT_EQ(uq::downloadUrl(QUrl(base), "1024").toString(),
                  root + "apps/quiz/uploadedQuiz/1024.json")
            << base;
    }
}

} // namespace
