#include "harness/harness.h"

#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

QStringList g_log;

/// A scene that writes its phases to the log.
class LoggingScene : public Scene {
public:
    void create() override
    {
        g_log << name() + ":create";
        new Text(view(), name(), 160, 240);
        after(1000, [this] { g_log << name() + ":tick"; }, 0);
    }
    void willShow() override { g_log << name() + ":willShow"; }
    void didShow() override { g_log << name() + ":didShow"; }
    void willHide() override { g_log << name() + ":willHide"; }
    void didHide() override { g_log << name() + ":didHide"; }
    void destroy() override { g_log << name() + ":destroy"; }
};

struct ComposerTest : ::testing::Test {
    Harness h{Harness::emptyStage()};
    Composer &c = h.composer();
    void SetUp() override
    {
        g_log.clear();
        for (const char *n : {"a", "b"})
            c.registerScene(QString::fromLatin1(n), [] { return std::make_unique<LoggingScene>(); });
    }
};

TEST_F(ComposerTest, PhasesRunInOrderAndNamesFollow)
{
    c.gotoScene("a");
    EXPECT_EQ(g_log, (QStringList{"a:create", "a:willShow", "a:didShow"}));
    g_log.clear();
    c.gotoScene("b");
    EXPECT_EQ(g_log, (QStringList{"a:willHide", "b:create", "b:willShow", "a:didHide", "b:didShow"}));
    EXPECT_EQ(c.currentName(), "b");
    EXPECT_EQ(c.previousName(), "a");
    EXPECT_EQ(h.find("a"), nullptr);  // hidden scenes show nothing
    EXPECT_NE(h.find("b"), nullptr);

    g_log.clear();
    c.gotoScene("a");  // still exists: no second create
    EXPECT_EQ(g_log, (QStringList{"b:willHide", "a:willShow", "b:didHide", "a:didShow"}));
}

TEST_F(ComposerTest, RemoveSceneDestroysItAndItsTimersSoTheNextVisitRebuilds)
{
    c.gotoScene("a");
    h.advance(2500);
    EXPECT_EQ(g_log.count("a:tick"), 2);
    c.gotoScene("b");
    h.advance(2000);
    EXPECT_EQ(g_log.count("a:tick"), 2);  // hidden: its timers stopped
    g_log.clear();
    c.removeScene("a");
    EXPECT_EQ(g_log, QStringList{"a:destroy"});
    EXPECT_FALSE(c.hasScene("a"));
    c.removeScene("b");  // the current scene stays
    EXPECT_TRUE(c.hasScene("b"));
    g_log.clear();
    c.gotoScene("a");
    EXPECT_TRUE(g_log.contains("a:create"));
}

TEST_F(ComposerTest, RemovingTheSceneFromInsideItsOwnListenerIsSafe)
{
    c.gotoScene("a");
    auto *r = new Rect(c.scene("a")->view(), 160, 240, 320, 480);
    r->onTouch([this](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended) {
            c.gotoScene("b");
            c.removeScene("a");
        }
        return true;
    });
    h.tapAt({160, 240});
    EXPECT_EQ(c.currentName(), "b");
    EXPECT_FALSE(c.hasScene("a"));
    EXPECT_EQ(h.find("a"), nullptr);
}

// A screen goes back to a shared value (previousPage) that the screen being entered
// overwrites while it is created: the change must still end on the name it was given.
TEST_F(ComposerTest, TheNameGivenIsKeptWhenTheNewSceneOverwritesItsSource)
{
    QString previousPage = "a";
    c.registerScene("c", [&previousPage] {
        struct Overwriting : Scene {
            QString &target;
            explicit Overwriting(QString &t) : target(t) {}
            void create() override { target = "b"; }
        };
        return std::make_unique<Overwriting>(previousPage);
    });
    c.gotoScene("a");
    previousPage = "c";
    c.gotoScene(previousPage);
    EXPECT_EQ(c.currentName(), "c");
    EXPECT_EQ(c.previousName(), "a");
    EXPECT_EQ(previousPage, "b");
}

TEST_F(ComposerTest, UnknownSceneIsIgnored)
{
    c.gotoScene("a");
    c.gotoScene("nowhere");
    EXPECT_EQ(c.currentName(), "a");
}

}  // namespace
