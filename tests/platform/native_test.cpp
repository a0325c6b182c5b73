// The native facilities over a plain host widget of 640 x 960 pixels, content scaled by 2:
// alerts, text inputs typed through the input method, the back key, the activity indicator,
// the browser, store and exit hooks, and web views against embedded pages and a loopback server.

#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/native/webengine.h"
#include "platform/native/webview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

using namespace platform;

// Readable values in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QUrl &u, std::ostream *os)
{
    *os << u.toString().toStdString();
}

namespace {

/// Generous bound for real asynchronous work (a web page load); no assertion depends on time.
constexpr int kPageTimeoutMs = 60000;

struct NativeTest : ::testing::Test {
    QWidget host;
    Clock clock{Clock::Mode::Virtual};
    std::unique_ptr<Native> native;

    void SetUp() override
    {
        host.resize(640, 960);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // The view stretches the content to the host: here by 2 in both directions.
        native = std::make_unique<Native>(&host, clock, [this](const QRectF &r) {
            const double sx = host.width() / 320.0, sy = host.height() / 480.0;
            return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
        });
    }

    /// The alert whose widget lies at a host point, 0 when no alert is there.
    AlertId alertAt(QPoint p)
    {
        for (QWidget *w = host.childAt(p); w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String("nativeAlert"))
                return w->property("alertId").value<AlertId>();
        }
        return 0;
    }

    QPushButton *alertButton(const QString &label)
    {
        for (QPushButton *b : host.findChildren<QPushButton *>()) {
            if (b->text() == label && b->isVisible())
                return b;
        }
        return nullptr;
    }

    void screenshot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(VASTELO_SCREENSHOT_DIR));
        EXPECT_TRUE(host.grab().save(QStringLiteral(VASTELO_SCREENSHOT_DIR "/") + name));
    }
};

// --- Alerts -------------------------------------------------------------------------------------

TEST_F(NativeTest, AlertCallsBackWithThePressedButtonCountedFromOne)
{
    struct Case {
        QStringList buttons;
        int press;
    };
    const Case cases[] = {
        {{"NO", "YES"}, 1},
        {{"NO", "YES"}, 2},
        {{"OK", "不再顯示"}, 2},
        {{"第一", "第二", "第三"}, 3},
    };
    for (const Case &c : cases) {
        QList<int> calls;
        const AlertId id =
            native->showAlert(QStringLiteral("提示"), QStringLiteral("是否要重置紀錄?"), c.buttons,
                              [&](int index) { calls << index; });
        ASSERT_EQ(native->openAlerts().size(), 1) << c.buttons.join(',').toStdString();
        ASSERT_TRUE(native->pressAlertButton(id, c.press));
        EXPECT_EQ(calls, QList<int>{c.press}) << c.buttons.join(',').toStdString();
        EXPECT_TRUE(native->openAlerts().isEmpty());
        // A closed alert cannot be pressed again.
        EXPECT_FALSE(native->pressAlertButton(id, c.press));
        EXPECT_EQ(calls.size(), 1);
    }
}

