// The book list on the real app booted headless: cards, the border of the last opened book,
// progress from the star files, opening a book and dragging instead, the kept scroll
// position, the visit count with its rating prompt, the header buttons and the desktop
// resume record.

#include "harness/harness.h"
#include "lib/store.h"
#include "platform/widgets/scrollview.h"
#include "scenes/level0.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::test::Harness;

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;

// The start files decide what the app finds in its documents folder on the first screen. The
// category goes in as the key file select0, after the files the caller passes, so a test names
// just the files it is about and gets the Android profile unless it asks for another.
Harness::Options options(const QByteArray &select0, Files files = {},
                         Profile profile = Profile::Android)
{
    Harness::Options o;
    o.profile = profile;
    o.files = std::move(files);
    o.files.push_back({"select0", select0});
    return o;
}

// Gives null when the scene does not exist or is of another type, and callers use the result
// unchecked, so call it while the book list is there. Fetch it again after the scene has been
// removed: a pointer from before then belongs to the old scene.
vastelo::Level0Scene *bookList(Harness &h)
{
    return qobject_cast<vastelo::Level0Scene *>(h.composer().scene("level0"));
}

// Comparing parsed objects makes key order and white space irrelevant. Bytes that do not parse, or
// that hold an array, give an empty object, so a test that expects an empty object has to look at
// the raw bytes as well.
QJsonObject jsonObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// A fill that is not found counts as length 0, so a book without progress passes whether its bar
// is left out or has no width.
double fillLength(Harness &h, const QString &book)
{
    DisplayObject *fill = h.find("progressFill:" + book);
    return fill ? fill->width() : 0;
}

// The substitute text equals no percentage, so a card without its label fails the comparison and
// shows why, where a null pointer would end the program.
QString percentOf(Harness &h, const QString &book)
{
    DisplayObject *text = h.find("percent:" + book);
    return text ? text->text() : QString("(none)");
}

/// Goes back to the book list from a screen that does not lead back by itself yet.
void returnToBookList(Harness &h)
{
    h.composer().gotoScene("level0");
    // One short step lets the scene change take effect before it is checked. The assertion below
    // returns from this helper alone; the calling test runs on after a failure.
    h.advance(16);
    ASSERT_EQ(h.currentScene(), "level0");
}

TEST(Level0, HeaderAndOneCardPerBookOfTheCategory)
{
    Harness h(options("丙級檢定題庫"));
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "level0");
    const vastelo::Globals &g = h.app().globals();
    EXPECT_EQ(h.find("level0Title")->text(), "丙級檢定題庫");
    EXPECT_EQ(g.select0, "丙級檢定題庫");
    EXPECT_FALSE(g.previousPage.has_value());
    EXPECT_DOUBLE_EQ(g.rowLabelSize, 16);
    EXPECT_EQ(g.ccc.size(), g.input_level0ccc.size()) << "the whole table";
    ASSERT_GE(g.bookList.size(), 14);
    EXPECT_EQ(g.bookList.mid(0, 3), QStringList({"共同科目", "烘焙食品", "食品檢驗分析"}));
    EXPECT_EQ(g.bookList.count("共同科目"), 1) << "two chapters, one book";

    // Cards one under another at a pitch of 101, the scrolling content 85 + 100 (n + 1).
    const ScrollView *scroll = bookList(h)->scrollView();
    const qsizetype n = g.bookList.size();
    // The height counts 100 for a card although the cards stand 101 apart, so the two are checked
    // separately. With 14 books the content is 85 + 100 * 15 = 1585 high.
    EXPECT_DOUBLE_EQ(scroll->scrollHeight(), 85 + 100 * double(n + 1));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        DisplayObject *a = h.find("bookCard:" + g.bookList[i]);
        DisplayObject *b = h.find("bookCard:" + g.bookList[i + 1]);
        // Stops the test before the pointers are used; a card that is not found would otherwise
        // crash the comparisons below.
        ASSERT_TRUE(a && b) << i;
        EXPECT_NEAR(b->y() - a->y(), 101, 1e-9) << i;
        EXPECT_NEAR(a->width(), 292.04, 1e-9);
        EXPECT_NEAR(a->height(), 83.3, 1e-9);
    }
    // The touch target lies above every part of its card.
    for (const QString &book : g.bookList) {
        DisplayObject *target = h.find("bookCard:" + book);
        DisplayObject *title = h.find(book);
        ASSERT_TRUE(target && title) << book.toStdString();
        EXPECT_TRUE(target->contentBounds().contains(title->contentBounds().center()));
        // Children later in a group are drawn over earlier ones and get touches first. A title
        // placed after its target would take the tap meant for the card.
        const auto kids = target->parentGroup()->children();
        EXPECT_GT(kids.indexOf(target), kids.indexOf(title)) << book.toStdString();
    }
    EXPECT_TRUE(h.pressBack());
    EXPECT_NE(h.find("是否要結束程式?"), nullptr) << "the back key offers to end the app";
}

