#include "lib/explanation.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vastelo;

namespace {

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

/// An "exists" predicate that knows the given files.
FileExists filesAre(const QStringList &files)
{
    const QSet<QString> set(files.begin(), files.end());
    return [set](const QString &path) { return set.contains(path); };
}

Question question(const char *number, std::optional<const char *> link)
{
    Question q;
    q.N = QString::fromUtf8(number);
    if (link)
        q.Link = QString::fromUtf8(*link);
    return q;
}

// ---- Letters and lines ----

struct RewriteCase {
    const char *text;
    std::vector<int> order; // record index (1 = A) per display position
    const char *expected;
};

TEST(Explanation, RewritesRecordLettersToDisplayLetters)
{
    const RewriteCase cases[] = {
        // Shown as C, A, D, B: C is displayed as A, A as B, D as C, B as D.
        {"(A)甲\n(B)乙\n(C)丙\n(D)丁\n", {3, 1, 4, 2}, "(B)甲\n(D)乙\n(A)丙\n(C)丁\n"},
        {"答案為(C)", {3, 1, 4, 2}, "答案為(A)"},
        // B -> A, C -> B, A -> C at once: rewriting one after the other would chain.
        {"(A)(B)(C)", {2, 3, 1}, "(C)(A)(B)"},
        {"(A)(B)(C)(D)", {1, 2, 3, 4}, "(A)(B)(C)(D)"},
        {"(A)x (A)y", {2, 1}, "(B)x (B)y"},
        // Letters that are no option of the question, and other forms, stay.
        {"(E) (c) A) (AB)", {2, 1, 3, 4}, "(E) (c) A) (AB)"},
        {"（A）全形", {2, 1}, "（A）全形"},
        {"(A)甲", {}, "(A)甲"},
        {"", {2, 1}, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rewriteOptionLetters(u8(c.text), c.order), u8(c.expected))
            << "text: " << c.text << ", order size " << c.order.size();
    }
}

struct ReorderCase {
    const char *name;
    const char *text;
    int optionCount;
    const char *expected;
};

TEST(Explanation, PutsOptionLinesInLetterOrder)
{
    const ReorderCase cases[] = {
        {"two lines swapped", "(B)乙\n(A)甲\n", 2, "(A)甲\n(B)乙\n"},
        {"lines around stay", "說明\n(B)乙\n(A)甲\n結語", 2, "說明\n(A)甲\n(B)乙\n結語"},
        {"missing final line break", "(A)x\n(B)y", 2, "(A)x\n(B)y\n"},
        {"last line cut from the end", "(B)y\n(A)x", 2, "(A)x\n(B)y\n"},
        // The first "(B)" is a mention in the first sentence: it and the rest of its line are
        // B's piece, and the pieces go where D's was cut.
        {"mention of B first", "本題選(B)，理由如下\n(A)錯\n(B)對\n(C)錯\n(D)錯\n", 4,
         "本題選(B)對\n(A)錯\n(B)，理由如下\n(C)錯\n(D)錯\n"},
        {"a letter absent", "(C)z\n(A)x\n", 3, "(A)x\n(C)z\n"},
        {"only the first k letters", "(B)b\n(A)a\n(C)c\n", 2, "(A)a\n(B)b\n(C)c\n"},
        {"no options", "(B)b\n(A)a", 0, "(B)b\n(A)a"},
        {"no option lines", "只是說明", 4, "只是說明"},
        {"empty", "", 4, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(reorderOptionLines(u8(c.text), c.optionCount), u8(c.expected))
            << c.name << ": " << c.text;
    }
}

struct LogoCase {
    const char *number;
    bool hides;
};

TEST(Explanation, NumbersWith111To120HideTheLogo)
{
    const LogoCase cases[] = {
        {"112", true},   {"A112B", true},  {"90112", true}, {"1120", true}, {"111", true},
        {"120", true},   {"116_3", true},  {"3_115", true}, {"110", false}, {"121", false},
        {"1101", false}, {"12110", false}, {"1_12", false}, {"", false},    {"90010_1_35", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberHidesLogo(u8(c.number)), c.hides) << "number: " << c.number;
}

TEST(Explanation, OnlyAnAddressInTheLinkIsNotShown)
{
    EXPECT_TRUE(isLinkOnlyExplanation(u8("https://example.org/a")));
    EXPECT_TRUE(isLinkOnlyExplanation(u8("見 http://example.org")));
    EXPECT_FALSE(isLinkOnlyExplanation(u8("(A)對\n")));
    EXPECT_FALSE(isLinkOnlyExplanation(QString()));
}

// ---- The whole explanation ----

struct ViewCase {
    const char *name;
    const char *number;
    std::optional<const char *> link;
    std::vector<int> order;
    QStringList files;
    ExplanationView::Kind kind;
    const char *content; // the text, or the picture's path
    bool logo;
};

TEST(Explanation, ViewByTable)
{
    using Kind = ExplanationView::Kind;
    const QString picture = QStringLiteral(":/dataImage/7_DDD.PNG");
    const ViewCase cases[] = {
        {"shown C, A, D, B: (C) becomes (A) and comes first",
         "7",
         "(A)甲\n(B)乙\n(C)丙\n(D)丁",
         {3, 1, 4, 2},
         {},
         Kind::Text,
         "(A)丙\n(B)甲\n(C)丁\n(D)乙\n",
         true},
        {"natural order, final line break added",
         "7",
         "(A)對\n(B)錯",
         {1, 2},
         {},
         Kind::Text,
         "(A)對\n(B)錯\n",
         true},
        {"without options", "7", "(B)說明", {}, {}, Kind::Text, "(B)說明", true},
        {"noLogo removed and logo hidden",
         "7",
         "說明noLogo",
         {1, 2},
         {},
         Kind::Text,
         "說明",
         false},
        {"112 in the number", "90112", "說明", {1, 2}, {}, Kind::Text, "說明", false},
        {"110 in the number", "110", "說明", {1, 2}, {}, Kind::Text, "說明", true},
        {"121 in the number", "121", "說明", {1, 2}, {}, Kind::Text, "說明", true},
        {"an address", "7", "http://example.org", {1, 2}, {picture}, Kind::Nothing, "", false},
        {"picture in place of the text",
         "7",
         "說明",
         {1, 2},
         {picture},
         Kind::Picture,
         ":/dataImage/7_DDD.PNG",
         true},
        {"picture as .png",
         "7",
         std::nullopt,
         {1, 2},
         {":/dataImage/7_DDD.png"},
         Kind::Picture,
         ":/dataImage/7_DDD.png",
         true},
        {"picture with noLogo",
         "7",
         "noLogo",
         {1, 2},
         {picture},
         Kind::Picture,
         ":/dataImage/7_DDD.PNG",
         false},
        {"picture, number with 118",
         "118",
         std::nullopt,
         {1, 2},
         {":/dataImage/118_DDD.PNG"},
         Kind::Picture,
         ":/dataImage/118_DDD.PNG",
         false},
        {"nothing at all", "7", std::nullopt, {1, 2}, {}, Kind::Text, "", true},
    };
    for (const auto &c : cases) {
        const Question q = question(c.number, c.link);
        const ExplanationView view =
            explanationView(q, c.order, false, SharedPictures{}, filesAre(c.files));
        EXPECT_EQ(view.kind, c.kind) << c.name;
        const QString content = c.kind == Kind::Picture ? view.picture : view.text;
        EXPECT_EQ(content, u8(c.content)) << c.name;
        EXPECT_EQ(view.logo, c.logo) << c.name;
    }
}

TEST(Explanation, NoLogoSurvivesInTheQuestion)
{
    // The question keeps its marker, so an explanation opened again also has no logo.
    const Question q = question("7", "說明noLogo");
    const auto files = filesAre({});
    EXPECT_FALSE(explanationView(q, {1, 2}, false, {}, files).logo);
    EXPECT_EQ(q.Link.value_or(QString()), u8("說明noLogo"));
    EXPECT_FALSE(explanationView(q, {1, 2}, false, {}, files).logo);
}

struct PresenceCase {
    const char *name;
    std::optional<const char *> link;
    QStringList files;
    bool has;
};

TEST(Explanation, PresenceLooksAtTheLinkAndTheDDDPngOnly)
{
    const PresenceCase cases[] = {
        {"text", "(A)對", {}, true},
        {"an address counts as an explanation", "http://example.org", {}, true},
        {"picture _DDD.PNG", std::nullopt, {":/dataImage/9_DDD.PNG"}, true},
        {"picture only as .png", std::nullopt, {":/dataImage/9_DDD.png"}, false},
        {"picture only as .jpg", std::nullopt, {":/dataImage/9_DDD.jpg"}, false},
        {"empty link", "", {}, false},
        {"nothing", std::nullopt, {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hasExplanation(question("9", c.link), filesAre(c.files)), c.has) << c.name;
}

// ---- Pictures ----

TEST(Explanation, PictureNames)
{
    EXPECT_EQ(pictureName("12", PictureKind::Question), u8("12_Q"));
    EXPECT_EQ(pictureName("12", PictureKind::Main), u8("12"));
    EXPECT_EQ(pictureName("12", PictureKind::Option, QLatin1Char('C')), u8("12_C"));
    EXPECT_EQ(pictureName("12", PictureKind::Explanation), u8("12_DDD"));
}

struct CandidateCase {
    const char *name;
    const char *picture;
    PictureKind kind;
    bool desktop;
    QStringList expected;
};

TEST(Explanation, PictureCandidatesInOrder)
{
    const SharedPictures shared{{u8("5_Q"), u8("4_Q.PNG")},
                                {u8("5"), u8("4.PNG")},
                                {u8("5_A"), u8("4_A.PNG")},
                                {u8("5_DDD"), u8("4_DDD.PNG")}};
    auto in = [](const char *folder, const char *base) {
        const QString f = u8(folder) + u8(base);
        return QStringList{f + ".png", f + ".PNG", f + ".jpg"};
    };
    const char *pics = ":/dataImage/";
    const char *news = ":/dataImageNew/";
    const CandidateCase cases[] = {
        {"question, phone", "3_Q", PictureKind::Question, false, in(pics, "3_Q")},
        {"question, desktop", "3_Q", PictureKind::Question, true,
         in(pics, "3_Q") + in(news, "3_Q")},
        {"shared question", "5_Q", PictureKind::Question, false,
         in(pics, "5_Q") + QStringList{":/dataImage/4_Q.PNG"}},
        {"shared main, desktop", "5", PictureKind::Main, true,
         in(pics, "5") + in(news, "5") + QStringList{":/dataImage/4.PNG"}},
        {"option: no shared table", "5_A", PictureKind::Option, true,
         in(pics, "5_A") + in(news, "5_A")},
        {"explanation: no new folder, no table", "5_DDD", PictureKind::Explanation, true,
         in(pics, "5_DDD")},
        {"extension taken off", "3_Q.png", PictureKind::Question, false, in(pics, "3_Q")},
        {"upper-case extension", "3.PNG", PictureKind::Main, false, in(pics, "3")},
        {".jpg taken off", "3.jpg", PictureKind::Main, false, in(pics, "3")},
        {"only one extension", "3.PNG.jpg", PictureKind::Main, false, in(pics, "3.PNG")},
        {"shared, named with extension", "5.png", PictureKind::Main, false,
         in(pics, "5") + QStringList{":/dataImage/4.PNG"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pictureCandidates(u8(c.picture), c.kind, c.desktop, shared), c.expected)
            << c.name;
    }
}

struct FindCase {
    const char *name;
    const char *picture;
    PictureKind kind;
    bool desktop;
    QStringList files;
    std::optional<const char *> found;
};

TEST(Explanation, FindsTheFirstPictureThatExists)
{
    const SharedPictures shared{{u8("5"), u8("4.PNG")}};
    const FindCase cases[] = {
        {".PNG before .jpg",
         "3",
         PictureKind::Main,
         false,
         {":/dataImage/3.jpg", ":/dataImage/3.PNG"},
         ":/dataImage/3.PNG"},
        {".png before .PNG",
         "3",
         PictureKind::Main,
         false,
         {":/dataImage/3.PNG", ":/dataImage/3.png"},
         ":/dataImage/3.png"},
        {"only .jpg", "3", PictureKind::Main, false, {":/dataImage/3.jpg"}, ":/dataImage/3.jpg"},
        {"new folder on the desktop",
         "3",
         PictureKind::Main,
         true,
         {":/dataImageNew/3.png"},
         ":/dataImageNew/3.png"},
        {"no new folder on a phone",
         "3",
         PictureKind::Main,
         false,
         {":/dataImageNew/3.png"},
         std::nullopt},
        {"own picture before the shared one",
         "5",
         PictureKind::Main,
         false,
         {":/dataImage/5.jpg", ":/dataImage/4.PNG"},
         ":/dataImage/5.jpg"},
        {"shared picture",
         "5",
         PictureKind::Main,
         false,
         {":/dataImage/4.PNG"},
         ":/dataImage/4.PNG"},
        {"shared file missing too", "5", PictureKind::Main, false, {}, std::nullopt},
        {"missing", "3", PictureKind::Question, true, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto found =
            findPicture(u8(c.picture), c.kind, c.desktop, shared, filesAre(c.files));
        if (c.found)
            EXPECT_EQ(found.value_or(QString()), u8(*c.found)) << c.name;
        else
            EXPECT_FALSE(found.has_value()) << c.name << ": " << found->toStdString();
    }
}

TEST(Explanation, ParsesTheSharedPictureTable)
{
    const struct {
        const char *name;
        const char *json;
        SharedPictures expected;
    } cases[] = {
        {"two entries",
         R"({"nameArray": {"2": "1.PNG", "3_Q": "1_Q.PNG"}})",
         {{u8("2"), u8("1.PNG")}, {u8("3_Q"), u8("1_Q.PNG")}}},
        {"a value that is no text",
         R"({"nameArray": {"2": 1, "3": "1.PNG"}})",
         {{u8("3"), u8("1.PNG")}}},
        {"no nameArray", R"({"other": {"2": "1.PNG"}})", {}},
        {"not JSON", "{nameArray", {}},
        {"an array", R"(["2", "1.PNG"])", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseSharedPictures(QByteArray(c.json)), c.expected) << c.name;
}

TEST(Explanation, TheBuildsSharedPictureTable)
{
    const SharedPictures table = loadSharedPictures();
    EXPECT_EQ(table.size(), 12);
    EXPECT_EQ(table.value(u8("90010_1_35")), u8("90010_1_33.PNG"));
    EXPECT_EQ(table.value(u8("90010_2_10_Q")), u8("90010_2_9_Q.PNG"));
    // Every entry leads to a picture of the build, found by the question's own name.
    const FileExists exists = [](const QString &path) { return QFile::exists(path); };
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const PictureKind kind =
            it.key().endsWith(u8("_Q")) ? PictureKind::Question : PictureKind::Main;
        EXPECT_EQ(findPicture(it.key(), kind, false, table, exists).value_or(QString()),
                  kPictureFolder + it.value())
            << it.key().toStdString();
    }
}

} // namespace
