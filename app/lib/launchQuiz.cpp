#include "lib/launchQuiz.h"

#include "lib/notebook.h"
#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "lib/store.h"
#include "lib/textSearch.h"
#include "platform/clock.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <numeric>

namespace vastelo {

RandomInt clockRandom(platform::Clock &clock)
{
    return [&clock](int lo, int hi) { return clock.randomInt(lo, hi); };
}

namespace {

const QString kDetailFile = QStringLiteral("addDetailText.json");
const QString kServerFile = QStringLiteral("downloadedQuestions.json");

// Written forms and what the quiz shows, in the order they are replaced: the raised forms
// after "^" first, then the lowered forms after "&".
const std::pair<QString, QString> kScripts[] = {
    {"^0", "⁰"},  {"^1", "¹"}, {"^2", "²"},  {"^3", "³"}, {"^4", "⁴"},  {"^5", "⁵"}, {"^6", "⁶"},
    {"^7", "⁷"},  {"^8", "⁸"}, {"^9", "⁹"},  {"^+", "⁺"}, {"^＋", "⁺"}, {"^-", "⁻"}, {"^−", "⁻"},
    {"^－", "⁻"}, {"^.", "·"}, {"&0", "₀"},  {"&1", "₁"}, {"&2", "₂"},  {"&3", "₃"}, {"&4", "₄"},
    {"&5", "₅"},  {"&6", "₆"}, {"&7", "₇"},  {"&8", "₈"}, {"&9", "₉"},  {"&+", "₊"}, {"&＋", "₊"},
    {"&-", "₋"},  {"&−", "₋"}, {"&－", "₋"},
};

// The banks' private-use numerals U+E129..U+E12D and what they stand for.
const QString kNumerals[] = {"(一)", "(二)", "(三)", "(四)", "(五)"};
constexpr char16_t kFirstNumeral = 0xE129;

// Whether the text takes more than one byte in UTF-8.
bool longerThanOneByte(const QString &s)
{
    return s.size() > 1 || (s.size() == 1 && s.front().unicode() >= 0x80);
}

// The texts by which two questions count as the same question.
struct MatchKey {
    QString Q, A, B, C, R;
    bool operator==(const MatchKey &) const = default;
};

MatchKey matchKey(const Question &q)
{
    QString text = q.Q;
    text.remove(u' ').remove(u'\n').remove(u'\u3000');
    auto bare = [](QString s) { return s.remove(u' '); };
    return {text, bare(q.A), bare(q.B), bare(q.C), q.R};
}

// A hash of matchKey(q), computed without building it: two questions with the same key have
// the same hash. Lets a launch look at the few questions of a large book that may match.
std::size_t matchHash(const Question &q)
{
    std::size_t h = 1469598103934665603ull;
    auto mix = [&h](char16_t c) { h = (h ^ c) * 1099511628211ull; };
    auto add = [&mix](const QString &text, bool questionText) {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u' ' || (questionText && (u == u'\n' || u == u'\u3000')))
                continue;
            mix(u);
        }
        mix(0xFFFF); // never in a text: keeps "ab" + "c" apart from "a" + "bc"
    };
    add(q.Q, true);
    add(q.A, false);
    add(q.B, false);
    add(q.C, false);
    for (const QChar c : q.R)
        mix(c.unicode());
    return h;
}

// A cheaper hash over part of the key: the first few characters of the text as matchKey()
// keeps them. Equal keys give equal quick hashes; it sorts out most questions of a book before
// their other texts are read (each of which, in a large book, is a trip to memory).
std::size_t quickMatchHash(const Question &q)
{
    constexpr int kChars = 8;
    std::size_t h = 1469598103934665603ull;
    auto mix = [&h](char16_t c) { h = (h ^ c) * 1099511628211ull; };
    int taken = 0;
    for (const QChar c : q.Q) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\n' || u == u'\u3000')
            continue;
        mix(u);
        if (++taken == kChars)
            break;
    }
    return h;
}

bool hasNote(const QJsonObject &notebook, const QString &N)
{
    return notebook.contains(N);
}

bool isHidden(const QJsonObject &notebook, const QString &N)
{
    return vastelo::notebook::isHidden(vastelo::notebook::noteOf(notebook, N));
}