TEST_F(NativeTest, AlertButtonClickedWithTheMouseReportsItsIndex)
{
    int got = 0;
    native->showAlert(QStringLiteral("提示"), QStringLiteral("是否要刪除此試題?"),
                      {QStringLiteral("NO"), QStringLiteral("YES")},
                      [&](int index) { got = index; });
    QPushButton *yes = alertButton(QStringLiteral("YES"));
    ASSERT_NE(yes, nullptr);
    // The button lies in the middle of the screen, where a user would find it.
    const QPoint centre = yes->mapTo(&host, yes->rect().center());
    EXPECT_EQ(host.childAt(centre), yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(got, 2);
    EXPECT_TRUE(native->openAlerts().isEmpty());
}

TEST_F(NativeTest, AlertsStackWithTheNewestOnTopAndAnswerSeparately)
{
    QStringList answers;
    // The first card is the taller one, so that the screenshot shows it under the second.
    const QString key =
        QStringLiteral("Ａ  Ｃ  Ｂ  Ｄ  Ａ  Ａ  Ｃ  Ｂ  Ｄ  Ｄ\n\n"
                       "Ｂ  Ｂ  Ａ  Ｃ  Ｄ  Ａ  Ｃ  Ｃ  Ｂ  Ａ\n\nＤ  Ｃ  Ａ  Ｂ  Ｃ");
    const AlertId first = native->showAlert(QStringLiteral("07700_1"), key, {QStringLiteral("OK")},
                                            [&](int i) { answers << QString("first %1").arg(i); });
    const AlertId second = native->showAlert(
        QStringLiteral("提示"), QStringLiteral("目前題數 : 9\n需要有10題以上才可以上傳"),
        {QStringLiteral("OK"), QStringLiteral("不再顯示")},
        [&](int i) { answers << QString("second %1").arg(i); });
    const QList<AlertInfo> open = native->openAlerts();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].id, first);
    EXPECT_EQ(open[1].id, second);
    EXPECT_EQ(open[1].message, QStringLiteral("目前題數 : 9\n需要有10題以上才可以上傳"));
    EXPECT_EQ(open[0].message, key);
    EXPECT_EQ(open[1].buttons, (QStringList{"OK", "不再顯示"}));

    const QPoint middle(320, 480);
    EXPECT_EQ(alertAt(middle), second);
    screenshot(QStringLiteral("native-two-alerts.png"));

    ASSERT_TRUE(native->pressAlertButton(second, 2));
    ASSERT_EQ(native->openAlerts().size(), 1);
    EXPECT_EQ(native->openAlerts()[0].id, first);
    QCoreApplication::processEvents(); // the pressed alert's widget goes from the event loop
    EXPECT_EQ(alertAt(middle), first);
    EXPECT_FALSE(native->pressAlertButton(first, 2)); // it has one button only
    ASSERT_TRUE(native->pressAlertButton(first, 1));
    EXPECT_EQ(answers, (QStringList{"second 2", "first 1"}));
}

