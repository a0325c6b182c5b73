/*
 * Cross-checks a quiz's category table, question banks and pictures, and gathers faults, counts
 * and answer figures in one Report. Files are loaded into an Input first; a Checker then turns
 * table rows into books, bank files into typed banks, and records into questions. Later steps work
 * on those lists, and they hold pointers into one another, so each list must be complete before
 * the next is built. A fault is recorded and checking goes on, so one run reports problems from
 * every stage. The options decide whether a partial set is acceptable and set the limits for
 * counts and percentages.
 */
#include "bank/bankCheck.h"

#include "bank/optionLines.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

namespace bankcheck {

// The third text is both the stem of the bank file and the start of its chapter codes: "07700b"
// means 07700b.json with chapters "07700b_...". Titles repeat across the two levels, so a book is
// identified by category and title together. The prefixes must stay unique, because a bank file
// finds its book through them.
const TradeBook kTradeBooks[20] = {
    {"丙級檢定題庫", "烘焙食品", "07700"},       {"丙級檢定題庫", "食品檢驗分析", "09200"},
    {"丙級檢定題庫", "食物製備", "21800"},       {"丙級檢定題庫", "中式麵食加工", "09600"},
    {"丙級檢定題庫", "中式米食加工", "09500"},   {"丙級檢定題庫", "水產食品加工", "13200"},
    {"丙級檢定題庫", "肉製品加工", "09400"},     {"丙級檢定題庫", "中餐烹調-素食", "07601"},
    {"丙級檢定題庫", "中餐烹調-葷食", "07602"},  {"丙級檢定題庫", "西餐烹調", "14000"},
    {"丙級檢定題庫", "飲料調製", "20600"},       {"丙級檢定題庫", "餐飲服務", "21500"},
    {"丙級檢定題庫", "旅館客房服務", "21600"},   {"乙級檢定題庫", "烘焙食品", "07700b"},
    {"乙級檢定題庫", "中餐烹調-素食", "07601b"}, {"乙級檢定題庫", "中餐烹調-葷食", "07602b"},
    {"乙級檢定題庫", "中式麵食加工", "09600b"},  {"乙級檢定題庫", "食品檢驗分析", "09200b"},
    {"乙級檢定題庫", "飲料調製", "20600b"},      {"乙級檢定題庫", "西餐烹調", "14000b"},
};

// Both ends of each year range are included, which gives 8 + 8 + 6 + 6 = 28 keys, from
// "catering4y1_105" to "food4y2_112". The fault text about unknown papers repeats the number 28,
// so it has to change together with these ranges.
QStringList entranceKeys()
{
    QStringList keys;
    // The stem comes first and the year second, since the key has to equal the bank's file name
    // without ".json" as well as the table's P.
    const auto add = [&keys](const char *stem, int from, int to) {
        for (int year = from; year <= to; ++year)
            keys << QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(year);
    };
    add("catering4y1", 105, 112);
    add("catering4y2", 105, 112);
    add("food4y1", 107, 112);
    add("food4y2", 107, 112);
    return keys;
}

namespace {

const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kLevelB = QStringLiteral("乙級檢定題庫");
const QString kEntrance = QStringLiteral("四技二專統測");
const QString kCommonBook = QStringLiteral("共同科目");
const QString kHotelBook = QStringLiteral("旅館客房服務");
const QString kCommon1 = QStringLiteral("common1.json");
const QString kCommon2 = QStringLiteral("common2.json");
// The common-subject chapters in table order; the first two are served by common bank 1.
const QStringList kCommonCodes = {"90010_1", "90010_2", "90006", "90007", "90008", "90009"};
// The position in this string is the option number used throughout: 0 is A and 5 is F. A seventh
// option would also need a new entry in the record fields and a wider letter range in the pattern
// for explanations.
const QString kOptionLetters = QStringLiteral("ABCDEF");
// Any other key in a record is reported, so a misspelled field is noticed instead of being
// silently ignored.
const QSet<QString> kRecordFields = {"Q", "A", "B",  "C",  "D",  "E",    "F",    "R",
                                     "Z", "N", "QQ", "RR", "SE", "Link", "科目", "EN"};
const QSet<QString> kRowFields = {"A", "B", "C", "P", "subtitle", "版本"};
// The comparison is case-sensitive: "x.JPG" counts as no picture, while "x.png" and "x.PNG" are
// two different files that can compete for one stem.
const QStringList kPictureSuffixes = {".png", ".PNG", ".jpg"};

// The written forms that the quiz turns into superscripts ("^2" -> "²") and subscripts ("&2" ->
// "₂").
const QRegularExpression kRaised(QStringLiteral("\\^[0-9+\\-.＋−－]"));
// Each pattern covers a marker and the one character after it, including full-width signs. A dot
// can be raised but not lowered: "^." matches above, "&." does not match here.
const QRegularExpression kLowered(QStringLiteral("&[0-9+\\-＋−－]"));

// This tests the prefix alone and would also accept "90010_3", so callers that need a real chapter
// check kCommonCodes as well.
bool isCommon1Code(const QString &code)
{
    return code.startsWith(QLatin1String("90010_"));
}

enum class Family { Common, Trade, Entrance };

// `key` is the file stem for all three families. The unique ids of entrance questions and the
// prefix test for trade chapters are both built from it.
struct Bank {
    QString file;
    Family family;
    QString key;      // trade: the chapter prefix; entrance: the paper key
    QString category; // trade: the category of the book
    QString book;     // trade: the book title
};

// `bank` points into Checker::banks, which must not grow or move while questions exist. `id`,
// `chapter` and `optionCount` start empty and are filled by checkRecord.
struct Question {
    const Bank *bank;
    int index; // position in its bank, from 1
    QJsonObject record;
    QString id;          // N as the app uses it (entrance: key + "_" + serial)
    QString chapter;     // Z as text (entrance: the key)
    int optionCount = 0; // options A, B, ... up to the first missing letter
};

// `c` holds the effective book title, taken from the row before when the table leaves it empty.
// `cEmpty` remembers that it was empty, which can no longer be seen from `c` afterwards.
struct Row {
    int index; // from 1
    QString a, b, c, p;
    bool cEmpty;
};

// One unbroken run of rows with the same category and title. The row pointers refer to
// Checker::rows, so that vector must be finished before books are made.
struct Book {
    QString category, title;
    std::vector<const Row *> rows;
};

// A JSON value used as text: strings as they are, whole numbers in digits.
std::optional<QString> asText(const QJsonValue &v)
{
    // An empty string is returned as a value, not as nothing, so callers that need content test
    // for emptiness themselves.
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The round trip through an integer rejects fractions: 12.0 gives "12", while 12.5 falls
        // through and gives nothing. Booleans, null and absent fields also give nothing.
        if (d == static_cast<double>(static_cast<long long>(d)))
            return QString::number(static_cast<long long>(d));
    }
    return std::nullopt;
}

int lineOf(const QByteArray &text, int offset)
{
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + std::min<qsizetype>(offset, text.size()), '\n'));
}

QString compact(QString text)
{
    // The ideographic space U+3000 is listed by itself because \s does not match it without the
    // Unicode property option. Texts that differ only in spacing become equal, and spacing adds
    // nothing to an option's length.
    static const QRegularExpression space(QStringLiteral("[\\s\\x{3000}]+"));
    return text.replace(space, QString());
}

QString inParentheses(int option)
{
    // Counts from 0, so 2 gives "(C)". The result is three characters long, and namedOptions
    // relies on that when it steps past a match.
    return QStringLiteral("(%1)").arg(QChar(u'A' + char16_t(option)));
}

// The options (0 is A) that a line of an explanation names in parentheses, in text order.
std::vector<int> namedOptions(const QString &line, int optionCount)
{
    // The search goes letter by letter, so hits are stored with their position and sorted into
    // text order. For "(B) beats (A)" the pairs become (0, 1) and (10, 0), and the result is 1, 0.
    // A letter named twice appears twice.
    std::vector<std::pair<qsizetype, int>> found;
    for (int k = 0; k < optionCount; ++k)
        for (qsizetype at = line.indexOf(inParentheses(k)); at >= 0;
             at = line.indexOf(inParentheses(k), at + 3))
            found.emplace_back(at, k);
    std::sort(found.begin(), found.end());
    std::vector<int> options;
    for (const auto &f : found)
        options.push_back(f.second);
    return options;
}

