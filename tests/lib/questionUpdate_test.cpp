// The question-update download at start-up, against a content server on loopback.

#include "harness/harness.h"
#include "shell/shell.h"

#include <httplib.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

/// Serves "apps/quiz/Vastelo/question.json" with a chosen status and body.
class CorrectionsServer {
public:
    // Binds first and listens afterwards, so m_port holds the port the system picked before base()
    // can be called. listen_after_bind() blocks until stop(), which is why it runs on a thread of
    // its own.
    CorrectionsServer(int status, std::string body) : m_status(status), m_body(std::move(body))
    {
        // The handler captures this, so the object has to stay at its address while the server
        // listens.
        m_server.Get("/apps/quiz/Vastelo/question.json",
                     [this](const httplib::Request &, httplib::Response &res) {
                         // Counted on a thread of the HTTP server while the test polls hits() from
                         // its own, hence the atomic.
                         ++m_hits;
                         res.status = m_status;
                         res.set_content(m_body, "application/json");
                     });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CorrectionsServer()
    {
        // stop() makes listen_after_bind() return. Without it the join below would wait forever.
        m_server.stop();
        m_thread.join();
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    int hits() const { return m_hits; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    int m_status;
    std::string m_body;
    std::atomic<int> m_hits{0};
};

// A fixed wall time lets the tests compare the written stamp exactly.
constexpr qint64 kNow = 1797000000;

// Starts the app with an older corrections file in place, so a test can tell a replaced file from
// a kept one. An empty lastDownload leaves the stamp file out altogether.
Harness::Options options(const CorrectionsServer &server, QByteArray lastDownload,
                         Profile profile = Profile::Android)
{
    Harness::Options o;
    o.wallTime = kNow;
    o.profile = profile;
    o.contentServer = server.base();
    o.files = {{"downloadedQuestions.json", R"({"07700_2_101":{"R":"B"}})"}};
    if (!lastDownload.isEmpty())
        o.files.push_back({"lastDownloadTime", lastDownload});
    return o;
}

// Also true before a download has begun, so tests that need the request to have happened check
// hits() as well.
bool finished(Harness &h)
{
    return !h.app().shell().questionUpdate().isRunning();
}

TEST(QuestionUpdate, SuccessReplacesTheFileAndStampsTheTime)
{
    CorrectionsServer server(200, R"({"90006_1":{"R":"C"}})");
    Harness h(options(server, {}));
    ASSERT_TRUE(h.waitUntil([&] { return finished(h); }));
    EXPECT_EQ(server.hits(), 1);
    EXPECT_EQ(h.readDocument("downloadedQuestions.json"), R"({"90006_1":{"R":"C"}})");
    EXPECT_EQ(h.readDocument("lastDownloadTime"), QByteArray::number(kNow));
}

TEST(QuestionUpdate, ErrorStatusKeepsTheGoodFileAndTheOldTime)
{
    for (int status : {404, 500}) {
        CorrectionsServer server(status, "<html>error page</html>");
        // The old stamp 1000 lies far before kNow, so the download is due and the request does go
        // out.
        Harness h(options(server, "1000"));
        ASSERT_TRUE(h.waitUntil([&] { return server.hits() == 1 && finished(h); })) << status;
        EXPECT_EQ(h.readDocument("downloadedQuestions.json"), R"({"07700_2_101":{"R":"B"}})")
            << status;
        EXPECT_EQ(h.readDocument("lastDownloadTime"), "1000") << status;
    }
}

TEST(QuestionUpdate, UnreachableServerWritesNothing)
{
    Harness::Options o;
    o.wallTime = kNow;
    // No CorrectionsServer runs here; the test relies on nothing listening on this port.
    o.contentServer = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    Harness h(o);
    ASSERT_TRUE(h.waitUntil([&] { return finished(h); }));
    // No stamp file was supplied, and the failed download leaves the stamp at "0" instead of kNow.
    EXPECT_EQ(h.readDocument("lastDownloadTime"), "0");
    EXPECT_EQ(h.readDocument("downloadedQuestions.json"), "");
}

TEST(QuestionUpdate, RecentDownloadIsNotRepeatedOnAPhoneButIsOnTheDesktop)
{
    CorrectionsServer server(200, "{}");
    const QByteArray recent = QByteArray::number(kNow - 100);
    {
        // The inner block destroys the phone's app before the desktop one starts against the same
        // server, so the later hit can only come from the desktop.
        Harness h(options(server, recent));
        EXPECT_FALSE(h.app().shell().questionUpdate().isRunning());
        // Time passes before the hits are read, so that a late request would be noticed too.
        h.advance(1000);
        EXPECT_EQ(server.hits(), 0);
    }
    Harness h(options(server, recent, Profile::Win));
    ASSERT_TRUE(h.waitUntil([&] { return server.hits() == 1 && finished(h); }));
    EXPECT_EQ(h.readDocument("lastDownloadTime"), QByteArray::number(kNow));
}

} // namespace
