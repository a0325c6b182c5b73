// The statistics screen on the real app booted headless: its rows, damaged or missing
// records, clearing the book's record, and the ways back.

#include "harness/harness.h"
#include "platform/widgets/tableview.h"
#include "scenes/placeholder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace platform;
using vastelo::Globals;
using vastelo::test::Harness;

namespace {

const QString kCategory = QStringLiteral("丙級檢定題庫");
const QString kBook = QStringLiteral("工業配線");
const QString kBookKey = kCategory + "_" + kBook;
const QString kOtherKey = kCategory + "_室內配線";

QJsonObject result(const QString &n, int r, int w, const QString &t)
{
    return QJsonObject{{"n", n}, {"r", r}, {"w", w}, {"t", t}};
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

/// Four results of the book, newest first, and one of another book.
QJsonObject fourResults()
{
    return QJsonObject{
        {kBookKey, QJsonArray{result("第一章 電學", 1, 0, "2026-12-24 21:05"),
                              result("第二章 配線", 2, 1, "2026-12-23 08:30"),
                              result("隨機試題", 1, 2, "2026-12-01 00:00"),
                              result("第三章 安全", 0, 5, "2025-01-09 13:59")}},
        {kOtherKey, QJsonArray{result("第九章", 3, 3, "2026-11-11 11:11")}},
    };
}

Harness::Options options(std::vector<std::pair<QString, QByteArray>> files,
                         Profile profile = Profile::Android, bool dark = false)
{
    Harness::Options o;
    o.profile = profile;
    o.files = std::move(files);
    if (dark)
        o.files.emplace_back(QStringLiteral("page07_mode11"), QByteArray("0.95"));
    return o;
}

/// Boots to the first screen, chooses the book and enters the statistics screen.
TableView *enterStatistics(Harness &h, const QString &lastWord = QString())
{
    h.advance(500);
    Globals &g = h.app().globals();
    g.select0 = kCategory;
    g.select1 = kBook;
    g.statisticsLastWord = lastWord;
    h.composer().gotoScene(QStringLiteral("statistics"));
    h.advance(16);
    EXPECT_EQ(h.currentScene(), "statistics");
    return qobject_cast<TableView *>(h.find("statisticsList"));
}

/// The texts drawn in row `i`, in drawing order.
QStringList rowTexts(TableView *list, int i)
{
    QStringList out;
    TableRow *row = list->row(i);
    if (!row || !row->view)
        return {QStringLiteral("<row %1 not drawn>").arg(i)};
    for (DisplayObject *o : row->view->children())
        if (!o->text().isEmpty())
            out << o->text();
    return out;
}

QJsonObject statistics(Harness &h)
{
    return QJsonDocument::fromJson(h.readDocument(QStringLiteral("statistics.json"))).object();
}

TEST(Statistics, RowsShowNameTimeCountsAndTheRoundedUpShare)
{
    Harness h(options({{"statistics.json", json(fourResults())}}));
    TableView *list = enterStatistics(h);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numRows(), 4);
    const QStringList expected[] = {
        {"第一章 電學", "2026-12-24 21:05", "1", "0", "100%"},
        {"第二章 配線", "2026-12-23 08:30", "2", "1", "67%"},
        {"隨機試題", "2026-12-01 00:00", "1", "2", "34%"},
        {"第三章 安全", "2025-01-09 13:59", "0", "5", "0%"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rowTexts(list, i), expected[i]) << "row " << i;
        EXPECT_DOUBLE_EQ(list->row(i)->height, 54) << "row " << i;
    }
    EXPECT_EQ(h.find("第九章"), nullptr);
    EXPECT_EQ(h.find("topBarTitle")->text(), "成績統計");
}

TEST(Statistics, TheProfilesSuffixFollowsEveryNameButTheRandomSet)
{
    Harness h(options({{"statistics.json", json(fourResults())}}));
    TableView *list = enterStatistics(h, QStringLiteral("(練習)"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numRows(), 4);
    EXPECT_EQ(rowTexts(list, 0).value(0), "第一章 電學(練習)");
    EXPECT_EQ(rowTexts(list, 2).value(0), "隨機試題");
}

TEST(Statistics, MissingEmptyOrDamagedRecordsShowWhatTheyCan)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> file;
        int rows;
    };
    const QByteArray oneOfMany =
        json({{kBookKey, QJsonArray{1, "text", QJsonObject{{"n", 5}, {"r", "x"}},
                                    result("第一章", 2, 1, "2026-12-24 21:05")}}});
    const Case cases[] = {
        {"no file", std::nullopt, 0},
        {"an empty table", "{}", 0},
        {"an empty list", json({{kBookKey, QJsonArray{}}}), 0},
        {"another book only", json({{kOtherKey, QJsonArray{result("第九章", 1, 1, "")}}}), 0},
        {"text that is no JSON", "{\"丙級", 0},
        {"a list instead of a table", "[1,2,3]", 0},
        {"the book's entry is no list", json({{kBookKey, "第一章"}}), 0},
        {"odd entries beside a good one", oneOfMany, 2},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<QString, QByteArray>> files;
        if (c.file)
            files.emplace_back(QStringLiteral("statistics.json"), *c.file);
        Harness h(options(files));
        TableView *list = enterStatistics(h);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(list->numRows(), c.rows) << c.what;
        if (c.rows == 2) {
            // Fields of the wrong type read as empty; the good result is shown as it is.
            EXPECT_EQ(rowTexts(list, 0), (QStringList{"0", "0", "0%"})) << c.what;
            EXPECT_EQ(rowTexts(list, 1),
                      (QStringList{"第一章", "2026-12-24 21:05", "2", "1", "67%"}))
                << c.what;
        }
    }
}