// The book as a launch sees it: every question where its chapter holds it, until the launch
// changes it; only then is it copied. So a launch costs the questions it asks and the ones it
// corrects, not a copy of the book.
class BookView {
public:
    explicit BookView(const std::vector<LaunchChapter> &chapters)
    {
        std::size_t n = 0;
        for (const LaunchChapter &c : chapters)
            n += c.chapterList().size();
        m_questions.reserve(n);
        for (const LaunchChapter &c : chapters) {
            for (const Question &q : c.chapterList())
                m_questions.push_back(&q);
        }
    }

    int size() const { return int(m_questions.size()); }
    const Question &operator[](int i) const { return *m_questions[std::size_t(i)]; }
    /// The question `i` to change: a copy of its own from the first change on.
    Question &edit(int i)
    {
        Question *&copy = m_copyOf[i];
        if (!copy) {
            copy = &m_copies.emplace_back(*m_questions[std::size_t(i)]);
            m_questions[std::size_t(i)] = copy;
        }
        return *copy;
    }

private:
    /// Each question where it is read: in its chapter, or once changed, its copy.
    std::vector<const Question *> m_questions;
    /// The copies by place; few beside the book, so a hash rather than a table as long as it.
    QHash<int, Question *> m_copyOf;
    std::deque<Question> m_copies; // stable addresses for m_questions
};

// A table of corrections by question id, as a hash: looking up every question of a large book
// in a JSON object would cost a search among its sorted keys per question. The tables are small
// beside a book, so the lengths of their ids are kept too: a question whose id has none of
// them is passed over without its id being read.
class TableById {
public:
    explicit TableById(const QJsonObject &table)
    {
        m_byId.reserve(table.size());
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (!it->isObject())
                continue;
            const QString id = it.key();
            if (std::size_t(id.size()) >= m_lengths.size())
                m_lengths.resize(std::size_t(id.size()) + 1, false);
            m_lengths[std::size_t(id.size())] = true;
            m_byId.insert(id, it->toObject());
        }
    }
    bool isEmpty() const { return m_byId.isEmpty(); }
    /// Whether an entry holds the field `key`.
    bool anyHolds(const QString &key) const
    {
        return std::any_of(m_byId.cbegin(), m_byId.cend(),
                           [&](const QJsonObject &entry) { return entry.contains(key); });
    }
    /// The entry of `N`, or null.
    const QJsonObject *find(const QString &N) const
    {
        const std::size_t length = std::size_t(N.size());
        if (length >= m_lengths.size() || !m_lengths[length])
            return nullptr;
        const auto it = m_byId.constFind(N);
        return it == m_byId.constEnd() ? nullptr : &*it;
    }

private:
    QHash<QString, QJsonObject> m_byId;
    std::vector<bool> m_lengths;
};

// Where the blocks start, for `count` passages of which `passage(i)` gives the i-th; see
// passageBlockStarts(). Each passage is read once and compared once with the next one.
template <class Passage> std::vector<std::size_t> blockStarts(std::size_t count, Passage passage)
{
    std::vector<std::size_t> starts;
    const std::optional<QString> *qq = count > 0 ? &passage(0) : nullptr;
    bool sameAsBefore = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<QString> *next = i + 1 < count ? &passage(i + 1) : nullptr;
        const bool sameAsNext = next && *qq == *next;
        const bool groupStart = i > 0 && next && !sameAsBefore && sameAsNext;
        const bool alone = !*qq || (*qq)->isEmpty();
        if (i == 0 || groupStart || alone)
            starts.push_back(i);
        sameAsBefore = sameAsNext;
        qq = next;
    }
    return starts;
}

// The set cut into the blocks that are shuffled: where each block starts in the set, then the
// set's size, so that block b is the places [bounds[b], bounds[b + 1]).
std::vector<std::size_t> blockBounds(const BookView &book, const std::vector<int> &set)
{
    std::vector<std::size_t> bounds =
        blockStarts(set.size(), [&](std::size_t i) -> const std::optional<QString> & {
            return book[set[i]].QQ;
        });
    bounds.push_back(set.size());
    return bounds;
}

bool hasLink(const Question &q)
{
    return q.Link && !q.Link->isEmpty();
}