TEST(Level0, TitlesAndSubtitlesFitTheirCards)
{
    Harness h(options("四技二專統測"));
    h.advance(400);
    const vastelo::Globals &g = h.app().globals();
    ASSERT_FALSE(g.bookList.isEmpty());
    for (const QString &book : g.bookList) {
        auto *title = qobject_cast<Text *>(h.find(book));
        DisplayObject *card = h.find("bookCard:" + book);
        ASSERT_TRUE(title && card) << book.toStdString();
        // The card is 83.3 high, so a title may take up to 37.485 units, which leaves room for
        // what stands below it. A title that wraps onto too many lines fails here.
        EXPECT_LE(title->height(), 0.45 * 83.3) << book.toStdString();
        EXPECT_TRUE(card->contentBounds().contains(title->contentBounds())) << book.toStdString();
    }
    // A book with a subtitle shows it on its card, under its title.
    auto *sub = h.find("觀光餐旅業導論");
    auto *title = h.find("餐旅群專業(一)");
    ASSERT_TRUE(sub && title) << h.visibleTexts().join(" | ").toStdString();
    // The tolerance lets the subtitle touch the title's lower edge, so that rounding in the layout
    // does not count as an overlap.
    EXPECT_GT(sub->contentBounds().top(), title->contentBounds().bottom() - 1e-6);
    EXPECT_TRUE(h.find("bookCard:餐旅群專業(一)")->contentBounds().contains(sub->contentBounds()));
}

TEST(Level0, ProgressFromTheStarFiles)
{
    // Label and fill round differently. 5 stars of 200 are 2.5%: the label drops to 2%, while the
    // fill is 3 steps of 2.39, or 7.17. 1 of 200 is 0.5% and shows neither. 100 steps make the
    // full 239. A total of 0 must not be divided by, and a file that is broken or holds an array
    // counts as no progress.
    struct Case {
        QByteArray file; // empty: no star file
        QString percent;
        double fill;
    } cases[] = {
        {"", "0%", 0},
        {R"({"starCount":1,"allStarCount":200})", "0%", 0},
        {R"({"starCount":5,"allStarCount":200})", "2%", 3 * 2.39},
        {R"({"starCount":84,"allStarCount":200})", "42%", 42 * 2.39},
        {R"({"starCount":200,"allStarCount":200})", "100%", 239},
        {R"({"starCount":7,"allStarCount":0})", "0%", 0},
        {"{ this is not JSON", "0%", 0},
        {R"(["starCount",5])", "0%", 0},
    };
    for (const Case &c : cases) {
        Files files;
        if (!c.file.isEmpty())
            files.push_back({"07700_1_starCount.json", c.file});
        // Each case boots its own app on its own files, so no progress read for one case can show
        // up in the next.
        Harness h(options("丙級檢定題庫", files));
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "level0") << c.file.toStdString();
        EXPECT_EQ(percentOf(h, "烘焙食品"), c.percent) << c.file.toStdString();
        EXPECT_NEAR(fillLength(h, "烘焙食品"), c.fill, 1e-9) << c.file.toStdString();
        EXPECT_EQ(percentOf(h, "共同科目"), "0%") << "other books keep their own files";
    }
}

