#include "harness/contentServer.h"
#include "harness/harness.h"
#include "lib/questionTools.h"
#include "platform/native/webview.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace platform;
using namespace vastelo;
using vastelo::test::ContentServer;
using vastelo::test::Harness;

namespace {

/// The answer of `script` in `view`, waited for on the event loop.
QString evaluate(Harness &h, WebView *view, const QString &script)
{
    QString answer;
    bool done = false;
    view->runJavaScript(script, [&](const QVariant &v) {
        answer = v.toString();
        done = true;
    });
    h.waitUntil([&] { return done; });
    return answer;
}

/// The web page as the engine drew it, beside the harness screenshots (which show the app's
/// own drawing around it).
QImage savePage(Harness &h, const QString &name, const QImage &before = {})
{
    QWidget *web = h.stage().overlayHost()->findChild<QWidget *>("nativeWebView");
    EXPECT_NE(web, nullptr);
    if (!web)
        return {};
    // The engine paints on its own time: wait until the grab shows some dark text, and no
    // longer the page before.
    QImage page;
    const auto drawn = [&] {
        page = web->grab().toImage();
        if (page == before)
            return false;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                if (qGray(page.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(h.waitUntil(drawn)) << name.toStdString();
    QDir().mkpath(VASTELO_SCREENSHOT_DIR);
    page.save(QStringLiteral(VASTELO_SCREENSHOT_DIR "/") + name + ".png");
    return page;
}

// "問題回報" against the real content server, in the real web engine: the form of the default
// address opens with the question filled in, and what the user sends is what the makers list.
TEST(ReportForm, TheReportOpensTheServersFormFilledInAndTheSentReportIsListed)
{
    ContentServer server;
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    Harness::Options options;
    options.contentServer = server.baseUrl();
    Harness h(options);
    h.advance(400);
    Globals &g = h.app().globals();
    // The app's default form address, on this test's server instead of the usual port.
    QUrl address(AppSettings{}.quizReportUrl);
    ASSERT_EQ(address.host(), "127.0.0.1");
    ASSERT_EQ(address.port(), 8760);
    address.setPort(server.port());
    g.input_quizReport = address.toString();

    Question q;
    q.N = QStringLiteral("90010_1_14");
    questionTools::showReport(h.app().context(), q);
    const QList<WebView *> views = h.native().findChildren<WebView *>();
    ASSERT_FALSE(views.isEmpty());
    WebView *view = views.last();
    ASSERT_TRUE(h.waitUntil([&] {
        return view->title() == QString::fromUtf8("問題回報") &&
               evaluate(h, view, "document.readyState") == "complete";
    })) << view->title().toStdString();
    const QString expected =
        "90010_1_14(" + (g.dataVersion.isEmpty() ? "1.0" : g.dataVersion) + ")";
    EXPECT_EQ(evaluate(h, view, "document.getElementById('question').value"), expected);
    h.screenshot("reportForm-filled");
    const QImage opened = savePage(h, "reportForm-page");

    evaluate(h, view,
             QString::fromUtf8("document.getElementById('text').value = '答案應為 B'; 'typed'"));
    const QImage typed = savePage(h, "reportForm-page-typed", opened);
    evaluate(h, view, "document.forms[0].submit(); 'sent'");
    EXPECT_TRUE(h.waitUntil([&] {
        return evaluate(h, view, "document.body ? document.body.innerText : ''")
            .contains(QString::fromUtf8("已收到您的回報"));
    }));
    savePage(h, "reportForm-page-sent", typed);
    h.screenshot("reportForm-sent");

    QProcess reports;
    reports.start(QStringLiteral(VASTELO_SERVER_BINARY),
                  {QStringLiteral("reports"), QStringLiteral("--data"), server.dataDir()});
    ASSERT_TRUE(reports.waitForFinished(20000));
    const QString listed = QString::fromUtf8(reports.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(" report " + expected + "\n" + QString::fromUtf8("答案應為 B")))
        << listed.toStdString();
}

// "意見回饋" from the settings screen against the real content server: the default feedback
// address opens the server's form, and what the user sends is listed as feedback.
TEST(FeedbackForm, TheSettingsButtonOpensTheServersFormAndTheFeedbackIsListed)
{
    ContentServer server;
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    QUrl address(AppSettings{}.formsUrl);
    ASSERT_EQ(address.host(), "127.0.0.1");
    ASSERT_EQ(address.port(), 8760);
    address.setPort(server.port());
    Harness::Options options;
    options.contentServer = server.baseUrl();
    options.formsUrl = address.toString();
    options.files = {{"select0", "丙級檢定題庫"}};
    Harness h(options);
    h.advance(500);
    ASSERT_TRUE(h.tap("settingButton"));
    ASSERT_TRUE(h.tap(QString::fromUtf8("意見回饋")));
    ASSERT_EQ(h.currentScene(), "forms");
    const QList<WebView *> views = h.native().findChildren<WebView *>();
    ASSERT_FALSE(views.isEmpty());
    WebView *view = views.last();
    ASSERT_TRUE(h.waitUntil([&] {
        return view->title() == QString::fromUtf8("意見回饋") &&
               evaluate(h, view, "document.readyState") == "complete";
    })) << view->title().toStdString();
    EXPECT_EQ(evaluate(h, view, "document.getElementById('question') === null"), "true");
    h.screenshot("feedbackForm-opened");
    evaluate(h, view,
             QString::fromUtf8("document.getElementById('text').value = '很好用，謝謝';"
                               "document.getElementById('contact').value = 'me@example.org';"
                               "document.forms[0].submit(); 'sent'"));
    EXPECT_TRUE(h.waitUntil([&] {
        return evaluate(h, view, "document.body ? document.body.innerText : ''")
            .contains(QString::fromUtf8("已收到您的意見"));
    }));

    QProcess reports;
    reports.start(QStringLiteral(VASTELO_SERVER_BINARY),
                  {QStringLiteral("reports"), QStringLiteral("--data"), server.dataDir()});
    ASSERT_TRUE(reports.waitForFinished(20000));
    const QString listed = QString::fromUtf8(reports.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(QString::fromUtf8(" feedback <me@example.org>\n很好用，謝謝\n")))
        << listed.toStdString();
}

} // namespace