// Gives each question of the set that has a text the explanation of the last other question
// of the book with the same texts and answer that has one. The book is indexed once, and
// only by the questions that can give an explanation: those that have one, and those of the
// set, which may be given one here; each question of the set then looks only at its few
// look-alikes. An explanation given here counts for the questions of the set after it, as it
// would when the book is searched question by question.
//
// `pending`, when given, holds corrections not yet laid over the book that give no explanation:
// they matter only to the questions of the set and to those that have an explanation, so only
// those are looked up in it, and a large book is not read through for them.
void shareExplanations(BookView &book, const std::vector<int> &set, const TableById *pending)
{
    auto correct = [&](int i) {
        if (const QJsonObject *correction = pending ? pending->find(book[i].N) : nullptr)
            book.edit(i).applyOverride(*correction);
    };
    std::vector<bool> asked(std::size_t(book.size()), false);
    QSet<std::size_t> wanted, quickWanted;
    for (int s : set) {
        asked[std::size_t(s)] = true;
        correct(s);
        if (!book[s].Q.isEmpty()) {
            wanted.insert(matchHash(book[s]));
            quickWanted.insert(quickMatchHash(book[s]));
        }
    }
    if (wanted.isEmpty())
        return;
    // Only questions that may look like one of the set are kept, by hash; the keys themselves
    // are compared when a question of the set looks at them.
    QHash<std::size_t, std::vector<int>> alike;
    for (int i = 0; i < book.size(); ++i) {
        if (!asked[std::size_t(i)]) {
            if (!hasLink(book[i]))
                continue;
            correct(i);
            if (!hasLink(book[i]))
                continue;
        }
        const Question &q = book[i];
        if (!quickWanted.contains(quickMatchHash(q)))
            continue;
        const std::size_t h = matchHash(q);
        if (wanted.contains(h))
            alike[h].push_back(i);
    }
    for (int s : set) {
        const Question &q = book[s];
        if (q.Q.isEmpty())
            continue;
        const MatchKey key = matchKey(q);
        const std::vector<int> &group = *alike.constFind(matchHash(q));
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            const Question &other = book[*it];
            if (other.N != q.N && hasLink(other) && matchKey(other) == key) {
                const std::optional<QString> link = other.Link;
                const QString from = other.N;
                Question &changed = book.edit(s);
                changed.Link = link;
                changed.From = from;
                break;
            }
        }
    }
}

// The quiz size: `setting_quiz_number`, with 0 (never set) meaning the default.
int quizNumber(Store &store)
{
    const std::optional<double> n = store.readKeyNumber(QStringLiteral("setting_quiz_number"));
    if (!n || *n == 0)
        return kDefaultQuizNumber;
    // Whole questions only, and within what an int holds.
    return int(std::clamp(std::floor(*n), 0.0, 1e9));
}

template <class Pred> void keepIf(std::vector<int> &set, Pred keep)
{
    std::erase_if(set, [&](int i) { return !keep(i); });
}

bool validSortKey(double se)
{
    return se >= 0 && se <= 50 && se == std::floor(se);
}

} // namespace

std::vector<std::size_t> passageBlockStarts(const std::vector<std::optional<QString>> &passages)
{
    return blockStarts(passages.size(), [&](std::size_t i) -> const std::optional<QString> & {
        return passages[i];
    });
}

QString normalizeQuestionText(const QString &text, bool keepSpaces)
{
    if (text.isEmpty())
        return text;
    QString s = text;
    if (s.contains(u'^') || s.contains(u'&')) {
        for (const auto &[written, shown] : kScripts)
            s.replace(written, shown);
    }
    for (int k = 0; k < int(std::size(kNumerals)); ++k)
        s.replace(QChar(char16_t(kFirstNumeral + k)), kNumerals[k]);
    if (keepSpaces)
        return s;
    s.remove(u'\t');
    if (longerThanOneByte(s) && s.endsWith(u' '))
        s.chop(1);
    if (longerThanOneByte(s) && s.startsWith(u' '))
        s.remove(0, 1);
    if (longerThanOneByte(s) && s.endsWith(u'\n'))
        s.chop(1);
    if (s == QLatin1String(" "))
        s.clear();
    return s;
}