TEST(Level0, BothCustomBooksShareTheMyQuizStarFile)
{
    // The two books have one star file between them, so 3 of 10 must appear on both cards as 30%
    // and a fill of 30 * 2.39 = 71.7.
    Harness h(
        options("自訂題庫", {{"myQuiz_starCount.json", R"({"starCount":3,"allStarCount":10})"}}));
    h.advance(400);
    EXPECT_EQ(h.app().globals().bookList, QStringList({"我下載的試題", "我製作的試題"}));
    for (const QString book : {"我下載的試題", "我製作的試題"}) {
        EXPECT_EQ(percentOf(h, book), "30%") << book.toStdString();
        EXPECT_NEAR(fillLength(h, book), 30 * 2.39, 1e-9) << book.toStdString();
    }
}

TEST(Level0, ProgressFillColourFollowsTheTheme)
{
    // In the first case the fill is the theme colour moved a third of the way to white: red 0.2
    // becomes 0.2 + 0.8 / 3, about 0.467. The second theme colour has a fixed fill of its own. In
    // dark mode the fill is fixed too: the third case has the same theme colour as the first and
    // must not give the same fill.
    struct Case {
        QByteArray rgbs;
        bool dark;
        Color fill;
    } cases[] = {
        {"[0.2,0.4,0.6]", false, {0.2 + 0.8 / 3, 0.4 + 0.6 / 3, 0.6 + 0.4 / 3, 1}},
        {"[0.9921568627,0.5,0.5]", false, Color::rgb255(64, 208, 200)},
        {"[0.2,0.4,0.6]", true, Color::rgb255(74, 144, 226)},
    };
    for (const Case &c : cases) {
        // The star file puts the book at 50%, because a book at 0% may have no fill whose colour
        // could be read.
        Files files{{"rgbs.json", c.rgbs},
                    {"versionDate", "20190603"},
                    {"07700_1_starCount.json", R"({"starCount":50,"allStarCount":100})"}};
        if (c.dark)
            files.push_back({"page07_mode11", "0.95"});
        Harness h(options("丙級檢定題庫", files));
        h.advance(400);
        auto *fill = qobject_cast<Shape *>(h.find("progressFill:烘焙食品"));
        ASSERT_NE(fill, nullptr) << c.rgbs.toStdString();
        const Color got = fill->fillColor();
        EXPECT_NEAR(got.r, c.fill.r, 1e-6) << c.rgbs.toStdString() << " dark " << c.dark;
        EXPECT_NEAR(got.g, c.fill.g, 1e-6) << c.rgbs.toStdString() << " dark " << c.dark;
        EXPECT_NEAR(got.b, c.fill.b, 1e-6) << c.rgbs.toStdString() << " dark " << c.dark;
    }
}

TEST(Level0, BorderMarksTheLastOpenedBookOfEachCategory)
{
    // The file maps a category to its last opened book. An entry for another category, a file that
    // is absent, an array in place of the object and a book that is not in the list must each
    // leave the cards without a border.
    struct Case {
        QByteArray file;  // empty: no select1.json
        QString bordered; // empty: no card has a border
    } cases[] = {
        {R"({"丙級檢定題庫":"烘焙食品","乙級檢定題庫":"西餐烹調"})", "烘焙食品"},
        {R"({"乙級檢定題庫":"西餐烹調"})", ""},
        {"", ""},
        {R"(["烘焙食品"])", ""},
        {R"({"丙級檢定題庫":"已刪除的書"})", ""},
    };
    for (const Case &c : cases) {
        Files files;
        if (!c.file.isEmpty())
            files.push_back({"select1.json", c.file});
        Harness h(options("丙級檢定題庫", files));
        h.advance(400);
        // Two checks work together: inside the loop a border may be on the expected book alone,
        // and the count afterwards catches the case where no card has one.
        int borders = 0;
        for (const QString &book : h.app().globals().bookList) {
            DisplayObject *border = h.find("lastOpenedBorder:" + book);
            borders += border ? 1 : 0;
            if (border) {
                EXPECT_EQ(book, c.bordered) << c.file.toStdString();
                EXPECT_EQ(border->contentBounds().center(),
                          h.find("bookCard:" + book)->contentBounds().center());
            }
        }
        EXPECT_EQ(borders, c.bordered.isEmpty() ? 0 : 1) << c.file.toStdString();
    }
}