TEST_F(NativeTest, CancelledAlertsCloseWithoutCallingBack)
{
    int calls = 0;
    const AlertId a =
        native->showAlert(QStringLiteral("提示"), QStringLiteral("a"), {}, [&](int) { ++calls; });
    const AlertId b =
        native->showAlert(QStringLiteral("提示"), QStringLiteral("b"), {}, [&](int) { ++calls; });
    EXPECT_EQ(native->openAlerts()[0].buttons, QStringList{"OK"}); // no buttons: one OK

    native->cancelAlert(a);
    ASSERT_EQ(native->openAlerts().size(), 1);
    EXPECT_EQ(native->openAlerts()[0].id, b);
    native->cancelAlert(a); // already gone: nothing happens

    // The back key belongs to the open alert: it closes the top one and the handler never hears.
    int backKeys = 0;
    native->setBackKeyHandler([&](KeyPhase) {
        ++backKeys;
        return true;
    });
    EXPECT_TRUE(native->pressBackKey());
    EXPECT_TRUE(native->openAlerts().isEmpty());
    EXPECT_EQ(backKeys, 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(NativeTest, AlertsStayAboveInputsCreatedAfterThem)
{
    const AlertId id = native->showAlert(QStringLiteral("提示"), QStringLiteral("上傳成功。"), {});
    TextInput *field = native->newTextField({60, 220, 200, 40});
    ASSERT_NE(field->widget(), nullptr);
    EXPECT_EQ(alertAt(QPoint(320, 480)), id);
    native->cancelAlert(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.childAt(QPoint(320, 480)), field->widget());
}

TEST_F(NativeTest, DarkAlertsUseTheDarkCard)
{
    native->setDarkMode(true);
    native->showAlert(QStringLiteral("提示"), QStringLiteral("是否要結束程式?"),
                      {QStringLiteral("NO"), QStringLiteral("YES")});
    const QImage shot = host.grab().toImage();
    // Middle of the card, above the text: a dark slate, not the light card.
    const QColor card = shot.pixelColor(320, 480 - 70);
    EXPECT_LT(card.lightness(), 90) << card.name().toStdString();
    screenshot(QStringLiteral("native-alert-dark.png"));
}

// --- Text inputs --------------------------------------------------------------------------------

QString describe(const TextEvent &e)
{
    static const char *names[] = {"began", "editing", "ended", "submitted"};
    return QStringLiteral("%1:%2").arg(names[int(e.phase)], e.text);
}

TEST_F(NativeTest, TextFieldReportsChineseTypedThroughTheInputMethodInOrder)
{
    TextInput *field = native->newTextField({40, 200, 240, 30});
    QStringList log;
    field->setListener([&](const TextEvent &e) { log << describe(e); });
    field->setText(QStringLiteral("試題")); // set by the app: no editing event
    field->setText({});

    native->setKeyboardFocus(field);
    EXPECT_TRUE(field->widget()->hasFocus());
    // Zhuyin composition first, then the committed characters, as an input method sends them.
    ASSERT_TRUE(native->typeText(QStringLiteral("中文"), QStringLiteral("ㄓㄨㄥ")));
    ASSERT_TRUE(native->typeText(QStringLiteral("測試")));
    ASSERT_TRUE(native->pressKey(Qt::Key_Backspace));
    ASSERT_TRUE(native->pressKey(Qt::Key_Return));
    native->setKeyboardFocus(nullptr);

    EXPECT_EQ(log, (QStringList{"began:", "editing:中文", "editing:中文測試", "editing:中文測",
                                "submitted:中文測", "ended:中文測"}));
    EXPECT_EQ(field->text(), QStringLiteral("中文測"));
    EXPECT_FALSE(field->widget()->hasFocus());
    EXPECT_EQ(native->keyboardFocus(), nullptr);
    EXPECT_FALSE(native->typeText(QStringLiteral("無處可打")));
    screenshot(QStringLiteral("native-text-field.png"));
}

TEST_F(NativeTest, CompositionAloneIsNotAnEdit)
{
    TextInput *field = native->newTextField({40, 200, 240, 30});
    int edits = 0;
    field->setListener([&](const TextEvent &e) { edits += e.phase == TextEvent::Phase::Editing; });
    native->setKeyboardFocus(field);
    QInputMethodEvent preedit(QStringLiteral("ㄘㄜˋ"), {});
    QCoreApplication::sendEvent(field->widget(), &preedit);
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(field->text(), QString());
    ASSERT_TRUE(native->typeText(QStringLiteral("測")));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(field->text(), QStringLiteral("測"));
}

TEST_F(NativeTest, TextBoxTakesNewLinesAndFocusMovesBetweenInputs)
{
    TextInput *field = native->newTextField({10, 60, 169, 30});
    TextInput *box = native->newTextBox({12, 120, 296, 130});
    QStringList log;
    field->setListener([&](const TextEvent &e) { log << "field " + describe(e); });
    box->setListener([&](const TextEvent &e) { log << "box " + describe(e); });
    EXPECT_TRUE(box->isMultiLine());

    native->setKeyboardFocus(field);
    // A click on the box moves the keyboard there, as a tap would.
    QTest::mouseClick(box->widget(), Qt::LeftButton);
    EXPECT_EQ(native->keyboardFocus(), box);
    native->typeText(QStringLiteral("第一行"));
    native->pressKey(Qt::Key_Return);
    native->typeText(QStringLiteral("第二行"));
    native->setKeyboardFocus(nullptr);

    EXPECT_EQ(log, (QStringList{"field began:", "field ended:", "box began:", "box editing:第一行",
                                "box editing:第一行\n", "box editing:第一行\n第二行",
                                "box ended:第一行\n第二行"}));
}

TEST_F(NativeTest, TextInputsSitAtTheirContentRectangleScaledToTheHost)
{
    TextInput *field = native->newTextField({10, 20, 100, 30});
    field->setFontSize(15);
    EXPECT_EQ(field->widget()->geometry(), QRect(20, 40, 200, 60));
    EXPECT_EQ(field->widget()->font().pixelSize(), 30);
    EXPECT_EQ(field->widget()->font().family(), QStringLiteral("Noto Sans CJK TC"));

    const AlertId alert =
        native->showAlert(QStringLiteral("提示"), QStringLiteral("上傳成功。"), {});
    host.resize(320, 960); // the view stretches: half as wide now
    QCoreApplication::processEvents();
    QWidget *frame = host.childAt(QPoint(160, 480));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(alertAt(QPoint(160, 480)), alert);
    EXPECT_EQ(alertAt(QPoint(315, 955)), alert); // the dimmer still covers the whole host
    native->cancelAlert(alert);
    EXPECT_EQ(field->widget()->geometry(), QRect(10, 40, 100, 60));
    EXPECT_EQ(field->widget()->font().pixelSize(), 15);

    field->setRect({0, 0, 320, 40});
    EXPECT_EQ(field->widget()->geometry(), QRect(0, 0, 320, 80));
}

TEST_F(NativeTest, KeyboardFocusWorksInAWindowThatIsNotActive)
{
    // The harness may run the app without showing its window: focus is the platform's own.
    QWidget hidden;
    hidden.resize(640, 960);
    Native offscreen(&hidden, clock, [](const QRectF &r) {
        return QRectF(r.x() * 2, r.y() * 2, r.width() * 2, r.height() * 2);
    });
    TextInput *field = offscreen.newTextField({40, 200, 240, 30});
    QStringList log;
    field->setListener([&](const TextEvent &e) { log << describe(e); });
    int backKeys = 0;
    offscreen.setBackKeyHandler([&](KeyPhase p) {
        backKeys += p == KeyPhase::Up;
        return p == KeyPhase::Up;
    });

    offscreen.setKeyboardFocus(field);
    EXPECT_TRUE(offscreen.typeText(QStringLiteral("12")));
    EXPECT_TRUE(offscreen.pressKey(Qt::Key_Return));
    EXPECT_TRUE(offscreen.pressBackKey());
    offscreen.setKeyboardFocus(nullptr);
    EXPECT_EQ(log, (QStringList{"began:", "editing:12", "submitted:12", "ended:12"}));
    EXPECT_EQ(backKeys, 1);
}

TEST_F(NativeTest, TextInputSettingsReachTheWidget)
{
    TextInput *field = native->newTextField({40, 200, 240, 30});
    field->setPlaceholder(QStringLiteral("請輸入試題代碼"));
    field->setAlignment(TextAlign::Center);
    auto *edit = qobject_cast<QLineEdit *>(field->widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("請輸入試題代碼"));
    EXPECT_TRUE(edit->alignment() & Qt::AlignHCenter);

    field->setEditable(false);
    native->setKeyboardFocus(field);
    EXPECT_FALSE(native->typeText(QStringLiteral("123")));
    EXPECT_EQ(field->text(), QString());
    field->setEditable(true);
    EXPECT_TRUE(native->typeText(QStringLiteral("123")));
    EXPECT_EQ(field->text(), QStringLiteral("123"));

    field->setVisible(false);
    EXPECT_FALSE(field->isVisible());
}

TEST_F(NativeTest, RemovedInputGivesUpTheKeyboardAndItsWidget)
{
    QPointer<TextInput> field = native->newTextField({40, 200, 240, 30});
    QPointer<QWidget> widget = field->widget();
    int ended = 0;
    field->setListener([&](const TextEvent &e) {
        ended += e.phase == TextEvent::Phase::Ended;
        // A listener may remove its own input.
        if (e.phase == TextEvent::Phase::Submitted)
            field->remove();
    });
    native->setKeyboardFocus(field);
    native->typeText(QStringLiteral("12"));
    native->pressKey(Qt::Key_Return);
    EXPECT_EQ(native->keyboardFocus(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(field.isNull());
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(ended, 0);
}

// --- Back key -----------------------------------------------------------------------------------

/// Counts the Escape releases that reach a widget after the back key's filter.
struct EscapeCounter : QObject {
    int releases = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
            ++releases;
        return false;
    }
};

TEST_F(NativeTest, BackKeyGoesToTheHandlerWhichDecidesWhetherItIsConsumed)
{
    for (bool withField : {false, true}) {
        for (bool consume : {true, false}) {
            QList<KeyPhase> phases;
            native->setBackKeyHandler([&](KeyPhase p) {
                phases << p;
                return p == KeyPhase::Up && consume;
            });
            TextInput *field = withField ? native->newTextField({40, 200, 240, 30}) : nullptr;
            if (field)
                native->setKeyboardFocus(field);
            QWidget *target = field ? field->widget() : static_cast<QWidget *>(&host);
            EscapeCounter counter;
            target->installEventFilter(&counter);

            // The real key path: press and release of Escape where the keyboard is.
            QTest::keyClick(target, Qt::Key_Escape);
            EXPECT_EQ(phases, (QList<KeyPhase>{KeyPhase::Down, KeyPhase::Up}))
                << withField << consume;
            EXPECT_EQ(counter.releases, consume ? 0 : 1) << withField << consume;
            // The harness's entry point takes the same path.
            EXPECT_EQ(native->pressBackKey(), consume) << withField << consume;
            EXPECT_EQ(phases.size(), 4);
            target->removeEventFilter(&counter);
            if (field) {
                EXPECT_EQ(native->keyboardFocus(), field); // the key leaves the keyboard alone
                field->remove();
            }
        }
    }
}

TEST_F(NativeTest, OtherKeysNeverReachTheBackHandler)
{
    int calls = 0;
    native->setBackKeyHandler([&](KeyPhase) {
        ++calls;
        return true;
    });
    TextInput *field = native->newTextField({40, 200, 240, 30});
    native->setKeyboardFocus(field);
    QTest::keyClick(field->widget(), Qt::Key_A);
    QTest::keyClick(field->widget(), Qt::Key_Return);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

// --- Activity indicator, browser, stores, exit, tracking
// -----------------------------------------

TEST_F(NativeTest, ActivityIndicatorCoversTheHostWhileShown)
{
    TextInput *field = native->newTextField({40, 220, 240, 40});
    EXPECT_FALSE(native->blocksTouches());
    native->setActivityIndicator(true);
    EXPECT_TRUE(native->activityIndicatorVisible());
    EXPECT_TRUE(native->blocksTouches());
    QWidget *top = host.childAt(QPoint(320, 480));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->objectName(), QStringLiteral("nativeActivityIndicator"));
    clock.advance(250); // the spinner turns with the frames
    native->setActivityIndicator(false);
    EXPECT_FALSE(native->blocksTouches());
    EXPECT_EQ(host.childAt(QPoint(320, 480)), field->widget());
}

TEST_F(NativeTest, BrowserStoreAndExitGoThroughTheirHooks)
{
    QList<QUrl> browsed;
    native->setBrowserHook([&](const QUrl &u) { browsed << u; });
    native->openUrl(QUrl(QStringLiteral("https://example.org/search.php?q=1&type=item")));
    EXPECT_EQ(browsed, native->openedUrls());
    ASSERT_EQ(browsed.size(), 1);

    StoreSettings store;
    store.androidPage = QStringLiteral("https://store.example/apps/details?id=%1");
    store.androidRate = QStringLiteral("https://store.example/apps/details?id=%1&review=1");
    store.iosPage = QStringLiteral("https://ios-store.example/app/%1");
    native->setStoreSettings(store);
    native->showStorePage(QStringLiteral("com.example.quiz"), QStringLiteral("id123456"));
    native->showRatePrompt(QStringLiteral("com.example.quiz"), QStringLiteral("id123456"));
    store.useIosStore = true;
    native->setStoreSettings(store);
    native->showRatePrompt(QStringLiteral("com.example.quiz"), QStringLiteral("id123456"));
    native->showStorePage(QString(), QString()); // nothing to open

    const QList<StoreRequest> requests = native->storeRequests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].kind, StoreRequest::Kind::Page);
    EXPECT_EQ(requests[0].url.toString(), store.androidPage.arg("com.example.quiz"));
    EXPECT_EQ(requests[1].kind, StoreRequest::Kind::Rate);
    EXPECT_EQ(requests[1].url.toString(), store.androidRate.arg("com.example.quiz"));
    EXPECT_EQ(requests[2].url.toString(),
              QStringLiteral("https://ios-store.example/app/id123456"));
    EXPECT_FALSE(requests[3].url.isValid());
    // By default a store request opens its web page in the browser.
    EXPECT_EQ(browsed.size(), 4);
    EXPECT_EQ(browsed.back(), requests[2].url);

    int exits = 0;
    native->setExitHook([&] { ++exits; });
    native->exitApp();
    EXPECT_EQ(exits, 0); // not inside the caller
    EXPECT_EQ(native->exitRequests(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);

    int exitEvents = 0;
    native->setApplicationExitHandler([&] { ++exitEvents; });
    native->simulateApplicationExit();
    EXPECT_EQ(exitEvents, 1);
}

TEST_F(NativeTest, TrackingIsSettledOnTheDesktopAndAnswersFromTheEventLoop)
{
    EXPECT_NE(native->trackingStatus(), TrackingStatus::Undetermined);
    native->setTrackingStatus(TrackingStatus::Undetermined);
    QList<TrackingStatus> answers;
    native->requestTracking([&](TrackingStatus s) { answers << s; });
    native->setTrackingStatus(TrackingStatus::Authorized); // the user answers the prompt
    EXPECT_TRUE(answers.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QList<TrackingStatus>{TrackingStatus::Authorized});
    EXPECT_EQ(native->trackingRequests(), 1);

    native->setSystemUiMode(SystemUiMode::ImmersiveSticky);
    native->setStatusBar(StatusBarStyle::TranslucentLight);
    EXPECT_EQ(native->systemUiMode(), SystemUiMode::ImmersiveSticky);
    EXPECT_EQ(native->statusBar(), StatusBarStyle::TranslucentLight);
}

// --- Web views ----------------------------------------------------------------------------------

/// A loopback HTTP server on its own thread with two linked pages.
struct PageServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    PageServer()
    {
        server.Get("/a.html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<!doctype html><meta charset=utf-8><title>A</title>"
                            "<a id=next href=\"/b.html\">下一頁</a><br>"
                            "<a id=popup target=_blank href=\"/b.html\">新視窗</a>",
                            "text/html; charset=utf-8");
        });
        server.Get("/b.html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<!doctype html><meta charset=utf-8><title>B</title><p>第二頁</p>",
                            "text/html; charset=utf-8");
        });
        // One request per connection, so that stopping never waits for an idle keep-alive.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~PageServer()
    {
        server.stop();
        thread.join();
    }
    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
};