std::vector<Question> chapterQuestions(std::vector<Question> bankList)
{
    std::vector<Question> list;
    list.reserve(bankList.size());
    for (Question &q : bankList) {
        if (containsText(q.Q, u"承上題"))
            q.R = QStringLiteral("#");
        if (q.Q.isEmpty() || q.R == QLatin1String("#"))
            continue;
        if (q.subject) {
            const QString head = QStringLiteral("科目:") + *q.subject;
            if (q.QQ && !q.QQ->isEmpty())
                q.QQ = head + QStringLiteral("\n\n") + *q.QQ;
            else
                q.QQ = head + u'\n';
        }
        list.push_back(std::move(q));
    }
    return list;
}

LaunchResult launchQuiz(Store &store, const LaunchInput &in, const RandomInt &randomInt)
{
    LaunchResult out;
    const bool overall = in.select2 == 0;
    const bool anyFilter = in.heartsOnly || in.notesOnly || in.starLimit.has_value();

    // 1. The chosen row's star figures.
    auto rowFigure = [&in](const std::vector<double> &figures) {
        const bool held = in.select2 >= 0 && std::size_t(in.select2) < figures.size();
        return held ? figures[std::size_t(in.select2)] : 0.0;
    };
    out.gameoverStarCount = rowFigure(in.gameoverStarCount);
    out.gameoverStarCountAll = rowFigure(in.gameoverStarCountAll);

    // 2. The base set. The book's questions are held where they stand; the set refers to
    // them by place, so that corrections of the book reach the set.
    BookView book(in.chapters);
    std::vector<int> set;
    {
        int place = 0;
        for (std::size_t k = 0; k < in.chapters.size(); ++k) {
            const int size = int(in.chapters[k].chapterList().size());
            if (overall || std::size_t(in.select2) == k + 1) {
                for (int i = 0; i < size; ++i)
                    set.push_back(place + i);
            }
            place += size;
        }
    }
    if (overall)
        out.select2 = kOverallTitle;
    else if (in.select2 > 0 && std::size_t(in.select2) <= in.chapters.size())
        out.select2 = in.chapters[std::size_t(in.select2 - 1)].Title;

    // 3. Record filters.
    const QJsonObject notebook = questionTable::load(store, vastelo::notebook::kNotebookFile);
    if (in.heartsOnly) {
        const QJsonObject hearts = questionTable::load(store, savePastExam::kFileName);
        keepIf(set, [&](int i) { return savePastExam::hasHeart(hearts, book[i].N); });
    } else if (in.notesOnly) {
        keepIf(set, [&](int i) { return hasNote(notebook, book[i].N); });
    } else if (in.starLimit) {
        const QJsonObject stars = questionTable::load(store, saveProgress::kFileName);
        keepIf(set, [&](int i) {
            return saveProgress::withinStarLimit(stars, book[i].N, *in.starLimit);
        });
    }

    // 4. Hidden questions: out of ordinary quizzes, last in quizzes of hearts or notes.
    if (in.heartsOnly || in.notesOnly) {
        for (int i : set) {
            if (isHidden(notebook, book[i].N))
                book.edit(i).SE = 50;
        }
    } else if (!notebook.isEmpty()) {
        // By the hidden ids, found once in the notebook, rather than a search per question.
        QSet<QString> hidden;
        for (auto it = notebook.constBegin(); it != notebook.constEnd(); ++it) {
            if (isHidden(notebook, it.key()))
                hidden.insert(it.key());
        }
        if (!hidden.isEmpty())
            keepIf(set, [&](int i) { return !hidden.contains(book[i].N); });
    }

    // 5. Quiz size.
    const int n = quizNumber(store);

    // 6. Order.
    const std::optional<double> random = store.readKeyNumber(QStringLiteral("setting_random"));
    if ((random && *random == 0) || overall) {
        const std::vector<std::size_t> bounds = blockBounds(book, set);
        // The blocks' numbers are shuffled, not their ranges: a whole book has tens of
        // thousands of blocks, and the random swaps stay in the processor's caches only in a
        // small table.
        std::vector<quint32> blocks(bounds.size() - 1);
        std::iota(blocks.begin(), blocks.end(), 0u);
        shuffleTable(blocks, randomInt);
        const std::vector<int> unshuffled = std::move(set);
        set.clear();
        for (const quint32 b : blocks) {
            set.insert(set.end(), unshuffled.begin() + std::ptrdiff_t(bounds[b]),
                       unshuffled.begin() + std::ptrdiff_t(bounds[b + 1]));
            if (overall && set.size() > std::size_t(n))
                break;
        }
    }

    // 7. Corrections of the book: the built-in table, the entered explanations, then the
    // explanations shared between questions with the same texts.
    const TableById corrections(in.corrections);
    const std::optional<QJsonValue> details = store.loadJsonTable(kDetailFile, JsonKind::Object);
    if (!details)
        store.saveJsonTable(QJsonValue(QJsonObject()), kDetailFile);
    const bool entered = details && details->isObject() && !details->toObject().isEmpty();
    // Explanations given by a correction or entered by the user may make any question of the
    // book one whose explanation is shared: then the whole book is corrected first.
    const bool wholeBook = entered || corrections.anyHolds(QStringLiteral("Link"));
    if (wholeBook) {
        for (int i = 0; i < book.size(); ++i) {
            if (const QJsonObject *correction = corrections.find(book[i].N))
                book.edit(i).applyOverride(*correction);
        }
    }
    if (entered) {
        const TableById entered(details->toObject());
        for (int i = 0; i < book.size(); ++i) {
            const QJsonObject *detail = entered.find(book[i].N);
            if (!detail)
                continue;
            const QJsonValue link = detail->value(QStringLiteral("Link"));
            if (link.isString() || link.isDouble())
                book.edit(i).Link = jsonText(link);
        }
    }
    shareExplanations(book, set, wholeBook ? nullptr : &corrections);

    // 8. Quiz size of the whole book.
    if (overall && set.size() > std::size_t(n))
        set.resize(std::size_t(n));

    // Only the questions asked are taken out of the book from here on.
    std::vector<Question> asked;
    asked.reserve(set.size());
    for (int i : set)
        asked.push_back(book[i]);

    // 9. Questions with several answers last, unless a filter chose the set.
    if (!anyFilter) {
        std::stable_partition(asked.begin(), asked.end(),
                              [](const Question &q) { return q.R.size() <= 1; });
    }

    // 10. Sort key.
    for (Question &q : asked) {
        if (!q.SE)
            q.SE = 0;
    }
    std::erase_if(asked, [](const Question &q) { return !validSortKey(*q.SE); });
    std::stable_sort(asked.begin(), asked.end(),
                     [](const Question &a, const Question &b) { return *a.SE < *b.SE; });

    // 11. Texts as shown.
    for (Question &q : asked) {
        if (q.QQ)
            q.QQ = normalizeQuestionText(*q.QQ, true);
        for (QString *text : {&q.Q, &q.A, &q.B, &q.C, &q.D})
            *text = normalizeQuestionText(*text, false);
        for (std::optional<QString> *text : {&q.E, &q.F}) {
            if (*text)
                **text = normalizeQuestionText(**text, false);
        }
    }

    // 12. Server corrections, loaded once per run; after sorting and normalising, so that
    // corrected texts are shown as the server wrote them.
    if (in.downloadedQuestions) {
        out.downloadedQuestions = *in.downloadedQuestions;
    } else {
        const std::optional<QJsonValue> loaded =
            store.loadJsonTable(kServerFile, JsonKind::Object);
        if (loaded && loaded->isObject())
            out.downloadedQuestions = loaded->toObject();
    }
    if (!out.downloadedQuestions.isEmpty()) {
        for (Question &q : asked) {
            const QJsonValue entry = out.downloadedQuestions.value(q.N);
            if (entry.isObject())
                q.applyOverride(entry.toObject());
        }
    }

    // 13. Deleted questions; 14. incomplete questions of the user's own and shared quizzes.
    std::erase_if(asked, [](const Question &q) { return q.R == QLatin1String("#"); });
    if (in.customCategory) {
        std::erase_if(asked, [](const Question &q) {
            return q.A.isEmpty() || q.B.isEmpty() || q.C.isEmpty() || q.D.isEmpty() ||
                   q.R.isEmpty();
        });
    }

    // 15. The set; the caller starts the quiz or reports that there is nothing to ask.
    out.quizArray = std::move(asked);
    out.continueQuizMode = false;
    return out;
}

} // namespace vastelo
