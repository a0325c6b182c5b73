// The rules behind the settings and its extras as plain functions on real files: the setting
// keys, the unlock grid and the star total, the achievement milestones, the card deck and its
// records, and the list of further apps.

#include "lib/achievements.h"
#include "lib/appearance.h"
#include "lib/cardDeck.h"
#include "lib/moreApps.h"
#include "lib/settingKeys.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <random>

// The tests feed tables of cases to the settings, appearance, achievement, card deck and app list
// functions and compare the results with literal values. Where a function reads or writes storage,
// the test plants files in a fresh directory, calls the function through a store on that
// directory, and reads the raw bytes back, so the exact stored text is checked too. Chance is
// passed in as a function, which lets the card tests fix or record the draws. The two printing
// helpers only serve failure messages; they stand at global scope because gtest finds them by
// argument-dependent lookup and QString lives there.
static std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

using namespace vastelo;

namespace {

/// A store over a fresh directory, with helpers to place files as another screen left them.
struct Docs {
    // Must stay declared before the store: members are built in order, and the store takes its
    // path from this directory. On destruction the store goes first, then the directory is
    // removed.
    QTemporaryDir dir;
    Store store{dir.path()};
    // Replaces the whole file, since WriteOnly truncates. The file closes when the helper returns,
    // so a read through the store afterwards sees the content. A failed ASSERT leaves only this
    // helper; the calling test carries on.
    void put(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The marker text keeps a file that was never written apart from one written empty, which
    // would both read as no bytes.
    QByteArray get(const QString &name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// --- Setting keys -------------------------------------------------------------------------

TEST(SettingKeys, EachCheckboxReadsItsKeyTheWayTheQuizDoes)
{
    // The label, the key, whether a missing key (read "0") shows the option on, and the
    // texts written for on and off.
    struct Case {
        const char *label, *key;
        bool onWhenMissing;
        const char *on, *off;
    } cases[] = {
        {"隨機順序出題", "setting_random", true, "0", "1"},
        {"自動將答錯的題目加到愛心", "autoSaveWrong", false, "1", "0"},
        {"答題後自動跳到下一題", "autoNextQuestion", false, "1", "0"},
        {"隨機選項順序", "setting_random_answer", true, "0", "1"},
        {"直接顯示正確答案", "setting_showAnswer", false, "1", "0"},
    };
    const auto &rows = settingKeys::checkboxes();
    // ASSERT rather than EXPECT, because the loop below indexes the cases by row number and would
    // run past their end if there were more rows.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case &c = cases[i];
        const settingKeys::Checkbox &row = rows[i];
        EXPECT_EQ(row.label, QString::fromUtf8(c.label));
        EXPECT_EQ(row.key, QString::fromUtf8(c.key));
        // A new directory for each row, so that the first read really meets a missing key and no
        // row sees another's file.
        Docs d;
        // The missing key reads "0". That is the on text of setting_random, so the option shows
        // on, but the off text of autoSaveWrong, so that one shows off.
        EXPECT_EQ(settingKeys::isOn(row, d.store.readKeyFile(row.key)), c.onWhenMissing) << c.key;
        settingKeys::setOn(d.store, row, true);
        // The raw bytes are compared before reading through isOn, because a swapped pair of texts
        // in both setOn and isOn would still agree with itself.
        EXPECT_EQ(d.get(row.key), QByteArray(c.on)) << c.key;
        EXPECT_TRUE(settingKeys::isOn(row, d.store.readKeyFile(row.key))) << c.key;
        settingKeys::setOn(d.store, row, false);
        EXPECT_EQ(d.get(row.key), QByteArray(c.off)) << c.key;
        EXPECT_FALSE(settingKeys::isOn(row, d.store.readKeyFile(row.key))) << c.key;
    }
}

TEST(SettingKeys, OnAndOffCompareAsNumbersOrTexts)
{
    const settingKeys::Checkbox &random = settingKeys::checkboxes()[0]; // off is "1"
    struct Case {
        const char *stored;
        // Only a value equal to the off text turns the option off. "1.0" and " 1" equal 1 as
        // numbers, so they count as off; an empty text and "yes" are no numbers and differ from
        // "1" as texts, so they count as on.
        bool on;
    } cases[] = {{"1", false}, {"1.0", false}, {" 1", false}, {"0", true},
                 {"2", true},  {"", true},     {"yes", true}};
    for (const Case &c : cases)
        EXPECT_EQ(settingKeys::isOn(random, QString::fromUtf8(c.stored)), c.on) << c.stored;
}

TEST(SettingKeys, FirstBuildFillsOnlyTheUnsetValues)
{
    struct Case {
        QByteArray type, number; // stored before; empty: no file
        // A stored "0" counts as unset just like a missing file, so both end as mode 1 and size
        // 80. Values such as "2" and "30" must survive, or the user's choice would be lost on
        // every opening.
        QByteArray typeAfter, numberAfter;
    } cases[] = {
        {"", "", "1", "80"},
        {"0", "0", "1", "80"},
        {"2", "30", "2", "30"},
        {"1", "100", "1", "100"},
    };
    for (const Case &c : cases) {
        Docs d;
        if (!c.type.isEmpty())
            d.put("autoNextQuestionType", c.type);
        if (!c.number.isEmpty())
            d.put("setting_quiz_number", c.number);
        settingKeys::prepare(d.store);
        EXPECT_EQ(d.get("autoNextQuestionType"), c.typeAfter) << c.type.constData();
        EXPECT_EQ(d.get("setting_quiz_number"), c.numberAfter) << c.number.constData();
    }
}

TEST(SettingKeys, ModeSwitchAlternatesAndAnyOtherValueBecomesOne)
{
    Docs d;
    d.put("autoNextQuestionType", "1");
    // The returned label names the mode just written, not the one left: going from 1 to 2 returns
    // the text for 2.
    EXPECT_EQ(settingKeys::switchAutoNextType(d.store), "答對時自動跳到下一題");
    EXPECT_EQ(d.get("autoNextQuestionType"), "2");
    EXPECT_EQ(settingKeys::switchAutoNextType(d.store), "答題後自動跳到下一題");
    EXPECT_EQ(d.get("autoNextQuestionType"), "1");
    // A value outside the two modes goes to 1, so a damaged file is repaired by a single switch.
    d.put("autoNextQuestionType", "7");
    EXPECT_EQ(settingKeys::switchAutoNextType(d.store), "答題後自動跳到下一題");
    EXPECT_EQ(d.get("autoNextQuestionType"), "1");
}

TEST(SettingKeys, WheelStartsOnTheStoredSizeOrOnEighty)
{
    EXPECT_EQ(settingKeys::quizNumbers(),
              QStringList({"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    struct Case {
        const char *stored;
        int index;
    } cases[] = {{"10", 0}, {"30", 2},  {"100", 9},  {"80", 7}, {"35", 7},
                 {"0", 7},  {"abc", 7}, {"30.0", 2}, {"110", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(settingKeys::quizNumberIndex(QString::fromUtf8(c.stored)), c.index) << c.stored;
}

TEST(SettingKeys, DarkModeWritesTheModeAndGivesTheBackground)
{
    Docs d;
    EXPECT_FALSE(settingKeys::darkModeOn(d.store));
    // The result is what remains of 1 after the stored mode: 1 - 0.95 = 0.05. That subtraction is
    // not exact in binary, hence the tolerance; switching off gives exactly 1.
    EXPECT_NEAR(settingKeys::setDarkMode(d.store, true), 0.05, 1e-12);
    EXPECT_EQ(d.get("page07_mode11"), "0.95");
    EXPECT_TRUE(settingKeys::darkModeOn(d.store));
    EXPECT_EQ(settingKeys::setDarkMode(d.store, false), 1.0);
    EXPECT_EQ(d.get("page07_mode11"), "0");
    EXPECT_FALSE(settingKeys::darkModeOn(d.store));
}

// --- Appearance -------------------------------------------------------------------------

TEST(Appearance, ComponentsAreCutNotRounded)
{
    struct Case {
        // Digits after the third decimal are dropped: 0.6156862745 gives 0.615, where rounding
        // would give 0.616. Values that are already short, such as 0.87 and 0.603, must come back
        // unchanged and not lose a thousandth to binary error.
        double in, out;
    } cases[] = {{0.34901960784, 0.349},
                 {0.6156862745, 0.615},
                 {0.8705882352, 0.87},
                 {0.9999, 0.999},
                 {1, 1},
                 {0.87, 0.87},
                 {0.0005, 0},
                 {0.603, 0.603}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(appearance::truncate3(c.in), c.out) << c.in;
}

TEST(Appearance, PaletteHoldsTheTwentyFiveColoursInOrder)
{
    const auto &p = appearance::palette();
    // Stops the test before the fixed indexes below if the palette is shorter. Index i holds the
    // colour numbered i + 1, so p[2] is colour 3.
    ASSERT_EQ(p.size(), 25u);
    EXPECT_EQ(p[0], (appearance::Rgb{0.992, 0.584, 0.729}));
    EXPECT_EQ(p[2], (appearance::Rgb{0.349, 0.615, 0.87}));
    EXPECT_EQ(p[13], (appearance::Rgb{0.737, 0.384, 0.603}));
    EXPECT_EQ(p[24], (appearance::Rgb{0.833, 0.708, 0.209}));
}

TEST(Appearance, GridsOpenOneItemPerFourHundredStars)
{
    using appearance::kFreeColours;
    using appearance::kFreeIcons;
    struct Case {
        // The open count is the free items plus one for each full 400 stars, limited to the grid.
        // At 7999 that is 5 + 19 = 24 colours and 1 + 19 = 20 icons; one more star opens the last
        // of each. A negative total must not take away a free item.
        double total;
        int openColours, openIcons;
    } cases[] = {{0, 5, 1},      {399, 5, 1},    {400, 6, 2},   {799, 6, 2}, {800, 7, 3},
                 {7999, 24, 20}, {8000, 25, 21}, {1e6, 25, 21}, {-5, 5, 1}};
    for (const Case &c : cases) {
        const auto colours = appearance::splitGrid(25, kFreeColours, c.total);
        const auto icons = appearance::splitGrid(21, kFreeIcons, c.total);
        EXPECT_EQ(int(colours.open.size()), c.openColours) << c.total;
        EXPECT_EQ(int(colours.locked.size()), 25 - c.openColours) << c.total;
        EXPECT_EQ(int(icons.open.size()), c.openIcons) << c.total;
        EXPECT_EQ(int(icons.locked.size()), 21 - c.openIcons) << c.total;
        // Open items come first in order and the locked ones follow them in order.
        for (std::size_t i = 0; i < colours.open.size(); ++i)
            EXPECT_EQ(colours.open[i], int(i) + 1);
        // At 8000 stars nothing is locked any more, and front() on an empty vector is undefined.
        if (!icons.locked.empty()) {
            EXPECT_EQ(icons.locked.front(), c.openIcons + 1);
        }
    }
    // The price is 400 for each place beyond the free ones: colour 6 is (6 - 5) * 400 = 400, and
    // icon 21 is (21 - 1) * 400 = 8000. A free item costs 0.
    EXPECT_EQ(appearance::unlockPrice(6, kFreeColours), 400);
    EXPECT_EQ(appearance::unlockPrice(25, kFreeColours), 8000);
    EXPECT_EQ(appearance::unlockPrice(21, kFreeIcons), 8000);
    EXPECT_EQ(appearance::unlockPrice(1, kFreeIcons), 0);
}

TEST(Appearance, StartColourMarksNothingUntilColourThreeIsChosen)
{
    // These are uncut components: 157 / 255 is 0.6157 while the palette holds 0.615. The match has
    // to be finer than that gap, otherwise the start colour would be marked as colour 3.
    const appearance::Rgb start{89 / 255.0, 157 / 255.0, 222 / 255.0};
    EXPECT_EQ(appearance::selectedColour(start), std::nullopt);
    const appearance::Rgb cut{appearance::truncate3(start.r), appearance::truncate3(start.g),
                              appearance::truncate3(start.b)};
    // Cutting gives 0.349, 0.615 and 0.87, which is palette entry 2 and so number 3. The answer
    // counts from 1, like the grid items.
    EXPECT_EQ(appearance::selectedColour(cut), 3);
    EXPECT_EQ(appearance::selectedColour(appearance::palette()[24]), 25);
}

TEST(Appearance, StarTotalCountsEveryRecordAndBothRewards)
{
    Docs d;
    std::vector<CategoryRecord> records(4);
    records[0].P = "bakery1";
    records[1].P = "bakery2";
    records[2].P = "myQuiz";
    records[3].P = "myQuiz"; // two records share one code: counted for each
    d.put("bakery1_starCount.json", R"({"starCount":120,"allStarCount":300})");
    // The allStarCount of 300 must not stand in for the absent starCount.
    d.put("bakery2_starCount.json", R"({"allStarCount":300})"); // no starCount: nothing
    d.put("myQuiz_starCount.json", R"({"starCount":40})");
    EXPECT_EQ(appearance::starTotal(d.store, records), 120 + 40 + 40);
    d.put("rewardStarNum", "60");
    d.put("rewardStarNum1", "6");
    EXPECT_EQ(appearance::starTotal(d.store, records), 200 + 60 + 6);
    d.put("rewardStarNum1", "not a number");
    // The broken file and the unreadable reward each count as 0 without spoiling the rest: 40 + 40
    // from the doubled record, plus the reward of 60.
    d.put("bakery1_starCount.json", "{broken");
    EXPECT_EQ(appearance::starTotal(d.store, records), 80 + 60);
    EXPECT_EQ(appearance::starTotal(d.store, {}), 60) << "the rewards alone, without records";
}

// --- Achievements -----------------------------------------------------------------------

TEST(Achievements, HoursAreCutToATenth)
{
    struct Case {
        // Milliseconds are divided by 3600000 and cut to one decimal, so 359999 is still 0 and 3 h
        // 59 min (3.98) shows 3.9. Use time is never shown as more than was reached. Whole hours
        // are written without a decimal part.
        double ms, hours;
        const char *shown;
    } cases[] = {
        {0, 0, "0 小時"},
        {359999, 0, "0 小時"},
        {360000, 0.1, "0.1 小時"},
        {(3 * 60 + 59) * 60000.0, 3.9, "3.9 小時"},
        {2 * 3600000.0, 2, "2 小時"},
        {2 * 3600000.0 - 1, 1.9, "1.9 小時"},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(achievements::hoursOfUse(c.ms), c.hours) << c.ms;
        EXPECT_EQ(achievements::valueText(achievements::hoursOfUse(c.ms), "小時"), c.shown)
            << c.ms;
    }
    EXPECT_EQ(achievements::valueText(120, "題"), "120 題");
}

TEST(Achievements, AwardAddsTheRewardsOfReachedMilestones)
{
    struct Case {
        double hours, right, answered;
        // Each of the three values earns its own milestones and the awards are summed. 900 is the
        // ceiling, as far larger values add nothing. Cutting 20 hours to 19.9 loses exactly 100,
        // the reward of the 20-hour milestone.
        int award;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 99, 0, 0},
        {0, 100, 0, 20},
        {3.9, 0, 0, 60},
        {0, 0, 1500, 20 + 40 + 60},
        {20, 2000, 4000, 900},
        {1000, 1e6, 1e6, 900},
        {19.9, 2000, 4000, 800},
    };
    for (const Case &c : cases)
        EXPECT_EQ(achievements::award({c.hours, c.right, c.answered}), c.award)
            << c.hours << " h, " << c.right << " right, " << c.answered << " answered";
}

TEST(Achievements, BarsFillInProportion)
{
    struct Case {
        // The fill is (value - left) / (right - left), held between 0 and 1: 175 between 100 and
        // 250 is 75 / 150 = 0.5. A value below its segment gives 0 and one beyond it gives 1.
        double value, left, right, fill;
    } cases[] = {{1500, 1000, 2000, 0.5}, {1000, 1000, 2000, 0}, {2000, 1000, 2000, 1},
                 {5000, 1000, 2000, 1},   {10, 100, 250, 0},     {175, 100, 250, 0.5},
                 {3.9, 2, 5, 1.9 / 3}};
    for (const Case &c : cases)
        EXPECT_NEAR(achievements::barFill(c.value, c.left, c.right), c.fill, 1e-12) << c.value;
}

TEST(Achievements, RefreshStoresTheUseTimeAndReplacesTheAward)
{
    Docs d;
    d.put("sumRightNum", "100");
    d.put("sumAllNum", "250");
    d.put("rewardStarNum", "500"); // an earlier award: replaced, never added to
    // The difference of the last two arguments is added to the stored time and the sum is cut to a
    // whole number: 7200000 + (1500.7 - 500) = 7201000.7, stored as 7201000. The hours come from
    // that sum, and 2.0003 is cut to 2.
    const auto v = achievements::refresh(d.store, "7200000", 1500.7, 500);
    EXPECT_EQ(d.get("sumUsedTime"), "7201000");
    EXPECT_EQ(v.hours, 2);
    EXPECT_EQ(v.right, 100);
    EXPECT_EQ(v.answered, 250);
    EXPECT_EQ(d.get("rewardStarNum"), "100") << "2 h: 20 + 40, 100 right: 20, 250 answers: 20";

    // With no counter files the counts read as 0, and the award and the time are still written, as
    // "0" rather than left missing.
    Docs fresh;
    const auto none = achievements::refresh(fresh.store, "0", 0, 0);
    EXPECT_EQ(none.hours + none.right + none.answered, 0);
    EXPECT_EQ(fresh.get("rewardStarNum"), "0");
    EXPECT_EQ(fresh.get("sumUsedTime"), "0");
}

TEST(Achievements, MilestoneNumbersShrinkToFitTheirCircle)
{
    // A width of 2 units per point of size: 13.3 gives 26.6, which is over 19.75.
    const double fitted = achievements::fitMilestoneLabel([](double s) { return 2 * s; }, 19.75);
    EXPECT_LE(2 * fitted, 19.75);
    // The size drops in steps of 0.3 and stops at the first that fits: 9.7 gives 19.4, while one
    // step larger, 10.0, gives 20. This line catches a search that shrinks too far.
    EXPECT_GT(2 * (fitted + 0.3), 19.75);
    EXPECT_DOUBLE_EQ(achievements::fitMilestoneLabel([](double) { return 1.0; }, 19.75), 13.3);
    // A label that never fits ends at 13.3 - 20 * 0.3 = 7.3 instead of shrinking for ever.
    // Repeated subtraction gathers rounding error, hence the tolerance.
    EXPECT_NEAR(achievements::fitMilestoneLabel([](double) { return 99.0; }, 19.75), 7.3, 1e-9)
        << "at most 20 steps";
}

// --- Card deck --------------------------------------------------------------------------

TEST(CardDeck, EveryLevelDealsEachChosenFaceTwice)
{
    // The fixed seed makes a failing deal repeat on the next run.
    std::mt19937 rng(7);
    // Both bounds are inclusive, as deal expects; with an exclusive upper bound the last entry
    // could never be drawn.
    const RandomInt randomInt = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int n = 1; n <= 3; ++n) {
        const cardDeck::Level &level = *cardDeck::level(n);
        for (int round = 0; round < 20; ++round) {
            const std::vector<int> deck = cardDeck::deal(level.cards, randomInt);
            ASSERT_EQ(int(deck.size()), level.cards) << level.title;
            std::map<int, int> count;
            for (int face : deck) {
                EXPECT_GE(face, 1);
                EXPECT_LE(face, 20);
                ++count[face];
            }
            // Half as many different faces as cards, together with the count of two for each,
            // rules out a face dealt four times or a card without a partner.
            EXPECT_EQ(int(count.size()), level.cards / 2) << level.title;
            for (const auto &[face, times] : count)
                EXPECT_EQ(times, 2) << level.title << " face " << face;
        }
    }
    // Level numbers run from 1 to 3 and others give a null pointer, so a caller with an unchecked
    // number has to test it before dereferencing.
    EXPECT_EQ(cardDeck::level(0), nullptr);
    EXPECT_EQ(cardDeck::level(4), nullptr);
}

TEST(CardDeck, ShuffleDrawsFromOneToIForEveryIDownToTwo)
{
    // Recording the draws shows the Fisher-Yates order: 20 faces, then the 2n cards.
    std::vector<std::pair<int, int>> draws;
    const RandomInt first = [&draws](int lo, int hi) {
        draws.emplace_back(lo, hi);
        return lo; // always swap with the first entry
    };
    const std::vector<int> deck = cardDeck::deal(20, first);
    // Shuffling 20 entries takes 19 draws, because the last remaining entry has nothing to swap
    // with. Dealing 20 cards makes both shuffles equally long, so one loop checks the two halves:
    // k = 0 expects (1, 20) and k = 18 expects (1, 2).
    ASSERT_EQ(draws.size(), 19u + 19u);
    for (std::size_t k = 0; k < 19; ++k) {
        EXPECT_EQ(draws[k], std::make_pair(1, 20 - int(k)));
        EXPECT_EQ(draws[19 + k], std::make_pair(1, 20 - int(k)));
    }
    std::map<int, int> count;
    for (int face : deck)
        ++count[face];
    EXPECT_EQ(count.size(), 10u);
}

TEST(CardDeck, TimesAreCutToHundredthsAndWrittenWithTwoDecimals)
{
    struct Case {
        // Both times are in milliseconds. 13309.9 - 1000 = 12309.9 ms is cut to 12.30 s, and 9 ms
        // is still 0.00 while 10 ms is 0.01.
        double start, now;
        const char *text;
    } cases[] = {{1000, 13309.9, "12.30"},
                 {0, 9, "0.00"},
                 {0, 10, "0.01"},
                 {500, 60500, "60.00"},
                 {0, 123456.78, "123.45"}};
    for (const Case &c : cases)
        EXPECT_EQ(cardDeck::timeText(cardDeck::elapsedSeconds(c.start, c.now)), c.text) << c.now;
}

TEST(CardDeck, OnlyAStrictlyFasterTimeIsANewRecord)
{
    struct Case {
        // "0", an empty text and a text that is no number all mean that there is no record yet, so
        // any time wins. Compared as a plain number, 0 could never be beaten.
        const char *record;
        double seconds;
        bool fresh;
    } cases[] = {{"0", 30, true},      {"25.50", 25.49, true}, {"25.50", 25.5, false},
                 {"25.50", 26, false}, {"", 10, true},         {"abc", 10, true}};
    for (const Case &c : cases)
        EXPECT_EQ(cardDeck::isNewRecord(c.record, c.seconds), c.fresh)
            << c.record << " vs " << c.seconds;
}

TEST(CardDeck, WinsBookTheRecordAndAlwaysTheStars)
{
    Docs d;
    const cardDeck::Level &normal = *cardDeck::level(2);
    cardDeck::Win w = cardDeck::bookWin(d.store, normal, 31.25);
    EXPECT_EQ(w.message, "使用時間 31.25 秒 (新紀錄)");
    EXPECT_EQ(d.get("cardGameRecordNormal"), "31.25");
    // The stars go to the key that starTotal adds as its second reward. Level 2 is worth 2 stars a
    // win.
    EXPECT_EQ(d.get("rewardStarNum1"), "2");
    w = cardDeck::bookWin(d.store, normal, 31.25);
    EXPECT_EQ(w.message, "使用時間 31.25 秒") << "an equal time is no new record";
    EXPECT_FALSE(w.newRecord);
    EXPECT_EQ(d.get("cardGameRecordNormal"), "31.25");
    // Slower than the record, so the record file stays at 31.25, but the stars are still added.
    w = cardDeck::bookWin(d.store, normal, 40);
    EXPECT_EQ(d.get("rewardStarNum1"), "6") << "three level-2 wins";
    // Each level keeps its record under its own key, so this faster time must leave the normal
    // record alone. The stars share one key: 6 + 3 = 9. The record is stored with two decimals, as
    // "20.50".
    cardDeck::bookWin(d.store, *cardDeck::level(3), 20.5);
    EXPECT_EQ(d.get("rewardStarNum1"), "9");
    EXPECT_EQ(d.get("cardGameRecordHard"), "20.50");
    EXPECT_EQ(d.get("cardGameRecordNormal"), "31.25");
}

TEST(CardDeck, ACardTurnsOnlyWhenFewerThanTwoAreUpAndItIsAtRest)
{
    struct Case {
        int up;
        bool faceShown;
        // A card is at rest only above a scale of 0.98, and 0.98 itself is refused. The margin
        // lets a card that is almost back to full width turn, while one in mid-turn at 0.5 ignores
        // the tap.
        double xScale;
        bool turns;
    } cases[] = {{0, false, 1, true},    {1, false, 1, true},    {2, false, 1, false},
                 {0, true, 1, false},    {1, false, 0.5, false}, {0, false, 0.98, false},
                 {0, false, 0.981, true}};
    for (const Case &c : cases)
        EXPECT_EQ(cardDeck::canTurn(c.up, c.faceShown, c.xScale), c.turns)
            << c.up << " up, face " << c.faceShown << ", scale " << c.xScale;
}

TEST(CardDeck, ThePairIsTheFirstTwoShownInDeckOrder)
{
    using P = std::optional<std::pair<int, int>>;
    // Positions count from 0, and the third shown card, at 4, is ignored. The parentheses around
    // the expected value are needed because the macro would otherwise split it at the comma inside
    // the braces.
    EXPECT_EQ(cardDeck::firstShownPair({false, true, false, true, true}), (P{{1, 3}}));
    EXPECT_EQ(cardDeck::firstShownPair({true, true}), (P{{0, 1}}));
    EXPECT_EQ(cardDeck::firstShownPair({false, true}), std::nullopt);
    EXPECT_EQ(cardDeck::firstShownPair({}), std::nullopt);
}

TEST(CardDeck, BoardHasFiveColumnsAndRowsFortySevenApart)
{
    const double top = 33;
    // Cards count from 1, five to a row and centred on x = 160, so card 5 ends the first row and
    // card 6 starts the second.
    EXPECT_DOUBLE_EQ(cardDeck::cardCentre(1, top).x, 160 - 112);
    EXPECT_DOUBLE_EQ(cardDeck::cardCentre(5, top).x, 160 + 112);
    EXPECT_DOUBLE_EQ(cardDeck::cardCentre(1, top).y, top + 35);
    EXPECT_DOUBLE_EQ(cardDeck::cardCentre(6, top).y, top + 35 + 47);
    // Card 40 lies in row (40 - 1) / 5 = 7, counted from 0, which puts its centre at 33 + 35 + 329
    // = 397.
    EXPECT_DOUBLE_EQ(cardDeck::cardCentre(40, top).y, top + 35 + 47 * 7);
    EXPECT_LT(cardDeck::cardCentre(40, top).y + 26, 480) << "the hardest board fits the screen";
}

// --- Further apps -----------------------------------------------------------------------

TEST(MoreApps, OwnPackageIsLeftOutAndTheRestKeepTheirOrder)
{
    const auto all = moreApps::decode(moreApps::listJson());
    ASSERT_GE(all.size(), 3u);
    for (const auto &app : all) {
        EXPECT_FALSE(app.A.isEmpty());
        EXPECT_TRUE(app.iOS.startsWith("id")) << app.A;
        EXPECT_FALSE(app.Android.isEmpty()) << app.A;
        EXPECT_FALSE(app.D.isEmpty()) << app.A;
    }
    const auto shown = moreApps::withoutOwn(all, "app.vastelo.quiz");
    EXPECT_EQ(shown.size(), all.size() - 1) << "the list holds this app once";
    // Walks the shortened list in step with the full one, skipping the own package, so a changed
    // order fails as well as a wrong entry.
    std::size_t k = 0;
    for (const auto &app : all) {
        if (app.Android == "app.vastelo.quiz")
            continue;
        // Stops before indexing past the end if more than the own package was removed.
        ASSERT_LT(k, shown.size());
        EXPECT_EQ(shown[k++].A, app.A);
    }
    EXPECT_EQ(moreApps::withoutOwn(all, "some.other.app").size(), all.size());
}

TEST(MoreApps, DecodingAbsorbsBadRecords)
{
    const auto apps = moreApps::decode(R"([{"A":"x","iOS":"id1","Android":"a.b","D":"d"}, 5,
                                           {"A":3}, {"A":"y","Android":"a.b"}])");
    // Of the four entries only the bare number 5 is dropped; an object with a wrong or missing
    // field stays, with that field empty.
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[1].A, "") << "a name that is not a text reads empty";
    // The entry left over is the one without a package, which must not match "a.b".
    EXPECT_EQ(moreApps::withoutOwn(apps, "a.b").size(), 1u) << "every copy of the package goes";
    EXPECT_TRUE(moreApps::decode("{not json").empty());
    // Valid JSON whose top level is an object and not an array gives an empty list, just like
    // unreadable text.
    EXPECT_TRUE(moreApps::decode(R"({"A":"x"})").empty());
}

} // namespace