TEST(Level0, ReleasingACardOpensItsChapterListAndRemembersItPerCategory)
{
    // The folder starts with a choice for another category, so the test shows that opening a book
    // adds to the record and does not replace it.
    Harness h(options("丙級檢定題庫", {{"select1.json", R"({"乙級檢定題庫":"西餐烹調"})"}}));
    h.advance(400);
    ASSERT_TRUE(h.tap("烘焙食品"));
    EXPECT_EQ(h.currentScene(), "level1");
    const vastelo::Globals &g = h.app().globals();
    EXPECT_EQ(g.select11, 1);
    EXPECT_EQ(g.select1, "烘焙食品");
    EXPECT_EQ(jsonObject(h.readDocument("select1.json")),
              jsonObject(R"({"丙級檢定題庫":"烘焙食品","乙級檢定題庫":"西餐烹調"})"));
    EXPECT_TRUE(h.readDocument("LLLLL.json").isEmpty()) << "only the desktop build clears it";

    // Another category's choice leaves this one's border alone.
    returnToBookList(h);
    EXPECT_NE(h.find("lastOpenedBorder:烘焙食品"), nullptr);
    // Choosing the other category brings up its own list, where the border comes from the entry
    // the folder started with. Opening a different book there then replaces that entry and leaves
    // the first category's as it is.
    ASSERT_TRUE(h.tap("categoryButton"));
    ASSERT_TRUE(h.tap("乙級檢定題庫"));
    EXPECT_NE(h.find("lastOpenedBorder:西餐烹調"), nullptr);
    ASSERT_TRUE(h.tap("中餐烹調-素食"));
    EXPECT_EQ(g.select1, "中餐烹調-素食");
    EXPECT_EQ(jsonObject(h.readDocument("select1.json")),
              jsonObject(R"({"丙級檢定題庫":"烘焙食品","乙級檢定題庫":"中餐烹調-素食"})"));
}

TEST(Level0, OnlyAVerticalDragOfMoreThanTenUnitsScrollsInsteadOfOpening)
{
    // The limit is on the vertical distance and is exclusive: 10 units still open the book, 11 do
    // not. Moving 30 sideways counts as a tap, since the list does not scroll that way.
    struct Case {
        double dx, dy;
        bool opens;
    } cases[] = {{0, 0, true},    {0, -8, true},   {0, -10, true}, {30, 0, true},
                 {0, -11, false}, {0, -60, false}, {0, 40, false}};
    for (const Case &c : cases) {
        Harness h(options("丙級檢定題庫"));
        h.advance(400);
        const QPointF from = h.find("bookCard:烘焙食品")->contentBounds().center();
        h.drag(from, from + QPointF(c.dx, c.dy), 10, 200);
        h.advance(1000);
        EXPECT_EQ(h.currentScene() == "level1", c.opens) << c.dx << ", " << c.dy;
        if (c.opens)
            continue;
        // A drag must not count as a choice either, or the border would move to a book that was
        // not opened.
        EXPECT_TRUE(h.readDocument("select1.json").isEmpty()) << c.dy;
        // An upward drag moved the list; the card shows as released again.
        if (c.dy < -20) {
            // Scrolling down makes the position negative. The drag of 60 is the one case that gets
            // here; 11 is too short to expect a clear movement, and 40 downwards starts with the
            // list already at its top.
            EXPECT_LT(bookList(h)->scrollView()->contentPosition(), -20) << c.dy;
        }
        // The touch target is transparent at rest, so an alpha other than 0 would mean the card
        // still looks pressed after the drag took over.
        auto *target = qobject_cast<Shape *>(h.find("bookCard:烘焙食品"));
        EXPECT_DOUBLE_EQ(target->fillColor().a, 0) << c.dy;
    }
}

