/*
 * Drives the web overlay, made of a toolbar, a web view and a dictionary chooser, through a
 * harness whose clock moves when a test advances it. Most tests call libWebView::show, send
 * presses and releases, then read the result from the display objects, the shared globals, the
 * stored dictionary choice and the log of loaded addresses. The isHeartPress flag is the touch
 * guard: after a toolbar or chooser action it makes further touches ignored for a while, so tests
 * advance the clock before the next tap. Pages that need a real history come from a small loopback
 * server; the others use a built-in page.
 */
#include "harness/harness.h"
#include "lib/libWebView.h"
#include "lib/store.h"
#include "lib/urlEncode.h"
#include "platform/composer.h"
#include "platform/native/webview.h"
#include "platform/widgets/button.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <thread>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

namespace {

/// Pages on loopback, each served from a table and counted, on the server's own thread.
struct Pages {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // The constructor fills the map before the server thread starts, and handlers look up keys
    // that already exist. The map's structure is therefore fixed while both threads use it, and
    // only the atomic counters change.
    std::map<std::string, std::atomic<int>> hits;

    Pages()
    {
        const std::map<std::string, std::string> pages{
            // The link covers the page, so that a click anywhere follows it.
            {"/first.html", "<title>第一頁</title><a href=\"/second.html\" style=\"position:"
                            "fixed;inset:0;display:block\">下一頁</a>"},
            {"/second.html", "<title>第二頁</title><p>第二頁</p>"},
        };
        for (const auto &[path, body] : pages) {
            hits[path] = 0;
            const std::string html = "<!doctype html><meta charset=utf-8>" + body;
            // The init-capture gives the handler its own copy of the path, as the table it comes
            // from ends with the constructor. The html is copied for the same reason.
            server.Get(path, [this, path = path, html](const httplib::Request &,
                                                       httplib::Response &res) {
                ++hits[path];
                res.set_content(html, "text/html; charset=utf-8");
            });
        }
        server.set_keep_alive_max_count(1); // stopping never waits for an idle connection
        // Binding happens here rather than on the thread, so the port is known before the
        // constructor returns and url() can be called at once.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, which lets join() finish. Destroying a thread that is
    // still joinable would end the program, and the handlers use hits, so both steps must come
    // before the members go.
    ~Pages()
    {
        server.stop();
        thread.join();
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
};

// Each test starts with a new harness on an empty stage. The harness sits behind a pointer so that
// a test can replace it halfway and run a second case from a clean state; the helpers go through
// h() each time and so follow the replacement.
struct WebTest : ::testing::Test {
    std::unique_ptr<Harness> hp = std::make_unique<Harness>(Harness::emptyStage());
    Harness &h() { return *hp; }
    Globals &g() { return h().app().globals(); }
    Context &ctx() { return h().app().context(); }

    // Gives null once the overlay is closed, because qobject_cast passes null through. Helpers
    // that poll must check it each time.
    WebView *view() { return qobject_cast<WebView *>(g().webView.data()); }
    double r() { return h().stage().metrics().aspectFactor; }
    double alphaOf(const char *name)
    {
        DisplayObject *o = h().find(QString::fromLatin1(name));
        // The -1 for a missing object equals none of the expected alphas, so a lost icon fails a
        // comparison instead of passing it.
        return o ? o->alpha() : -1;
    }
    // findChildren searches the whole tree below the native host, so a replaced web view that was
    // never destroyed is counted too.
    int liveWebViews() { return int(h().native().findChildren<WebView *>().size()); }
    QString lastAddress()
    {
        const QList<QUrl> log = h().webAddresses();
        // The fully encoded form keeps percent escapes, so the text can be compared or parsed
        // again without losing them. With nothing loaded the result is an empty string.
        return log.isEmpty() ? QString() : log.back().toString(QUrl::FullyEncoded);
    }
    /// Waits for the page whose title is `title` to have loaded.
    bool waitForTitle(const QString &title)
    {
        return h().waitUntil([&] { return view() && view()->title() == title; });
    }
    /// The centre of a row of the dictionary chooser, counted from 1.
    QPointF rowCentre(int number)
    {
        // The row must already exist: the chooser is built by the first tap on webDic, and the
        // result of find is used without a check.
        return h().find(dictionaryLabel(number))->contentBounds().center();
    }
    /// Clicks the middle of the page as a mouse would.
    bool clickPage()
    {
        QWidget *web = h().stage().overlayHost()->findChild<QWidget *>("nativeWebView");
        if (!web || !view())
            return false;
        // An answer from the page's script: the page is laid out and takes input.
        QString state;
        view()->runJavaScript("document.readyState",
                              [&state](const QVariant &v) { state = v.toString(); });
        // The script's answer comes later through the callback, so the wait polls for it. It also
        // waits for the focus proxy, since that is the widget the click below is sent to.
        if (!h().waitUntil([&] { return state == "complete" && web->focusProxy(); }))
            return false;
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, web->rect().center());
        return true;
    }
    void tapQuickly(QPointF p) // press and release inside the guard's 30 ms
    {
        h().press(p);
        h().advance(5);
        h().release(p);
    }
};

// Checks the layout for two window shapes, the second with the toolbar starting 20 units lower.
// Heights follow the aspect factor while widths stay fixed: five cells of 64 fill the 320 units
// across.
TEST_F(WebTest, ToolbarOfFiveButtonsAboveAWebViewThatReachesTheBottom)
{
    struct Case {
        QSize window;
        double topBgY0;
    };
    const Case cases[] = {{{640, 960}, 0}, {{640, 1136}, 20}};
    struct Tool {
        const char *name, *icon;
        double w, h;
        // Forward has no picture of its own: it is the back picture mirrored by a scale of -1.
        double xScale;
    };
    const Tool tools[] = {
        {"webBack", ":/lib/webView/webBack.png", 29.4, 30.8, 1},
        {"webForward", ":/lib/webView/webBack.png", 29.4, 30.8, -1},
        {"webDic", ":/lib/webView/webDic.png", 16.8, 16.8, 1},
        {"webReload", ":/lib/webView/webReflash.png", 32.2, 32.2, 1},
        {"webClose", ":/lib/webView/webClose2.png", 25.2, 20.16, 1},
    };
    for (const Case &c : cases) {
        // The new harness drops the previous case's overlay and globals, so each window shape is
        // measured alone.
        hp = std::make_unique<Harness>(Harness::emptyStage());
        h().stage().window()->resize(c.window);
        h().advance(16);
        g().topBgY0 = c.topBgY0;
        libWebView::show(ctx(), "qrc:/web/selftest.html", "probe");
        ASSERT_TRUE(g().webGroup);
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(g().webGroup->parentGroup(), h().stage().overlayLayer());
        // Read after the resize, because r() comes from the stage metrics, which the expected
        // heights must share with the toolbar.
        const double barH = 35 * r(), y = c.topBgY0 + barH / 2;
        for (int i = 0; i < 5; ++i) {
            const Tool &t = tools[i];
            auto *b = qobject_cast<Button *>(h().find(t.name));
            ASSERT_NE(b, nullptr) << t.name;
            EXPECT_EQ(b->contentBounds(), QRectF(64 * i, c.topBgY0, 64, barH)) << t.name;
            auto *cell = qobject_cast<Image *>(b->shape());
            ASSERT_NE(cell, nullptr) << t.name;
            EXPECT_EQ(cell->path(), ":/lib/webView/ww.png") << t.name;
            auto *icon = qobject_cast<Image *>(h().find(QString(t.name) + "Icon"));
            ASSERT_NE(icon, nullptr) << t.name;
            EXPECT_EQ(icon->path(), t.icon) << t.name;
            EXPECT_NEAR(icon->contentBounds().width(), t.w, 1e-6) << t.name;
            EXPECT_NEAR(icon->contentBounds().height(), t.h * r(), 1e-6) << t.name;
            EXPECT_EQ(icon->xScale(), t.xScale) << t.name;
            // Icons are centred in their cells: for webDic, i is 2, so the cell spans 128 to 192
            // and the centre lies at 160.
            EXPECT_NEAR(icon->contentBounds().center().x(), 64 * i + 32, 1e-6) << t.name;
            EXPECT_NEAR(icon->contentBounds().center().y(), y, 1e-6) << t.name;
        }
        // The page starts where the bar ends and its height takes up the rest, so top plus height
        // is 480 whatever the offset and the aspect factor are.
        EXPECT_EQ(view()->rect(), QRectF(0, c.topBgY0 + barH, 320, 480 - c.topBgY0 - barH));
        // A view that has only just opened has no history in either direction, so both arrows are
        // dimmed.
        EXPECT_DOUBLE_EQ(alphaOf("webBackIcon"), 0.3);
        EXPECT_DOUBLE_EQ(alphaOf("webForwardIcon"), 0.3);
        EXPECT_EQ(lastAddress(), "qrc:/web/selftest.html");
    }
}

TEST_F(WebTest, PressedCellShowsTheSecondBackground)
{
    libWebView::show(ctx(), "qrc:/web/selftest.html", "probe");
    auto *b = qobject_cast<Button *>(h().find("webReload"));
    ASSERT_NE(b, nullptr);
    const QPointF at = b->contentBounds().center();
    // Finds the picture laid over the cell while it is pressed: a visible image among the button's
    // children other than its normal shape. The null string returned when there is none compares
    // equal to "".
    auto pressedPicture = [&]() -> QString {
        for (DisplayObject *o : b->children()) {
            auto *img = qobject_cast<Image *>(o);
            if (img && img != b->shape() && img->isVisible())
                return img->path();
        }
        return {};
    };
    EXPECT_EQ(pressedPicture(), "");
    h().press(at);
    EXPECT_EQ(pressedPicture(), ":/lib/webView/ww1.png");
    h().release(at);
    EXPECT_EQ(pressedPicture(), "");
}

// Walks through a real history of two pages and checks after each step that the arrows are lit or
// dimmed to match it.
TEST_F(WebTest, BackAndForwardShowWhetherTheHistoryAllowsThem)
{
    Pages pages;
    libWebView::show(ctx(), pages.url("/first.html"), "word");
    ASSERT_TRUE(waitForTitle("第一頁"));
    EXPECT_DOUBLE_EQ(alphaOf("webBackIcon"), 0.3);
    EXPECT_DOUBLE_EQ(alphaOf("webForwardIcon"), 0.3);
    // Without history both buttons do nothing.
    ASSERT_TRUE(h().tap("webBack"));
    ASSERT_TRUE(h().tap("webForward"));
    EXPECT_EQ(view()->title(), "第一頁");

    // Each step ends on a page with the icons as its history allows. The request comes
    // before the history moves, so the icons are right only if they follow the page's arrival.
    struct Step {
        const char *action; // a toolbar button, or nothing for a click on the page's link
        const char *title;
        double back, forward;
    };
    // The history holds the first and second page after the click, so only back is lit. Going back
    // stands on the first entry and lights only forward, and going forward returns to the state
    // after the click.
    const Step steps[] = {
        {nullptr, "第二頁", 1, 0.3},
        {"webBack", "第一頁", 0.3, 1},
        {"webForward", "第二頁", 1, 0.3},
    };
    for (const Step &s : steps) {
        const char *name = s.action ? s.action : "link";
        // A click, not a script: the history skips pages left without a user's gesture.
        if (s.action) {
            ASSERT_TRUE(h().tap(s.action)) << name;
        } else {
            // A busy machine may lay the page out again and drop the first click; the
            // second page has no link, so a click repeated there changes nothing.
            for (int i = 0; i < 5 && view()->title() != s.title; ++i) {
                ASSERT_TRUE(clickPage()) << name;
                // The result is ignored on purpose: a miss within two seconds only leads to
                // another click, at most five in all. Whether the page arrived is decided by the
                // wait after the loop.
                h().waitUntil([&] { return view()->title() == s.title; }, 2000);
            }
        }
        // Title and icons are polled together because they may change at different moments.
        // Checking the alphas as soon as the title matched could read them too early.
        const bool arrived = h().waitUntil([&] {
            return view()->title() == s.title && alphaOf("webBackIcon") == s.back &&
                   alphaOf("webForwardIcon") == s.forward;
        });
        EXPECT_TRUE(arrived) << name << ": on " << view()->title().toStdString() << ", back "
                             << alphaOf("webBackIcon") << ", forward "
                             << alphaOf("webForwardIcon");
    }

    // A reload shows the same title again, so the server's request count is what proves that the
    // page was fetched anew.
    const int before = pages.hits["/second.html"];
    ASSERT_TRUE(h().tap("webReload"));
    ASSERT_TRUE(h().waitUntil([&] { return pages.hits["/second.html"] > before; }));
    // Only the path is compared, as the port differs from run to run.
    const QStringList paths = [&] {
        QStringList out;
        for (const QUrl &u : h().webAddresses())
            out << u.path();
        return out;
    }();
    // The first four addresses are the opening page and the three steps. Whatever the reload adds
    // after them is left open.
    EXPECT_EQ(paths.mid(0, 4),
              (QStringList{"/first.html", "/second.html", "/first.html", "/second.html"}));
    // The view closes while the server is still running, since pages is destroyed only when the
    // test body ends.
    libWebView::close(ctx());
}

TEST_F(WebTest, ChooserSlidesInAndItsRowsWaitForTheGuard)
{
    // The stored choice must be in place before the chooser is built, because the highlight is
    // taken from it.
    h().app().store().writeKeyFile(kSelectDicKey, "3");
    libWebView::show(ctx(), "qrc:/web/selftest.html", "well%2Dknown+fact");
    // Kept so that the view's position can be compared after sliding away and again after coming
    // back.
    const QRectF page = view()->rect();
    EXPECT_EQ(h().find("選擇字典"), nullptr) << "built on the first tap";

    const QPointF dic = h().find("webDic")->contentBounds().center();
    // No time passes between press and release or after them, so the checks below see the guard
    // while it still holds.
    h().press(dic);
    h().release(dic);
    EXPECT_EQ(g().webGroup->x(), -320);
    EXPECT_EQ(view()->rect(), page.translated(-320, 0)) << "the page leaves with the group";
    ASSERT_NE(h().find("選擇字典"), nullptr);
    EXPECT_TRUE(g().isHeartPress);
    for (int n = 1; n <= 5; ++n) {
        // The group now stands at -320, so rows lying within 0 to 320 prove that the chooser sits
        // one screen to the right of the page inside the group.
        const QRectF row = h().find(dictionaryLabel(n))->contentBounds();
        EXPECT_GE(row.left(), 0) << n;
        EXPECT_LE(row.right(), 320) << n;
        // Only the stored row has a highlight object; for the other four the search must find
        // nothing.
        EXPECT_EQ(h().find(QString("dictionaryHighlight%1").arg(n)) != nullptr, n == 3) << n;
    }

    // A row touched while the guard holds is ignored.
    const int loads = int(h().webAddresses().size());
    tapQuickly(rowCentre(4));
    EXPECT_EQ(h().readDocument("selectDic"), "3");
    EXPECT_EQ(h().webAddresses().size(), loads);
    EXPECT_EQ(g().webGroup->x(), -320);

    // The quick tap used 5 ms of the guard's 30, so this step carries the clock past its end.
    h().advance(30);
    EXPECT_FALSE(g().isHeartPress);
    h().tapAt(rowCentre(4));
    EXPECT_EQ(h().readDocument("selectDic"), "4");
    EXPECT_EQ(h().webAddresses().size(), loads + 1) << "a release and a tap choose once";
    // Web addresses read "%2D" and "-" alike.
    EXPECT_EQ(QUrl(lastAddress()), QUrl(dictionaryAddress(4, "well%2Dknown+fact")));
    // Choosing a row also brings the page back: the group returns to 0 and the native view to its
    // first position.
    EXPECT_EQ(g().webGroup->x(), 0);
    EXPECT_EQ(view()->rect(), page);
    EXPECT_EQ(h().find("dictionaryHighlight3"), nullptr) << "only the chosen row is lit";

    // Reused, now highlighting the new choice.
    h().advance(30);
    ASSERT_TRUE(h().tap("webDic"));
    // A single heading shows that the second tap brought back the existing chooser instead of
    // building another beside it.
    EXPECT_EQ(h().findAll("選擇字典").size(), 1);
    EXPECT_NE(h().find("dictionaryHighlight4"), nullptr);
    EXPECT_EQ(h().find("dictionaryHighlight3"), nullptr);
    libWebView::close(ctx());
}

TEST_F(WebTest, TheChosenDictionaryTakesPhrasesAndLaterLookUps)
{
    struct Case {
        const char *word; // as tapped
        int row;          // chosen in the chooser
    };
    // All cases share one store, so each first look-up uses the row chosen by the case before it.
    // The words cover a phrase with a space, a single word and a Chinese word.
    const Case cases[] = {{"an apple", 1}, {"apple", 3}, {"蘋果", 2}};
    for (const Case &c : cases) {
        const std::optional<DictionaryLookup> first =
            webDictionary(h().app().store(), QString::fromUtf8(c.word));
        ASSERT_TRUE(first) << c.word;
        libWebView::show(ctx(), first->address, first->word);
        EXPECT_EQ(QUrl(lastAddress()), QUrl(first->address)) << c.word;
        h().advance(30);
        ASSERT_TRUE(h().tap("webDic"));
        // Opening the chooser takes the guard, so without this wait the tap on the row would be
        // ignored.
        h().advance(30);
        h().tapAt(rowCentre(c.row));
        // The phrase rule is the look-up's: the chooser opens its dictionary for a phrase too.
        EXPECT_EQ(QUrl(lastAddress()),
                  QUrl(dictionaryAddress(c.row, urlEncode(QString::fromUtf8(c.word)))))
            << c.word;
        EXPECT_EQ(h().readDocument("selectDic"), QByteArray::number(c.row)) << c.word;
        libWebView::close(ctx());
        h().advance(100);
    }
    // The last case chose row 2, so a new word goes to dictionary 2 without the chooser being
    // opened.
    const std::optional<DictionaryLookup> later = webDictionary(h().app().store(), "pear");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->address, dictionaryAddress(2, "pear"));
}

TEST_F(WebTest, ChooserBackButtonReturnsToThePageAndChangesNothing)
{
    h().app().store().writeKeyFile(kSelectDicKey, "2");
    libWebView::show(ctx(), "qrc:/web/selftest.html", "word");
    ASSERT_TRUE(h().tap("webDic"));
    h().advance(30);
    // Counted with the chooser already open, so any load caused by the back button would show as a
    // difference.
    const int loads = int(h().webAddresses().size());
    ASSERT_TRUE(h().tap("dictionaryBack"));
    EXPECT_EQ(g().webGroup->x(), 0);
    EXPECT_TRUE(g().isHeartPress);
    h().advance(30);
    EXPECT_FALSE(g().isHeartPress);
    EXPECT_EQ(h().readDocument("selectDic"), "2");
    EXPECT_EQ(h().webAddresses().size(), loads);
    libWebView::close(ctx());
}

TEST_F(WebTest, ASecondShowReplacesTheOverlayChooserAndAll)
{
    h().app().store().writeKeyFile(kSelectDicKey, "5");
    libWebView::show(ctx(), "qrc:/web/selftest.html", "first");
    // A QPointer turns null when its object is destroyed, so it can tell later whether the first
    // group is really gone and not merely replaced in the globals.
    QPointer<Group> firstGroup = g().webGroup;
    ASSERT_TRUE(h().tap("webDic"));
    h().advance(30);
    // Called with the first overlay still open and slid to its chooser. The query gives the second
    // page an address of its own.
    libWebView::show(ctx(), "qrc:/web/selftest.html?again", "second");
    h().advance(16);
    EXPECT_FALSE(firstGroup) << "the first overlay is gone";
    EXPECT_EQ(liveWebViews(), 1);
    EXPECT_EQ(g().webGroup->x(), 0) << "the new overlay starts on the page";
    // The new overlay has not been asked for its chooser yet, so a heading found here could only
    // be left over from the first.
    EXPECT_EQ(h().find("選擇字典"), nullptr);
    EXPECT_EQ(h().findAll("webDic").size(), 1);
    h().advance(30);
    ASSERT_TRUE(h().tap("webDic"));
    EXPECT_NE(h().find("dictionaryHighlight5"), nullptr);
    h().advance(30);
    h().tapAt(rowCentre(1));
    // An address with "first" in it would mean that the chooser still held the word of the
    // replaced overlay.
    EXPECT_EQ(QUrl(lastAddress()), QUrl(dictionaryAddress(1, "second")))
        << "the new word on display";
    libWebView::close(ctx());
}

TEST_F(WebTest, CloseButtonRemovesEverythingAndHoldsTheGuardFiftyMilliseconds)
{
    libWebView::show(ctx(), "qrc:/web/selftest.html", "word");
    h().advance(30);
    const QPointF at = h().find("webClose")->contentBounds().center();
    // Press and release are sent directly so that the milliseconds counted below start at the
    // release.
    h().press(at);
    h().release(at);
    EXPECT_FALSE(g().webGroup);
    EXPECT_FALSE(g().webView);
    EXPECT_TRUE(g().isHeartPress);
    // The two steps pin the limit exactly: at 49 ms the guard still holds, and at 50 ms it is
    // free.
    h().advance(49);
    EXPECT_TRUE(g().isHeartPress);
    h().advance(1);
    EXPECT_FALSE(g().isHeartPress);
    EXPECT_EQ(liveWebViews(), 0);
    EXPECT_EQ(h().find("webDic"), nullptr);
}

/// A screen with one button, to see whether touches reach it through the overlay.
class ButtonScene : public Scene {
public:
    // Keeps a reference to the test's counter, which must therefore exist for as long as the
    // button can be released.
    explicit ButtonScene(int &releases) : m_releases(releases) {}
    void create() override
    {
        ButtonOptions o;
        o.look = ButtonOptions::Look::Rect;
        o.width = 300;
        o.height = 300;
        o.label = "畫面按鈕";
        o.onRelease = [this](const TouchEvent &) { ++m_releases; };
        new Button(view(), 160, 300, o);
    }

private:
    int &m_releases;
};

TEST_F(WebTest, TheOverlayKeepsTouchesFromTheScreenBelow)
{
    int releases = 0;
    h().composer().registerScene("buttons", [&] { return std::make_unique<ButtonScene>(releases); });
    h().composer().gotoScene("buttons");
    // Proves that the button answers at this point before the overlay covers it; otherwise an
    // unchanged count later would show nothing.
    h().tapAt({160, 300});
    ASSERT_EQ(releases, 1);
    libWebView::show(ctx(), "qrc:/web/selftest.html", "word");
    for (const QPointF p : {QPointF(160, 300), QPointF(20, 470), QPointF(300, 200)})
        h().tapAt(p);
    EXPECT_EQ(releases, 1);
    libWebView::close(ctx());
    // Waits longer than the fifty milliseconds of the closing guard, so that the next tap can
    // reach the button again.
    h().advance(60);
    h().tapAt({160, 300});
    EXPECT_EQ(releases, 2);
}

// Uses a harness with a question file instead of the fixture's empty stage. The back key must be
// used up by the overlay: the scene stays on "buttons" although previousPage names another page.
TEST(WebBackKey, ClosesTheWholeOverlayEvenWithTheChooserShown)
{
    Harness::Options o;
    o.files = {{"select0", "丙級檢定題庫"}};
    Harness h(o);
    int releases = 0;
    h.composer().registerScene("buttons", [&] { return std::make_unique<ButtonScene>(releases); });
    h.advance(400);
    h.composer().gotoScene("buttons");
    Globals &g = h.app().globals();
    g.previousPage = QStringLiteral("level0"); // as the question screen has
    libWebView::show(h.app().context(), "qrc:/web/selftest.html", "word");
    ASSERT_TRUE(h.tap("webDic"));
    // Makes sure that the chooser is really on display, as the key is meant to close everything
    // from there and not just slide back to the page.
    ASSERT_EQ(g.webGroup->x(), -320);
    EXPECT_TRUE(h.pressBack());
    EXPECT_FALSE(g.webGroup);
    EXPECT_FALSE(g.webView);
    h.advance(16);
    EXPECT_TRUE(h.native().findChildren<WebView *>().isEmpty());
    EXPECT_EQ(h.find("選擇字典"), nullptr);
    EXPECT_EQ(h.currentScene(), "buttons");
    EXPECT_TRUE(h.alerts().isEmpty()) << "the key closed the overlay, nothing else";
    // The overlay opens again after the back key.
    libWebView::show(h.app().context(), "qrc:/web/selftest.html", "word");
    EXPECT_NE(h.find("webDic"), nullptr);
}

TEST_F(WebTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        hp = std::make_unique<Harness>(Harness::emptyStage());
        g().mainBgColor = dark ? 0.05 : 1;
        g().topBgY0 = 10;
        h().app().store().writeKeyFile(kSelectDicKey, "1");
        libWebView::show(ctx(), "qrc:/web/selftest.html", "word");
        ASSERT_TRUE(waitForTitle("網頁檢查"));
        h().advance(16);
        const QImage bar(h().screenshot(dark ? "webview-toolbar-dark" : "webview-toolbar"));
        ASSERT_FALSE(bar.isNull());
        // Converts stage units to picture pixels. In a picture 640 by 960 both factors are 2, so
        // the sample below at (8, 27.5) reads pixel (16, 55).
        const double sx = bar.width() / 320.0, sy = bar.height() / 480.0;
        // A cell's light background beside the back icon.
        EXPECT_GT(qGray(bar.pixel(int(8 * sx), int((10 + 17.5) * sy))), 220);
        ASSERT_TRUE(h().tap("webDic"));
        h().advance(30);
        const QImage chooser(h().screenshot(dark ? "webview-chooser-dark" : "webview-chooser"));
        ASSERT_FALSE(chooser.isNull());
        // Sampled near the bottom edge of the chooser. The dark background is a bluish colour of
        // its own, so the exact value is compared and not just its brightness.
        const QColor background = chooser.pixelColor(int(160 * sx), int(470 * sy));
        EXPECT_EQ(background, dark ? QColor(25, 28, 40) : QColor(255, 255, 255));
        libWebView::close(ctx());
    }
}

} // namespace
