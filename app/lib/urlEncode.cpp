#include "lib/urlEncode.h"

#include "lib/store.h"

#include <array>
#include <cmath>

namespace vastelo {

namespace {

struct Dictionary {
    const char *label; // UTF-8
    const char *base;  // scheme, host, path and the start of the query
    bool wordInPath;   // the word is the last path segment, not a query or fragment value
};

// The services' public query forms; the encoded word follows each base directly.
const std::array<Dictionary, kDictionaryCount> kDictionaries{{
    {"劍橋",
     "https://dictionary.cambridge.org/zht/%E6%90%9C%E7%B4%A2/"
     "%E8%8B%B1%E8%AA%9E-%E6%BC%A2%E8%AA%9E-%E7%B9%81%E9%AB%94/direct/?q=",
     false},
    {"海辭", "http://dict.cn/big5/", true},
    {"Yahoo", "https://tw.dictionary.search.yahoo.com/search?p=", false},
    {"Oxford", "https://www.oxfordlearnersdictionaries.com/definition/english/", true},
    {"Google 翻譯", "https://translate.google.com.tw/?hl=zh-TW#en/zh-TW/", false},
}};

const Dictionary *dictionary(int number)
{
    if (number < 1 || number > kDictionaryCount)
        return nullptr;
    return &kDictionaries[std::size_t(number - 1)];
}

bool isDotSegment(const QString &encodedWord)
{
    return encodedWord == QLatin1String("%2E") || encodedWord == QLatin1String("%2E%2E");
}

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

QString urlEncode(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : lines.toUtf8()) {
        if (c == ' ') {
            out += QLatin1Char('+');
        } else if (isAsciiAlnum(c)) {
            out += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0xF]);
        }
    }
    return out;
}

QString dictionaryLabel(int number)
{
    const Dictionary *d = dictionary(number);
    return d ? QString::fromUtf8(d->label) : QString();
}

QString dictionaryAddress(int number, const QString &encodedWord)
{
    const Dictionary *d = dictionary(number);
    if (!d || (d->wordInPath && isDotSegment(encodedWord)))
        return {};
    return QString::fromUtf8(d->base) + encodedWord;
}

bool isEncodedPhrase(const QString &encodedWord)
{
    // Counted from 1, the 3rd character is index 2.
    return encodedWord.size() > 3 && encodedWord.indexOf(QLatin1Char('+'), 2) >= 0;
}

std::optional<DictionaryLookup> dictionaryLookup(const QString &word,
                                                 std::optional<double> selectDic)
{
    QString encoded = urlEncode(word);
    if (encoded.endsWith(QLatin1Char('+')))
        encoded.chop(1);
    int number = 0;
    if (isEncodedPhrase(encoded))
        number = kPhraseDictionary;
    else if (selectDic && std::floor(*selectDic) == *selectDic && std::abs(*selectDic) < 100)
        number = int(*selectDic);
    const QString address = dictionaryAddress(number, encoded);
    if (address.isEmpty())
        return std::nullopt;
    return DictionaryLookup{address, encoded};
}

std::optional<DictionaryLookup> webDictionary(Store &store, const QString &word)
{
    std::optional<double> selectDic = store.readKeyNumber(kSelectDicKey);
    if (selectDic && *selectDic == 0) {
        store.writeKeyFile(kSelectDicKey, QStringLiteral("1"));
        selectDic = 1;
    }
    return dictionaryLookup(word, selectDic);
}

} // namespace vastelo
