// Sharing a quiz on the real app booted headless against the real content server of this
// build, started on a free loopback port with its own SQLite folder: the upload minimum, the
// share code, the 30-second throttle on the virtual clock, the owner token, the download by
// code into a second documents folder and its failures (real server and a loopback stub).

#include "harness/contentServer.h"
#include "harness/harness.h"
#include "harness/quizEditing.h"
#include "harness/refusingPort.h"
#include "lib/chapterList.h"
#include "lib/myQuiz.h"
#include "lib/quizRules.h"
#include "lib/quizRun.h"
#include "lib/store.h"
#include "lib/uploadQuiz.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/network.h"
#include "platform/widgets/tableview.h"
#include "scenes/level1.h"
#include "scenes/quiz.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

using namespace platform;
using vastelo::Level1Scene;
using vastelo::test::ContentServer;
using vastelo::test::Harness;
using vastelo::test::RefusingPort;
namespace cl = vastelo::chapterList;
namespace uq = vastelo::uploadQuiz;
namespace t = vastelo::test;

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;

Harness::Options options(const QUrl &server, Files files = {}, Profile profile = Profile::Android,
                         bool dark = false)
{
    Harness::Options o;
    o.files = std::move(files);
    o.files.emplace_back(QStringLiteral("select0"), QStringLiteral("自訂題庫").toUtf8());
    o.profile = profile;
    o.contentServer = server;
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

QJsonValue document(Harness &h, const QString &name)
{
    return QJsonDocument::fromJson("[" + h.readDocument(name) + "]").array().at(0);
}

/// Runs the event loop until a native alert is open (a server reply came).
bool waitForAlert(Harness &h)
{
    return h.waitUntil([&h] { return !h.alerts().isEmpty(); });
}

QString topAlert(Harness &h)
{
    return h.alerts().isEmpty() ? QStringLiteral("<no alert>") : h.alerts().back().message;
}

/// The label under which the quiz in view shows the right option of its question.
QString rightLabel(Harness &h)
{
    auto *quiz = dynamic_cast<vastelo::QuizScene *>(h.composer().scene(QStringLiteral("quiz")));
    if (!quiz)
        return QString();
    const vastelo::QuizRun &run = quiz->run();
    const std::size_t at = std::size_t(run.nowNum - 1);
    const QString R = h.app().globals().quizArray.at(at).R;
    const std::vector<int> &order = run.optionOrder.at(at);
    for (std::size_t p = 0; p < order.size(); ++p) {
        if (!R.isEmpty() && QChar(u'A' + order[p] - 1) == R.front())
            return vastelo::quizRules::displayLabel(int(p));
    }
    return QString();
}

/// "上傳試題" from the quiz menu of the first quiz of "我製作的試題".
void startUpload(Harness &h)
{
    ASSERT_TRUE(h.tap(QStringLiteral("editArea")));
    ASSERT_TRUE(h.tap(QStringLiteral("上傳試題")));
}

/// Confirms the rounded "是否要上傳資料" and waits for the server's answer.
void confirmUpload(Harness &h)
{
    ASSERT_TRUE(h.waitUntil([&h] { return h.find(QStringLiteral("是否要上傳資料")); }))
        << t::alertTexts(h).toStdString();
    ASSERT_TRUE(h.tap(QStringLiteral("YES")));
    ASSERT_TRUE(waitForAlert(h));
}

/// Enters `code` in the code entry panel of "我下載的試題" and submits it with the keyboard's
/// submit key.
void enterCode(Harness &h, const QString &code)
{
    ASSERT_TRUE(h.tap(QStringLiteral("+")));
    h.advance(100);
    ASSERT_TRUE(h.find(QStringLiteral("請輸入試題代碼")));
    ASSERT_TRUE(h.native().keyboardFocus());
    ASSERT_TRUE(h.native().typeText(code, code.left(1)));
    ASSERT_TRUE(h.native().pressKey(Qt::Key_Return));
}

/// Moves the virtual wall clock on until `seconds` have passed since `since`, stopping at the
/// start of that second so that the next few taps stay within it.
void advanceTo(Harness &h, qint64 since, int seconds)
{
    while (h.clock().unixTime() < since + seconds)
        h.advance(10);
}

QString storedCode(Harness &h)
{
    return document(h, cl::kMadeListFile).toArray().at(0).toObject().value("code").toString();
}

/// The quiz the server holds under `code`, fetched as any downloader would.
QByteArray served(const ContentServer &server, const QString &code)
{
    httplib::Client client("127.0.0.1", server.port());
    const auto res = client.Get(("/apps/quiz/uploadedQuiz/" + code + ".json").toStdString());
    return res ? QByteArray::fromStdString(res->body) : QByteArray("<no reply>");
}

TEST(QuizSharing, WrittenUploadedThrottledDownloadedPlayedAndReplaced)
{
    ContentServer server;
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    Harness a(options(server.baseUrl()));
    t::openCustomBook(a, cl::kMadeBook);
    ASSERT_TRUE(a.tap(QStringLiteral("+")));
    // Twelve questions typed through the input method, the last without its answer (the
    // editor moves on only from a complete question) ...
    for (int i = 1; i <= 12; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(
            t::writeQuestion(a, {"第" + n + "題：哪一項正確？", "甲" + n, "乙" + n, "丙" + n,
                                 "丁" + n, i < 12 ? QChar(u'A' + i % 4) : QChar()}))
            << i;
        if (i < 12) {
            ASSERT_TRUE(a.tap(QStringLiteral("下一題")));
        }
    }
    EXPECT_EQ(a.find(QStringLiteral("questionCounter"))->text(), "12/12");
    // ... and two more that cannot be asked once an option is taken away again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(a.tap(QStringLiteral("上一題")));
        ASSERT_TRUE(t::writeField(a, u'D', QString()));
    }
    ASSERT_TRUE(a.tap(QStringLiteral("backBtn")));
    ASSERT_EQ(a.currentScene(), "level1");

    startUpload(a);
    ASSERT_EQ(a.alerts().size(), 1);
    EXPECT_EQ(a.alerts()[0].message, "目前題數 : 9\n需要有10題以上才可以上傳");
    EXPECT_EQ(a.alerts()[0].buttons, QStringList({"OK"}));
    ASSERT_TRUE(a.pressAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(a.readDocument(uq::kLastUploadKey), "") << "a refused quiz is no upload attempt";

    // The last question's answer chosen, the quiz has ten answerable questions.
    ASSERT_TRUE(a.tap(QStringLiteral("editArea")));
    ASSERT_TRUE(a.tap(QStringLiteral("修改試題")));
    ASSERT_TRUE(t::chooseAnswer(a, u'D'));
    ASSERT_TRUE(a.tap(QStringLiteral("backBtn")));
    startUpload(a);
    confirmUpload(a);
    ASSERT_EQ(topAlert(a), "上傳成功。") << server.log().toStdString();
    ASSERT_TRUE(a.pressAlertButton(QStringLiteral("OK")));
    const QString code = storedCode(a);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(
        document(a, cl::kMadeListFile).toArray().at(0).toObject().value("token").toString().size(),
        64)
        << "the owner token is kept beside the code";
    EXPECT_TRUE(a.find("試題代碼 : " + code)) << "the row shows its code";
    EXPECT_EQ(
        served(server, code),
        a.readDocument("myQuiz_" + a.app().globals().addQuestionPath.value_or("") + ".json"));
    a.screenshot(QStringLiteral("quizSharing_android_light_uploaded_row"));
    ASSERT_TRUE(a.tap(QStringLiteral("editArea")));
    EXPECT_EQ(a.find(QStringLiteral("quizMenuCode"))->text(), "試題代碼 : " + code);
    a.screenshot(QStringLiteral("quizSharing_android_light_quiz_menu_with_code"));
    ASSERT_TRUE(a.tap(QStringLiteral("quizMenuLayer")));
    EXPECT_FALSE(a.find(QStringLiteral("quizMenu"))) << "a tap beside the buttons closes it";

    // A second documents folder downloads the code, lists it and plays it.
    Harness b(options(server.baseUrl()));
    t::openCustomBook(b, cl::kDownloadedBook);
    enterCode(b, code);
    ASSERT_TRUE(waitForAlert(b));
    EXPECT_EQ(b.alerts().back().title, "未命名的試題") << "a quiz never retitled";
    EXPECT_EQ(topAlert(b), "下載成功。");
    ASSERT_TRUE(b.pressAlertButton(QStringLiteral("OK")));
    EXPECT_FALSE(b.find(QStringLiteral("codeEntry")));
    const QJsonArray downloaded = document(b, "downloadedQuiz_" + code + ".json").toArray();
    ASSERT_EQ(downloaded.size(), 12) << "the file travels whole";
    EXPECT_EQ(downloaded.at(2).toObject().value("N").toString(), code + "_3");
    EXPECT_EQ(downloaded.at(0).toObject().value("Q").toString(), "第1題：哪一項正確？");
    EXPECT_EQ(document(b, cl::kDownloadedListFile).toArray(),
              QJsonArray({QJsonObject{{"code", code}, {"fileName", "未命名的試題"}}}));
    ASSERT_TRUE(b.find(QStringLiteral("未命名的試題")));
    ASSERT_TRUE(b.tap(QStringLiteral("未命名的試題")));
    ASSERT_EQ(b.currentScene(), "quiz");
    ASSERT_TRUE(b.tap(rightLabel(b)));
    b.advance(500);
    ASSERT_TRUE(b.tap(QStringLiteral("結束測驗")));
    ASSERT_TRUE(b.tap(QStringLiteral("YES")));
    b.advance(20);
    ASSERT_EQ(b.currentScene(), "gameover");
    b.composer().gotoScene(QStringLiteral("level1"));
    b.advance(20);
    const QByteArray stars = b.readDocument("saveProgress.json");
    ASSERT_TRUE(stars.contains(code.toUtf8() + "_")) << stars.toStdString();

    // Ten seconds after the upload the next one waits the rest of the thirty.
    const qint64 last = a.readDocument(uq::kLastUploadKey).toLongLong();
    ASSERT_GT(last, 0);
    advanceTo(a, last, 10);
    startUpload(a);
    ASSERT_EQ(a.alerts().size(), 1);
    EXPECT_EQ(a.alerts()[0].message, "請20秒後再試");
    ASSERT_TRUE(a.pressAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(a.readDocument(uq::kLastUploadKey).toLongLong(), last);

    // The quiz changed and uploaded 31 seconds later replaces the shared one.
    ASSERT_TRUE(a.tap(QStringLiteral("editArea")));
    ASSERT_TRUE(a.tap(QStringLiteral("修改試題")));
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(a.tap(QStringLiteral("上一題")));
    }
    ASSERT_TRUE(t::writeField(a, u'Q', QStringLiteral("改過的第一題")));
    ASSERT_TRUE(a.tap(QStringLiteral("backBtn")));
    advanceTo(a, last, 31);
    startUpload(a);
    confirmUpload(a);
    ASSERT_EQ(topAlert(a), "上傳成功。");
    ASSERT_TRUE(a.pressAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(storedCode(a), code) << "the same code again";

    t::openCustomBook(b, cl::kDownloadedBook);
    enterCode(b, code);
    ASSERT_TRUE(waitForAlert(b));
    EXPECT_EQ(topAlert(b), "下載成功。");
    ASSERT_TRUE(b.pressAlertButton(QStringLiteral("OK")));
    EXPECT_EQ(document(b, "downloadedQuiz_" + code + ".json")
                  .toArray()
                  .at(0)
                  .toObject()
                  .value("Q")
                  .toString(),
              "改過的第一題");
    EXPECT_EQ(document(b, cl::kDownloadedListFile).toArray().size(), 1);
    EXPECT_EQ(b.readDocument("saveProgress.json"), stars) << "its stars stay";
}

/// A quiz file of `n` answerable questions under id `id`.
QByteArray answerableQuiz(const QString &id, int n, const QString &Q = QStringLiteral("題"))
{
    QJsonArray a;
    for (int i = 1; i <= n; ++i)
        a.append(QJsonObject{{"N", id + u'_' + QString::number(i)},
                             {"Q", Q + QString::number(i)},
                             {"A", "甲"},
                             {"B", "乙"},
                             {"C", "丙"},
                             {"D", "丁"},
                             {"R", "B"}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

/// Uploads the preset quiz 1700000000 of `h` through the quiz menu, as its owner would.
QString uploadPreset(Harness &h)
{
    t::openCustomBook(h, cl::kMadeBook);
    startUpload(h);
    confirmUpload(h);
    EXPECT_EQ(topAlert(h), "上傳成功。");
    h.pressAlertButton(QStringLiteral("OK"));
    return storedCode(h);
}

TEST(QuizSharing, AnUploadWithoutTheCodesOwnerTokenIsRefused)
{
    ContentServer server;
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    Harness owner(
        options(server.baseUrl(), {{cl::kMadeListFile, R"([{"id":1700000000,"title":"原作"}])"},
                                   {"myQuiz_1700000000.json", answerableQuiz("1700000000", 10)}}));
    const QString code = uploadPreset(owner);
    ASSERT_FALSE(code.isEmpty());
    const QByteArray original = served(server, code);
    ASSERT_TRUE(original.contains("題1"));

    // Another app folder with a code and token of its own.
    Harness other(options(server.baseUrl(),
                          {{cl::kMadeListFile, R"([{"id":1700000500,"title":"冒充"}])"},
                           {"myQuiz_1700000500.json", answerableQuiz("1700000500", 10, "假")}}));
    t::openCustomBook(other, cl::kMadeBook);
    startUpload(other);
    confirmUpload(other);
    ASSERT_EQ(topAlert(other), "上傳成功。");
    other.pressAlertButton(QStringLiteral("OK"));
    const QJsonObject own = document(other, cl::kMadeListFile).toArray().at(0).toObject();
    ASSERT_NE(own.value("code").toString(), code);

    struct Case {
        const char *what;
        std::optional<QString> token;
    };
    const Case cases[] = {{"no token", std::nullopt},
                          {"another code's token", own.value("token").toString()}};
    qint64 wait = 31;
    for (const Case &c : cases) {
        QJsonObject forged{{"id", 1700000500.0}, {"title", "冒充"}, {"code", code}};
        if (c.token)
            forged.insert("token", *c.token);
        other.app().store().saveJsonTable(QJsonValue(QJsonArray{forged}), cl::kMadeListFile);
        advanceTo(other, other.clock().unixTime(), int(wait));
        uq::upload(other.app().context(), QStringLiteral("1700000500"), code, {});
        other.advance(20);
        confirmUpload(other);
        EXPECT_EQ(topAlert(other), "上傳失敗，請稍後在試。") << c.what;
        other.pressAlertButton(QStringLiteral("OK"));
        EXPECT_EQ(served(server, code), original) << c.what;
    }

    // Through the quiz menu, an entry that has a code but no token (a list from before the
    // tokens) takes a new code and token instead of failing for ever.
    other.app().store().saveJsonTable(
        QJsonValue(
            QJsonArray{QJsonObject{{"id", 1700000500.0}, {"title", "冒充"}, {"code", code}}}),
        cl::kMadeListFile);
    advanceTo(other, other.clock().unixTime(), 31);
    t::openCustomBook(other, cl::kMadeBook);
    startUpload(other);
    confirmUpload(other);
    EXPECT_EQ(topAlert(other), "上傳成功。");
    other.pressAlertButton(QStringLiteral("OK"));
    const QJsonObject renewed = document(other, cl::kMadeListFile).toArray().at(0).toObject();
    EXPECT_NE(renewed.value("code").toString(), code);
    EXPECT_EQ(renewed.value("token").toString().size(), 64);
    EXPECT_EQ(served(server, code), original) << "the owner's quiz is untouched";
    EXPECT_TRUE(served(server, renewed.value("code").toString()).contains("假1"));
}

/// A quiz file of the listed questions: 'k' complete, 'q' without its question text, 'r'
/// without an answer, 'c' without option C.
QByteArray mixedQuiz(const QString &id, const QString &kinds)
{
    QJsonArray a;
    for (int i = 0; i < kinds.size(); ++i) {
        const QChar kind = kinds.at(i);
        a.append(QJsonObject{{"N", id + u'_' + QString::number(i + 1)},
                             {"Q", kind == u'q' ? "" : "題"},
                             {"A", "甲"},
                             {"B", "乙"},
                             {"C", kind == u'c' ? "" : "丙"},
                             {"D", "丁"},
                             {"R", kind == u'r' ? "" : "C"}});
    }
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

TEST(QuizSharing, TheUploadMinimumCountsAnswerableQuestions)
{
    ContentServer server;
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    struct Case {
        QString kinds;
        std::optional<int> refusedWith; ///< nothing: the upload goes on to the confirm
    };
    const Case cases[] = {
        {QStringLiteral("kkkkkkkkkrrr"), 9}, // twelve, three without an answer
        {QStringLiteral("kkkkkkkkkc"), 9},
        {QStringLiteral(""), 0},
        {QStringLiteral("kkkkkkkkqq"), std::nullopt}, // no question text is still answerable
        {QStringLiteral("kkkkkkkkkkr"), std::nullopt},
    };
    for (const Case &c : cases) {
        Files files{{cl::kMadeListFile, R"([{"id":1700000000,"title":"小考"}])"}};
        if (!c.kinds.isEmpty())
            files.emplace_back("myQuiz_1700000000.json", mixedQuiz("1700000000", c.kinds));
        Harness h(options(server.baseUrl(), files));
        h.advance(400);
        // The start's own request for question updates must be over, so that only the
        // share's requests are counted below.
        ASSERT_TRUE(h.waitUntil([&h] { return h.app().network().pendingCount() == 0; }));
        // The chapter list drops a quiz without a file: ask for the upload directly.
        uq::shareQuiz(h.app().context(), QStringLiteral("1700000000"), {});
        if (c.refusedWith) {
            ASSERT_EQ(h.alerts().size(), 1) << c.kinds.toStdString();
            EXPECT_EQ(h.alerts()[0].message, "目前題數 : " + QString::number(*c.refusedWith) +
                                                 "\n需要有10題以上才可以上傳")
                << c.kinds.toStdString();
            EXPECT_EQ(h.app().network().pendingCount(), 0) << "no code is asked for";
            continue;
        }
        EXPECT_TRUE(h.native().activityIndicatorVisible()) << "a first upload asks for a code";
        ASSERT_TRUE(h.waitUntil([&h] { return h.find(QStringLiteral("是否要上傳資料")); }))
            << c.kinds.toStdString();
        EXPECT_FALSE(h.native().activityIndicatorVisible());
        EXPECT_FALSE(storedCode(h).isEmpty()) << "the code is stored before the upload";
        EXPECT_EQ(h.readDocument(uq::kLastUploadKey), "0") << "nothing sent before YES";
    }
}

/// A content server stand-in on loopback for replies the real one never gives: a fixed body
/// for every quiz, or a reply held back until the stub goes.
class StubServer {
public:
    StubServer(int status, std::string body, bool hold = false)
    {
        m_server.Get(R"(/apps/quiz/uploadedQuiz/(\d+)\.json)",
                     [this, status, body, hold](const httplib::Request &, httplib::Response &res) {
                         m_asked = true;
                         if (hold) {
                             std::unique_lock lock(m_mutex);
                             m_released.wait(lock, [this] { return m_release; });
                         }
                         res.status = status;
                         res.set_content(body, status == 200 && body.starts_with("<")
                                                   ? "text/html"
                                                   : "application/json");
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~StubServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    /// Whether a request has reached it.
    bool asked() const { return m_asked; }

private:
    httplib::Server m_server;
    std::atomic<bool> m_asked{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    int m_port = 0;
};

TEST(QuizSharing, FailedDownloadsLeaveTheEarlierCopyAndTheListAsTheyWere)
{
    const QByteArray list =
        R"([{"code":"77","fileName":"上次的"},{"code":"88","fileName":"別的"}])";
    const QByteArray copy = answerableQuiz("77", 3);
    const Files files{{cl::kDownloadedListFile, list},
                      {"downloadedQuiz_77.json", copy},
                      {"downloadedQuiz_88.json", answerableQuiz("88", 2)},
                      {"saveProgress.json", R"({"77_1":3})"}};

    ContentServer real;
    ASSERT_TRUE(real.running()) << real.log().toStdString();
    StubServer html(200, "<html><body><h1>維護中</h1></body></html>");
    StubServer empty(200, "[]");
    StubServer objects(200, R"([{"Q":1,"A":"甲"}])");
    StubServer slow(200, answerableQuiz("77", 5).toStdString(), true);
    RefusingPort refusing;
    struct Case {
        const char *what;
        QUrl server;
        const StubServer *holding; ///< the stub that holds the reply back, if any
        QString message;
    };
    const Case cases[] = {
        {"404 Not Found from the real server", real.baseUrl(), nullptr, "找不到此試題"},
        {"200 with an HTML page", html.url(), nullptr, "找不到此試題"},
        {"200 with an empty list", empty.url(), nullptr, "找不到此試題"},
        {"200 with records of the wrong kind", objects.url(), nullptr, "找不到此試題"},
        {"a reply slower than 8 s", slow.url(), &slow, "連線失敗，請稍後在試。"},
        {"connection refused", refusing.url(), nullptr, "連線失敗，請稍後在試。"},
    };
    for (const Case &c : cases) {
        Harness h(options(c.server, files));
        t::openCustomBook(h, cl::kDownloadedBook);
        enterCode(h, QStringLiteral("77"));
        EXPECT_TRUE(h.native().activityIndicatorVisible()) << c.what;
        if (c.holding) {
            // Once the request is with the stub, the virtual clock runs past the timeout.
            ASSERT_TRUE(h.waitUntil([&c] { return c.holding->asked(); })) << c.what;
            h.advance(7900);
            EXPECT_TRUE(h.alerts().isEmpty()) << "still waiting just before 8 s";
            h.advance(101);
        }
        ASSERT_TRUE(waitForAlert(h)) << c.what;
        EXPECT_EQ(topAlert(h), c.message) << c.what;
        EXPECT_FALSE(h.native().activityIndicatorVisible()) << c.what;
        h.pressAlertButton(QStringLiteral("OK"));
        EXPECT_EQ(h.readDocument(cl::kDownloadedListFile), list) << c.what;
        EXPECT_EQ(h.readDocument("downloadedQuiz_77.json"), copy) << c.what;
        EXPECT_EQ(h.readDocument("saveProgress.json"), R"({"77_1":3})") << c.what;
        EXPECT_TRUE(h.find(QStringLiteral("上次的"))) << c.what;
    }
}

TEST(QuizSharing, CodesWithALetterASpaceOrNothingDoNothing)
{
    Harness h(options(RefusingPort().url()));
    t::openCustomBook(h, cl::kDownloadedBook);
    for (const QString &code :
         {QStringLiteral("12a"), QStringLiteral("1 2"), QString(), QStringLiteral(" 12"),
          QStringLiteral("１２"), QStringLiteral("-3")}) {
        if (!h.find(QStringLiteral("codeEntry"))) {
            ASSERT_TRUE(h.tap(QStringLiteral("+")));
            h.advance(100);
        }
        TextInput *field = h.native().keyboardFocus();
        ASSERT_TRUE(field);
        field->setText(QString());
        if (!code.isEmpty()) {
            ASSERT_TRUE(h.native().typeText(code));
        }
        ASSERT_TRUE(h.tap(QStringLiteral("codeEntrySend")));
        ASSERT_TRUE(h.native().keyboardFocus()) << "the panel stays: " << code.toStdString();
        ASSERT_TRUE(h.native().pressKey(Qt::Key_Return));
        EXPECT_TRUE(h.find(QStringLiteral("codeEntry"))) << code.toStdString();
        EXPECT_EQ(h.app().network().pendingCount(), 0) << code.toStdString();
        EXPECT_FALSE(h.native().activityIndicatorVisible()) << code.toStdString();
        EXPECT_TRUE(h.alerts().isEmpty()) << code.toStdString();
    }
    // A tap beside the card closes the panel and its field.
    ASSERT_TRUE(h.tap(QStringLiteral("panelLayer")));
    EXPECT_FALSE(h.find(QStringLiteral("codeEntry")));
    EXPECT_FALSE(h.native().keyboardFocus());

    // Leaving the list with the back key takes the open panel's field away with it.
    ASSERT_TRUE(h.tap(QStringLiteral("+")));
    ASSERT_TRUE(h.native().keyboardFocus());
    h.pressBack();
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level0");
    EXPECT_FALSE(h.native().keyboardFocus());
    for (QLineEdit *field : h.native().host()->findChildren<QLineEdit *>()) {
        EXPECT_FALSE(field->isVisible()) << "no field is left over the book list";
    }
}

TEST(QuizSharing, Screenshots)
{
    struct Profile_ {
        const char *name;
        Profile profile;
    };
    const Files files{{cl::kMadeListFile,
                       R"([{"id":1700000000,"title":"烘焙小考","code":"1024","token":"ab"}])"},
                      {"myQuiz_1700000000.json", answerableQuiz("1700000000", 10)}};
    for (const Profile_ &p :
         {Profile_{"android", Profile::Android}, Profile_{"win", Profile::Win}}) {
        for (bool dark : {false, true}) {
            const QString prefix = QStringLiteral("quizSharing_%1_%2_")
                                       .arg(QLatin1String(p.name), dark ? QStringLiteral("dark")
                                                                        : QStringLiteral("light"));
            Harness h(options(RefusingPort().url(), files, p.profile, dark));
            t::openCustomBook(h, cl::kMadeBook);
            ASSERT_TRUE(h.find(QStringLiteral("試題代碼 : 1024")));
            ASSERT_TRUE(h.tap(QStringLiteral("editArea")));
            ASSERT_TRUE(h.find(QStringLiteral("試題代碼 : 1024")));
            h.screenshot(prefix + "quiz_menu");
            ASSERT_TRUE(h.tap(QStringLiteral("quizMenuLayer")));
            t::openCustomBook(h, cl::kDownloadedBook);
            ASSERT_TRUE(h.tap(QStringLiteral("+")));
            h.advance(100);
            ASSERT_TRUE(h.native().typeText(QStringLiteral("1024")));
            h.screenshot(prefix + "code_entry");
        }
    }
}

} // namespace