TEST(Level0, ScrollPositionIsKeptExceptComingFromTheMenu)
{
    Harness h(options("丙級檢定題庫", {{"level0YYYYY", "-150"}}));
    h.advance(400);
    ScrollView *scroll = bookList(h)->scrollView();
    EXPECT_DOUBLE_EQ(scroll->contentPosition(), -150) << "restored on the first screen";

    // Back from the chapter list: where it was left.
    const QPointF from = h.find("bookCard:中式米食加工")->contentBounds().center();
    h.drag(from, from - QPointF(0, 120), 10, 400);
    // Long enough for the list to come to rest. If it were still moving, the position read next
    // would differ from the one stored when the book opens.
    h.advance(3000);
    const double left = scroll->contentPosition();
    // Makes sure the drag really moved the list, as otherwise the checks below would pass with the
    // position from the start file.
    ASSERT_LT(left, -150);
    ASSERT_TRUE(h.tap("中式米食加工"));
    ASSERT_EQ(h.currentScene(), "level1");
    // Stored with 14 significant digits.
    EXPECT_NEAR(h.app().store().readKeyNumber("level0YYYYY").value_or(1), left, 1e-9);
    returnToBookList(h);
    EXPECT_NEAR(bookList(h)->scrollView()->contentPosition(), left, 1e-9);

    // Back from the settings, after the level0 scene had been removed: the same.
    ASSERT_TRUE(h.tap("settingButton"));
    ASSERT_EQ(h.currentScene(), "setting");
    // Without the old scene the list has to be built anew, so the position cannot simply survive
    // in the old scroll view.
    h.composer().removeScene("level0");
    returnToBookList(h);
    EXPECT_NEAR(bookList(h)->scrollView()->contentPosition(), left, 1e-9);

    // From the category menu, the top, even for the same category.
    ASSERT_TRUE(h.tap("categoryButton"));
    ASSERT_TRUE(h.tap("丙級檢定題庫"));
    ASSERT_EQ(h.currentScene(), "level0");
    EXPECT_DOUBLE_EQ(bookList(h)->scrollView()->contentPosition(), 0);
}

TEST(Level0, RestoredScrollPositionIsClampedToTheList)
{
    // One stored position for every category: a long list's position shown on a short one.
    const struct {
        // A position beyond the end stops at the bottom and a positive one at the top. The last
        // text is too large for a double, whose limit is about 1.8e308, and must give the top,
        // unlike -1e9, which is a usable number and gives the bottom.
        const char *category, *stored;
        bool atBottom; ///< false: at the top
    } cases[] = {{"四技二專統測", "-3000", true},
                 {"丙級檢定題庫", "-1e9", true},
                 {"丙級檢定題庫", "250", false},
                 {"乙級檢定題庫", "-1e400", false}};
    for (const auto &c : cases) {
        Harness h(options(c.category, {{"level0YYYYY", c.stored}}));
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "level0") << c.category;
        ScrollView *scroll = bookList(h)->scrollView();
        // The lowest position is the view height less the content height: a view of 400 on content
        // of 1585 would give -1185. Content shorter than the view gives 0, so top and bottom are
        // then the same.
        const double bottom = std::min(0.0, scroll->viewHeight() - scroll->scrollHeight());
        EXPECT_DOUBLE_EQ(scroll->contentPosition(), c.atBottom ? bottom : 0)
            << c.category << " " << c.stored;
        // A card is in view, not only the header.
        const QRectF view(scroll->x(), scroll->y(), scroll->viewWidth(), scroll->viewHeight());
        bool cardInView = false;
        for (const QString &title : h.app().globals().bookList)
            if (DisplayObject *card = h.find("bookCard:" + title))
                cardInView = cardInView || view.intersects(card->contentBounds());
        EXPECT_TRUE(cardInView) << c.category << " " << c.stored;
    }
}

