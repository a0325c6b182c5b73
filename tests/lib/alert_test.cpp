#include "harness/harness.h"
#include "lib/alert.h"
#include "lib/btn.h"
#include "lib/topBar.h"
#include "platform/widgets/button.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

namespace {

/// What reached the screen below the dialogs.
struct Below {
    int releases = 0; ///< of the screen's button
    int taps = 0;     ///< anywhere on the screen
};

/// A small screen: a top bar, a line of text and a button, with a background that counts
/// taps, so that a test can see whether anything below an alert reacted.
class SmallScene : public Scene {
public:
    SmallScene(Globals &g, Below &below) : m_g(g), m_below(below) {}
    void create() override
    {
        auto *background = new Rect(view(), 160, 240, 320, 480);
        background->setFillColor({1, 1, 1, 0});
        background->setHitTestable(true);
        background->onTap([this](const TapEvent &) { return ++m_below.taps, true; });
        addTopBar(m_g, name(), 160, view());
        backBtn(m_g, stage(), {}, view());
        const bool dark = m_g.darkMode();
        auto *text = new Text(view(), name() + QStringLiteral("的內容"), 160, 120,
                              TextOptions{Font::Sans, 16, 0, TextAlign::Center});
        text->setColor(Color::grey(dark ? 0.9 : 0.1));
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 300;
        o.height = 200;
        o.label = QStringLiteral("下面的按鈕");
        o.fill = dark ? Color::rgb255(45, 50, 66) : Color::grey(0.9);
        o.labelColor = Color::grey(dark ? 0.9 : 0.1);
        o.onRelease = [this](const TouchEvent &) { ++m_below.releases; };
        new Button(view(), 160, 300, o);
    }

private:
    Globals &m_g;
    Below &m_below;
};

struct AlertTest : ::testing::Test {
    Harness h{Harness::emptyStage()};
    Globals g;
    Below below;
    int yesCalls = 0;

