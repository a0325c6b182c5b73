// The network facility against an HTTP server on loopback that each test starts itself.
// Timeouts run on the virtual clock; a slow reply is one the server holds until the test
// lets it go.

#include "harness/refusingPort.h"
#include "platform/clock.h"
#include "platform/network.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

using namespace platform;
using vastelo::test::RefusingPort;

namespace {

// Runs the event loop until `done` holds. The deadline is only a guard against a hang; a
// loopback reply takes milliseconds.
bool waitFor(const std::function<bool()> &done)
{
    // The guard counts real milliseconds, not the virtual clock, so a test that never advances its
    // clock still gives up after 30 seconds.
    QDeadlineTimer guard(30000);
    QTimer poll; // wakes the loop to look at state that the server thread changes
    // WaitForMoreEvents sleeps until an event comes. The tick every 20 ms therefore also makes
    // sure that the guard is checked when the network is silent.
    poll.start(20);
    while (!done() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asks once more, so a condition that came true in the last pass counts even if the guard ran
    // out meanwhile. False means a hang, and callers assert on it.
    return done();
}

// The marker for a file that can't be opened keeps a missing file apart from an empty one in a
// failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the file or replaces its content. The QFile closes on return, so the bytes are written
// out before the test starts its request. A failed assertion leaves only this helper, not the test
// that called it.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the server saw of the last multipart upload.
struct Upload {
    int fileParts = 0;
    std::string field, fileName, contentType, content, customHeader;
};

// The test's HTTP server: routes set up before start(), run on a thread of its own.
class TestServer {
public:
    // The handlers run on the server's threads, not the test's. Those that touch the upload or the
    // hold counters take m_mutex; /file reads m_fileBody without it, because that is set before
    // the server starts.
    TestServer()
    {
        m_server.set_keep_alive_max_count(1); // one request per connection: stops at once

        m_server.Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
            // The 400 makes a lost request header visible as a status, and also serves as one of
            // the error cases below.
            if (req.get_header_value("Cache-Control") != "no-cache") {
                res.status = 400;
                return;
            }
            res.set_header("X-Reply", "yes");
            // The text is outside ASCII, so the test also checks that body bytes arrive unchanged.
            // X-Code: 123 gives "題庫 123".
            res.set_content("題庫 " + req.get_header_value("X-Code"), "text/plain");
        });
        m_server.Get(R"(/status/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            // The pattern admits digits only, so stoi has a number to parse: /status/404 captures
            // "404" and answers 404.
            res.status = std::stoi(req.matches[1]);
            res.set_content("status", "text/plain");
        });
        m_server.Post("/plain", [](const httplib::Request &req, httplib::Response &res) {
            // Joins type and body with a bar, so one comparison covers both.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        m_server.Post("/upload", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            // Clears the previous upload first. A request that fails the check below then leaves
            // empty fields instead of values from an earlier case.
            m_upload = {};
            m_upload.customHeader = req.get_header_value("Customer-Header");
            m_upload.fileParts = static_cast<int>(req.files.size());
            // A refused upload sets no error status, so the test tells the outcomes apart by the
            // body, "saved" or "Error".
            if (!req.is_multipart_form_data() || !req.has_file("myfile")) {
                res.set_content("Error", "text/plain");
                return;
            }
            const httplib::MultipartFormData file = req.get_file_value("myfile");
            m_upload.field = file.name;
            m_upload.fileName = file.filename;
            m_upload.contentType = file.content_type;
            m_upload.content = file.content;
            res.set_content("saved", "text/plain");
        });
        m_server.Get("/file", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(m_fileBody.toStdString(), "application/json");
        });
        m_server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
        });
        m_server.Get("/broken", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("<h1>Error</h1>", "text/html");
        });
        m_server.Get("/cut", [](const httplib::Request &, httplib::Response &res) {
            // Promises 1000 bytes, sends 300 and drops the connection.
            res.set_content_provider(1000, "application/json",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         // The first call has offset 0 and sends 300 bytes. The
                                         // next has offset 300, and returning false there aborts
                                         // the reply with 700 promised bytes still owed.
                                         if (offset > 0)
                                             return false;
                                         sink.write(std::string(300, 'x').data(), 300);
                                         return true;
                                     });
        });
        m_server.Get("/hold", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            // Counted before the wait, so a test that sees held() rise knows its request has
            // reached the server and is still unanswered.
            ++m_held;
            // The wait gives up the mutex, so held(), release() and a second held request can get
            // in. Once m_released is set, later requests pass straight through.
            m_cv.wait(lock, [this] { return m_released; });
            res.set_content("[\"late\"]", "application/json");
            // Counts handlers that got past the wait. The library sends the reply after the
            // handler returns, so this rises before the bytes leave.
            ++m_heldDone;
        });
    }

    ~TestServer()
    {
        // Must come before stop and join: a handler still waiting in /hold would keep the server
        // thread from ending, and the join would hang.
        release();
        m_server.stop();
        // The thread doesn't exist if start() was not called or could not bind.
        if (m_thread.joinable())
            m_thread.join();
    }

    void start()
    {
        // Binds on the caller's thread, so the port is known when start() returns and url() can be
        // used at once. The system picks a free port, which keeps parallel runs apart.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    // Valid only after start(), as the port is 0 until then. The path needs its leading slash.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    /// Lets every held reply go.
    void release()
    {
        // The flag changes under the mutex, so a handler between testing it and going to sleep
        // can't miss the wake-up. It is not reset, and calling release() again, as the destructor
        // does, is harmless.
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

    int held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int heldDone()
    {
        std::lock_guard lock(m_mutex);
        return m_heldDone;
    }
    // Returns a copy made under the lock, so the test can read it while the server goes on.
    Upload upload()
    {
        std::lock_guard lock(m_mutex);
        return m_upload;
    }
    void setFileBody(const QByteArray &body) { m_fileBody = body; }

private:
    // The handlers use members declared further down. That works because the destructor joins the
    // thread in its body, before any member is destroyed.
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    QByteArray m_fileBody; // set before start()
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    int m_held = 0;
    int m_heldDone = 0;
    Upload m_upload;
};

// Records every completion of one request.
struct Outcome {
    // A list instead of a single slot, so a second completion of the same request shows up as a
    // size of 2.
    std::vector<HttpResponse> responses;
    Network::Completion callback()
    {
        // Captures this, so the Outcome must stay in place and outlive the request, or the request
        // must be ended first.
        return [this](const HttpResponse &r) { responses.push_back(r); };
    }
    bool done() const { return !responses.empty(); }
    // Needs done() to be true; front() of an empty vector is undefined.
    const HttpResponse &response() const { return responses.front(); }
};

// Members are destroyed in reverse order: net goes before the clock it was built on, and before
// the folder and the server.
struct NetworkTest : ::testing::Test {
    TestServer server;
    QTemporaryDir dir;
    Clock clock{Clock::Mode::Virtual};
    Network net{clock};

    void SetUp() override
    {
        // Set before start(), since the server thread reads it without a lock. The size is 307200
        // bytes.
        server.setFileBody(QByteArray(300 * 1024, 'q'));
        server.start();
    }
    QString path(const QString &name) const { return dir.path() + '/' + name; }
    QStringList entries() const
    {
        // Hidden files are listed too, so a temporary file with a leading dot can't go unnoticed.
        // Sorting by name makes the result comparable.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(NetworkTest, GetSendsItsHeadersAndGetsStatusHeadersAndBody)
{
    Outcome out;
    net.get({server.url("/echo"), {{"Cache-Control", "no-cache"}, {"X-Code", "123"}}},
            out.callback());
    EXPECT_FALSE(out.done()); // never called back from inside get()
    ASSERT_TRUE(waitFor([&] { return out.done(); }));

    const HttpResponse &r = out.response();
    EXPECT_FALSE(r.isError) << r.errorText.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.isSuccess());
    // Asked for in lower case although the server sends X-Reply: the lookup must ignore case.
    EXPECT_EQ(r.header("x-reply"), "yes");
    EXPECT_EQ(r.body, QStringLiteral("題庫 123").toUtf8());
    EXPECT_EQ(net.pendingCount(), 0);
}

TEST_F(NetworkTest, ErrorStatusesAreAnswersNotNetworkErrors)
{
    const struct {
        const char *path;
        int status;
    } cases[] = {
        {"/echo", 400}, // the server refuses a request without its header
        {"/status/401", 401}, {"/status/403", 403}, {"/status/404", 404}, {"/status/405", 405},
        {"/status/409", 409}, {"/status/410", 410}, {"/status/418", 418}, {"/status/500", 500},
        {"/status/501", 501}, {"/status/503", 503}, {"/status/504", 504},
    };
    for (const auto &c : cases) {
        Outcome out;
        net.get({server.url(c.path)}, out.callback());
        ASSERT_TRUE(waitFor([&] { return out.done(); })) << c.path;
        // The two flags are separate: a reply with status 404 has isError false, because an answer
        // came, and isSuccess() false as well.
        EXPECT_FALSE(out.response().isError)
            << c.path << ": " << out.response().errorText.toStdString();
        EXPECT_EQ(out.response().status, c.status) << c.path;
        EXPECT_FALSE(out.response().isSuccess()) << c.path;
    }
}

TEST_F(NetworkTest, PostSendsTheBodyAsIs)
{
    Outcome out;
    net.post({server.url("/plain"), {{"Content-Type", "application/json"}}},
             QByteArray(R"({"a":"中"})"), out.callback());
    ASSERT_TRUE(waitFor([&] { return out.done(); }));
    EXPECT_EQ(out.response().status, 200);
    // The exact match also shows that nothing, such as a charset, was added to the Content-Type.
    EXPECT_EQ(out.response().body, QByteArray(R"(application/json|{"a":"中"})"));
}

TEST_F(NetworkTest, MultipartPostCarriesOneFilePart)
{
    const struct {
        QString fileName;
        // The name as the server parsed it. It doesn't decode the escapes, so a quote shows as
        // %22, a carriage return as %0D and a line feed as %0A.
        std::string received;
    } cases[] = {
        {"123.json", "123.json"},
        {"試題.json", "試題.json"},
        // A quote or line break cannot end the parameter: escaped as browsers do.
        {"a\"b\r\n.json", "a%22b%0D%0A.json"},
    };
    const QByteArray quiz = QStringLiteral(R"([{"Q":"題目","A":"甲","R":"A"}])").toUtf8();
    for (const auto &c : cases) {
        Outcome out;
        net.post({server.url("/upload"), {{"Customer-Header", "Custom Header Value"}}},
                 MultipartFile{"myfile", c.fileName, "application/json", quiz}, out.callback());
        ASSERT_TRUE(waitFor([&] { return out.done(); })) << c.received;
        EXPECT_EQ(out.response().body, "saved") << c.received;

        const Upload up = server.upload();
        EXPECT_EQ(up.fileParts, 1) << c.received;
        EXPECT_EQ(up.field, "myfile") << c.received;
        EXPECT_EQ(up.fileName, c.received);
        EXPECT_EQ(up.contentType, "application/json") << c.received;
        EXPECT_EQ(up.content, quiz.toStdString()) << c.received;
        EXPECT_EQ(up.customHeader, "Custom Header Value") << c.received;
    }
}

TEST_F(NetworkTest, DownloadWritesTheFileAndReportsProgress)
{
    // An older file is in place, so the test covers replacing content, not just creating a file.
    putFile(path("downloadedQuestions.json"), "{}");
    std::vector<std::pair<qint64, qint64>> progress;
    Outcome out;
    net.download({server.url("/file")}, path("downloadedQuestions.json"), out.callback(),
                 [&](qint64 received, qint64 total) {
                     EXPECT_FALSE(out.done()) << "progress after completion";
                     progress.emplace_back(received, total);
                 });
    ASSERT_TRUE(waitFor([&] { return out.done(); }));

    const qint64 size = 300 * 1024;
    EXPECT_TRUE(out.response().isSuccess()) << out.response().errorText.toStdString();
    // A successful download puts the data in the file and leaves the response body empty.
    EXPECT_TRUE(out.response().body.isEmpty());
    EXPECT_EQ(fileBytes(path("downloadedQuestions.json")), QByteArray(size, 'q'));
    EXPECT_EQ(entries(), QStringList{"downloadedQuestions.json"}); // no temporary file left
    ASSERT_FALSE(progress.empty());
    // The last report must have both numbers at 307200, the total being known from the reply's
    // length.
    EXPECT_EQ(progress.back(), std::make_pair(size, size));
    // Starts at 1 to compare each report with the one before. Equal values are allowed, falling
    // ones are not.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first) << "step " << i;
}

TEST_F(NetworkTest, HeldReplyTimesOutWhenTheVirtualClockPassesTheTimeout)
{
    putFile(path("downloadedQuiz_7.json"), "[1]");
    Outcome out;
    // The request's fields are URL, headers and timeout, here 8000 ms of virtual time.
    net.download({server.url("/hold"), {{"Cache-Control", "no-cache"}}, 8000},
                 path("downloadedQuiz_7.json"), out.callback());
    // The clock may move only once the request is waiting at the server, so that the timeout hits
    // a request in flight.
    ASSERT_TRUE(waitFor([&] { return server.held() == 1; }));

    // Checks the exact edge: nothing at 7999, completion at 8000. No event loop runs in between,
    // so the callback must come from inside advance().
    clock.advance(7999);
    EXPECT_FALSE(out.done());
    clock.advance(1);
    ASSERT_EQ(out.responses.size(), 1u);
    EXPECT_TRUE(out.response().isError);
    EXPECT_TRUE(out.response().timedOut);
    EXPECT_EQ(net.pendingCount(), 0);

    // The late reply changes nothing.
    server.release();
    ASSERT_TRUE(waitFor([&] { return server.heldDone() == 1; }));
    QCoreApplication::processEvents();
    clock.advance(10000);
    EXPECT_EQ(out.responses.size(), 1u);
    EXPECT_EQ(fileBytes(path("downloadedQuiz_7.json")), "[1]");
    EXPECT_EQ(entries(), QStringList{"downloadedQuiz_7.json"});
}

TEST_F(NetworkTest, ReplyBeforeTheTimeoutCancelsIt)
{
    Outcome out;
    net.get({server.url("/echo"), {{"Cache-Control", "no-cache"}}, 8000}, out.callback());
    ASSERT_TRUE(waitFor([&] { return out.done(); }));
    // Far beyond the 8000 timeout. A timer still armed after the reply would add a second response
    // here.
    clock.advance(20000);
    ASSERT_EQ(out.responses.size(), 1u);
    EXPECT_FALSE(out.response().timedOut);
    EXPECT_EQ(out.response().status, 200);
}

TEST_F(NetworkTest, RefusedPortIsANetworkError)
{
    // Lives to the end of the test, so the port keeps refusing while both requests run.
    RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/question.json").arg(refusing.port()));
    putFile(path("downloadedQuestions.json"), "{\"good\":1}");
    Outcome got, downloaded;
    net.get({url}, got.callback());
    net.download({url, {}, 8000}, path("downloadedQuestions.json"), downloaded.callback());
    ASSERT_TRUE(waitFor([&] { return got.done() && downloaded.done(); }));

    for (const Outcome *o : {&got, &downloaded}) {
        ASSERT_EQ(o->responses.size(), 1u);
        EXPECT_TRUE(o->response().isError);
        EXPECT_FALSE(o->response().timedOut);
        // No HTTP answer came, so the status stays 0; the reason is in errorText.
        EXPECT_EQ(o->response().status, 0);
        EXPECT_FALSE(o->response().errorText.isEmpty());
    }
    EXPECT_EQ(fileBytes(path("downloadedQuestions.json")), "{\"good\":1}");
}

TEST_F(NetworkTest, DownloadAnsweredWithAnErrorStatusLeavesTheFile)
{
    const struct {
        const char *path;
        int status;
        const char *body;
    } cases[] = {
        {"/missing", 404, "Not Found"},
        {"/broken", 500, "<h1>Error</h1>"},
    };
    for (const auto &c : cases) {
        // Written anew for each case, so one case can't hide damage done by another.
        putFile(path("downloadedQuiz_5.json"), "[\"good\"]");
        Outcome out;
        net.download({server.url(c.path)}, path("downloadedQuiz_5.json"), out.callback());
        ASSERT_TRUE(waitFor([&] { return out.done(); })) << c.path;
        EXPECT_FALSE(out.response().isError) << c.path; // the caller decides
        EXPECT_EQ(out.response().status, c.status) << c.path;
        // The server's error page is handed over in the response, unlike a successful download's
        // data, and must not reach the file.
        EXPECT_EQ(out.response().body, QByteArray(c.body)) << c.path;
        EXPECT_EQ(fileBytes(path("downloadedQuiz_5.json")), "[\"good\"]") << c.path;
        EXPECT_EQ(entries(), QStringList{"downloadedQuiz_5.json"}) << c.path;
    }
}

TEST_F(NetworkTest, DownloadCutOffMidwayLeavesTheFile)
{
    putFile(path("downloadedQuestions.json"), "{\"good\":1}");
    Outcome out;
    net.download({server.url("/cut")}, path("downloadedQuestions.json"), out.callback());
    ASSERT_TRUE(waitFor([&] { return out.done(); }));
    EXPECT_TRUE(out.response().isError);
    // The 300 bytes that did arrive must neither replace the old content nor stay behind in a
    // temporary file.
    EXPECT_EQ(fileBytes(path("downloadedQuestions.json")), "{\"good\":1}");
    EXPECT_EQ(entries(), QStringList{"downloadedQuestions.json"});
}

TEST_F(NetworkTest, DownloadIntoAMissingFolderIsAnError)
{
    Outcome out;
    // The server would answer this request normally, so the error can only come from the target
    // path. The text check below tells it from a network error.
    net.download({server.url("/file")}, path("no-such-folder/q.json"), out.callback());
    ASSERT_TRUE(waitFor([&] { return out.done(); }));
    EXPECT_TRUE(out.response().isError);
    EXPECT_TRUE(out.response().errorText.contains("cannot write"))
        << out.response().errorText.toStdString();
}

TEST_F(NetworkTest, CallbacksDieWithTheirContextOrOnCancel)
{
    // On the heap because the test must destroy it while the request is pending.
    auto *context = new QObject;
    Outcome withContext, cancelled;
    int progressCalls = 0;
    net.download({server.url("/hold"), {}, 8000, context}, path("a.json"), withContext.callback(),
                 [&](qint64, qint64) { ++progressCalls; });
    const RequestId id = net.get({server.url("/hold")}, cancelled.callback());
    // Both requests must be held before either is ended, so each is dropped in flight.
    ASSERT_TRUE(waitFor([&] { return server.held() == 2; }));

    delete context;
    net.cancel(id);
    // Checked without running the event loop: deleting the context and cancelling must both drop
    // their request at once.
    EXPECT_EQ(net.pendingCount(), 0);
    server.release();
    ASSERT_TRUE(waitFor([&] { return server.heldDone() == 2; }));
    QCoreApplication::processEvents();
    clock.advance(10000); // past the timeout too
    // By now the reply has been released and the timeout has passed, so either path to a late
    // callback would have left a response.
    EXPECT_TRUE(withContext.responses.empty());
    EXPECT_TRUE(cancelled.responses.empty());
    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(QFile::exists(path("a.json")));
}

TEST_F(NetworkTest, DestroyingTheNetworkEndsItsRequestsSilently)
{
    putFile(path("q.json"), "{}");
    Outcome out;
    {
        // Shares the fixture's clock, which outlives it. The advance below would therefore fire a
        // timeout that the destructor had left armed.
        Network local(clock);
        local.download({server.url("/hold"), {}, 8000}, path("q.json"), out.callback());
        ASSERT_TRUE(waitFor([&] { return server.held() == 1; }));
    }
    // Released only after the block has destroyed the network, so the reply has no request left to
    // complete.
    server.release();
    ASSERT_TRUE(waitFor([&] { return server.heldDone() == 1; }));
    QCoreApplication::processEvents();
    clock.advance(10000);
    EXPECT_TRUE(out.responses.empty());
    EXPECT_EQ(fileBytes(path("q.json")), "{}");
    EXPECT_EQ(entries(), QStringList{"q.json"});
}

} // namespace
