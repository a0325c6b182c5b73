// The category menu on the real app booted headless: rows, the highlighted stored choice,
// the scroll to a row beyond the eighth, the back button and the back key, picking a row.

#include "harness/harness.h"
#include "platform/widgets/tableview.h"
#include "scenes/covermenu.h"

#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

const QString kRows[] = {"丙級檢定題庫", "乙級檢定題庫", "四技二專統測", "自訂題庫"};

Harness::Options withCategory(const QByteArray &select0, Profile profile = Profile::Android)
{
    Harness::Options o;
    o.profile = profile;
    if (!select0.isEmpty())
        o.files.push_back({"select0", select0});
    return o;
}

vastelo::CoverMenuScene *menu(Harness &h)
{
    return qobject_cast<vastelo::CoverMenuScene *>(h.composer().scene("covermenu"));
}

/// The category menu reached from the book list of `select0` by its category button.
void openFromBookList(Harness &h)
{
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "level0");
    ASSERT_TRUE(h.tap("categoryButton"));
    ASSERT_EQ(h.currentScene(), "covermenu");
}

/// The row of the list under which `object` lies: its index, or -1.
int rowOf(Harness &h, DisplayObject *object)
{
    TableView *table = menu(h)->table();
    for (int i = 0; i < table->numRows(); ++i) {
        if (table->row(i)->view && object->parentGroup() == table->row(i)->view)
            return i;
    }
    return -1;
}

TEST(CoverMenu, FirstStartHasRowsButNoHighlightNoBackButtonAndTheBackKeyAsksToExit)
{
    Harness h;
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "covermenu");
    EXPECT_NE(h.find("Vastelo題庫"), nullptr) << h.visibleTexts().join(" | ").toStdString();
    for (const QString &row : kRows)
        EXPECT_NE(h.find(row), nullptr) << row.toStdString();
    EXPECT_EQ(menu(h)->table()->numRows(), 4);
    EXPECT_EQ(h.find("categoryHighlight"), nullptr);
    EXPECT_EQ(h.find("backBtn"), nullptr);
    EXPECT_FALSE(h.app().globals().previousPage.has_value());

    EXPECT_TRUE(h.pressBack());
    EXPECT_NE(h.find("是否要結束程式?"), nullptr) << h.visibleTexts().join(" | ").toStdString();
    EXPECT_EQ(h.currentScene(), "covermenu");
}

TEST(CoverMenu, ReachedFromTheBookListHighlightsTheChoiceAndGoesBackUnchanged)
{
    for (const bool byKey : {false, true}) {
        Harness h(withCategory("乙級檢定題庫"));
        openFromBookList(h);
        EXPECT_EQ(h.app().globals().previousPage, QString("level0"));
        const QVector<DisplayObject *> bands = h.findAll("categoryHighlight");
        ASSERT_EQ(bands.size(), 1);
        EXPECT_EQ(rowOf(h, bands.front()), 1);
        EXPECT_EQ(rowOf(h, h.find("乙級檢定題庫")), 1);
        ASSERT_NE(h.find("backBtn"), nullptr);

        if (byKey)
            EXPECT_TRUE(h.pressBack());
        else
            EXPECT_TRUE(h.tap("backBtn"));
        EXPECT_EQ(h.currentScene(), "level0") << "by key: " << byKey;
        EXPECT_EQ(h.readDocument("select0"), "乙級檢定題庫");
        EXPECT_NE(h.find("西餐烹調"), nullptr); // a book of the level B category
        EXPECT_FALSE(h.composer().hasScene("covermenu")) << "the menu is removed once left";
    }
}

TEST(CoverMenu, PickingARowStoresItAndOpensItsBooks)
{
    struct Case {
        QByteArray before; // empty: first start
        QString pick;
        QStringList books;
    } cases[] = {
        {"", "自訂題庫", {"我下載的試題", "我製作的試題"}},
        {"", "丙級檢定題庫", {"共同科目", "烘焙食品"}},
        {"丙級檢定題庫", "四技二專統測", {"餐旅群專業(一)", "食品群專業(一)"}},
        {"丙級檢定題庫", "丙級檢定題庫", {"共同科目", "烘焙食品"}}, // the same one again
    };
    for (const Case &c : cases) {
        Harness h(withCategory(c.before));
        if (c.before.isEmpty()) {
            h.advance(400);
            ASSERT_EQ(h.currentScene(), "covermenu");
        } else {
            openFromBookList(h);
        }
        ASSERT_TRUE(h.tap(c.pick)) << c.pick.toStdString();
        EXPECT_EQ(h.currentScene(), "level0") << c.pick.toStdString();
        EXPECT_EQ(QString::fromUtf8(h.readDocument("select0")), c.pick);
        EXPECT_EQ(h.app().globals().select0, c.pick);
        EXPECT_NE(h.find("level0Title"), nullptr);
        for (const QString &book : c.books)
            EXPECT_NE(h.find(book), nullptr) << c.pick.toStdString() << ": " << book.toStdString();
        EXPECT_FALSE(h.composer().hasScene("covermenu"));
    }
}

