#pragma once

#include <QString>
#include <optional>

class Store;

namespace vastelo {

/// The key file that holds the number (1 to 5) of the dictionary chosen for single words;
/// "0" until the first look-up.
inline const QString kSelectDicKey = QStringLiteral("selectDic");

/// Number of the online dictionaries, numbered 1 to kDictionaryCount in the chooser's order.
constexpr int kDictionaryCount = 5;
/// The dictionary that takes phrases, whatever the chosen one is (the translation service).
constexpr int kPhraseDictionary = 5;

/// The text in the form that addresses carry in a query: every line feed first becomes
/// CR LF; then every UTF-8 byte other than an ASCII letter, an ASCII digit or a space becomes
/// "%" and two upper-case hexadecimal digits ("-", ".", "_" and "~" included), and every space
/// becomes "+". The result holds only letters, digits, "%" and "+", so no character of the
/// text can end a query value, start a fragment or a path segment. An empty text gives an
/// empty text.
QString urlEncode(const QString &text);

/// The chooser's label of dictionary `number` ("劍橋", "海辭", "Yahoo", "Oxford",
/// "Google 翻譯"); empty outside 1 to kDictionaryCount.
QString dictionaryLabel(int number);

/// The address of dictionary `number` for `encodedWord`, a text that urlEncode() produced:
/// the service's fixed address followed directly by the word. Empty (nothing to open) when
/// `number` is outside 1 to kDictionaryCount, and when the service takes the word as a path
/// segment and the word is "%2E" or "%2E%2E": web addresses treat those as "." and "..",
/// which would turn the look-up into a visit of another page of the service.
QString dictionaryAddress(int number, const QString &encodedWord);

/// Whether an encoded text is a phrase for the look-up: longer than 3 characters with a "+"
/// at the 3rd character or later ("an+apple" is, "I+am" and "a+b" are not).
bool isEncodedPhrase(const QString &encodedWord);

/// What a look-up opens: the address, and the encoded word that the web view keeps on display
/// so that its dictionary chooser can query it again.
struct DictionaryLookup {
    QString address;
    QString word;
    bool operator==(const DictionaryLookup &) const = default;
};

/// The look-up of a tapped word or phrase with the dictionary numbered `selectDic`: the word
/// is encoded, one trailing "+" (a trailing space) is dropped, a phrase goes to
/// kPhraseDictionary and anything else to `selectDic`. Nothing when that opens no address
/// (see dictionaryAddress(); a `selectDic` that is not a whole number 1 to 5 opens nothing).
std::optional<DictionaryLookup> dictionaryLookup(const QString &word,
                                                 std::optional<double> selectDic);

/// The app's look-up of `word` (a non-empty text): reads `selectDic` from `store`, writes "1"
/// to it when it reads 0 (the first look-up of an installation chooses the first
/// dictionary), and returns dictionaryLookup() with it. The caller shows the result in the
/// web view; nothing means nothing is opened.
std::optional<DictionaryLookup> webDictionary(Store &store, const QString &word);

} // namespace vastelo