// The record letters shown at each display position, "BACD".
QString orderName(const std::vector<int> &order)
{
    // The entries count from 1, unlike the option numbers elsewhere: {2, 1, 3, 4} gives "BACD".
    QString name;
    for (const int index : order)
        name += QChar(u'A' + char16_t(index - 1));
    return name;
}

// What is wrong with the option lines of an explanation, for a question of `optionCount`
// options; nothing when it reads right under every option order. The question screen
// rewrites "(X)" to the letter X is shown with and puts the option lines in display order, so
// an option line must start with its one letter and name no other option, and the whole text
// must come out as its remark lines with the option lines in display order, under every order.
std::optional<QString> optionLinesFault(const QString &explanation, int optionCount)
{
    const QStringList lines = explanation.split(QLatin1Char('\n'));
    std::map<int, int> lineOfOption; // option -> line index
    for (int i = 0; i < lines.size(); ++i) {
        // Letters beyond the option count are not seen here: "(E)" in a question with four options
        // leaves the line a remark. checkRecord reports such a letter separately.
        const std::vector<int> named = namedOptions(lines[i], optionCount);
        if (named.empty())
            continue;
        // Forty characters are enough to find the line again without putting a whole explanation
        // into the message.
        const QString shown = lines[i].left(40);
        // The count is of mentions, not of different letters, so "(A) is like (A)" is refused as
        // well.
        if (named.size() > 1)
            return QStringLiteral("line %1 names %2 options (\"%3\"); each option needs a line of "
                                  "its own")
                .arg(i + 1)
                .arg(named.size())
                .arg(shown);
        // Even a leading space counts as other text, because the letter must be the very first
        // thing on the line.
        if (!lines[i].startsWith(inParentheses(named.front())))
            return QStringLiteral("line %1 names %2 after other text (\"%3\"); an option line "
                                  "must start with its letter")
                .arg(i + 1)
                .arg(inParentheses(named.front()), shown);
        if (lineOfOption.count(named.front()))
            return QStringLiteral(
                       "%1 starts lines %2 and %3; only the first moves with its option")
                .arg(inParentheses(named.front()))
                .arg(lineOfOption[named.front()] + 1)
                .arg(i + 1);
        // Reached only by lines that passed all three tests, so each option maps to exactly one
        // line and the permutations below need no further cases.
        lineOfOption[named.front()] = i;
    }
    // Without option lines nothing is tied to the display order, so the permutations can be
    // skipped.
    if (lineOfOption.empty())
        return std::nullopt;

    // The map is sorted by option, not by line, so the smallest line index has to be searched for.
    // With "(B)" on line index 1 and "(A)" on line index 3 the result is 1.
    const int firstOptionLine =
        std::min_element(lineOfOption.begin(), lineOfOption.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; })
            ->second;
    // The same line indexes as a set, so that the last loop below can tell quickly whether a line
    // is a remark.
    std::set<int> optionLines;
    for (const auto &entry : lineOfOption)
        optionLines.insert(entry.second);

    std::vector<int> order(optionCount);
    // next_permutation visits every order only when it starts from the ascending one. Four options
    // give 24 orders and six give 720, each built and compared in full.
    std::iota(order.begin(), order.end(), 1);
    int orders = 0, garbled = 0;
    QString example;
    do {
        ++orders;
        // The expected text has three parts: the remarks before the first option line, the option
        // lines in display order, and the remaining remarks. For the lines "intro", "(A) x",
        // "note", "(B) y" and the order {2, 1}, that is intro, the line of B, the line of A, note.
        QStringList expected;
        for (int i = 0; i < firstOptionLine; ++i)
            expected << lines[i];
        for (int p = 0; p < optionCount; ++p) {
            // order[p] is the record's option shown at position p, counted from 1, so 1 is
            // subtracted to match the map. Options that no line explains are passed over.
            const auto it = lineOfOption.find(order[p] - 1);
            if (it != lineOfOption.end())
                expected << vastelo::rewriteOptionLetters(lines[it->second], order);
        }
        // Remarks standing between or after option lines are expected at the end. If the real
        // reordering leaves them elsewhere, the texts differ and the order counts as garbled.
        for (int i = firstOptionLine + 1; i < lines.size(); ++i)
            if (!optionLines.count(i))
                expected << lines[i];
        // The letters are rewritten before the lines are moved, so the reordering works on the
        // displayed letters. Both steps use the shared functions, which makes this a test of their
        // real output.
        QString shown = vastelo::reorderOptionLines(
            vastelo::rewriteOptionLetters(explanation, order), optionCount);
        QString want = expected.join(QLatin1Char('\n'));
        // Trailing newlines are removed from both sides, so a blank end of the explanation is not
        // taken for a misplaced line.
        while (shown.endsWith(QLatin1Char('\n')))
            shown.chop(1);
        while (want.endsWith(QLatin1Char('\n')))
            want.chop(1);
        if (shown != want) {
            ++garbled;
            // Permutations come in ascending order, so this keeps the alphabetically first order
            // that fails.
            if (example.isEmpty())
                example = orderName(order);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    if (garbled == 0)
        return std::nullopt;
    return QStringLiteral("its lines come out of place in %1 of %2 option orders (first in order "
                          "%3); remark lines go before the option lines")
        .arg(garbled)
        .arg(orders)
        .arg(example);
}

// Serves a single run: the lists only grow and run() moves the report out at the end, so a second
// call would start from leftover rows, banks and questions.
class Checker {
public:
    Checker(const Input &input, const Options &options) : in(input), opt(options) {}

    Report run()
    {
        // The order matters. The table must be read before the banks because records look up their
        // Z in tableCodes, and the shared names must be known because an empty question text is
        // accepted when a shared picture exists. Banks are classified before any question points
        // at one, and the remaining checks need the finished question list.
        readTable();
        readSharedNames();
        classifyBanks();
        readBanks();
        checkUniqueIds();
        checkAnswerFigures();
        checkChapterCounts();
        checkPictures();
        countForms();
        return std::move(report);
    }

private:
    // Input and options are held by reference, so both must live until run() has returned.
    const Input &in;
    const Options &opt;
    Report report;
    // Books point into `rows` and questions point into `banks`. Adding to either vector later
    // could move its elements and leave those pointers dangling.
    std::vector<Row> rows;
    std::vector<Book> books;
    std::vector<Bank> banks;
    std::vector<Question> questions;
    // The chapter codes of all rows, whatever book they belong to. A record's Z is accepted as
    // known when it appears here; whether it fits the bank is tested separately.
    QSet<QString> tableCodes;
    QSet<QString> allIds;

    // The rule name is a short fixed key for the kind of fault, and the message carries the place.
    // Recording a fault does not stop anything; callers decide whether to go on.
    void fail(const char *rule, const QString &message)
    {
        report.faults.push_back({QLatin1String(rule), message});
    }

    QString rowPlace(const Row &row) const
    {
        return QStringLiteral("%1: row %2 (P \"%3\", A \"%4\")")
            .arg(in.tableName)
            .arg(row.index)
            .arg(row.p, row.a);
    }

    static QString place(const Question &q)
    {
        // N is read from the record and not from q.id, because checkRecord calls this before the
        // id is set. "(no N)" means the field is absent, "?" that it is neither text nor a whole
        // number.
        const QString n = q.record.contains("N")
                              ? asText(q.record.value("N")).value_or(QStringLiteral("?"))
                              : QStringLiteral("(no N)");
        return QStringLiteral("%1: question %2 (record %3)").arg(q.bank->file, n).arg(q.index);
    }

    const TradeBook *tradeBook(const QString &category, const QString &book) const
    {
        // Both texts must match: "烘焙食品" alone would fit 07700 and 07700b. Entrance books and the
        // common-subject book are not in this list and give null.
        for (const TradeBook &t : kTradeBooks)
            if (category == QString::fromUtf8(t.category) && book == QString::fromUtf8(t.book))
                return &t;
        return nullptr;
    }

    // ---- category table ------------------------------------------------------------------

    void readTable()
    {
        // When the table cannot be parsed, its fault is recorded and no rows or codes remain. The
        // later steps still run, so every trade or common record that has a Z will then also be
        // reported as having an unknown chapter.
        const auto array = parseArray(in.tableName, in.table, report.faults);
        if (!array)
            return;
        // The book title of the last accepted row, which a following row with an empty C takes
        // over.
        QString lastC;
        for (int i = 0; i < array->size(); ++i) {
            const QJsonValue value = array->at(i);
            if (!value.isObject()) {
                fail("table-row-not-object",
                     QStringLiteral("%1: row %2 is not an object").arg(in.tableName).arg(i + 1));
                continue;
            }
            const QJsonObject o = value.toObject();
            // Row numbers count every array element, including skipped ones, so they match the
            // position in the file. toString() turns a wrong type into an empty text, which is why
            // the types are tested again on the raw object below. P may also be a whole number.
            Row row{i + 1,
                    o.value("A").toString(),
                    o.value("B").toString(),
                    o.value("C").toString(),
                    asText(o.value("P")).value_or(QString()),
                    false};
            for (auto it = o.begin(); it != o.end(); ++it)
                if (!kRowFields.contains(it.key()))
                    fail("table-unknown-field",
                         rowPlace(row) + QStringLiteral(": unknown field \"%1\"").arg(it.key()));
            // An absent field fails this test too. A row that continues the book above must
            // therefore carry C as an empty text and cannot leave it out.
            for (const char *f : {"A", "B", "C"})
                if (!o.value(f).isString())
                    fail("table-field-not-text",
                         rowPlace(row) +
                             QStringLiteral(": %1 must be a text").arg(QLatin1String(f)));
            if (o.contains("subtitle") && !o.value("subtitle").isString())
                fail("table-subtitle-not-text",
                     rowPlace(row) + QStringLiteral(": subtitle must be a text"));
            if (row.p.isEmpty())
                fail("table-no-chapter-code",
                     rowPlace(row) + QStringLiteral(": P (chapter code) is missing"));
            if (row.a.trimmed().isEmpty())
                fail("table-empty-title",
                     rowPlace(row) + QStringLiteral(": A (chapter title) is empty"));
            if (row.b != kLevelC && row.b != kLevelB && row.b != kEntrance)
                fail("table-unknown-category",
                     rowPlace(row) +
                         QStringLiteral(": B \"%1\" is not a category of the app").arg(row.b));
            // The flag has to be set before the title is filled in, otherwise the row would look
            // as if it named its book itself. C values "X", "", "" become X, X, X, with the flag
            // set on the last two.
            row.cEmpty = row.c.isEmpty();
            if (row.cEmpty)
                row.c = lastC;
            lastC = row.c;
            rows.push_back(row);
        }
        // Returning here also protects the access to the first row below.
        if (rows.empty()) {
            fail("table-empty", in.tableName + QStringLiteral(": the category table has no rows"));
            return;
        }
        const Row &first = rows.front();
        if (first.a != QStringLiteral("食品共同1.食品安全衛生") || first.b != kLevelC ||
            first.c != kCommonBook || first.p != QStringLiteral("90010_1") || first.cEmpty)
            fail("table-first-row",
                 rowPlace(first) + QStringLiteral(": the first row must be 食品共同1.食品安全衛生 "
                                                  "/ 丙級檢定題庫 / 共同科目 / 90010_1"));
        // Called once the loop has ended, because the books keep addresses of elements in `rows`
        // and another push_back could move them.
        groupBooks();
        checkBooks();
    }

    void groupBooks()
    {
        // Books are runs of neighbouring rows. In the sequence X, Y, X the third run is reported
        // as split and still becomes a Book of its own, so later checks see X twice.
        std::map<std::pair<QString, QString>, int> seen; // (B, C) -> first row of its run
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            const bool newBook = i == 0 || row.b != rows[i - 1].b || row.c != rows[i - 1].c;
            if (newBook) {
                // An inherited title always equals that of the row before, so this case arises
                // when only B changes: the row would silently carry the old title into another
                // category. The very first row is left to the first-row check.
                if (row.cEmpty && i > 0)
                    fail("table-empty-c-new-book",
                         rowPlace(row) + QStringLiteral(": starts a book of %1 but has an empty C "
                                                        "(it would join book \"%2\")")
                                             .arg(row.b, row.c));
                const auto key = std::make_pair(row.b, row.c);
                if (seen.count(key))
                    fail("table-book-split",
                         rowPlace(row) + QStringLiteral(": rows of book %1 / %2 are not together "
                                                        "(the book began at row %3)")
                                             .arg(row.b, row.c)
                                             .arg(seen[key]));
                else
                    seen[key] = row.index;
                books.push_back({row.b, row.c, {}});
            }
            books.back().rows.push_back(&row);
            // The same code may come from several books, since common chapters are repeated in
            // trade books; the set keeps one copy.
            tableCodes.insert(row.p);
        }
    }

    void checkBooks()
    {
        // Filled in the first pass over the books and used in the second, so titles can be
        // compared even if a trade book stands before the common one.
        QMap<QString, QString> commonTitles; // code -> title in the common-subject book
        // These two sets cover the whole table, while `codes` below starts afresh for each book. A
        // common chapter may appear in many books but only once in each of them.
        QSet<QString> tradesSeen, papersSeen;
        bool commonSeen = false;
        for (const Book &book : books) {
            QSet<QString> codes;
            for (const Row *row : book.rows) {
                if (codes.contains(row->p))
                    fail("table-duplicate-code",
                         rowPlace(*row) + QStringLiteral(": chapter code appears twice in book %1")
                                              .arg(book.title));
                codes.insert(row->p);
            }
            if (book.category == kEntrance) {
                for (const Row *row : book.rows) {
                    if (!entranceKeys().contains(row->p))
                        fail("entrance-unknown-paper",
                             rowPlace(*row) +
                                 QStringLiteral(": not one of the 28 entrance paper keys"));
                    if (papersSeen.contains(row->p))
                        fail("entrance-paper-twice",
                             rowPlace(*row) + QStringLiteral(": paper listed twice"));
                    papersSeen.insert(row->p);
                    // A caller that checks only some banks sets givenBanksOnly, and then an absent
                    // paper bank is not a fault.
                    if (!opt.givenBanksOnly &&
                        !in.banks.contains(row->p + QStringLiteral(".json")))
                        fail("entrance-bank-missing",
                             rowPlace(*row) + QStringLiteral(": no bank %1.json").arg(row->p));
                }
                continue;
            }
            // The book is recognised by its title alone. Under the wrong category it still counts
            // as present and gets the category fault, instead of being reported as a book without
            // a bank.
            if (book.title == kCommonBook) {
                commonSeen = true;
                if (book.category != kLevelC)
                    fail("common-book-category",
                         rowPlace(*book.rows.front()) +
                             QStringLiteral(": the common-subject book belongs to 丙級檢定題庫"));
                QStringList got;
                for (const Row *row : book.rows) {
                    got << row->p;
                    commonTitles[row->p] = row->a;
                }
                // Comparing the lists tests membership, order and repetition in one step. A
                // partial table is not held to this.
                if (opt.complete && got != kCommonCodes)
                    fail("common-book-chapters",
                         rowPlace(*book.rows.front()) +
                             QStringLiteral(
                                 ": the common-subject book must hold the chapters %1 in "
                                 "this order, not %2")
                                 .arg(kCommonCodes.join(", "), got.join(", ")));
                continue;
            }
            const TradeBook *trade = tradeBook(book.category, book.title);
            if (!trade) {
                fail("book-without-bank",
                     rowPlace(*book.rows.front()) +
                         QStringLiteral(": book %1 / %2 has no bank in the bank table")
                             .arg(book.category, book.title));
                continue;
            }
            // Prefixes are collected because they are unique, whereas the titles are shared by
            // both levels.
            tradesSeen.insert(QString::fromUtf8(trade->prefix));
            checkTradeRows(book, QString::fromUtf8(trade->prefix));
        }
        // Common chapters shown in a trade book carry the common book's titles.
        for (const Book &book : books) {
            // The common book is the reference itself, and entrance papers have titles of their
            // own, so neither is compared.
            if (book.title == kCommonBook || book.category == kEntrance)
                continue;
            for (const Row *row : book.rows)
                if (commonTitles.contains(row->p) && commonTitles[row->p] != row->a)
                    fail(
                        "common-title-differs",
                        rowPlace(*row) +
                            QStringLiteral(": title differs from the common-subject book's \"%1\"")
                                .arg(commonTitles[row->p]));
        }
        // From here on only absences are reported, and these are faults only when the input claims
        // to be the full set.
        if (!opt.complete)
            return;
        if (!commonSeen)
            fail("common-book-missing",
                 in.tableName + QStringLiteral(": the common-subject book 共同科目 is missing"));
        for (const TradeBook &t : kTradeBooks)
            if (!tradesSeen.contains(QString::fromUtf8(t.prefix)))
                fail("book-missing",
                     in.tableName + QStringLiteral(": book %1 / %2 (%3) is missing")
                                        .arg(QString::fromUtf8(t.category),
                                             QString::fromUtf8(t.book),
                                             QString::fromUtf8(t.prefix)));
        for (const QString &key : entranceKeys())
            if (!papersSeen.contains(key))
                fail("entrance-paper-missing",
                     in.tableName + QStringLiteral(": entrance paper %1 is missing").arg(key));
    }

    void checkTradeRows(const Book &book, const QString &prefix)
    {
        // The hotel exception needs the category as well as the title. Such a book may hold the
        // last four common chapters but neither of the two 90010 ones.
        const bool hotel = book.category == kLevelC && book.title == kHotelBook;
        QStringList common;
        bool inCommon = false;
        for (const Row *row : book.rows) {
            // The branches are exclusive, so a row gets at most one fault about its code. The
            // underscore after the prefix matters: without it "07602b_1" would pass as a chapter
            // of 07602. Once a common chapter has been seen, each later trade chapter is reported
            // as out of place.
            if (kCommonCodes.contains(row->p)) {
                inCommon = true;
                common << row->p;
                if (hotel && isCommon1Code(row->p))
                    fail("hotel-food-hygiene",
                         rowPlace(*row) +
                             QStringLiteral(
                                 ": the hotel-room book gets no food-hygiene questions"));
            } else if (!row->p.startsWith(prefix + "_")) {
                fail("chapter-code-prefix",
                     rowPlace(*row) +
                         QStringLiteral(": chapter code of book %1 / %2 must begin with %3_")
                             .arg(book.category, book.title, prefix));
            } else if (inCommon) {
                fail("trade-after-common",
                     rowPlace(*row) + QStringLiteral(": trade chapter after the common chapters"));
            }
        }
        if (!opt.complete)
            return;
        // mid(2) drops 90010_1 and 90010_2 and leaves 90006 to 90009. The lists are compared in
        // order, so swapped chapters are reported like missing ones.
        const QStringList expected = hotel ? kCommonCodes.mid(2) : kCommonCodes;
        if (common != expected)
            fail("book-common-chapters",
                 rowPlace(*book.rows.front()) +
                     QStringLiteral(": book %1 / %2 must end with the common chapters %3, not %4")
                         .arg(book.category, book.title, expected.join(", "), common.join(", ")));
    }

    // ---- banks ---------------------------------------------------------------------------

    void classifyBanks()
    {
        const QStringList papers = entranceKeys();
        for (auto it = in.banks.begin(); it != in.banks.end(); ++it) {
            const QString file = it.key();
            // Five characters are ".json". Every bank name passed in must be at least that long;
            // the folder reader guarantees it by listing only names with that ending.
            const QString stem = file.chopped(5);
            if (file == kCommon1 || file == kCommon2) {
                banks.push_back({file, Family::Common, stem, kLevelC, kCommonBook});
                continue;
            }
            if (papers.contains(stem)) {
                // Entrance banks get no book title, since the table decides which book lists a
                // paper.
                banks.push_back({file, Family::Entrance, stem, kEntrance, {}});
                continue;
            }
            const TradeBook *trade = nullptr;
            // The comparison is exact, so "07700b" can match only its own entry and never the
            // shorter "07700". A file that fits nothing is reported and not added to `banks`, so
            // its records are not read at all.
            for (const TradeBook &t : kTradeBooks)
                if (stem == QString::fromUtf8(t.prefix))
                    trade = &t;
            if (trade)
                banks.push_back({file, Family::Trade, stem, QString::fromUtf8(trade->category),
                                 QString::fromUtf8(trade->book)});
            else
                fail("bank-unknown-file",
                     file + QStringLiteral(": not a bank of the app (no trade prefix, paper key "
                                           "or common bank)"));
        }
        if (opt.complete)
            for (const QString &name : {kCommon1, kCommon2})
                if (!in.banks.contains(name))
                    fail("common-bank-missing",
                         name + QStringLiteral(": the common bank is missing"));
    }

    void readBanks()
    {
        for (const Bank &bank : banks) {
            // A bank that fails to parse adds its fault and contributes no questions. Its chapters
            // can then also turn up as empty in the chapter counts.
            const auto array = parseArray(bank.file, in.banks.value(bank.file), report.faults);
            if (!array)
                continue;
            // Made anew for each bank and keyed with the chapter, so equal questions in different
            // chapters or banks are not compared.
            QMap<QString, int> sameContent; // chapter + texts -> record index
            for (int i = 0; i < array->size(); ++i) {
                if (!array->at(i).isObject()) {
                    fail("record-not-object", QStringLiteral("%1: record %2 is not an object")
                                                  .arg(bank.file)
                                                  .arg(i + 1));
                    continue;
                }
                // Taking the address of the loop variable is valid because it is a reference to
                // the element in `banks`, not a copy.
                Question q{&bank, i + 1, array->at(i).toObject(), {}, {}, 0};
                // A rejected record is left out of all later checks and counts. If its N was
                // otherwise in order, pictures made for it are reported as having no owner.
                if (!checkRecord(q))
                    continue;
                // The separator keeps the parts from running together: "ab" followed by "c" must
                // differ from "a" followed by "bc". Options are joined in record order, so the
                // same options in another order count as different content.
                QString content = q.chapter + '\x1f' + compact(q.record.value("QQ").toString()) +
                                  '\x1f' +
                                  compact(asText(q.record.value("Q")).value_or(QString()));
                for (int k = 0; k < q.optionCount; ++k)
                    content +=
                        '\x1f' +
                        compact(
                            asText(q.record.value(kOptionLetters.mid(k, 1))).value_or(QString()));
                if (sameContent.contains(content))
                    fail(
                        "duplicate-content",
                        place(q) +
                            QStringLiteral(
                                ": same passage, question and options as record %1 of the chapter")
                                .arg(sameContent[content]));
                else
                    sameContent[content] = q.index;
                questions.push_back(q);
            }
        }
    }

    bool hasPicture(const QString &stem) const
    {
        // Tests for files of the question itself. Pictures lent through the shared table are asked
        // for separately, because some checks must tell the two apart.
        for (const QString &suffix : kPictureSuffixes)
            if (in.pictures.contains(stem + suffix))
                return true;
        return false;
    }

    bool hasSharedPicture(const QString &stem) const { return sharedNames.contains(stem); }

    // Filled from the keys of the shared table: a question id for a main picture, or the id plus
    // "_Q" for a question picture.
    QSet<QString> sharedNames; // picture names that the shared-picture table serves

    // Checks one record; false when it is too broken to be counted any further.
    bool checkRecord(Question &q)
    {
        const QJsonObject &r = q.record;
        const QString where = place(q);
        // A missing Q sets this to false but lets the other checks continue, so one pass shows all
        // faults of the record. A missing N or Z returns at once, because the id and chapter
        // needed further on cannot be formed.
        bool ok = true;
        for (auto it = r.begin(); it != r.end(); ++it)
            if (!kRecordFields.contains(it.key()))
                fail("record-unknown-field",
                     where + QStringLiteral(": unknown field \"%1\"").arg(it.key()));

        // Identifier and chapter.
        const auto n = asText(r.value("N"));
        if (!n || n->isEmpty()) {
            fail("n-missing", where + QStringLiteral(": N is missing or not a text"));
            return false;
        }
        // Serials start again in every paper, so the paper key is put in front to make the id
        // unique: N "12" in catering4y1_108 becomes "catering4y1_108_12". Picture names use this
        // longer form.
        if (q.bank->family == Family::Entrance) {
            static const QRegularExpression serial(QStringLiteral("^[1-9][0-9]*$"));
            // A serial has no sign, no leading zero and is not 0, so "7" passes and "07" does not.
            if (!serial.match(*n).hasMatch())
                fail("entrance-n-not-serial",
                     where + QStringLiteral(": N of an entrance paper must be a serial number"));
            if (r.contains("Z"))
                fail("entrance-has-z",
                     where +
                         QStringLiteral(
                             ": entrance records carry no Z (their chapter is the paper key)"));
            q.id = q.bank->key + "_" + *n;
            q.chapter = q.bank->key;
        } else {
            const auto z = asText(r.value("Z"));
            if (!z || z->isEmpty()) {
                fail("z-missing", where + QStringLiteral(": Z (chapter code) is missing"));
                return false;
            }
            // The id and chapter are set before the form tests, so a record with a badly formed N
            // is still counted and can be found in later messages.
            q.id = *n;
            q.chapter = *z;
            static const QRegularExpression serial(QStringLiteral("^_[1-9][0-9]*$"));
            // With Z "07700_1", N "07700_1_25" leaves "_25" and passes, while "07700_1_025" leaves
            // "_025" and fails. The prefix is tested first so that cutting off the length of Z
            // really removes Z.
            if (!n->startsWith(*z) || !serial.match(n->mid(z->size())).hasMatch())
                fail("n-form",
                     where + QStringLiteral(": N must be the chapter code %1, \"_\" and a serial")
                                 .arg(*z));
            if (!tableCodes.contains(*z))
                fail("z-not-in-table",
                     where +
                         QStringLiteral(": Z \"%1\" is no chapter of the category table").arg(*z));
            // The underscore again separates the levels: a chapter "07700b_1" in bank 07700 is
            // reported.
            if (q.bank->family == Family::Trade && !z->startsWith(q.bank->key + "_"))
                fail("z-other-bank",
                     where + QStringLiteral(": Z \"%1\" does not belong to the bank %2")
                                 .arg(*z, q.bank->key));
            if (q.bank->family == Family::Common) {
                // Each common bank accepts its own share of the codes. "90006" in common1.json
                // fails because the code test is false while `first` is true; a made-up "90010_3"
                // fails the list test.
                const bool first = q.bank->file == kCommon1;
                if (!kCommonCodes.contains(*z) || isCommon1Code(*z) != first)
                    fail("z-common-bank",
                         where + QStringLiteral(": Z \"%1\" is not a chapter of this common bank")
                                     .arg(*z));
            }
        }

        // Texts.
        const auto text = asText(r.value("Q"));
        if (!text) {
            fail("q-missing", where + QStringLiteral(": Q (question text) is missing"));
            // The record has no question to show, so it is dropped at the end, after its remaining
            // fields have been checked.
            ok = false;
        } else if (text->trimmed().isEmpty() && !hasPicture(q.id + "_Q") && !hasPicture(q.id) &&
                   !hasSharedPicture(q.id + "_Q") && !hasSharedPicture(q.id)) {
            fail("q-empty",
                 where + QStringLiteral(": empty question text and no question or main picture"));
        }
        // These fields are read as text later, where another type would silently count as empty.
        for (const char *f : {"QQ", "RR", "Link", "科目"})
            if (r.contains(f) && !r.value(f).isString())
                fail("field-not-text",
                     where + QStringLiteral(": %1 must be a text").arg(QString::fromUtf8(f)));
        if (r.contains("科目") && r.value("科目").toString().trimmed().isEmpty())
            fail("subject-empty", where + QStringLiteral(": 科目 is empty"));
        // A value that is neither text nor a whole number is nothing and differs from "1", so it
        // is reported too. The number 1 is accepted like the text.
        if (r.contains("EN") && asText(r.value("EN")) != QStringLiteral("1"))
            fail("en-value", where + QStringLiteral(": EN must be \"1\""));
        if (r.contains("SE")) {
            const auto se = asText(r.value("SE"));
            // A whole number is accepted as text or as a JSON number. "abc" leaves the flag false,
            // and so does an absent value, because toInt is then not called at all.
            bool isNumber = false;
            const int value = se ? se->toInt(&isNumber) : -1;
            if (!isNumber || value < 0 || value > 50)
                fail("se-range", where + QStringLiteral(": SE must be a whole number from 0 to 50 "
                                                        "(the quiz drops it otherwise)"));
        }

        // Options: A, B, ... up to the first missing letter.
        int count = 0;
        // Counting stops at the first gap: a record with A, B and D has two options, and the loop
        // below reports D. Every later test uses this count, so a key naming D fails as well.
        while (count < kOptionLetters.size() && r.contains(kOptionLetters.mid(count, 1)))
            ++count;
        q.optionCount = count;
        for (int k = 0; k < kOptionLetters.size(); ++k) {
            const QString letter = kOptionLetters.mid(k, 1);
            if (!r.contains(letter))
                continue;
            if (k >= count)
                fail("option-gap",
                     where + QStringLiteral(
                                 ": option %1 follows a missing option, so it is never shown")
                                 .arg(letter));
            if (!asText(r.value(letter)))
                fail("option-not-text",
                     where + QStringLiteral(": option %1 must be a text").arg(letter));
        }
        // No options at all is allowed here; whether that fits the answer key is decided further
        // down.
        if (count == 1)
            fail("single-option", where + QStringLiteral(": a single option"));
        // A record whose four options are all empty and that has a written answer or no key
        // shows no option rows at all; any other empty option is a row of its own.
        const auto emptyOption = [&r](const QString &letter) {
            // A missing or non-text option turns into "?" and so does not count as empty. That way
            // the rule for hidden rows applies only when A to D are all present and blank.
            return asText(r.value(letter)).value_or(QStringLiteral("?")).trimmed().isEmpty();
        };
        const QString key = r.value("R").toString();
        const bool noOptionRows = emptyOption("A") && emptyOption("B") && emptyOption("C") &&
                                  emptyOption("D") && !r.contains("E") &&
                                  (r.contains("RR") || key.isEmpty() || key == "#");
        for (int k = 0; k < count && !noOptionRows; ++k) {
            const QString letter = kOptionLetters.mid(k, 1);
            // Only the question's own picture files can stand in for an empty option; the shared
            // table is not asked.
            if (emptyOption(letter) && !hasPicture(q.id + "_" + letter))
                fail("option-empty",
                     where + QStringLiteral(": option %1 is empty and has no picture, so it shows "
                                            "as a blank row that can be chosen")
                                 .arg(letter));
        }

        // Answer key.
        const QString answer = r.value("R").toString();
        // R of another type reads as empty below, so a number as the key may bring the
        // missing-answer fault in addition to this one.
        if (r.contains("R") && !r.value("R").isString())
            fail("r-not-text", where + QStringLiteral(": R must be a text"));
        // A written answer of nothing but blanks does not count as an answer.
        const bool written = !r.value("RR").toString().trimmed().isEmpty();
        // Three cases follow: an empty R needs a written answer, "#" is accepted without further
        // tests and keeps the question out of the chapter list, and anything else is read as a row
        // of option letters.
        if (answer.isEmpty()) {
            if (!written)
                fail("no-answer-key",
                     where + QStringLiteral(": R is empty and there is no written answer RR"));
        } else if (answer != QStringLiteral("#")) {
            if (count == 0)
                fail("r-without-options",
                     where +
                         QStringLiteral(": R \"%1\" but the question has no options").arg(answer));
            if (q.bank->family == Family::Entrance && answer.size() > 1)
                fail("entrance-multi-answer",
                     where + QStringLiteral(": R \"%1\" names several options, but every "
                                            "question of the entrance exam has one answer")
                                 .arg(answer));
            // Holds the different valid letters found so far, for spotting repeats and for the
            // every-option test below.
            QSet<QChar> used;
            for (const QChar c : answer) {
                // The search is case-sensitive, so "a" is unknown. Unknown letters are reported
                // and skipped, which keeps them out of `used`.
                const int k = kOptionLetters.indexOf(c);
                if (k < 0 || k >= count) {
                    fail("r-unknown-option",
                         where +
                             QStringLiteral(
                                 ": R \"%1\" names option %2, which the question does not have")
                                 .arg(answer, QString(c)));
                    continue;
                }
                if (used.contains(c))
                    fail("r-option-twice",
                         where + QStringLiteral(": R \"%1\" names option %2 twice")
                                     .arg(answer, QString(c)));
                used.insert(c);
                const QString text = asText(r.value(QString(c))).value_or(QString()).trimmed();
                if (text.isEmpty() && !hasPicture(q.id + "_" + c))
                    fail("r-empty-option",
                         where + QStringLiteral(
                                     ": R names option %1, which has neither text nor picture")
                                     .arg(c));
            }
            // Different letters are counted, so with four options "ABCD" is reported here while
            // "AABC" only gets the fault for the repeated letter. A single option is left to its
            // own rule.
            if (count > 0 && used.size() >= count && count > 1)
                fail("r-every-option",
                     where + QStringLiteral(": every option is right (R \"%1\")").arg(answer));
        }

        // "^" and "&" become raised and lowered characters in the passage, the question and
        // the options only; an explanation or a written answer would show them as typed.
        for (const char *f : {"Link", "RR"})
            if (r.value(f).toString().contains(kRaised) ||
                r.value(f).toString().contains(kLowered))
                fail("notation-as-typed",
                     where +
                         QStringLiteral(": %1 uses ^ or & notation, which is shown there as typed")
                             .arg(QLatin1String(f)));

        // Explanation: option letters in parentheses must name options of the record.
        const QString link = r.value("Link").toString();
        if (link.contains(QLatin1String("http")))
            fail("link-http",
                 where + QStringLiteral(": an explanation with \"http\" in it is never shown"));
        if (count > 0) {
            // Looks for A to F whatever the record holds, which catches the letters that
            // optionLinesFault cannot see: "(E)" is reported for a question with options A to D.
            static const QRegularExpression ref(QStringLiteral("\\(([A-F])\\)"));
            for (auto m = ref.globalMatch(link); m.hasNext();) {
                const QString letter = m.next().captured(1);
                if (kOptionLetters.indexOf(letter) >= count)
                    fail("link-unknown-option",
                         where + QStringLiteral(": explanation names option (%1), which the "
                                                "question does not have")
                                     .arg(letter));
            }
            // Text that is never shown cannot be garbled, so the costly test of all option orders
            // is skipped for it.
            if (!link.contains(QLatin1String("http"))) {
                QString text = link;
                // "noLogo" is a marker and not part of the text. Left in, it would make a line
                // such as "noLogo(A) ..." fail the rule that an option line starts with its
                // letter.
                text.remove(QStringLiteral("noLogo"));
                if (const auto fault = optionLinesFault(text, count))
                    fail("explanation-option-lines",
                         where + QStringLiteral(": explanation garbles under shuffled options: ") +
                             *fault);
            }
        }
        return ok;
    }

    // ---- answer letters and option lengths per bank ------------------------------------

    // A candidate who learns that the answer is mostly A, or mostly the longest option, scores
    // without knowing the subject; shuffled options hide the first but not the second.
    void checkAnswerFigures()
    {
        // Questions are matched to banks by address, so the loop must use references into `banks`;
        // a copied element would match no question.
        for (const Bank &bank : banks) {
            std::map<QChar, int> letters;
            int single = 0, judged = 0, longestRight = 0;
            for (const Question &q : questions) {
                if (q.bank != &bank || !shown(q))
                    continue;
                const QString answer = q.record.value("R").toString();
                // Keys with several letters, an empty key and "#" all give -1, so only questions
                // with one valid answer enter the figures.
                const int right = answer.size() == 1 ? kOptionLetters.indexOf(answer.at(0)) : -1;
                if (right < 0 || right >= q.optionCount)
                    continue;
                ++single;
                ++letters[answer.at(0)];
                // Lengths are taken without white space, so padding an option does not make it
                // count as longer.
                std::vector<qsizetype> lengths;
                for (int k = 0; k < q.optionCount; ++k)
                    lengths.push_back(
                        compact(
                            asText(q.record.value(kOptionLetters.mid(k, 1))).value_or(QString()))
                            .size());
                // Picture options have no text to compare.
                if (std::count(lengths.begin(), lengths.end(), 0) > 0)
                    continue;
                // Counted apart from `single`, because questions with an option without text say
                // something about the letters but nothing about lengths. The longest-option share
                // must be divided by this smaller number.
                ++judged;
                // The right option must be strictly longer than each other one. Lengths 3, 5, 5, 2
                // with B right do not count, because C is just as long and gives nothing away.
                bool longest = true;
                for (int k = 0; k < q.optionCount; ++k)
                    longest = longest && (k == right || lengths[k] < lengths[right]);
                longestRight += longest ? 1 : 0;
            }
            if (single == 0)
                continue;
            QStringList spread;
            QChar top;
            int topCount = 0;
            for (const QChar letter : kOptionLetters) {
                // Tested with count() first so that letters that never occur are not added to the
                // map by reading them.
                const int n = letters.count(letter) ? letters[letter] : 0;
                // A to D are listed even at zero to keep the lines comparable; E and F appear only
                // when they are an answer somewhere.
                if (n > 0 || letter < QLatin1Char('E'))
                    spread << QStringLiteral("%1 %2").arg(letter).arg(n);
                // Strictly greater, so in a tie the earlier letter is named.
                if (n > topCount)
                    top = letter, topCount = n;
            }
            const auto percent = [](int part, int whole) {
                // Adding half of the divisor rounds to the nearest whole percent: 2 of 3 gives
                // (200 + 1) / 3 = 67. An empty group gives 0 instead of a division by zero.
                return whole ? (100 * part + whole / 2) / whole : 0;
            };
            // The figures are recorded for every bank with a single-answer question, even when it
            // is too small for the limits below.
            report.figures << QStringLiteral("%1: %2 single-answer; %3 (most %4%); longest option "
                                             "right in %5 of %6 (%7%)")
                                  .arg(bank.file)
                                  .arg(single)
                                  .arg(spread.join(QLatin1Char(' ')))
                                  .arg(percent(topCount, single))
                                  .arg(longestRight)
                                  .arg(judged)
                                  .arg(percent(longestRight, judged));
            // A few questions can lean to one letter by chance, so small banks are not judged.
            if (single < opt.minForFigures)
                continue;
            // Multiplying out avoids the rounding of percent(). With a limit of 40, 121 of 300 is
            // reported because 12100 > 12000, although the message rounds it to 40%.
            if (100 * topCount > opt.maxAnswerLetterPercent * single)
                fail("answer-letter-spread",
                     bank.file + QStringLiteral(": the answer is %1 in %2 of %3 single-answer "
                                                "questions (%4%), more than %5%")
                                     .arg(top)
                                     .arg(topCount)
                                     .arg(single)
                                     .arg(percent(topCount, single))
                                     .arg(opt.maxAnswerLetterPercent));
            // With nothing judged both sides are 0 and no fault arises.
            if (100 * longestRight > opt.maxLongestRightPercent * judged)
                fail("longest-option-right",
                     bank.file + QStringLiteral(": the right option is the one longest option in "
                                                "%1 of %2 single-answer questions (%3%), more "
                                                "than %4%")
                                     .arg(longestRight)
                                     .arg(judged)
                                     .arg(percent(longestRight, judged))
                                     .arg(opt.maxLongestRightPercent));
        }
    }

    // ---- identifiers and chapters --------------------------------------------------------

    void checkUniqueIds()
    {
        // Covers all banks together, because picture names carry the id without naming a bank. The
        // first holder stays in the map, so each later duplicate is reported against the same
        // record.
        QMap<QString, const Question *> byId;
        for (const Question &q : questions) {
            if (byId.contains(q.id))
                fail("duplicate-n", place(q) + QStringLiteral(": N \"%1\" is used already by %2")
                                                   .arg(q.id, place(*byId[q.id])));
            else
                byId[q.id] = &q;
            allIds.insert(q.id);
        }
    }

    // Whether the chapter list shows the question (after the steps of the profile and the
    // chapter list: "本題刪題" out of trade and common banks, "承上題", no Q, R "#").
    static bool shown(const Question &q)
    {
        const QString text = asText(q.record.value("Q")).value_or(QString());
        // In an entrance paper this mark does not hide the question, so such questions still count
        // towards the paper.
        if (q.bank->family != Family::Entrance && text.contains(QStringLiteral("本題刪題")))
            return false;
        if (!q.record.contains("Q") || text.contains(QStringLiteral("承上題")))
            return false;
        return q.record.value("R").toString() != QStringLiteral("#");
    }

    // Whether the bank that serves the row's chapter in this book is among the input.
    bool servedByGivenBank(const Book &book, const Row &row, const TradeBook *trade) const
    {
        // Used when only some banks are given, so that chapters of absent banks are not reported
        // as empty. Each entrance row has a bank of its own, common chapters depend on one of the
        // two common banks, and all other rows on the bank of their book.
        if (book.category == kEntrance)
            return in.banks.contains(row.p + QStringLiteral(".json"));
        if (kCommonCodes.contains(row.p))
            return in.banks.contains(isCommon1Code(row.p) ? kCommon1 : kCommon2);
        return trade && in.banks.contains(QString::fromUtf8(trade->prefix) + ".json");
    }

    void checkChapterCounts()
    {
        // A chapter is counted for each book that lists it. The same common questions can
        // therefore suffice in one book and be missing in another that does not load their bank.
        for (const Book &book : books) {
            const TradeBook *trade = tradeBook(book.category, book.title);
            const bool hotel = book.title == kHotelBook;
            for (const Row *row : book.rows) {
                if (opt.givenBanksOnly && !servedByGivenBank(book, *row, trade))
                    continue;
                int count = 0;
                for (const Question &q : questions) {
                    // Questions hidden from the chapter list do not count, so a chapter holding
                    // nothing else is reported as empty.
                    if (q.chapter != row->p || !shown(q))
                        continue;
                    // The banks that the profile loads for this book.
                    const Bank &b = *q.bank;
                    // A matching chapter code is not enough; the book must also load the bank.
                    // Entrance banks serve entrance books, a trade bank serves its own book, and
                    // common banks serve all other books, except that bank 1 is not loaded for the
                    // hotel book.
                    const bool loaded =
                        b.family == Family::Entrance ? book.category == kEntrance
                        : b.family == Family::Trade
                            ? trade && b.key == QString::fromUtf8(trade->prefix)
                            : book.category != kEntrance && !(hotel && b.file == kCommon1);
                    count += loaded ? 1 : 0;
                }
                // The category is tested before the code, since an entrance paper has its own
                // minimum.
                const int minimum = book.category == kEntrance      ? opt.minPerEntrancePaper
                                    : kCommonCodes.contains(row->p) ? opt.minPerCommonChapter
                                                                    : opt.minPerChapter;
                // An empty chapter is reported even if the minimum is 0, and it gets this one
                // message instead of both.
                if (count == 0)
                    fail("chapter-empty",
                         rowPlace(*row) +
                             QStringLiteral(": chapter of book %1 / %2 has no questions")
                                 .arg(book.category, book.title));
                else if (count < minimum)
                    fail("chapter-too-few",
                         rowPlace(*row) +
                             QStringLiteral(
                                 ": chapter of book %1 / %2 has %3 questions, fewer than %4")
                                 .arg(book.category, book.title)
                                 .arg(count)
                                 .arg(minimum));
            }
        }
    }

    // ---- pictures ------------------------------------------------------------------------

    void checkPictures()
    {
        // Ids that occur twice were reported earlier; here the last record with the id stands for
        // it when option pictures are checked.
        QMap<QString, const Question *> byId;
        for (const Question &q : questions)
            byId[q.id] = &q;
        readSameImage(byId);

        // The match is as short as possible and ends at the first known suffix. White space,
        // quotes, brackets and commas cannot be part of a name, so "(dataImage/x_1.png)" gives
        // "x_1.png".
        static const QRegularExpression named(
            QStringLiteral("dataImage/([^\\s\"'()（）,，、。]+?\\.(?:png|PNG|jpg))"));
        for (const Question &q : questions)
            for (auto it = q.record.begin(); it != q.record.end(); ++it)
                for (auto m = named.globalMatch(it.value().toString()); m.hasNext();) {
                    const QString file = m.next().captured(1);
                    if (!in.pictures.contains(file))
                        fail("picture-missing",
                             place(q) +
                                 QStringLiteral(
                                     ": %1 names the picture dataImage/%2, which does not exist")
                                     .arg(it.key(), file));
                }

        QMap<QString, QString> stems; // stem -> first file found for it
        for (auto it = in.pictures.begin(); it != in.pictures.end(); ++it) {
            const QString file = it.key();
            const QString where = QStringLiteral("dataImage/%1").arg(file);
            // These two serve the program as a whole and belong to no question, so the naming
            // rules do not apply to them.
            if (file == QLatin1String("logo.png") || file == QLatin1String("sameImage.json"))
                continue;
            QString stem, suffix;
            for (const QString &s : kPictureSuffixes)
                if (file.endsWith(s))
                    stem = file.chopped(s.size()), suffix = s;
            // Besides unknown endings this catches a file called just ".png", whose stem is empty.
            if (stem.isEmpty()) {
                fail("picture-name",
                     where +
                         QStringLiteral(": not a picture name of the app (.png, .PNG or .jpg)"));
                continue;
            }
            // The test is supplied by the caller and works on the file path. Without one,
            // readability is not checked.
            if (opt.pictureReadable && !opt.pictureReadable(it.value()))
                fail("picture-unreadable",
                     where + QStringLiteral(": cannot be read as a picture"));
            // Two files such as "x.png" and "x.jpg" compete for one stem, and only one of them can
            // be shown.
            if (stems.contains(stem))
                fail("picture-hidden",
                     where + QStringLiteral(": hidden behind %1, which the app finds first")
                                 .arg(stems[stem]));
            stems[stem] = file;
            checkPictureOwner(where, stem, suffix, byId);
        }
        if (opt.complete && !in.pictures.contains(QStringLiteral("logo.png")))
            fail("logo-missing",
                 QStringLiteral("dataImage/logo.png: the logo under explanations is missing"));
    }

    // A picture belongs to a question: N (main), N_Q (question), N_DDD (explanation) or
    // N_ and an option letter of the record.
    void checkPictureOwner(const QString &where, const QString &stem, const QString &suffix,
                           const QMap<QString, const Question *> &byId)
    {
        // The whole stem must be tried first because ids contain underscores themselves.
        // "07700_1_5" is the main picture of that question; cutting first would look for a
        // question "07700_1" with the kind "5".
        if (byId.contains(stem))
            return;
        // Cuts at the last underscore, so "07700_1_5_B" gives the id "07700_1_5" and the kind "B".
        // Without an underscore `cut` is -1, and the test below rejects the name before the parts
        // are used.
        const int cut = stem.lastIndexOf('_');
        const QString id = stem.left(cut), kind = stem.mid(cut + 1);
        if (cut < 0 || !byId.contains(id)) {
            fail("picture-no-owner",
                 where +
                     QStringLiteral(": belongs to no question (there is no N \"%1\"%2)")
                         .arg(stem, cut < 0 ? QString() : QStringLiteral(" nor \"%1\"").arg(id)));
            return;
        }
        const Question &q = *byId[id];
        if (kind == QLatin1String("Q"))
            return;
        if (kind == QLatin1String("DDD")) {
            // Unlike the other kinds, explanation pictures are bound to one spelling of the
            // suffix; countForms looks for the same name.
            if (suffix != QLatin1String(".PNG"))
                fail("picture-explanation-name",
                     where + QStringLiteral(": explanation pictures must be named _DDD.PNG, or no "
                                            "\"解析\" button shows"));
            return;
        }
        const int k = kOptionLetters.indexOf(kind);
        // The length must be tested because indexOf finds longer pieces too: "AB" is found at 0,
        // and so is an empty kind from a name ending in an underscore.
        if (kind.size() != 1 || k < 0)
            fail("picture-kind",
                 where +
                     QStringLiteral(": \"_%1\" is no picture kind (Q, DDD or an option letter)")
                         .arg(kind));
        else if (k >= q.optionCount)
            fail("picture-no-option",
                 where + QStringLiteral(": question %1 has no option %2").arg(id, kind));
    }

    // The names the shared-picture table serves, before the records are read.
    void readSharedNames()
    {
        // Errors are not reported here. A broken or absent table yields an empty object and no
        // names, and readSameImage reports it later, when the questions are known as well.
        const QJsonObject table =
            QJsonDocument::fromJson(in.sameImage).object().value("nameArray").toObject();
        for (auto it = table.begin(); it != table.end(); ++it)
            sharedNames.insert(it.key());
    }

    void readSameImage(const QMap<QString, const Question *> &byId)
    {
        const QString where = QStringLiteral("dataImage/sameImage.json");
        // Absence is a fault only for a full set. The flag is used and not the content, so a file
        // that exists but is empty still reaches the form check below.
        if (!in.hasSameImage) {
            if (opt.complete)
                fail("shared-table-missing",
                     where + QStringLiteral(": the shared-picture table is missing"));
            return;
        }
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(in.sameImage, &err);
        const QJsonValue names = doc.object().value("nameArray");
        if (err.error != QJsonParseError::NoError || !names.isObject()) {
            fail("shared-table-form",
                 where + QStringLiteral(": must be a JSON object with an object \"nameArray\""));
            return;
        }
        // Sets, so that several entries pointing at one file count it once, while `entries` counts
        // the entries themselves.
        QMap<QString, QSet<QString>> servedBy; // "main" / "question" -> files
        QMap<QString, int> entries;
        const QJsonObject table = names.toObject();
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString name = it.key();
            const QString file = it.value().toString();
            const QString entry = where + QStringLiteral(": entry \"%1\"").arg(name);
            // Names with "_Q" serve the question picture and have two characters removed to get
            // the id; all other names are taken as main pictures.
            const bool question = name.endsWith(QLatin1String("_Q"));
            const QString id = question ? name.chopped(2) : name;
            if (!byId.contains(id))
                fail("shared-no-question",
                     entry + QStringLiteral(": no question has the number %1").arg(id));
            if (hasPicture(name))
                fail("shared-never-used",
                     entry + QStringLiteral(": the question has a picture of its own, so the "
                                            "entry is never used"));
            // A value that is not text reads as empty and fails here as well. The suffix must be
            // in capitals.
            if (!file.endsWith(QLatin1String(".PNG")) || !in.pictures.contains(file))
                fail("shared-file-missing",
                     entry +
                         QStringLiteral(": \"%1\" is not a .PNG file under dataImage/").arg(file));
            const QString kind = question ? QStringLiteral("question") : QStringLiteral("main");
            servedBy[kind].insert(file);
            ++entries[kind];
        }
        report.counts["pictures shared entries"] = table.size();
        // The full table has a fixed size: 9 main and 3 question entries make 12, served by 2
        // files for each kind. These numbers and those in the message must be changed together
        // when an entry is added.
        if (opt.complete &&
            (table.size() != 12 || entries["main"] != 9 || servedBy["main"].size() != 2 ||
             entries["question"] != 3 || servedBy["question"].size() != 2))
            fail(
                "shared-table-count",
                where +
                    QStringLiteral(
                        ": must hold 12 entries: 9 main pictures served by 2 files and 3 question "
                        "pictures served by 2 files (has %1 main by %2, %3 question by %4)")
                        .arg(entries["main"])
                        .arg(servedBy["main"].size())
                        .arg(entries["question"])
                        .arg(servedBy["question"].size()));
    }

    // ---- counts --------------------------------------------------------------------------

    void countForms()
    {
        auto &c = report.counts;
        for (const Book &book : books) {
            // Split books are counted once per run, since groupBooks makes a Book of each run.
            c["books " + book.category] += 1;
            c["chapters " + book.category] += static_cast<int>(book.rows.size());
        }
        c["table rows"] = static_cast<int>(rows.size());
        c["chapter codes"] = static_cast<int>(tableCodes.size());

        const QStringList textFields = {"Q", "QQ", "A", "B", "C", "D", "E", "F"};
        const Question *previous = nullptr;
        bool inGroup = false;
        for (const Question &q : questions) {
            const QJsonObject &r = q.record;
            // Common banks carry the category of level C, so they are counted under the common
            // book's title to keep them apart from the trade questions.
            const QString family =
                q.bank->family == Family::Common ? kCommonBook : q.bank->category;
            c["questions " + family] += 1;
            const QString answer = r.value("R").toString();
            const QString qq = r.value("QQ").toString();
            const QString text = asText(r.value("Q")).value_or(QString());
            // A group is a run of neighbouring questions in one bank with the same passage, blanks
            // aside. The passage must be identical to the character; the same one further on
            // starts a new group.
            const bool grouped = previous && previous->bank == q.bank && !qq.trimmed().isEmpty() &&
                                 previous->record.value("QQ").toString() == qq;
            if (grouped && !inGroup)
                c["form passage groups"] += 1;
            // The first question of a group is not recognised until the second arrives, so the
            // second adds 2 and each later one adds 1. Three in a row give 0 + 2 + 1 = 3.
            c["form passage-group questions"] += grouped ? (inGroup ? 1 : 2) : 0;
            inGroup = grouped;
            previous = &q;
            // Adding 0 still creates the entry, so forms that do not occur are listed with 0 in
            // the summary once there is at least one question.
            c["form multi-answer"] += answer.size() > 1 ? 1 : 0;
            const bool written = !r.value("RR").toString().trimmed().isEmpty();
            c["form RR with R"] += written && !answer.isEmpty() && answer != "#" ? 1 : 0;
            c["form RR without R"] += written && answer.isEmpty() ? 1 : 0;
            c["form Link"] += r.contains("Link") ? 1 : 0;
            c["form Link noLogo"] +=
                r.value("Link").toString().contains(QLatin1String("noLogo")) ? 1 : 0;
            c["form 科目"] += r.contains("科目") ? 1 : 0;
            c["form SE"] += r.contains("SE") ? 1 : 0;
            c["form option E"] += r.contains("E") ? 1 : 0;
            c["form option F"] += r.contains("F") ? 1 : 0;
            c["form EN 1"] += r.contains("EN") ? 1 : 0;
            c["form 承上題"] += text.contains(QStringLiteral("承上題")) ? 1 : 0;
            c["form 本題刪題"] += text.contains(QStringLiteral("本題刪題")) ? 1 : 0;
            c["form R #"] += answer == QStringLiteral("#") ? 1 : 0;
            // Each question counts once for raised and once for lowered characters, however many
            // fields use them.
            bool hasSup = false, hasSub = false;
            for (const QString &f : textFields) {
                const QString value = r.value(f).toString();
                hasSup = hasSup || value.contains(kRaised);
                hasSub = hasSub || value.contains(kLowered);
            }
            c["form ^ superscript"] += hasSup ? 1 : 0;
            c["form & subscript"] += hasSub ? 1 : 0;
            // The conditional applies to the whole "or", so a question with both its own and a
            // shared picture counts once.
            c["pictures question"] +=
                hasPicture(q.id + "_Q") || hasSharedPicture(q.id + "_Q") ? 1 : 0;
            c["pictures main"] += hasPicture(q.id) || hasSharedPicture(q.id) ? 1 : 0;
            c["pictures explanation"] += in.pictures.contains(q.id + "_DDD.PNG") ? 1 : 0;
            int options = 0;
            for (int k = 0; k < q.optionCount; ++k)
                options += hasPicture(q.id + "_" + kOptionLetters.at(k)) ? 1 : 0;
            // Counts questions that have option pictures, not the pictures.
            c["pictures option questions"] += options > 0 ? 1 : 0;
        }
    }
};

} // namespace