TEST(CoverMenu, AStoredCategoryNoLongerOfferedHasNoHighlightNorBackButton)
{
    Harness h(withCategory("已不存在的類別"));
    h.advance(400); // the book list finds no books and opens the menu
    ASSERT_EQ(h.currentScene(), "covermenu");
    EXPECT_EQ(h.find("categoryHighlight"), nullptr);
    EXPECT_EQ(h.find("backBtn"), nullptr);
    // The book list ran first, so the back key leads there rather than to the exit prompt.
    EXPECT_EQ(h.app().globals().previousPage, QString("level0"));
}

TEST(CoverMenu, ARowBeyondTheEighthIsScrolledTo)
{
    struct Case {
        int storedRow;
        bool scrolled;
    } cases[] = {{7, false}, {8, true}, {13, true}};
    for (const Case &c : cases) {
        const QString stored = QString("類別%1").arg(c.storedRow);
        Harness h(withCategory(stored.toUtf8()));
        // A longer list of categories than the banks offer, none of them with books, so the
        // book list hands straight over to the menu.
        QStringList titles;
        for (int i = 0; i < 14; ++i)
            titles.push_back(QString("類別%1").arg(i));
        h.app().globals().input_titleText = titles;
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "covermenu");
        h.advance(50);
        TableView *table = menu(h)->table();
        ASSERT_EQ(table->numRows(), 14);
        if (c.scrolled) {
            const double maxScroll = table->scrollHeight() - table->viewHeight();
            EXPECT_NEAR(table->contentPosition(), -std::min(table->rowTop(c.storedRow), maxScroll),
                        1e-6)
                << c.storedRow;
        } else {
            EXPECT_DOUBLE_EQ(table->contentPosition(), 0) << c.storedRow;
        }
        DisplayObject *band = h.find("categoryHighlight");
        ASSERT_NE(band, nullptr) << c.storedRow;
        EXPECT_EQ(rowOf(h, band), c.storedRow);
        const QRectF onScreen = band->contentBounds();
        EXPECT_GE(onScreen.top(), table->contentBounds().top() - 1e-6) << "the row is in view";
        EXPECT_LE(onScreen.bottom(), 480 + 1e-6);
        EXPECT_NE(h.find("backBtn"), nullptr);
    }
}

TEST(CoverMenu, DesktopRowsShowTheFirstChapterCode)
{
    Harness h(withCategory("", Profile::Win));
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "covermenu");
    struct Case {
        QString row, code;
    } cases[] = {{"丙級檢定題庫", "90010_1"},
                 {"乙級檢定題庫", "07700b_1"},
                 {"四技二專統測", "catering4y1_112"},
                 {"自訂題庫", "myQuiz"}};
    for (const Case &c : cases) {
        DisplayObject *code = h.find(c.code);
        ASSERT_NE(code, nullptr) << c.code.toStdString();
        EXPECT_EQ(rowOf(h, code), rowOf(h, h.find(c.row))) << c.code.toStdString();
    }
    Harness phone;
    phone.advance(400);
    EXPECT_EQ(phone.find("90010_1"), nullptr) << "only the desktop build shows the codes";
}

TEST(CoverMenu, Screenshots)
{
    struct Case {
        Profile profile;
        bool dark;
        const char *name;
    } cases[] = {{Profile::Android, false, "covermenu_android_light"},
                 {Profile::Android, true, "covermenu_android_dark"},
                 {Profile::Win, false, "covermenu_win_light"},
                 {Profile::Win, true, "covermenu_win_dark"}};
    for (const Case &c : cases) {
        Harness::Options o = withCategory("四技二專統測", c.profile);
        if (c.dark)
            o.files.push_back({"page07_mode11", "0.95"});
        Harness h(o);
        openFromBookList(h);
        EXPECT_FALSE(h.screenshot(c.name).isEmpty());
    }
}

} // namespace