QString describe(const WebEvent &e)
{
    static const char *phases[] = {"requested", "loaded", "failed"};
    static const char *kinds[] = {"load",   "link",     "form", "history",
                                  "reload", "redirect", "other"};
    QString s = QStringLiteral("%1 %2").arg(phases[int(e.phase)], e.url.path());
    if (e.phase == WebEvent::Phase::Requested)
        s += QStringLiteral(" (%1)").arg(kinds[int(e.kind)]);
    return s;
}

struct WebViewTest : NativeTest {
    QStringList events;
    WebView *web = nullptr;

    void SetUp() override
    {
        NativeTest::SetUp();
        web = native->newWebView({0, 35, 320, 445});
        web->setListener([this](const WebEvent &e) { events << describe(e); });
    }

    /// Waits for the event, processing real events meanwhile.
    bool waitFor(const QString &event)
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, kPageTimeoutMs);
    }

    /// Clicks the middle of the page's element with this id with the mouse, as a user would.
    bool clickElement(const char *id)
    {
        QRect box;
        web->runJavaScript(
            QStringLiteral("JSON.stringify(document.getElementById('%1').getBoundingClientRect())")
                .arg(QLatin1String(id)),
            [&](const QVariant &v) {
                const QJsonObject r = QJsonDocument::fromJson(v.toByteArray()).object();
                box = QRectF(r["x"].toDouble(), r["y"].toDouble(), r["width"].toDouble(),
                             r["height"].toDouble())
                          .toAlignedRect();
            });
        QWidget *view = host.findChild<QWidget *>(QStringLiteral("nativeWebView"));
        QWidget *page = view->focusProxy();
        if (!page || !QTest::qWaitFor([&] { return box.isValid(); }, kPageTimeoutMs))
            return false;
        // The page is zoomed to the content's scale: its CSS pixels are not the widget's.
        const double zoom = view->property("zoomFactor").toDouble();
        QTest::mouseClick(page, Qt::LeftButton, {}, (QPointF(box.center()) * zoom).toPoint());
        return true;
    }
};