// Gives the array, or adds one fault to the caller's list and gives nothing. An empty array is
// valid, but empty text is a syntax fault; that is also how a file that could not be opened shows
// up.
std::optional<QJsonArray> parseArray(const QString &file, const QByteArray &text,
                                     std::vector<Fault> &faults)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError) {
        faults.push_back(
            {QStringLiteral("json-syntax"), QStringLiteral("%1: not valid JSON at line %2: %3")
                                                .arg(file)
                                                .arg(lineOf(text, err.offset))
                                                .arg(err.errorString())});
        return std::nullopt;
    }
    if (!doc.isArray()) {
        faults.push_back({QStringLiteral("json-not-array"),
                          QStringLiteral("%1: must hold a JSON array").arg(file)});
        return std::nullopt;
    }
    return doc.array();
}

// Gives the texts in the order the faults were found, without the rule names.
QStringList Report::messages() const
{
    QStringList lines;
    for (const Fault &fault : faults)
        lines << fault.message;
    return lines;
}

// Only loads and judges nothing. When two folders hold the same file name, the one from the later
// folder replaces the earlier.
Input readFolders(const QStringList &bankDirs, const QStringList &pictureDirs)
{
    Input input;
    const auto read = [](const QString &path) {
        QFile f(path);
        // A file that cannot be opened becomes empty content under its name, so it stays known and
        // fails when parsed instead of vanishing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const QString &dir : bankDirs)
        for (const QFileInfo &info :
             QDir(dir).entryInfoList({"*.json"}, QDir::Files, QDir::Name)) {
            // The table lies among the banks and is recognised by its name; kept as a bank, it
            // would be reported as an unknown file.
            if (info.fileName() == input.tableName)
                input.table = read(info.filePath());
            else
                input.banks[info.fileName()] = read(info.filePath());
        }
    for (const QString &dir : pictureDirs)
        for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files, QDir::Name)) {
            if (info.fileName() == QLatin1String("sameImage.json")) {
                // Recorded apart from the content, because empty content alone would not show
                // whether the file exists.
                input.hasSameImage = true;
                input.sameImage = read(info.filePath());
            } else {
                // Keeps the path and not the bytes, so large picture folders cost little; the
                // caller's readability test can open the file later.
                input.pictures[info.fileName()] = info.filePath();
            }
        }
    return input;
}

Report check(const Input &input, const Options &options)
{
    // The Checker lives only for this expression, so the references it holds cannot outlast the
    // arguments.
    return Checker(input, options).run();
}

// Lists the counts first and then the figures of each bank, indented by two blanks. Faults are not
// included; they come from messages().
QString Report::summary() const
{
    QStringList lines;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        lines << QStringLiteral("  %1: %2").arg(it.key()).arg(it.value());
    for (const QString &line : figures)
        lines << QStringLiteral("  %1").arg(line);
    return lines.join('\n');
}

} // namespace bankcheck