TEST(Level0, RatingPromptAtTheHundredthVisitYesAddsFiveHundred)
{
    // Showing the first screen counts as a visit, so 99 in the file becomes 100 and brings up the
    // prompt without a hundred round trips.
    Harness h(options("丙級檢定題庫", {{"openTimes", "99"}}));
    h.advance(400);
    EXPECT_EQ(h.readDocument("openTimes"), "100");
    ASSERT_NE(h.find("給予評分"), nullptr) << h.visibleTexts().join(" | ").toStdString();
    EXPECT_NE(h.find("喜歡這個APP嗎?\n希望您可以給我們評分唷!"), nullptr);
    ASSERT_TRUE(h.tap("YES"));
    EXPECT_EQ(h.find("給予評分"), nullptr);
    // Agreeing adds 500 to the stored count, 100 + 500 = 600, which carries it past the prompts at
    // 300 and 500.
    EXPECT_EQ(h.readDocument("openTimes"), "600");
    const QList<StoreRequest> requests = h.native().storeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, StoreRequest::Kind::Rate);
    EXPECT_EQ(requests[0].androidPackage, h.app().globals().input_androidAppPackageName);
    EXPECT_EQ(requests[0].iosId, h.app().globals().input_iOSAppId);

    // The count now runs from 600: no prompt at 601, the next one at 2500.
    ASSERT_TRUE(h.tap("settingButton"));
    returnToBookList(h);
    EXPECT_EQ(h.readDocument("openTimes"), "601");
    EXPECT_EQ(h.find("給予評分"), nullptr);
    // Writing the key directly skips almost 1900 visits. It works because the count is read from
    // the store at each visit, so the next return makes it 2500.
    h.app().store().writeKeyFile("openTimes", 2499);
    ASSERT_TRUE(h.tap("settingButton"));
    returnToBookList(h);
    EXPECT_NE(h.find("給予評分"), nullptr);
}

TEST(Level0, DecliningKeepsThePromptsAtThreeHundredAndFiveHundred)
{
    Harness h(options("丙級檢定題庫", {{"openTimes", "99"}}));
    h.advance(400);
    ASSERT_NE(h.find("給予評分"), nullptr);
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(h.find("給予評分"), nullptr);
    // Declining leaves the count alone, unlike agreeing, and sends no store request; the later
    // prompts therefore still lie ahead.
    EXPECT_EQ(h.readDocument("openTimes"), "100");
    EXPECT_TRUE(h.native().storeRequests().isEmpty());

    // Every visit up to the 500th, through the settings button and back.
    std::vector<int> prompted;
    // One round trip adds one to the count, so the loop variable equals the stored count after
    // each return. The final check for 500 confirms that no visit was lost or counted twice, and
    // that the two further refusals added nothing.
    for (int visit = 101; visit <= 500; ++visit) {
        ASSERT_TRUE(h.tap("settingButton"));
        returnToBookList(h);
        if (h.find("給予評分")) {
            prompted.push_back(visit);
            ASSERT_TRUE(h.tap("NO"));
        }
    }
    EXPECT_EQ(prompted, std::vector<int>({300, 500}));
    EXPECT_EQ(h.readDocument("openTimes"), "500");
}