TEST_F(WebViewTest, LoadsAnEmbeddedResourcePage)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/web/selftest.html")));
    web->loadResource(QStringLiteral("web/selftest.html"));
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /web/selftest.html")))
        << events.join('\n').toStdString();
    EXPECT_EQ(events.first(), QStringLiteral("requested /web/selftest.html (load)"));
    EXPECT_EQ(web->title(), QStringLiteral("網頁檢查"));
    EXPECT_EQ(web->url(), WebView::resourceUrl(QStringLiteral("web/selftest.html")));
    EXPECT_EQ(native->webLog(), QList<QUrl>{QUrl(QStringLiteral("qrc:/web/selftest.html"))});
    EXPECT_FALSE(web->canGoBack());

    QVariant text;
    web->runJavaScript(QStringLiteral("document.getElementById('probe').textContent"),
                       [&](const QVariant &v) { text = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.isValid(); }, kPageTimeoutMs));
    EXPECT_TRUE(text.toString().startsWith(QStringLiteral("本頁由程式內建")));
    QWidget *view = host.findChild<QWidget *>(QStringLiteral("nativeWebView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(0, 70, 640, 890));
}

TEST_F(WebViewTest, FollowsALinkAndGoesBackWithEventsAndTheAddressLog)
{
    PageServer server;
    ASSERT_GT(server.port, 0);
    web->load(server.url("/a.html"));
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /a.html"))) << events.join('\n').toStdString();

    // A click of the mouse, not a script: a page left without a user's gesture is skipped by
    // the history, as in every browser.
    ASSERT_TRUE(clickElement("next"));
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /b.html"))) << events.join('\n').toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("requested /b.html (link)")))
        << events.join('\n').toStdString();
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    EXPECT_EQ(web->title(), QStringLiteral("B"));

    events.clear();
    web->back();
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /a.html"))) << events.join('\n').toStdString();
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());

    EXPECT_EQ(native->webLog(),
              (QList<QUrl>{server.url("/a.html"), server.url("/b.html"), server.url("/a.html")}));
    EXPECT_EQ(events.first(), QStringLiteral("requested /a.html (history)"));
}