    void SetUp() override
    {
        g.mainBgColor = 1;
        for (const char *name : {"first", "second"})
            h.composer().registerScene(QString::fromLatin1(name),
                                       [this] { return std::make_unique<SmallScene>(g, below); });
        h.composer().gotoScene("first");
    }
    void ask(const QString &message, Group *parent = nullptr)
    {
        roundedAlert(g, h.stage(), QStringLiteral("提示"), message, parent,
                     [this] { ++yesCalls; });
    }
    int openAlerts() { return h.findAll("roundedAlert").size(); }
    /// The front-most button with this label (its label text is found first by the harness).
    Button *button(const QString &label)
    {
        for (DisplayObject *o : h.findAll(label)) {
            if (auto *b = qobject_cast<Button *>(o))
                return b;
        }
        return nullptr;
    }
};

// The box picture has a shadow around the box, wider below it: the buttons are placed on the
// box, so that as much of it shows below them as beside them.
TEST_F(AlertTest, ButtonsKeepAsMuchOfTheBoxBelowThemAsBeside)
{
    ask("是否要結束程式?");
    DisplayObject *box = h.find("alertBox");
    ASSERT_NE(box, nullptr);
    const QRectF body = alertBoxBody(box->contentBounds());
    ASSERT_NE(button("NO"), nullptr);
    ASSERT_NE(button("YES"), nullptr);
    const QRectF no = button("NO")->contentBounds(), yes = button("YES")->contentBounds();
    const double beside = no.left() - body.left();
    EXPECT_GT(beside, 5);
    EXPECT_NEAR(body.right() - yes.right(), beside, 0.5);
    EXPECT_NEAR(body.bottom() - no.bottom(), beside, 0.5);
    EXPECT_NEAR(body.bottom() - yes.bottom(), beside, 0.5);
}

TEST_F(AlertTest, WithoutParentItStaysOnTopAcrossSceneChanges)
{
    ask("是否要結束程式?");
    h.composer().gotoScene("second");
    h.composer().removeScene("first");
    h.advance(100);
    EXPECT_EQ(h.currentScene(), "second");
    ASSERT_NE(h.find("是否要結束程式?"), nullptr) << h.visibleTexts().join('|').toStdString();
    // The overlay layer lies above the scene entered after the alert opened.
    EXPECT_EQ(h.stage().root()->children().last()->objectName(), "overlayLayer");
    EXPECT_EQ(h.stage().objectsAt({160, 300}).first()->objectName(), "alertDimmer");

    EXPECT_TRUE(h.tap("YES"));
    EXPECT_EQ(yesCalls, 1);
    EXPECT_EQ(openAlerts(), 0);
    EXPECT_EQ(below.releases, 0);
}

TEST_F(AlertTest, WithParentItGoesWithThatScene)
{
    ask("是否要清除紀錄 ?", h.composer().scene("first")->view());
    QPointer<DisplayObject> alert = h.find("roundedAlert");
    ASSERT_NE(alert, nullptr);
    h.composer().gotoScene("second");
    EXPECT_EQ(h.find("是否要清除紀錄 ?"), nullptr); // hidden with its scene
    h.composer().removeScene("first");
    h.advance(100);
    EXPECT_TRUE(alert.isNull());
    EXPECT_EQ(yesCalls, 0);
}

TEST_F(AlertTest, TouchesOutsideTheTwoButtonsDoNothing)
{
    ask("是否要上傳資料");
    const QPointF points[] = {
        {5, 5},     // screen corner, over the top bar
        {160, 120}, // the scene's text
        {160, 180}, // the box's title area
        {160, 240}, // the message
        {160, 290}, // between NO and YES, over the scene's button
        {20, 290},  // left of NO, still over the scene's button
        {160, 380}, // below the box, over the scene's button
    };
    for (QPointF p : points) {
        h.tapAt(p);
        h.drag(p, p + QPointF(0, 30));
        EXPECT_EQ(openAlerts(), 1) << p.x() << "," << p.y();
    }
    EXPECT_EQ(below.releases, 0);
    EXPECT_EQ(below.taps, 0);
    EXPECT_EQ(yesCalls, 0);
}

TEST_F(AlertTest, NoNeverCallsYesAndYesCallsOnceAfterTheAlertIsGone)
{
    struct Case {
        const char *label;
        int calls;
    };
    for (const Case c : {Case{"NO", 0}, Case{"YES", 1}}) {
        yesCalls = 0;
        int openWhenCalled = -1;
        roundedAlert(g, h.stage(), "提示", "是否要結束測驗?", nullptr, [&] {
            ++yesCalls;
            openWhenCalled = openAlerts();
        });
        Button *b = button(c.label);
        ASSERT_NE(b, nullptr) << c.label;
        const QPointF at = b->contentBounds().center();
        h.tapAt(at);
        h.tapAt(at); // a second release where the button was reaches nothing of the alert
        h.advance(100);
        EXPECT_EQ(yesCalls, c.calls) << c.label;
        EXPECT_EQ(openAlerts(), 0) << c.label;
        if (c.calls) {
            EXPECT_EQ(openWhenCalled, 0) << "onYes ran before the alert was removed";
        }
        EXPECT_EQ(below.releases, 1) << c.label; // the scene's button lies there
        below = {};
    }
}

TEST_F(AlertTest, StackedAlertsEachNeedTheirOwnAnswer)
{
    ask("第一個");
    ask("第二個");
    EXPECT_EQ(openAlerts(), 2);
    EXPECT_TRUE(h.tap("NO")); // the front one
    EXPECT_EQ(h.find("第二個"), nullptr);
    EXPECT_NE(h.find("第一個"), nullptr);
    EXPECT_TRUE(h.tap("YES"));
    EXPECT_EQ(openAlerts(), 0);
    EXPECT_EQ(yesCalls, 1);
}

TEST(AlertFit, MessageShrinksByHalfUnitsUpToTwentyTimes)
{
    struct Case {
        double linesHigh; // height per unit of font size
        double size;
    };
    // 1.45 is about the line height of the face; 20 steps end at size 5.
    const Case cases[] = {
        {1.45, 15},       // one line fits
        {2 * 1.45, 13.5}, // two lines: 43.5 at 15, 39.15 at 13.5
        {3 * 1.45, 9},    // three lines: 40.02 at 9.2 is still too tall
        {10, 5},          // never fits: stops after 20 steps
    };
    for (const Case c : cases) {
        int calls = 0;
        const double size = fitAlertMessage([&](double s) {
            ++calls;
            return c.linesHigh * s;
        });
        EXPECT_DOUBLE_EQ(size, c.size) << c.linesHigh;
        EXPECT_LE(calls, 21) << c.linesHigh;
    }
}

TEST_F(AlertTest, ThreeLineMessageIsShrunkUntilItIsAtMostFortyHigh)
{
    const QString three = QStringLiteral("第一行\n第二行\n第三行");
    ask(three);
    auto *message = qobject_cast<Text *>(h.find("alertMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_LT(message->fontSize(), 15);
    EXPECT_LE(message->height(), 40);
    const double steps = (15 - message->fontSize()) / 0.5;
    EXPECT_DOUBLE_EQ(steps, std::round(steps));
    // One step less would have been too tall.
    Text probe(h.stage().root(), three, 0, 0, message->options());
    probe.setFontSize(message->fontSize() + 0.5);
    EXPECT_GT(probe.height(), 40);

    ask("一行");
    EXPECT_DOUBLE_EQ(qobject_cast<Text *>(h.find("alertMessage"))->fontSize(), 15);
}

TEST_F(AlertTest, ColoursFollowThemeInLightModeAndAreFixedInDarkMode)
{
    auto noFill = [this] { return qobject_cast<Shape *>(button("NO")->shape())->fillColor(); };
    g.rgb1 = 0.9, g.rgb2 = 0.3, g.rgb3 = 0.1;
    ask("淺色");
    EXPECT_EQ(noFill(), (Color{0.9, 0.3, 0.1, 1}));
    const Color lightTitle = qobject_cast<Text *>(h.find("alertTitle"))->color();
    h.tap("NO");

    g.mainBgColor = 0.05;
    ask("深色");
    const Color dark = noFill();
    h.tap("NO");
    g.rgb1 = 0.1, g.rgb2 = 0.8, g.rgb3 = 0.2;
    ask("深色");
    EXPECT_EQ(noFill(), dark); // whatever the theme colour
    EXPECT_NE(dark, (Color{0.1, 0.8, 0.2, 1}));
    const Color darkTitle = qobject_cast<Text *>(h.find("alertTitle"))->color();
    EXPECT_LT(lightTitle.r, 0.5);
    EXPECT_GT(darkTitle.r, 0.5);
}

TEST_F(AlertTest, UnsetBackgroundColourBecomesLight)
{
    g.mainBgColor.reset();
    ask("提示");
    ASSERT_TRUE(g.mainBgColor.has_value());
    EXPECT_EQ(*g.mainBgColor, 1);
    h.tap("NO");
    g.mainBgColor = 0.05;
    ask("提示");
    EXPECT_EQ(*g.mainBgColor, 0.05);
}

TEST_F(AlertTest, NoticesFadeOnTheirOwnTimeAndLetTouchesThrough)
{
    alert2(h.stage(), "已經是第一題了");
    QPointer<DisplayObject> first = h.find("alert2");
    ASSERT_NE(first, nullptr);
    h.advance(600);
    alert2(h.stage(), "已經是最後一題了");
    QPointer<DisplayObject> second = h.find("alert2");
    ASSERT_NE(second, first);
    EXPECT_EQ(h.findAll("alert2").size(), 2);
    // 600 ms: 400 ms into the first one's fade, ease-in: 1 - 0.4^2.
    EXPECT_NEAR(first->alpha(), 1 - 0.16, 0.03);
    EXPECT_EQ(second->alpha(), 1);

    h.advance(650); // 1250: the first has gone, the second is half-way
    EXPECT_EQ(h.find("已經是第一題了"), nullptr);
    ASSERT_NE(h.find("已經是最後一題了"), nullptr);
    EXPECT_NEAR(second->alpha(), 1 - 0.45 * 0.45, 0.03);

    h.tapAt({160, 300}); // the scene's button under the notice
    EXPECT_EQ(below.releases, 1);

    h.advance(700);
    EXPECT_EQ(h.findAll("alert2").size(), 0);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(AlertTest, NoticeStaysOverASceneChange)
{
    alert2(h.stage(), "連線失敗，請稍後再試");
    h.composer().gotoScene("second");
    EXPECT_NE(h.find("連線失敗，請稍後再試"), nullptr);
}

TEST_F(AlertTest, HintWithNothingAndNoCurrentHintDoesNothing)
{
    Group *view = h.composer().scene("first")->view();
    const int before = view->numChildren();
    const int rootBefore = h.stage().root()->numChildren();
    alert3(g, h.stage(), std::nullopt, view);
    h.advance(500);
    EXPECT_EQ(view->numChildren(), before);
    EXPECT_EQ(h.stage().root()->numChildren(), rootBefore);
}

TEST_F(AlertTest, HintFadesInAndOnlyTheCurrentOneIsRemoved)
{
    Group *view = h.composer().scene("first")->view();
    alert3(g, h.stage(), QStringLiteral("測驗加入愛心的題目"), view, 100);
    auto *hint = qobject_cast<Group *>(view->children().last());
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->objectName(), "alert3");
    EXPECT_EQ(hint->alpha(), 0);
    h.advance(200);
    EXPECT_EQ(hint->alpha(), 0);
    h.advance(100); // half-way, ease-in
    EXPECT_NEAR(hint->alpha(), 0.25, 0.1);
    h.advance(120);
    EXPECT_EQ(hint->alpha(), 1);
    auto *text = h.find("測驗加入愛心的題目");
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->contentBounds().center().x(), 100, 0.5);
    EXPECT_GT(text->contentBounds().top(), g.topBgY0 + g.topBgY); // below the top bar
    EXPECT_LT(text->contentBounds().bottom(), g.topBgY0 + g.topBgY + 40);

    // A new hint becomes the current one; the earlier one stays in its parent.
    alert3(g, h.stage(), QStringLiteral("測驗加入筆記的題目"), view);
    h.advance(500);
    EXPECT_NEAR(h.find("測驗加入筆記的題目")->contentBounds().center().x(), 160, 0.5);
    alert3(g, h.stage(), std::nullopt, view);
    h.advance(16);
    EXPECT_EQ(h.find("測驗加入筆記的題目"), nullptr);
    EXPECT_NE(h.find("測驗加入愛心的題目"), nullptr);
    alert3(g, h.stage(), std::nullopt, view); // nothing is current any more
    h.advance(16);
    EXPECT_NE(h.find("測驗加入愛心的題目"), nullptr);
}

TEST_F(AlertTest, HintGoesWithItsParentAndIsThenForgotten)
{
    auto *panel = new Group(h.composer().scene("first")->view());
    alert3(g, h.stage(), QStringLiteral("測驗未滿3顆星的題目"), panel);
    panel->removeSelf();
    h.advance(100);
    alert3(g, h.stage(), std::nullopt, nullptr); // the remembered hint is gone already
    alert3(g, h.stage(), QStringLiteral("測驗加入愛心的題目"), nullptr);
    h.advance(500);
    EXPECT_NE(h.find("測驗加入愛心的題目"), nullptr);
}

// Screenshots of the dialogs over a small screen, in light and in dark mode.
TEST_F(AlertTest, Screenshots)
{
    struct Mode {
        const char *name;
        double mainBgColor;
        Color background;
    };
    for (const Mode m :
         {Mode{"light", 1, Color::grey(1)}, Mode{"dark", 0.05, Color::rgb255(25, 28, 40)}}) {
        g.mainBgColor = m.mainBgColor;
        h.stage().setBackgroundColor(m.background);
        h.composer().gotoScene("second");
        h.composer().removeScene("first");
        h.composer().gotoScene("first");
        roundedAlert(g, h.stage(), "給予評分", "喜歡這個APP嗎?\n希望您可以給我們評分唷!", nullptr,
                     {});
        h.screenshot(QStringLiteral("alert_rounded_%1").arg(m.name));
        h.tap("NO");
        roundedAlert(g, h.stage(), "提示", "第一行\n第二行比較長一點\n第三行", nullptr, {});
        h.screenshot(QStringLiteral("alert_rounded_three_lines_%1").arg(m.name));
        h.tap("NO");
        alert2(h.stage(), "已經是最後一題了");
        alert3(g, h.stage(), QStringLiteral("測驗加入筆記的題目"),
               h.composer().scene("first")->view());
        h.advance(420);
        h.screenshot(QStringLiteral("alert_notice_and_hint_%1").arg(m.name));
        alert3(g, h.stage(), std::nullopt, nullptr);
        h.advance(1000);
    }
    EXPECT_EQ(openAlerts(), 0);
    EXPECT_EQ(h.findAll("alert2").size(), 0);
}

} // namespace