TEST(Level0, NoRatingPromptWithoutBothStoreIdentifiers)
{
    // Each pass empties one identifier and keeps the other, so the prompt has to depend on both,
    // whichever platform the app runs on.
    for (const bool android : {false, true}) {
        Harness h(options("丙級檢定題庫", {{"openTimes", "99"}}));
        (android ? h.app().globals().input_androidAppPackageName
                 : h.app().globals().input_iOSAppId) = QString();
        // The first screen is built during this step. The identifier has to be emptied before it,
        // since the visit that reaches 100 is this very first one.
        h.advance(400);
        EXPECT_EQ(h.readDocument("openTimes"), "100");
        EXPECT_EQ(h.find("給予評分"), nullptr) << "android id missing: " << android;
    }
}

TEST(Level0, CategoryWithoutBooksOpensTheMenu)
{
    // A name that matches no category and one made of spaces must both lead to the menu and not to
    // an empty list. The visit is counted all the same, from no file to 1.
    for (const QByteArray &stored : {QByteArray("已不存在的類別"), QByteArray("  ")}) {
        Harness h(options(stored));
        h.advance(400);
        EXPECT_EQ(h.currentScene(), "covermenu") << stored.toStdString();
        EXPECT_TRUE(h.app().globals().bookList.isEmpty());
        EXPECT_EQ(h.readDocument("openTimes"), "1") << "the build still ran";
    }
}

TEST(Level0, HeaderButtonsLeadToTheMenuAndTheSettings)
{
    Harness h(options("乙級檢定題庫"));
    h.advance(400);
    ASSERT_TRUE(h.tap("settingButton"));
    EXPECT_EQ(h.currentScene(), "setting");
    returnToBookList(h);
    ASSERT_TRUE(h.tap("categoryButton"));
    EXPECT_EQ(h.currentScene(), "covermenu");
    EXPECT_EQ(h.readDocument("select0"), "乙級檢定題庫") << "nothing chosen by going there";
}

TEST(Level0, DesktopOpeningClearsTheResumeRecordAndShowsCodes)
{
    // The record holds select11 but no book, so there is nothing to go on to and the list stays.
    // It must still be cleared once a book is opened.
    Harness h(options("丙級檢定題庫", {{"LLLLL.json", R"({"select11":2})"}}, Profile::Win));
    h.advance(400);
    ASSERT_EQ(h.currentScene(), "level0") << "an incomplete record resumes nothing";
    EXPECT_NE(h.find("07700_1"), nullptr) << "the chapter code on the card";
    ASSERT_TRUE(h.tap("烘焙食品"));
    EXPECT_EQ(h.currentScene(), "level1");
    EXPECT_EQ(jsonObject(h.readDocument("LLLLL.json")), QJsonObject());
    // The parsed comparison above would also hold for an empty or broken file. The raw text shows
    // that an empty object was really written.
    EXPECT_EQ(h.readDocument("LLLLL.json").trimmed(), "{}");
}

TEST(Level0, DesktopResumeGoesOnToTheChapterListOnTheFirstScreenOnly)
{
    const QByteArray record = R"({"select11":1,"select1":"烘焙食品","select2":3,"nowNum":5})";
    // A record of this version: the folder's question ids are those of the current banks.
    Harness h(
        options("丙級檢定題庫", {{"LLLLL.json", record}, {"idsRenamed07700", "1"}}, Profile::Win));
    // The chapter list may carry the resume on into the quiz: the way there is what counts.
    QStringList shown;
    // Connected before time advances, because the scene changes of the start happen during the
    // first step and would otherwise go unrecorded.
    QObject::connect(&h.composer(), &Composer::sceneChanged, &h.composer(),
                     [&shown](const QString &name) { shown.push_back(name); });
    h.advance(400);
    ASSERT_GE(shown.size(), 2);
    // Just the first two names are compared, since further scenes may follow at once; the list
    // must come first and lead straight to the chapters.
    EXPECT_EQ(shown.mid(0, 2), QStringList({"level0", "level1"}));
    EXPECT_EQ(h.app().globals().select11, 1);
    EXPECT_EQ(h.app().globals().select1, "烘焙食品");

    // Later visits in the run show the list, whatever the record still holds.
    returnToBookList(h);
    EXPECT_EQ(h.currentScene(), "level0");

    // The same record on the default Android profile, in a second app of its own.
    Harness phone(options("丙級檢定題庫", {{"LLLLL.json", record}}));
    phone.advance(400);
    EXPECT_EQ(phone.currentScene(), "level0") << "only the desktop build resumes";
}