TEST_F(WebViewTest, ALinkToANewWindowOpensInTheSameView)
{
    PageServer server;
    web->load(server.url("/a.html"));
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /a.html"))) << events.join('\n').toStdString();
    ASSERT_TRUE(clickElement("popup"));
    // A busy machine may drop the first click while it lays the page out: click again only
    // while the view has asked for nothing new.
    const auto askedForB = [&] {
        return std::any_of(events.begin(), events.end(), [](const QString &e) {
            return e.startsWith(QStringLiteral("requested /b.html"));
        });
    };
    for (int i = 0; i < 4 && !QTest::qWaitFor(askedForB, 2000); ++i)
        ASSERT_TRUE(clickElement("popup"));
    ASSERT_TRUE(waitFor(QStringLiteral("loaded /b.html"))) << events.join('\n').toStdString();
    EXPECT_EQ(web->url(), server.url("/b.html"));
    EXPECT_EQ(native->webLog(), (QList<QUrl>{server.url("/a.html"), server.url("/b.html")}));
    EXPECT_EQ(host.findChildren<QWidget *>(QStringLiteral("nativeWebView")).size(), 1);
}

TEST_F(WebViewTest, ReportsAPageThatFailsToLoad)
{
    // Nothing listens on port 1 of the loopback interface.
    web->load(QUrl(QStringLiteral("http://127.0.0.1:1/missing.html")));
    ASSERT_TRUE(waitFor(QStringLiteral("failed /missing.html")))
        << events.join('\n').toStdString();
    EXPECT_EQ(events.first(), QStringLiteral("requested /missing.html (load)"));
}

} // namespace

int main(int argc, char **argv)
{
    // Tests never open a real window; listing them at build time has no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepareWebEngine();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
