#include "lib/store.h"
#include "lib/urlEncode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vastelo;

namespace {

const QString kCambridge =
    QStringLiteral("https://dictionary.cambridge.org/zht/%E6%90%9C%E7%B4%A2/"
                   "%E8%8B%B1%E8%AA%9E-%E6%BC%A2%E8%AA%9E-%E7%B9%81%E9%AB%94/direct/?q=");
const QString kHaici = QStringLiteral("http://dict.cn/big5/");
const QString kYahoo = QStringLiteral("https://tw.dictionary.search.yahoo.com/search?p=");
const QString kOxford =
    QStringLiteral("https://www.oxfordlearnersdictionaries.com/definition/english/");
const QString kTranslate = QStringLiteral("https://translate.google.com.tw/?hl=zh-TW#en/zh-TW/");

struct EncodeCase {
    const char *input; // UTF-8
    const char *encoded;
};

TEST(UrlEncode, EncodesByTable)
{
    const EncodeCase cases[] = {
        {"well-known fact", "well%2Dknown+fact"},
        {"\n", "%0D%0A"},
        {"a\nb", "a%0D%0Ab"},
        {"\r\n", "%0D%0D%0A"}, // only the line feed is doubled
        {"Az09", "Az09"},
        {"-._~", "%2D%2E%5F%7E"},
        {"&#/?=+%;:@", "%26%23%2F%3F%3D%2B%25%3B%3A%40"},
        {"  ", "++"},
        {"a b ", "a+b+"},
        {"蘋果", "%E8%98%8B%E6%9E%9C"},
        {"é", "%C3%A9"},
        {"\t", "%09"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(urlEncode(QString::fromUtf8(c.input)), QString::fromLatin1(c.encoded))
            << "input: '" << c.input << "'";
    }
}

TEST(UrlEncode, NoTextGivesNoText)
{
    EXPECT_TRUE(urlEncode(QString()).isEmpty());
}

// Whatever a word holds, its encoded form has nothing that could end a query value or start
// another part of an address.
TEST(UrlEncode, EveryAsciiCharacterBecomesSafe)
{
    for (int c = 0; c < 128; ++c) {
        const QString encoded = urlEncode(QString(QChar(c)));
        for (const QChar e : encoded) {
            const bool safe = (e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z') ||
                              (e >= u'0' && e <= u'9') || e == u'%' || e == u'+';
            EXPECT_TRUE(safe) << "character " << c << " encodes to " << encoded.toStdString();
        }
    }
}

struct PhraseCase {
    const char *encoded;
    bool phrase;
};

TEST(UrlEncode, PhraseRuleByTable)
{
    const PhraseCase cases[] = {
        {"a+b", false},     // 3 characters: not longer than 3
        {"an+apple", true}, // "+" at the 3rd character
        {"I+am", false},    // the only "+" is the 2nd character
        {"+abc", false},    {"abc+", true},       {"ab+", false},
        {"word", false},    {"%E8%98%8B", false}, {"", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isEncodedPhrase(QString::fromLatin1(c.encoded)), c.phrase)
            << "encoded: '" << c.encoded << "'";
    }
}

struct LookupCase {
    const char *word; // UTF-8
    std::optional<double> selectDic;
    QString address; // empty: nothing opens
    const char *shown;
};

TEST(UrlEncode, LookupByTable)
{
    const LookupCase cases[] = {
        {"apple", 1, kCambridge + "apple", "apple"},
        {"apple", 2, kHaici + "apple", "apple"},
        {"apple", 3, kYahoo + "apple", "apple"},
        {"apple", 4, kOxford + "apple", "apple"},
        {"apple", 5, kTranslate + "apple", "apple"},
        {"a b", 2, kHaici + "a+b", "a+b"},
        {"an apple", 1, kTranslate + "an+apple", "an+apple"},
        {"I am", 3, kYahoo + "I+am", "I+am"},
        {"word ", 4, kOxford + "word", "word"},       // one trailing space goes
        {"word  ", 4, kTranslate + "word+", "word+"}, // two: only one goes
        {"蘋果", 4, kOxford + "%E8%98%8B%E6%9E%9C", "%E8%98%8B%E6%9E%9C"},
        {"well-known", 1, kCambridge + "well%2Dknown", "well%2Dknown"},
        {"a&b=c#d", 1, kCambridge + "a%26b%3Dc%23d", "a%26b%3Dc%23d"},
        {"an apple", std::nullopt, kTranslate + "an+apple", "an+apple"},
        {"apple", 0, QString(), ""},
        {"apple", 6, QString(), ""},
        {"apple", -1, QString(), ""},
        {"apple", 2.5, QString(), ""},
        {"apple", std::nullopt, QString(), ""},
        // A word of dots would be a "." or ".." path segment in the services that take the
        // word in their path; it opens nothing there, and is a plain value in the others.
        {".", 4, QString(), ""},
        {"..", 2, QString(), ""},
        {". ", 4, QString(), ""},
        {"..", 1, kCambridge + "%2E%2E", "%2E%2E"},
        {"...", 4, kOxford + "%2E%2E%2E", "%2E%2E%2E"},
    };
    for (const auto &c : cases) {
        const auto lookup = dictionaryLookup(QString::fromUtf8(c.word), c.selectDic);
        const QString context = QStringLiteral("word '%1', selectDic %2")
                                    .arg(QString::fromUtf8(c.word))
                                    .arg(c.selectDic ? QString::number(*c.selectDic) : "none");
        if (c.address.isEmpty()) {
            EXPECT_FALSE(lookup.has_value()) << context.toStdString();
            continue;
        }
        ASSERT_TRUE(lookup.has_value()) << context.toStdString();
        EXPECT_EQ(lookup->address, c.address) << context.toStdString();
        EXPECT_EQ(lookup->word, QString::fromLatin1(c.shown)) << context.toStdString();
    }
}

// A hostile word never moves the address off the service's page: the host, the path of the
// query services and the number of query items stay what the service's address has.
TEST(UrlEncode, HostileWordsStayInsideTheServicesAddress)
{
    const char *words[] = {"../../x",     "a/../../b", "x?y=1&z=2", "#top",   "a&q=b",
                           "http://evil", "..",        ".",         "%2E%2E", "a\nb"};
    for (int n = 1; n <= kDictionaryCount; ++n) {
        const QUrl base(dictionaryAddress(n, QStringLiteral("word")));
        for (const char *w : words) {
            const QString encoded = urlEncode(QString::fromUtf8(w));
            const QString address = dictionaryAddress(n, encoded);
            const std::string context = "dictionary " + std::to_string(n) + ", word '" + w + "'";
            if (address.isEmpty())
                continue; // a dot segment in a path service: nothing opens
            const QUrl url = QUrl(address).adjusted(QUrl::NormalizePathSegments);
            ASSERT_TRUE(url.isValid()) << context;
            EXPECT_EQ(url.scheme(), base.scheme()) << context;
            EXPECT_EQ(url.host(), base.host()) << context;
            EXPECT_EQ(url.query().count('&'), base.query().count('&')) << context;
            EXPECT_EQ(url.hasFragment(), base.hasFragment()) << context;
            const QString path = url.path(QUrl::FullyEncoded);
            const QString basePath = base.path(QUrl::FullyEncoded);
            if (base.hasQuery())
                EXPECT_EQ(path, basePath) << context;
            else // the word is the last segment
                EXPECT_EQ(path.section('/', 0, -2), basePath.section('/', 0, -2)) << context;
        }
    }
}

TEST(UrlEncode, DotSegmentsWouldLeaveThePathOfAPathService)
{
    // What the refusal above protects against: an address ending in an encoded "..".
    const QUrl up(kOxford + "%2E%2E");
    EXPECT_EQ(up.adjusted(QUrl::NormalizePathSegments).path(), QStringLiteral("/definition"))
        << up.toString().toStdString();
    EXPECT_TRUE(dictionaryAddress(4, QStringLiteral("%2E%2E")).isEmpty());
    EXPECT_TRUE(dictionaryAddress(2, QStringLiteral("%2E")).isEmpty());
    EXPECT_EQ(dictionaryAddress(5, QStringLiteral("%2E%2E")), kTranslate + "%2E%2E");
}

TEST(UrlEncode, DictionaryLabelsInChooserOrder)
{
    const struct {
        int number;
        const char *label;
    } cases[] = {{1, "劍橋"},        {2, "海辭"}, {3, "Yahoo"}, {4, "Oxford"},
                 {5, "Google 翻譯"}, {0, ""},     {6, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(dictionaryLabel(c.number), QString::fromUtf8(c.label)) << "number " << c.number;
}

struct StoreCase {
    const char *name;
    std::optional<const char *> stored; // nothing: no key file yet
    const char *word;
    QString address;   // empty: nothing opens
    const char *after; // the key file afterwards
};

TEST(UrlEncode, WebDictionaryReadsAndSeedsSelectDic)
{
    const StoreCase cases[] = {
        {"first look-up", std::nullopt, "apple", kCambridge + "apple", "1"},
        {"key at 0", "0", "apple", kCambridge + "apple", "1"},
        {"chosen Yahoo", "3", "apple", kYahoo + "apple", "3"},
        {"phrase with Yahoo chosen", "3", "an apple", kTranslate + "an+apple", "3"},
        {"out of range", "7", "apple", QString(), "7"},
        {"not a number", "abc", "apple", QString(), "abc"},
        {"phrase, not a number", "abc", "an apple", kTranslate + "an+apple", "abc"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Store store(dir.path());
        if (c.stored)
            store.writeKeyFile(kSelectDicKey, QString::fromLatin1(*c.stored));
        const auto lookup = webDictionary(store, QString::fromUtf8(c.word));
        if (c.address.isEmpty())
            EXPECT_FALSE(lookup.has_value()) << c.name;
        else
            EXPECT_EQ(lookup.value_or(DictionaryLookup{}).address, c.address) << c.name;
        EXPECT_EQ(store.readKeyFile(kSelectDicKey), QString::fromLatin1(c.after)) << c.name;
    }
}

} // namespace
