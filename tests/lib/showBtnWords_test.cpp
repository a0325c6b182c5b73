#include "harness/harness.h"
#include "lib/showBtnWords.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

namespace {

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

/// Shows line feeds and spaces in failure messages.
std::string visible(const QString &s)
{
    QString v = s;
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char(' '), QStringLiteral("·"));
    return v.toStdString();
}

/// A case of a rule that turns a text into another.
struct TextCase {
    const char *input; // UTF-8
    const char *expected;
};

// ---- Preparing and cutting ----

TEST(ShowBtnWords, PreparesTheTextByTable)
{
    const TextCase cases[] = {
        {"a", "a "},
        {"", " "},
        {"a；b", "a; b "},
        {"_", "_____ "},
        {"a__b", "a__________b "},
        {"a\nb", "a \n b "},
        {"a \n b", "a \n b "}, // "  \n  " shrinks back
        {"a\n\nb", "a \n  \n b "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(prepareWordText(u8(c.input)), u8(c.expected))
            << "text: " << visible(u8(c.input));
    }
}

struct TokenCase {
    const char *prepared;
    QVector<WordToken> tokens;
};

WordToken word(const char *id, WordLook look = WordLook::Normal)
{
    return WordToken{u8(id), u8(id), look, false};
}

WordToken lineBreak(const char *id = "\n ")
{
    return WordToken{u8(id), QString(), WordLook::Normal, true};
}

TEST(ShowBtnWords, CutsWordsByTable)
{
    using L = WordLook;
    const TokenCase cases[] = {
        {"Hello world ", {word("Hello "), word("world ")}},
        {"a  b ", {word("a "), word(" "), word("b ")}},
        {"a \n b ", {word("a "), lineBreak(), word("b ")}},
        {"*2. ", {word("  (2)    ", L::Marked)}},
        {"*10. ", {word("  (10)    ", L::Marked)}},
        {"1*0. ", {word("  (10)    ", L::Marked)}}, // every "*" goes, wherever it stands
        {"*11. ", {word("11. ", L::Marked)}},
        {"*0. ", {word("0. ", L::Marked)}},
        {"*2.", {word("2.", L::Marked)}}, // an unprepared tail has no space
        {"*x. ", {word("x. ", L::Marked)}},
        {"2. ", {word("2. ")}},
        {"wo*rd** ", {word("word ", L::Marked)}},
        {"H^2^O ", {word("H2O ", L::Italic)}},
        {"*^x ", {word("x ", L::Italic)}}, // the italic look wins over the red
        {"(3)* 為 ", {word("(3) ", L::Marked), word("為 ")}},
        {"_____ ", {word("_____ ")}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordTokens(u8(c.prepared)), c.tokens) << "prepared: " << visible(u8(c.prepared));
}

TEST(ShowBtnWords, AllThreeLineBreakForms)
{
    for (const char *id : {"\n ", "\n", " \n"}) {
        const WordToken t = wordToken(u8(id));
        EXPECT_TRUE(t.lineBreak) << visible(u8(id));
        EXPECT_TRUE(t.label.isEmpty()) << visible(u8(id));
    }
}

TEST(ShowBtnWords, WordsToLookUpByTable)
{
    const struct {
        const char *id;
        std::optional<const char *> word;
    } cases[] = {
        {"  (2)    ", "(2)"},     {"word ", "word"},        {"a　b ", "ab"},
        {"110年 ", std::nullopt}, {"_____ ", std::nullopt}, {" ", std::nullopt},
        {"　 ", std::nullopt},    {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto w = wordToLookUp(u8(c.id));
        if (c.word)
            EXPECT_EQ(w.value_or(QString()), u8(*c.word)) << "id: " << visible(u8(c.id));
        else
            EXPECT_FALSE(w.has_value()) << "id: " << visible(u8(c.id));
    }
}

TEST(ShowBtnWords, EnglishQuestionTextByTable)
{
    const TextCase cases[] = {
        {"a____b", "a_b"},
        {"a_________________b", "a__b"}, // 17 underscores: four halvings leave two
        {"a_b", "a_b"},
        {"2", "(2)* 為"},
        {"10為", "(10)* 為"},
        {"11", "11"},
        {"0", "0"},
        {"2為何", "2為何"},
        {"(3)為何", "(3)* 為何"},
        {"Which (A)為 true?", "Which (A)* 為 true?"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(englishQuestionText(u8(c.input)), u8(c.expected)) << "Q: " << c.input;
}

// ---- The line layout, with words 10 units per character ----

double tenPerCharacter(const QString &label, WordLook)
{
    return 10.0 * double(label.size());
}

struct Place {
    double x, y;
};

struct LayoutCase {
    const char *name;
    const char *text; // raw, prepared by the case
    double left, lineWidth;
    std::vector<Place> places;
    double lastY;
};

TEST(ShowBtnWords, LaysOutLinesByTable)
{
    // Font size 10 and r 1.5: a line step of 1.318 x 15, a further 0.9 x 15 after a break.
    const double step = 1.318 * 15, gap = 0.9 * 15;
    const LayoutCase cases[] = {
        {"one line", "ab cd", 0, 100, {{0, 0}, {30, 0}}, 0},
        // "abc " is 40 wide: the third would end at 120 > 106, so the line wraps and its 20
        // free units go into its one gap.
        {"wrapped line is justified", "abc abc abc", 0, 100, {{0, 0}, {60, 0}, {0, step}}, step},
        // The limit is the line width + 6 measured from 0, not from the left edge.
        {"ending at line width + 6 still fits", "abcd abcd", 6, 100, {{6, 0}, {56, 0}}, 0},
        {"one more unit wraps", "abcd abcd", 7, 100, {{7, 0}, {7, step}}, step},
        {"line feed: not stretched",
         "abc abc\nabc",
         0,
         100,
         {{0, 0}, {40, 0}, {-5, step}, {-5, step + gap}},
         step + gap},
        {"line feed at the end",
         "ab\n",
         0,
         100,
         {{0, 0}, {-5, step}, {-5, step + gap}},
         step + gap},
        // After a line break the words follow it; when that line wraps, the first word moves
        // just 1 unit from the break and the others share the free space: 100 - 70 over 2.
        {"wrapped line after a break",
         "x\nabc ab abcdefg",
         0,
         100,
         {{0, 0}, {-5, step}, {-4, step + gap}, {51, step + gap}, {0, 2 * step + gap}},
         2 * step + gap},
        {"word wider than the line", "abcdefghijklmn ab", 0, 100, {{0, 0}, {0, step}}, step},
        {"two spaces give a space word", "ab  cd", 0, 100, {{0, 0}, {30, 0}, {40, 0}}, 0},
    };
    for (const auto &c : cases) {
        const auto tokens = wordTokens(prepareWordText(u8(c.text)));
        const WordLayout layout =
            layoutWords(tokens, c.left, 0, c.lineWidth, 10, 1.5, tenPerCharacter);
        ASSERT_EQ(layout.words.size(), qsizetype(c.places.size()))
            << c.name << ": " << visible(u8(c.text));
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            const PlacedWord &w = layout.words[qsizetype(i)];
            EXPECT_DOUBLE_EQ(w.x, c.places[i].x) << c.name << ", word " << i;
            EXPECT_DOUBLE_EQ(w.y, c.places[i].y) << c.name << ", word " << i;
            EXPECT_DOUBLE_EQ(w.width, tenPerCharacter(w.token.label, w.token.look))
                << c.name << ", word " << i;
        }
        EXPECT_DOUBLE_EQ(layout.lastY, c.lastY) << c.name;
    }
}

TEST(ShowBtnWords, JustifiedLineEndsAtTheLineWidth)
{
    const auto tokens = wordTokens(prepareWordText(u8("aa bbb c dddd ee ffff ggg")));
    const WordLayout layout = layoutWords(tokens, 7, 30, 100, 16, 1, tenPerCharacter);
    // "aa ", "bbb " and "c " fit (90 wide from 7); "dddd " would end at 147 > 106. The 10
    // free units go into the two gaps.
    ASSERT_GE(layout.words.size(), 4);
    const PlacedWord &last = layout.words[2];
    EXPECT_DOUBLE_EQ(last.x + last.width, 7 + 100.0) << "right edge of the first line";
    EXPECT_DOUBLE_EQ(layout.words[3].x, 7) << "second line starts at the left edge";
    EXPECT_DOUBLE_EQ(layout.words[3].y, 30 + 1.318 * 16) << "second line is one step lower";
}

// ---- Drawing as buttons ----

struct DrawnWord {
    Button *button;
    double left, right, y;
};

struct ShowBtnWordsDrawing : ::testing::Test {
    Harness h{Harness::emptyStage()};
    Globals g;
    ScrollView *scroll = nullptr;
    QStringList lookedUp;
    double lastY = 0;

    void SetUp() override { g.mainBgColor = 1; }

    void draw(const QString &text, double left = 6, double top = 20, double lineWidth = 308)
    {
        ScrollViewOptions options;
        options.scrollHeight = 2000;
        scroll = new ScrollView(h.stage().root(), options);
        lastY = showBtnWords2(g, text, left, top, lineWidth, scroll->content(),
                              [this](const QString &w) { lookedUp.append(w); });
        h.advance(20);
    }

    /// The word button labelled `label` (the harness finds its label in front of it).
    Button *button(const QString &label) const
    {
        for (DisplayObject *o : scroll->content()->children()) {
            auto *b = qobject_cast<Button *>(o);
            if (b && b->label() == label)
                return b;
        }
        return nullptr;
    }

    std::vector<DrawnWord> words() const
    {
        std::vector<DrawnWord> out;
        for (DisplayObject *o : scroll->content()->children()) {
            if (auto *b = qobject_cast<Button *>(o))
                out.push_back({b, b->x() - b->width() / 2, b->x() + b->width() / 2, b->y()});
        }
        return out;
    }
};

TEST_F(ShowBtnWordsDrawing, MarkedNumberShowsRedAndLooksUpInParentheses)
{
    draw(u8("*2. Which is right?"));
    auto *b = button(u8("  (2)    "));
    ASSERT_NE(b, nullptr) << h.visibleTexts().join(u8("|")).toStdString();
    const Color red = b->labelText()->color();
    EXPECT_GT(red.r, 0.8);
    EXPECT_LT(red.g, 0.3);
    EXPECT_LT(red.b, 0.3);
    ASSERT_TRUE(h.tap(u8("  (2)    ")));
    EXPECT_EQ(lookedUp, QStringList{u8("(2)")});
    ASSERT_TRUE(h.tap(u8("Which ")));
    EXPECT_EQ(lookedUp, (QStringList{u8("(2)"), u8("Which")}));
}

TEST_F(ShowBtnWordsDrawing, LooksByMark)
{
    draw(u8("plain H^2^O bo*ld"));
    const struct {
        const char *label;
        Font font;
        bool red;
    } cases[] = {{"plain ", Font::Sans, false},
                 {"H2O ", Font::TimesItalic, false},
                 {"bold ", Font::Sans, true}};
    for (const auto &c : cases) {
        auto *b = button(u8(c.label));
        ASSERT_NE(b, nullptr) << c.label;
        EXPECT_EQ(b->labelText()->options().font, c.font) << c.label;
        EXPECT_EQ(b->labelText()->color().r > 0.5, c.red) << c.label;
        EXPECT_DOUBLE_EQ(b->labelText()->fontSize(), kWordFontSize) << c.label;
    }
}

TEST_F(ShowBtnWordsDrawing, DarkModeDrawsLightWords)
{
    g.mainBgColor = 0.05;
    draw(u8("night"));
    auto *b = button(u8("night "));
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->labelText()->color().r, 0.5);
}

TEST_F(ShowBtnWordsDrawing, BlanksYearsAndDragsLookNothingUp)
{
    draw(u8("fill _ in 110年 please"));
    EXPECT_TRUE(h.tap(u8("_____ ")));
    EXPECT_TRUE(h.tap(u8("110年 ")));
    EXPECT_TRUE(lookedUp.isEmpty()) << lookedUp.join(u8(",")).toStdString();
    // A drag that starts on a word scrolls instead: 12 units sideways stay on the word.
    auto *b = button(u8("please "));
    ASSERT_NE(b, nullptr);
    const QPointF centre = b->contentBounds().center();
    ASSERT_GT(b->width(), 30);
    h.drag(centre, centre + QPointF(12, 0), 6, 120);
    EXPECT_TRUE(lookedUp.isEmpty()) << lookedUp.join(u8(",")).toStdString();
    EXPECT_TRUE(h.tap(u8("please ")));
    EXPECT_EQ(lookedUp, QStringList{u8("please")});
}

TEST_F(ShowBtnWordsDrawing, WrappedLinesAreStretchedLinesEndedByALineFeedAreNot)
{
    const QString text = u8("The quick brown fox jumps over the lazy dog and runs far into the "
                            "quiet green hills beyond the old river\nEnd here");
    const double left = 6, lineWidth = 308;
    draw(text, left, 20, lineWidth);
    h.screenshot(QStringLiteral("showBtnWords_lines"));
    const auto drawn = words();
    ASSERT_GT(drawn.size(), 10u);
    // Lines by their words' y, in order; the line feed's empty button stands on a line of
    // its own, since the words after it go 0.9 x font size lower.
    std::vector<std::vector<DrawnWord>> lines;
    for (const DrawnWord &w : drawn) {
        if (lines.empty() || std::abs(w.y - lines.back().back().y) > 0.01)
            lines.emplace_back();
        lines.back().push_back(w);
    }
    std::size_t feed = 0;
    while (feed < lines.size() && !lines[feed].front().button->label().isEmpty())
        ++feed;
    ASSERT_GE(feed, 2u) << "the text before the feed wraps";
    ASSERT_EQ(feed + 2, lines.size()) << "the feed, then one more line";
    for (std::size_t i = 0; i + 1 < feed; ++i) {
        EXPECT_NEAR(lines[i].front().left, left, 0.01) << "wrapped line " << i;
        EXPECT_NEAR(lines[i].back().right, left + lineWidth, 0.01) << "wrapped line " << i;
    }
    const std::vector<DrawnWord> &beforeFeed = lines[feed - 1];
    EXPECT_LT(beforeFeed.back().right, left + lineWidth - 1) << "line before the feed";
    for (std::size_t i = 1; i < beforeFeed.size(); ++i)
        EXPECT_NEAR(beforeFeed[i].left, beforeFeed[i - 1].right, 0.01) << "natural spacing " << i;
    ASSERT_EQ(lines[feed].size(), 1u);
    EXPECT_NEAR(lines[feed].front().left, left - 5, 0.01) << "the line feed stands 5 left";
    // r is 1 on this stage.
    EXPECT_NEAR(lines[feed].front().y - beforeFeed.front().y, 1.318 * 16, 0.01);
    EXPECT_NEAR(lines.back().front().y - lines[feed].front().y, 0.9 * 16, 0.01);
    EXPECT_NEAR(lines.back().front().left, left - 5, 0.01) << "words follow the feed";
    EXPECT_NEAR(lastY, lines.back().back().y, 0.01) << "returns the last line's y";
}

TEST_F(ShowBtnWordsDrawing, WidthsAreThoseOfTheDrawnLabels)
{
    draw(u8("alpha beta"));
    for (const DrawnWord &w : words()) {
        EXPECT_NEAR(w.right - w.left, w.button->labelText()->width(), 0.01)
            << w.button->label().toStdString();
        EXPECT_NEAR(w.button->labelText()->contentBounds().left(), w.left, 0.01)
            << w.button->label().toStdString();
    }
    // The trailing space is part of a word's width, so words do not touch.
    auto *alpha = button(u8("alpha "));
    ASSERT_NE(alpha, nullptr);
    Text probe(scroll->content(), u8("alpha"), 0, 0, TextOptions{Font::Sans, kWordFontSize});
    EXPECT_GT(alpha->width(), probe.width() + 1);
}

} // namespace