TEST(Level0, Screenshots)
{
    // The pictures are made for looking at. The test checks that a picture comes out, and does not
    // compare it with an earlier one.
    struct Case {
        Profile profile;
        bool dark;
        const char *name;
    } cases[] = {{Profile::Android, false, "level0_android_light"},
                 {Profile::Android, true, "level0_android_dark"},
                 {Profile::Win, false, "level0_win_light"},
                 {Profile::Win, true, "level0_win_dark"}};
    for (const Case &c : cases) {
        // The raw string has the delimiter j because the book name ends in a closing bracket
        // followed by a quote, which would end a plain raw string too early. The star files give
        // 2%, 42% and 100%, so short, medium and full bars appear together.
        Files files{{"select1.json", R"j({"四技二專統測":"餐旅群專業(二)"})j"},
                    {"catering4y1_112_starCount.json", R"({"starCount":5,"allStarCount":200})"},
                    {"catering4y2_112_starCount.json", R"({"starCount":84,"allStarCount":200})"},
                    {"food4y1_112_starCount.json", R"({"starCount":200,"allStarCount":200})"}};
        if (c.dark)
            files.push_back({"page07_mode11", "0.95"});
        Harness h(options("四技二專統測", files, c.profile));
        h.advance(400);
        ASSERT_EQ(h.currentScene(), "level0");
        EXPECT_FALSE(h.screenshot(c.name).isEmpty());
    }
    for (const bool dark : {false, true}) {
        Files files;
        files.push_back({"openTimes", "99"});
        if (dark)
            files.push_back({"page07_mode11", "0.95"});
        Harness h(options("丙級檢定題庫", files));
        h.advance(400);
        ASSERT_NE(h.find("給予評分"), nullptr);
        EXPECT_FALSE(h.screenshot(dark ? "level0_rating_dark" : "level0_rating_light").isEmpty());
    }
    // A tall phone, whose vertical and horizontal scales differ, with a status bar, a notch
    // and a home indicator: sizes marked r follow the aspect factor, the header the top inset.
    struct Tall {
        const char *category, *name;
    } talls[] = {{"四技二專統測", "level0_android_tall_entrance"},
                 {"丙級檢定題庫", "level0_android_tall_levelC"}};
    for (const Tall &t : talls) {
        Harness::Options o = options(t.category);
        o.windowSize = Harness::tallPhone().windowSize;
        o.insets = Harness::tallPhone().insets;
        Harness h(o);
        h.advance(400);
        // With a factor of 1 the sizes that follow it would look as they do on the usual window,
        // and the picture would show nothing new.
        ASSERT_NE(h.stage().metrics().aspectFactor, 1);
        ASSERT_EQ(h.currentScene(), "level0");
        EXPECT_FALSE(h.screenshot(t.name).isEmpty());
    }
    // A long list scrolled down, with a card held down.
    Harness h(options("丙級檢定題庫"));
    h.advance(400);
    bookList(h)->scrollView()->setContentPosition(-700);
    // Taken after the scroll, because the card's place on the screen moves with the list and the
    // press has to hit where it is now.
    const QPointF held = h.find("bookCard:西餐烹調")->contentBounds().center();
    h.press(held);
    h.advance(50);
    EXPECT_FALSE(h.screenshot("level0_android_light_scrolled").isEmpty());
    // The finger stays down until the picture is taken, so that it shows the pressed card; the
    // release then ends the touch before the app is destroyed.
    h.release(held);
}

} // namespace
