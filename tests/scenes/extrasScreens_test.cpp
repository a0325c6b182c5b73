// Screenshots of the settings screen and the screens reached from it, on the phone (normal
// and tall) and the desktop build, light and dark, in the states worth looking at: the
// wheel open, both appearance grids with locked items, achievements part way, the card game
// mid-game and won, the feedback form and the further apps.

#include "harness/harness.h"
#include "platform/widgets/scrollview.h"
#include "scenes/cardGame.h"
#include "settingDriver.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

struct Look {
    Profile profile;
    bool tall;
    bool dark;
    const char *name;
};

const Look kLooks[] = {
    {Profile::Android, false, false, "android_light"},
    {Profile::Android, false, true, "android_dark"},
    {Profile::Android, true, false, "android_tall_light"},
    {Profile::Android, true, true, "android_tall_dark"},
    {Profile::Win, false, false, "win_light"},
    {Profile::Win, false, true, "win_dark"},
};

Harness::Options options(const Look &look)
{
    Harness::Options o;
    o.profile = look.profile;
    o.files = {{"select0", "丙級檢定題庫"}, {"rewardStarNum1", "1250"},  {"sumRightNum", "180"},
               {"sumAllNum", "1500"},       {"sumUsedTime", "14340000"}, {"starType", "2"}};
    if (look.dark)
        o.files.push_back({"page07_mode11", "0.95"});
    if (look.tall) {
        o.beforeStart = [](vastelo::App &app) {
            app.stage().window()->resize(540, 1170);
            QCoreApplication::processEvents();
        };
    }
    return o;
}

/// Saves a screenshot and checks that it holds the screen's own colours: the pixel at
/// content point `a` (by default the top bar) and the one at `b` (the lower left corner, on
/// the background) differ, which a blank or unfinished screen would not show.
void shoot(Harness &h, const Look &look, const QString &screen, QPointF a = {160, 2},
           QPointF b = {2, 477})
{
    const QString path = h.screenshot(QStringLiteral("%1_%2").arg(screen, look.name));
    ASSERT_FALSE(path.isEmpty());
    const QImage img(path);
    ASSERT_FALSE(img.isNull()) << path.toStdString();
    auto at = [&img](QPointF p) {
        return img.pixelColor(int(p.x() * img.width() / 320), int(p.y() * img.height() / 480));
    };
    EXPECT_NE(at(a), at(b)) << path.toStdString();
}

} // namespace

class ExtrasScreens : public ::testing::TestWithParam<Look> {};

TEST_P(ExtrasScreens, EveryScreen)
{
    {
        const Look &look = GetParam();
        vastelo::test::FormServer form;
        Harness::Options o = options(look);
        o.formsUrl = form.url();
        Harness h(o);
        h.advance(500);
        ASSERT_EQ(h.currentScene(), "level0");
        ASSERT_TRUE(h.tap("settingButton"));
        ASSERT_EQ(h.currentScene(), "setting");
        shoot(h, look, "setting");
        ASSERT_TRUE(vastelo::test::tapSettingRow(h, 10));
        h.advance(200);
        shoot(h, look, "setting_wheel");
        h.tapAt({160, 120});

        ASSERT_TRUE(h.tap("settingRow1"));
        ASSERT_EQ(h.currentScene(), "UI_setting1");
        h.advance(3000); // the star turns a little
        shoot(h, look, "appearance_colours");
        ASSERT_TRUE(h.tap("backBtn"));
        ASSERT_TRUE(h.tap("settingRow2"));
        shoot(h, look, "appearance_icons");
        ASSERT_TRUE(h.tap("backBtn"));

        ASSERT_TRUE(h.tap("settingRow3"));
        ASSERT_EQ(h.currentScene(), "achievement");
        shoot(h, look, "achievements");
        ASSERT_TRUE(h.tap("backBtn"));

        ASSERT_TRUE(vastelo::test::tapSettingRow(h, 11));
        ASSERT_EQ(h.currentScene(), "moreApp");
        shoot(h, look, "moreApp");
        ASSERT_TRUE(h.tap("moreAppRow:單字卡片"));
        h.advance(100);
        shoot(h, look, "moreApp_prompt");
        ASSERT_TRUE(h.tap("NO"));
        ASSERT_TRUE(h.tap("backBtn"));

        ASSERT_TRUE(h.tap("意見回饋"));
        ASSERT_EQ(h.currentScene(), "forms");
        EXPECT_TRUE(h.waitUntil([&] { return form.hits > 0; }));
        h.waitUntil([] { return false; }, 500); // let the page paint
        shoot(h, look, "forms");
        ASSERT_TRUE(h.tap("formsBack"));
        ASSERT_EQ(h.currentScene(), "setting");

        ASSERT_TRUE(h.tap("settingRow1"));
        ASSERT_TRUE(h.tap("cardGameButton"));
        ASSERT_EQ(h.currentScene(), "cardGame");
        shoot(h, look, "cardGame_levels", {160, 240});
        ASSERT_TRUE(h.tap("中等"));
        h.advance(50);
        auto *game = qobject_cast<vastelo::CardGameScene *>(h.composer().scene("cardGame"));
        ASSERT_NE(game, nullptr);
        const std::vector<int> deck = game->deck();
        ASSERT_EQ(deck.size(), 30u);
        // Take two pairs off the board and leave one card face up.
        auto partner = [&](std::size_t i) {
            for (std::size_t j = 0; j < deck.size(); ++j)
                if (j != i && deck[j] == deck[i])
                    return j;
            return i;
        };
        std::vector<bool> done(deck.size(), false);
        // Turns the next card not yet matched and its partner; false when none is left.
        auto matchNext = [&] {
            for (std::size_t i = 0; i < deck.size(); ++i) {
                if (done[i])
                    continue;
                const std::size_t j = partner(i);
                done[i] = done[j] = true;
                EXPECT_TRUE(h.tap(QStringLiteral("card%1").arg(i + 1)));
                h.advance(300);
                EXPECT_TRUE(h.tap(QStringLiteral("card%1").arg(j + 1)));
                h.advance(1000);
                return true;
            }
            return false;
        };
        matchNext();
        matchNext();
        for (std::size_t i = 0; i < deck.size(); ++i) {
            if (!done[i]) {
                ASSERT_TRUE(h.tap(QStringLiteral("card%1").arg(i + 1)));
                break;
            }
        }
        h.advance(400);
        shoot(h, look, "cardGame_midgame");
        h.advance(2000);
        while (matchNext()) {
        }
        h.advance(300);
        ASSERT_NE(h.find("winOverlay"), nullptr);
        shoot(h, look, "cardGame_won");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, ExtrasScreens, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             return std::string(info.param.name);
                         });