TEST(Statistics, ClearingAsksFirstAndRemovesOnlyThisBook)
{
    Harness h(options({{"statistics.json", json(fourResults())}}));
    TableView *list = enterStatistics(h);
    ASSERT_NE(list, nullptr);
    const QByteArray before = h.readDocument("statistics.json");

    ASSERT_TRUE(h.tap("清除紀錄"));
    EXPECT_EQ(h.find("alertTitle")->text(), "提示");
    EXPECT_EQ(h.find("alertMessage")->text(), "是否要清除紀錄 ?");
    ASSERT_TRUE(h.tap("NO"));
    EXPECT_EQ(h.find("roundedAlert"), nullptr);
    EXPECT_EQ(list->numRows(), 4);
    EXPECT_EQ(h.readDocument("statistics.json"), before);

    ASSERT_TRUE(h.tap("清除紀錄"));
    ASSERT_TRUE(h.tap("YES"));
    EXPECT_EQ(h.find("roundedAlert"), nullptr);
    EXPECT_EQ(h.currentScene(), "statistics");
    EXPECT_EQ(list->numRows(), 0);
    EXPECT_EQ(h.find("第一章 電學"), nullptr);
    const QJsonObject after = statistics(h);
    EXPECT_FALSE(after.contains(kBookKey));
    EXPECT_EQ(after.value(kOtherKey), fourResults().value(kOtherKey));

    // Built again, the screen finds nothing for the book.
    h.composer().gotoScene("level1");
    list = enterStatistics(h);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->numRows(), 0);
}

TEST(Statistics, APressedRowIsTintedAndATapDoesNothingElse)
{
    Harness h(options({{"statistics.json", json(fourResults())}}));
    TableView *list = enterStatistics(h);
    ASSERT_NE(list, nullptr);
    TableRow *row = list->row(1);
    ASSERT_TRUE(row && row->background);
    const Color rest = row->background->fillColor();
    const QByteArray before = h.readDocument("statistics.json");
    const QPointF centre = row->background->contentBounds().center();
    h.press(centre);
    h.advance(50);
    const Color pressed = row->background->fillColor();
    const Globals &g = h.app().globals();
    EXPECT_NE(pressed, rest);
    EXPECT_DOUBLE_EQ(pressed.r, g.rgb1);
    EXPECT_DOUBLE_EQ(pressed.g, g.rgb2);
    EXPECT_DOUBLE_EQ(pressed.b, g.rgb3);
    h.release(centre);
    h.advance(16);
    EXPECT_EQ(row->background->fillColor(), rest);
    EXPECT_EQ(h.currentScene(), "statistics");
    EXPECT_EQ(h.readDocument("statistics.json"), before);
}

TEST(Statistics, BackButtonAndBackKeyReturnToTheChapterList)
{
    {
        Harness h(options({}));
        enterStatistics(h);
        EXPECT_EQ(h.app().globals().previousPage, "level1");
        ASSERT_TRUE(h.tap("backBtn"));
        EXPECT_EQ(h.currentScene(), "level1");
    }
    {
        Harness h(options({}));
        // A chapter list that stays where it is, so that the key's own target is what shows.
        h.composer().registerScene("level1", [&h] {
            return std::make_unique<vastelo::PlaceholderScene>(h.app().context(), "章節");
        });
        enterStatistics(h);
        EXPECT_TRUE(h.pressBack());
        EXPECT_EQ(h.currentScene(), "level1");
    }
}

TEST(Statistics, Screenshots)
{
    for (const auto &[profile, profileName] :
         {std::pair{Profile::Android, "android"}, std::pair{Profile::Win, "win"}}) {
        for (const bool dark : {false, true}) {
            for (const bool empty : {false, true}) {
                std::vector<std::pair<QString, QByteArray>> files;
                if (!empty)
                    files.emplace_back(QStringLiteral("statistics.json"), json(fourResults()));
                Harness h(options(files, profile, dark));
                enterStatistics(h);
                const QString name =
                    QStringLiteral("statistics_%1_%2_%3")
                        .arg(empty ? "empty" : "rows", profileName, dark ? "dark" : "light");
                EXPECT_FALSE(h.screenshot(name).isEmpty());
                if (!empty) {
                    ASSERT_TRUE(h.tap("清除紀錄"));
                    EXPECT_FALSE(
                        h.screenshot(QString(name).replace("_rows_", "_clear_")).isEmpty());
                }
            }
        }
    }
}

} // namespace
