// Moving between the real screens with the back key and the back buttons.

#include "harness/harness.h"

#include <gtest/gtest.h>

using vastelo::test::Harness;

namespace {

Harness::Options chosenBook()
{
    Harness::Options o;
    o.files = {{"select0", "丙級檢定題庫"},
               {"select1.json", R"({"丙級檢定題庫":"烘焙食品"})"},
               {"statistics.json", R"({"丙級檢定題庫_烘焙食品":[{"n":"1.原料之認識與選用","r":3,"w":1,"t":"2026-12-20 10:00"}]})"}};
    return o;
}

TEST(Navigation, BackKeyWalksBackFromStatisticsToTheBookList)
{
    Harness h(chosenBook());
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("烘焙食品")) << h.visibleTexts().join(" | ").toStdString();
    h.advance(100);
    ASSERT_EQ(h.currentScene(), "level1");
    h.composer().gotoScene("statistics");
    h.advance(100);
    ASSERT_EQ(h.currentScene(), "statistics");
    EXPECT_EQ(h.app().globals().previousPage.value_or("none"), "level1");
    EXPECT_TRUE(h.pressBack());
    h.advance(100);
    EXPECT_EQ(h.currentScene(), "level1");  // the chapter list it came from, not beyond
    EXPECT_TRUE(h.pressBack());
    h.advance(100);
    EXPECT_EQ(h.currentScene(), "level0");
}

}  // namespace
