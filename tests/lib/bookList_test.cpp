// The rules of the category menu and the book list, without drawing.

#include "lib/bookList.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

using namespace vastelo;
using namespace vastelo::bookList;

namespace {

std::optional<QJsonValue> json(const char *text)
{
    if (!text)
        return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson("[" + QByteArray(text) + "]");
    EXPECT_TRUE(d.isArray()) << text;
    return d.array().at(0);
}

CategoryRecord rec(const char *b, const char *c, const char *p, const char *subtitle = "")
{
    CategoryRecord r;
    r.B = QString::fromUtf8(b);
    r.C = QString::fromUtf8(c);
    r.P = QString::fromUtf8(p);
    r.subtitle = QString::fromUtf8(subtitle);
    return r;
}

TEST(BookList, StoredCategoryRowAndTheScrollBeyondTheEighthRow)
{
    const QStringList titles{"丙級檢定題庫", "乙級檢定題庫", "四技二專統測", "自訂題庫"};
    struct Case {
        const char *stored;
        int row;
    } cases[] = {{"丙級檢定題庫", 0}, {"自訂題庫", 3}, {"0", -1}, {"已不存在的類別", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(storedCategoryRow(titles, QString::fromUtf8(c.stored)), c.row) << c.stored;

    struct ScrollCase {
        int row;
        bool scrolls;
    } scrolls[] = {{-1, false}, {0, false}, {7, false}, {8, true}, {20, true}};
    for (const ScrollCase &c : scrolls)
        EXPECT_EQ(scrollsToRow(c.row), c.scrolls) << "0-based row " << c.row;
}

TEST(BookList, BooksAreTheFirstRecordsOfRunsOfTheCategory)
{
    const std::vector<CategoryRecord> table{
        rec("丙級檢定題庫", "共同科目", "90010_1"),
        rec("丙級檢定題庫", "共同科目", "90010_2"),
        rec("丙級檢定題庫", "烘焙食品", "07700_1"),
        rec("乙級檢定題庫", "烘焙食品", "07700b_1"),
        rec("乙級檢定題庫", "烘焙食品", "07700b_2"),
        rec("丙級檢定題庫", "烘焙食品", "07700_9"), // a new run of an earlier title
        rec("四技二專統測", "餐旅群專業(一)", "catering4y1_112", "觀光餐旅業導論"),
        rec("自訂題庫", "我下載的試題", "myQuiz"),
        rec("自訂題庫", "我製作的試題", "myQuiz"),
    };
    struct Case {
        const char *category;
        QStringList titles;
        QStringList codes;
    } cases[] = {
        {"丙級檢定題庫", {"共同科目", "烘焙食品", "烘焙食品"}, {"90010_1", "07700_1", "07700_9"}},
        {"乙級檢定題庫", {"烘焙食品"}, {"07700b_1"}},
        {"四技二專統測", {"餐旅群專業(一)"}, {"catering4y1_112"}},
        {"自訂題庫", {"我下載的試題", "我製作的試題"}, {"myQuiz", "myQuiz"}},
        {"0", {}, {}},
    };
    for (const Case &c : cases) {
        const auto books = booksOf(table, QString::fromUtf8(c.category));
        EXPECT_EQ(titlesOf(books), c.titles) << c.category;
        QStringList codes;
        for (const auto &b : books)
            codes.push_back(b.P);
        EXPECT_EQ(codes, c.codes) << c.category;
    }
    EXPECT_EQ(booksOf(table, "四技二專統測").front().subtitle, "觀光餐旅業導論");
    EXPECT_EQ(starFileName("90010_1"), "90010_1_starCount.json");
}

TEST(BookList, ProgressPercentFromTheStarFile)
{
    struct Case {
        const char *file; // null: no file
        int percent;
    } cases[] = {
        {nullptr, 0},
        {R"({"starCount":1,"allStarCount":200})", 0},
        {R"({"starCount":5,"allStarCount":200})", 2},
        {R"({"starCount":42,"allStarCount":100})", 42},
        {R"({"starCount":199,"allStarCount":200})", 99},
        {R"({"starCount":200,"allStarCount":200})", 100},
        {R"({"starCount":0,"allStarCount":0})", 0},
        {R"({"starCount":3,"allStarCount":0})", 0},
        {R"({"allStarCount":90})", 0},
        {R"({"starCount":3})", 0},
        // Damaged files: figures of the wrong type or out of range are absorbed.
        {R"({"starCount":"3","allStarCount":9})", 0},
        {R"({"starCount":3,"allStarCount":"9"})", 0},
        {R"({"starCount":3,"allStarCount":-9})", 0},
        {R"({"starCount":-3,"allStarCount":9})", 0},
        {R"({"starCount":900,"allStarCount":9})", 100},
        {R"([1,2])", 0},
        {R"("text")", 0},
        {"null", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressPercent(json(c.file)), c.percent) << (c.file ? c.file : "no file");
}

TEST(BookList, FillLengthDrawsOneAndTwoAsThree)
{
    struct Case {
        int percent;
        double length;
    } cases[] = {{0, 0},        {1, 3 * 2.39},   {2, 3 * 2.39}, {3, 3 * 2.39},
                 {4, 4 * 2.39}, {42, 42 * 2.39}, {100, 239}};
    for (const Case &c : cases) {
        EXPECT_NEAR(progressFillLength(c.percent), c.length, 1e-9) << c.percent;
        EXPECT_EQ(percentText(c.percent), QString::number(c.percent) + "%") << c.percent;
    }
}

TEST(BookList, FillColourIsALightShadeExceptTurquoiseAndDark)
{
    const platform::Color blue{89 / 255.0, 157 / 255.0, 222 / 255.0, 1};
    const platform::Color shade = progressFillColor(blue.r, blue.g, blue.b, false);
    EXPECT_EQ(shade, lightShade(blue));
    EXPECT_GT(shade.r, blue.r);
    EXPECT_LT(shade.r, 1);
    EXPECT_NEAR(lightShade(platform::Color::grey(0.4)).r, 0.6, 1e-9);

    // Only the red of 253/255 takes the turquoise; its neighbours keep their shade.
    const platform::Color turquoise = progressFillColor(253 / 255.0, 0.4, 0.5, false);
    struct Case {
        double red;
        bool turquoise;
    } cases[] = {{253 / 255.0, true},  {0.992155, true}, {252 / 255.0, false},
                 {254 / 255.0, false}, {0.99215, false}, {0.99216, false}};
    for (const Case &c : cases) {
        const platform::Color got = progressFillColor(c.red, 0.4, 0.5, false);
        EXPECT_EQ(got == turquoise, c.turquoise) << c.red;
        if (!c.turquoise) {
            EXPECT_EQ(got, lightShade({c.red, 0.4, 0.5, 1})) << c.red;
        }
    }
    EXPECT_NE(turquoise, lightShade({253 / 255.0, 0.4, 0.5, 1}));

    // Dark mode: one fixed colour whatever the theme, the turquoise theme included.
    const platform::Color dark = progressFillColor(blue.r, blue.g, blue.b, true);
    EXPECT_EQ(progressFillColor(253 / 255.0, 0.4, 0.5, true), dark);
    EXPECT_EQ(progressFillColor(0.9, 0.1, 0.1, true), dark);
    EXPECT_NE(dark, shade);
}

TEST(BookList, LastOpenedBookPerCategory)
{
    const char *file = R"({"丙級檢定題庫":"烘焙食品","乙級檢定題庫":"西餐烹調"})";
    struct Case {
        const char *file;
        const char *category;
        const char *book;
    } cases[] = {
        {file, "丙級檢定題庫", "烘焙食品"},
        {file, "乙級檢定題庫", "西餐烹調"},
        {file, "四技二專統測", ""},
        {nullptr, "丙級檢定題庫", ""},
        {R"({"丙級檢定題庫":3})", "丙級檢定題庫", ""},
        {R"(["丙級檢定題庫","烘焙食品"])", "丙級檢定題庫", ""},
        {"null", "丙級檢定題庫", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lastOpenedBook(json(c.file), QString::fromUtf8(c.category)),
                  QString::fromUtf8(c.book))
            << (c.file ? c.file : "no file") << " " << c.category;
}

TEST(BookList, OpeningABookSetsOnlyItsCategorysEntry)
{
    struct Case {
        const char *before;
        const char *after;
    } cases[] = {
        {nullptr, R"({"丙級檢定題庫":"烘焙食品"})"},
        {R"({"乙級檢定題庫":"西餐烹調"})",
         R"({"丙級檢定題庫":"烘焙食品","乙級檢定題庫":"西餐烹調"})"},
        {R"({"丙級檢定題庫":"共同科目"})", R"({"丙級檢定題庫":"烘焙食品"})"},
        {R"([1,2,3])", R"({"丙級檢定題庫":"烘焙食品"})"},
        {R"("text")", R"({"丙級檢定題庫":"烘焙食品"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withOpenedBook(json(c.before), "丙級檢定題庫", "烘焙食品"),
                  json(c.after)->toObject())
            << (c.before ? c.before : "no file");
}

TEST(BookList, RatingPromptAtFixedVisitsWithBothStoreIdentifiers)
{
    struct Case {
        double visit;
        bool asks;
    } cases[] = {{1, false},    {99, false},  {100, true},   {101, false},
                 {300, true},   {500, true},  {600, false},  {1000, false},
                 {2499, false}, {2500, true}, {3000, false}, {100.5, false}};
    for (const Case &c : cases)
        EXPECT_EQ(asksForRating(c.visit, "app.vastelo.quiz", "id1"), c.asks) << c.visit;
    for (double visit : {100.0, 300.0, 500.0, 2500.0}) {
        EXPECT_FALSE(asksForRating(visit, "", "id1")) << visit;
        EXPECT_FALSE(asksForRating(visit, "app.vastelo.quiz", "")) << visit;
    }
    // Accepting at the 100th visit leaves 600, beyond 300 and 500: the next prompt is at 2500.
    EXPECT_EQ(100 + kRatingBonus, 600);
}

TEST(BookList, OnlyAVerticalMoveOfMoreThanTenUnitsScrolls)
{
    struct Case {
        double yStart, y;
        bool scrolls;
    } cases[] = {{100, 100, false}, {100, 110, false}, {100, 110.5, true},
                 {100, 89.5, true}, {100, 91, false},  {100, 300, true}};
    for (const Case &c : cases)
        EXPECT_EQ(dragScrolls(c.yStart, c.y), c.scrolls) << c.yStart << " -> " << c.y;
}

// A text of `lines` lines of height 1.45 x size, rewrapped to fewer lines as it shrinks.
HeightAt wrapped(double lineLength, double wrapWidth)
{
    return [=](double size) {
        const double perLine = std::floor(wrapWidth / size);
        const double lines = std::ceil(lineLength / std::max(1.0, perLine));
        return lines * 1.45 * size;
    };
}

TEST(BookList, TitleAndSubtitleFittingSteps)
{
    const double h = 83.3;
    // A constant height stops each phase at its step limit: 15 x 0.5, then 10 x 1.
    struct Case {
        const char *what;
        HeightAt heightAt;
        double title;
    } cases[] = {
        {"fits at once", [](double) { return 20.0; }, 16.8},
        {"always just over 0.3 h only", [h](double) { return 0.3 * h + 0.1; }, 16.8 - 7.5},
        {"always over 0.45 h", [h](double) { return 0.45 * h + 0.1; }, 16.8 - 7.5 - 10},
        {"fits after three steps", [](double s) { return s > 15.4 ? 30.0 : 20.0; }, 15.3},
        {"a 10-character title", wrapped(10, 200), 16.8},
        // 30 characters: 3 lines down to 13.8, then 2 lines, still over 0.3 h at 9.3 when the
        // 15 steps are used up, but under 0.45 h, so the second phase does nothing.
        {"a 30-character title", wrapped(30, 200), 9.3},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(fitBookTitle(16.8, h, c.heightAt), c.title, 1e-9) << c.what;

    struct SubCase {
        const char *what;
        HeightAt heightAt;
        double size;
    } subs[] = {
        {"fits", [](double) { return 14.0; }, 9.6},
        {"never fits", [h](double) { return 0.3 * h + 1; }, 9.6 - 7.5},
        {"fits after two steps", [](double s) { return s > 8.7 ? 30.0 : 14.0; }, 8.6},
    };
    for (const SubCase &c : subs)
        EXPECT_NEAR(fitBookSubtitle(h, c.heightAt), c.size, 1e-9) << c.what;
}

} // namespace
