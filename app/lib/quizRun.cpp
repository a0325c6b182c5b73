/*
 * Starts, saves, resumes, grades and closes a quiz run, with the run's state held in memory and
 * mirrored in five JSON files. startRun builds option orders and replies for the question set,
 * then either takes over what the files hold or saves a new run. Stored files are read and checked
 * in full before the run takes anything from them. checkAnswer and bookWrittenAnswer each book a
 * question once, update counters and stars, and end in a save point. Options are numbered from 1
 * in the record's own order, and replies, marks and right answers use those numbers; only
 * optionOrder knows the display order.
 */
#include "lib/quizRun.h"

#include "lib/store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <numeric>

Q_LOGGING_CATEGORY(lcQuizRun, "vastelo.quizRun")

namespace vastelo {

namespace {

// savePoint writes these first three files together, and readResumeFiles demands all three.
const QString kRepliedFile = QStringLiteral("repliedOptions.json");
const QString kRecordFile = QStringLiteral("continueQuiz.json");
const QString kWrongFile = QStringLiteral("wrongQuizArray.json");
// The question set and its option orders are written as a pair by saveSetAndOrders, when a run
// starts or when a set in memory stands in for the missing file; save points leave them alone.
const QString kArrayFile = QStringLiteral("continueQuizArray.json");
const QString kSequenceFile = QStringLiteral("continueQuizSequence.json");

// Options run from 1 to 6 for the letters A to F, and 0 or a null QChar means no option.
// optionIndex spells out the same range by letter, so the two must change together.
constexpr int kMaxOptions = 6;

// Accepts only a JSON number without a fraction: 3.0 gives 3, while 3.5 and the text "3" give
// nothing. The limit of 1e9 keeps the cast to int within range.
std::optional<int> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

// A key that has no number equals no value, so a check against 0 fails for a missing key just as a
// check against 1 does.
bool keyIs(Store &store, const QString &key, double value)
{
    return store.readKeyNumber(key) == value;
}

// A missing counter counts as 0, so its first raise writes 1.
void raiseCounter(Store &store, const QString &key)
{
    store.writeKeyFile(key, store.readKeyNumber(key).value_or(0) + 1);
}

// The numbers 1 to k in order: 4 gives 1, 2, 3, 4. A k of 0 or less gives an empty order; without
// the max a negative k would turn into a huge vector size.
std::vector<int> naturalOrder(int k)
{
    std::vector<int> order(std::max(k, 0));
    std::iota(order.begin(), order.end(), 1);
    return order;
}

QJsonArray questionsToJson(const std::vector<Question> &questions)
{
    QJsonArray a;
    for (const Question &q : questions)
        a.append(q.toJson());
    return a;
}

/// The records of a stored array; nothing when it is not an array of objects.
std::optional<std::vector<Question>> questionsFromJson(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    std::vector<Question> out;
    for (const QJsonValue &e : v.toArray()) {
        // One element that is no object discards the whole array, because dropping just that
        // element would shift the questions after it against their replies and orders. An empty
        // array is accepted here and gives an empty list.
        if (!e.isObject())
            return std::nullopt;
        out.push_back(Question::fromJson(e.toObject()));
    }
    return out;
}

QJsonArray orderToJson(const std::vector<std::vector<int>> &orders)
{
    QJsonArray a;
    for (const auto &order : orders) {
        QJsonArray row;
        for (int i : order)
            row.append(i);
        a.append(row);
    }
    return a;
}

/// Whether `order` shows each of the k options exactly once.
bool isPermutation(std::vector<int> order, int k)
{
    // Sorting the copy and comparing it with 1 to k catches gaps, repeats and a wrong length at
    // once: for k = 3, the order 2, 3, 1 passes, while 1, 1, 3 and 1, 2 fail.
    std::sort(order.begin(), order.end());
    return order == naturalOrder(k);
}

/// Whether a stored reply can belong to this question.
bool replyFits(const Question &q, const Reply &r)
{
    // An unanswered question fits any kind, so this test has to come before the kinds are told
    // apart.
    if (!isAnswered(r))
        return true;
    switch (answerKind(q)) {
    case AnswerKind::Single:
        return std::holds_alternative<int>(r);
    case AnswerKind::Multiple:
        return std::holds_alternative<std::vector<int>>(r);
    // A written answer is stored as its grading, as bookWrittenAnswer sets it: 1 for remembered, 2
    // for not remembered.
    case AnswerKind::Written: {
        const int *i = std::get_if<int>(&r);
        return i && (*i == 1 || *i == 2);
    }
    case AnswerKind::None:
        break;
    }
    return false;
}

// `why` continues the sentence that begins with the file name, so it has to start with a verb, as
// in "is missing".
void warnUnusable(const QString &file, const char *why)
{
    qCWarning(lcQuizRun) << "resume file" << file << why << "- starting a new run";
}

/// The content of "continueQuiz.json".
struct ResumeRecord {
    // nowNum is the 1-based position in the question set; fitsSet checks it against the set's
    // size.
    int nowNum = 1, rightNum = 0, wrongNum = 0, addStar = 0;
    int gameoverStarCount = 0, gameoverStarCountAll = 0;
    QString select2;
};

std::optional<ResumeRecord> recordFromJson(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    ResumeRecord r;
    // Ties each JSON name to its field in `r`. All six are required, so a name added here must
    // also be written by savePoint, or each resume is refused. A failure halfway leaves no trace,
    // since `r` is then dropped.
    const std::pair<const char *, int *> numbers[] = {
        {"nowNum", &r.nowNum},
        {"rightNum", &r.rightNum},
        {"wrongNum", &r.wrongNum},
        {"addStar", &r.addStar},
        {"gameoverStarCount", &r.gameoverStarCount},
        {"gameoverStarCountAll", &r.gameoverStarCountAll},
    };
    for (const auto &[key, field] : numbers) {
        const std::optional<int> n = wholeNumber(o.value(QLatin1String(key)));
        if (!n)
            return std::nullopt;
        *field = *n;
    }
    if (!o.value("select2").isString())
        return std::nullopt;
    r.select2 = o.value("select2").toString();
    return r;
}

/// What the resume files hold, read and checked against each other before anything of the
/// run is replaced, so that a file that does not fit leaves the run as a new one.
struct ResumeFiles {
    // One reply per question, counted from the first. The list may be shorter than the set, and
    // startRun fills up the rest with empty replies.
    std::vector<Reply> replies;
    // Filled whenever readResumeFiles succeeds, since a missing or unusable record makes it return
    // nothing.
    std::optional<ResumeRecord> record;
    std::vector<Question> wrong;
    std::optional<std::vector<Question>> set;            ///< nothing: keep the set in memory
    std::vector<std::optional<std::vector<int>>> orders; ///< read only with a stored set
};

/// Reads the resume files; nothing, with the reason logged, when one of them is unusable. A
/// run is resumed whole or not at all: the answers, the record and the wrong list are saved
/// together at every save point, and the set together with its orders, so a run that lacks one
/// of them (never saved, or unreadable and moved aside by the store) is not resumed; resuming
/// the counts without the answers would let an answered question be booked again. Only the
/// set may be missing, when the caller has one in memory to stand in for it.
std::optional<ResumeFiles> readResumeFiles(Store &store)
{
    ResumeFiles f;
    auto reject = [](const QString &file, const char *why) {
        warnUnusable(file, why);
        return std::nullopt;
    };
    // A file of another kind is kept, since the new run that follows writes over it.
    auto rejectKind = [&store, &reject](const QString &file, const char *why) {
        store.keepAside(file);
        return reject(file, why);
    };
    // Presence is checked for all three before any content is judged, so a run that lacks one is
    // refused before another can be set aside for its kind.
    for (const QString &file : {kRepliedFile, kRecordFile, kWrongFile}) {
        if (!store.loadJsonTable(file))
            return reject(file, "is missing");
    }

    if (const auto v = store.loadJsonTable(kRepliedFile)) {
        if (!v->isArray())
            return rejectKind(kRepliedFile, "is not an array");
        for (const QJsonValue &e : v->toArray()) {
            const std::optional<Reply> r = replyFromJson(e);
            if (!r)
                return reject(kRepliedFile, "holds an element that is no answer");
            f.replies.push_back(*r);
        }
    }
    if (const auto v = store.loadJsonTable(kRecordFile)) {
        if (!v->isObject())
            return rejectKind(kRecordFile, "is not an object");
        f.record = recordFromJson(*v);
        if (!f.record)
            return reject(kRecordFile, "lacks a field or has one of the wrong type");
    }
    if (const auto v = store.loadJsonTable(kWrongFile)) {
        if (!v->isArray())
            return rejectKind(kWrongFile, "is not an array");
        const auto wrong = questionsFromJson(*v);
        if (!wrong)
            return reject(kWrongFile, "is not an array of question records");
        f.wrong = *wrong;
    }
    // The only file whose absence is accepted here: f.set then stays empty, the orders are not
    // read, and the caller decides whether it has a set to use instead.
    if (const auto v = store.loadJsonTable(kArrayFile)) {
        if (!v->isArray())
            return rejectKind(kArrayFile, "is not an array");
        f.set = questionsFromJson(*v);
        // A set without questions is refused, as no position could lie inside it. The wrong list,
        // in contrast, may well be empty.
        if (!f.set || f.set->empty())
            return reject(kArrayFile, "is not a non-empty array of question records");
        const auto seq = store.loadJsonTable(kSequenceFile);
        if (!seq)
            return reject(kSequenceFile, "is missing beside its question set");
        if (!seq->isArray())
            return rejectKind(kSequenceFile, "is not an array");
        for (const QJsonValue &e : seq->toArray()) {
            if (e.isNull()) {
                // A null adds an entry without an order, which keeps the later entries aligned
                // with their questions; startRun gives such a question its natural order.
                f.orders.emplace_back();
                continue;
            }
            if (!e.isArray())
                return reject(kSequenceFile, "holds an element that is no order");
            std::vector<int> order;
            for (const QJsonValue &i : e.toArray()) {
                // Only the number's form is checked here. Whether the indices suit the question
                // waits for fitsSet, which knows the option count.
                const std::optional<int> n = wholeNumber(i);
                if (!n)
                    return reject(kSequenceFile, "holds an index that is no number");
                order.push_back(*n);
            }
            f.orders.push_back(std::move(order));
        }
    }
    return f;
}

/// Whether the files fit the set that the run will use.
bool fitsSet(const ResumeFiles &f, const std::vector<Question> &set)
{
    const auto n = set.size();
    auto reject = [](const QString &file, const char *why) {
        warnUnusable(file, why);
        return false;
    };
    if (f.replies.size() > n)
        return reject(kRepliedFile, "is longer than the question set");
    for (std::size_t i = 0; i < f.replies.size(); ++i)
        if (!replyFits(set[i], f.replies[i]))
            return reject(kRepliedFile, "holds an answer that does not fit its question");
    if (f.orders.size() > n)
        return reject(kSequenceFile, "is longer than the question set");
    for (std::size_t i = 0; i < f.orders.size(); ++i)
        if (f.orders[i] && !isPermutation(*f.orders[i], optionCount(set[i])))
            return reject(kSequenceFile, "holds an order that does not fit its question");
    if (f.record && (f.record->nowNum < 1 || std::size_t(f.record->nowNum) > n))
        return reject(kRecordFile, "names a position outside the question set");
    return true;
}

} // namespace

// Stricter than startRun, which can also resume with a set in memory: here the set has to be
// stored. The call can have an effect on the files, since reading them sets aside one of the wrong
// kind.
bool canResume(Store &store)
{
    const std::optional<ResumeFiles> f = readResumeFiles(store);
    if (!f || !f->set) {
        // When readResumeFiles returned nothing it has already logged the reason, so only the
        // missing set is reported here.
        if (f)
            warnUnusable(kArrayFile, "is missing");
        return false;
    }
    return fitsSet(*f, *f->set);
}

namespace {

void saveSetAndOrders(const QuizRun &run, const std::vector<Question> &set, Store &store)
{
    store.saveJsonTable(QJsonValue(questionsToJson(set)), kArrayFile);
    store.saveJsonTable(QJsonValue(orderToJson(run.optionOrder)), kSequenceFile);
}

// A new run replaces every resume file in one action, so that a resume never mixes the new
// set with the answers or counts of the run before it.
void saveNewRun(const QuizRun &run, const QuizHandOver &h, Store &store)
{
    StoreAction action(store);
    saveSetAndOrders(run, h.quizArray, store);
    savePoint(run, h, store);
}

// Guards the lookups at nowNum - 1 in both the question set and the replies, so it also requires
// the run and the set handed over to have the same length.
bool inRun(const QuizRun &run, const QuizHandOver &h)
{
    return run.nowNum >= 1 && run.nowNum <= run.size() && run.size() == int(h.quizArray.size()) &&
           run.repliedOptions.size() == h.quizArray.size();
}

} // namespace

// R decides before RR: one character makes a single answer, more make a multiple one, and RR
// counts only when R is empty. A lone "#" is therefore Single too, although optionIndex gives 0
// for it.
AnswerKind answerKind(const Question &q)
{
    if (q.R.size() == 1)
        return AnswerKind::Single;
    if (q.R.size() > 1)
        return AnswerKind::Multiple;
    return q.RR && !q.RR->isEmpty() ? AnswerKind::Written : AnswerKind::None;
}

// The count sizes orders and marks, and stored orders are checked against it, so a changed rule
// makes saved runs with affected questions fail to resume.
int optionCount(const Question &q)
{
    // Four empty options are a written answer, unless the record names a right option: then
    // the options are pictures ("N_A.png" ...) and there are four of them.
    if (q.A.isEmpty() && q.B.isEmpty() && q.C.isEmpty() && q.D.isEmpty() && !q.E)
        return q.RR || q.R.isEmpty() || q.R == QLatin1String("#") ? 0 : 4;
    if (!q.E)
        return 4;
    // F counts only beside E: a record with F but no E has already returned 4.
    return q.F ? 6 : 5;
}

// "C" gives 3. Small letters and other characters give 0, which callers treat as no option.
int optionIndex(QChar letter)
{
    const char16_t c = letter.unicode();
    return c >= u'A' && c <= u'F' ? int(c - u'A') + 1 : 0;
}

QChar optionLetter(int index)
{
    return index >= 1 && index <= kMaxOptions ? QChar(u'A' + index - 1) : QChar();
}

// Returns option numbers in display order. With four options of which the last must stay last, 1,
// 2, 3 are shuffled and 4 is put back, for example 3, 1, 2, 4.
std::vector<int> buildOptionOrder(const Question &q, bool shuffle, const ShuffleFn &shuffleTable)
{
    const int k = optionCount(q);
    std::vector<int> order = naturalOrder(k);
    if (!shuffle || k == 0)
        return order;
    // A last option whose text holds "以上" or "選項" can refer to the options above it, which makes
    // sense only while it stays at the end.
    const QString last = q.option(optionLetter(k));
    const bool keepLast =
        last.contains(QStringLiteral("以上")) || last.contains(QStringLiteral("選項"));
    if (keepLast)
        order.pop_back();
    shuffleTable(order);
    if (keepLast)
        order.push_back(k);
    return order;
}

// Yields the same form of reply as a user's answer: a number for one letter, a list for several.
// Letters outside A to F are left out, and a single one of them gives an empty reply.
Reply rightAnswerOf(const Question &q)
{
    if (q.R.size() == 1) {
        const int i = optionIndex(q.R.front());
        return i ? Reply(i) : Reply();
    }
    if (q.R.isEmpty())
        return {};
    std::vector<int> list;
    for (QChar c : q.R)
        if (const int i = optionIndex(c))
            list.push_back(i);
    return list;
}

RunStart startRun(QuizRun &run, QuizHandOver h, Store &store, qint64 nowSeconds,
                  const ShuffleFn &shuffleTable, std::optional<int> desktopNowNum)
{
    Q_ASSERT(!h.quizArray.empty() || h.continueQuizMode);
    // The run is first built completely as a new one from the set in memory, so a resume that is
    // refused below needs no undoing.
    run = QuizRun{};
    run.quizStartTime = nowSeconds;
    const int n = int(h.quizArray.size());
    // A requested position outside the set falls back to 1. On a successful resume the stored
    // position replaces it.
    if (desktopNowNum)
        run.nowNum = *desktopNowNum >= 1 && *desktopNowNum <= n ? *desktopNowNum : 1;

    // With this setting on, the right answers are filled in as replies from the start, and
    // checkAnswer then books nothing for those questions because they count as answered.
    const bool showAnswer = keyIs(store, QStringLiteral("setting_showAnswer"), 1);
    // Shuffling needs both keys to be present and to read 0; a missing key leaves the options in
    // natural order.
    const bool shuffle = keyIs(store, QStringLiteral("setting_showAnswer"), 0) &&
                         keyIs(store, QStringLiteral("setting_random_answer"), 0);
    for (const Question &q : h.quizArray) {
        run.optionOrder.push_back(buildOptionOrder(q, shuffle, shuffleTable));
        run.repliedOptions.push_back(showAnswer ? rightAnswerOf(q) : Reply());
    }
    run.explanationShown.assign(n, false);

    if (h.continueQuizMode) {
        std::optional<ResumeFiles> f = readResumeFiles(store);
        if (f && fitsSet(*f, f->set ? *f->set : h.quizArray)) {
            if (f->set) {
                // The stored set has to be in place first, because the option counts and the
                // resize of the replies below use h.quizArray.
                h.quizArray = *f->set;
                const int stored = int(h.quizArray.size());
                run.optionOrder.assign(stored, {});
                for (int i = 0; i < stored; ++i) {
                    const bool have = std::size_t(i) < f->orders.size() && f->orders[i];
                    // A question beyond the end of the stored orders, or one stored as null, gets
                    // its natural order.
                    run.optionOrder[i] =
                        have ? *f->orders[i] : naturalOrder(optionCount(h.quizArray[i]));
                }
                run.explanationShown.assign(stored, false);
            } else {
                // The set in memory stands in for the missing file; its orders are saved with
                // it, so that the next resume shows the options as this one does.
                saveSetAndOrders(run, h.quizArray, store);
            }
            // These replace the replies prepared above, including right answers filled in by the
            // setting.
            run.repliedOptions = std::move(f->replies);
            run.repliedOptions.resize(h.quizArray.size());
            if (const auto &r = f->record) {
                run.rightNum = r->rightNum;
                run.wrongNum = r->wrongNum;
                run.addStar = r->addStar;
                h.select2 = r->select2;
                run.nowNum = r->nowNum;
                h.gameoverStarCount = r->gameoverStarCount;
                h.gameoverStarCountAll = r->gameoverStarCountAll;
            }
            if (run.nowNum > run.size())
                run.nowNum = 1;
            run.wrongQuizArray = std::move(f->wrong);
            return RunStart::Resumed;
        }
        // Without a set in memory there is no new run to save: the files stay as they are.
        if (!h.quizArray.empty())
            saveNewRun(run, h, store);
        return RunStart::ResumeDropped;
    }
    saveNewRun(run, h, store);
    return RunStart::New;
}

// Writes the current state of replies, record and wrong list, so it belongs after the changes it
// is meant to keep.
void savePoint(const QuizRun &run, QuizHandOver h, Store &store)
{
    StoreAction action(store);
    QJsonArray replies;
    for (const Reply &r : run.repliedOptions)
        replies.append(replyToJson(r));
    store.saveJsonTable(QJsonValue(replies), kRepliedFile);

    QJsonObject record;
    record.insert("nowNum", run.nowNum);
    record.insert("rightNum", run.rightNum);
    record.insert("wrongNum", run.wrongNum);
    record.insert("addStar", run.addStar);
    // recordFromJson reads select2 back but neither select0 nor select1.
    record.insert("select0", h.select0);
    record.insert("select1", h.select1);
    record.insert("select2", h.select2);
    record.insert("gameoverStarCount", h.gameoverStarCount);
    record.insert("gameoverStarCountAll", h.gameoverStarCountAll);
    store.saveJsonTable(QJsonValue(record), kRecordFile);

    store.saveJsonTable(QJsonValue(questionsToJson(run.wrongQuizArray)), kWrongFile);
}

// kArrayFile is not in the list. The stored set alone resumes nothing, since readResumeFiles first
// demands the replies, the record and the wrong list.
void closeRun(bool &continueQuizMode, Store &store)
{
    StoreAction action(store);
    continueQuizMode = false;
    for (const QString &file : {kRecordFile, kWrongFile, kRepliedFile, kSequenceFile})
        store.saveJsonTable(std::nullopt, file);
}

AnswerMarks markAnswer(const Question &q, const Reply &reply)
{
    AnswerMarks m;
    // Marks are indexed by option number minus 1, not by display position.
    m.options.resize(optionCount(q));
    // An index outside the question's options is ignored, such as the 0 that optionIndex gives for
    // a character that is no option letter.
    auto mark = [&m](int index, Mark how, bool chosen) {
        if (index >= 1 && index <= int(m.options.size()))
            m.options[index - 1] = OptionMark{how, chosen};
    };
    const AnswerKind kind = answerKind(q);
    if (kind == AnswerKind::Single) {
        const int *chosen = std::get_if<int>(&reply);
        if (!chosen)
            return m;
        m.answered = true;
        m.right = optionLetter(*chosen) == q.R.front();
        mark(*chosen, m.right ? Mark::Right : Mark::Wrong, true);
        // After a wrong choice the right option is marked as well, flagged as not chosen: with R
        // "B" and a reply of 1, A is wrong and B is right but unchosen.
        if (!m.right)
            mark(optionIndex(q.R.front()), Mark::Right, false);
        return m;
    }
    if (kind != AnswerKind::Multiple)
        return m;
    const auto *chosen = std::get_if<std::vector<int>>(&reply);
    if (!chosen)
        return m;
    m.answered = true;
    qsizetype occurrences = 0;
    for (int i : *chosen) {
        const QChar letter = optionLetter(i);
        const qsizetype count = letter.isNull() ? 0 : q.R.count(letter);
        occurrences += count;
        mark(i, count == 1 ? Mark::Right : Mark::Wrong, true);
    }
    // Right only when the chosen letters cover R and nothing else. With R "AC", choosing 1 and 3
    // gives 2 occurrences, equal to both sizes; choosing only 1 gives 1 against 2, and choosing 1,
    // 2, 3 gives 2 against 3 chosen.
    m.right = occurrences == q.R.size() && occurrences == qsizetype(chosen->size());
    if (!m.right)
        for (QChar letter : q.R) {
            const int i = optionIndex(letter);
            const bool wasChosen = std::find(chosen->begin(), chosen->end(), i) != chosen->end();
            if (!wasChosen)
                mark(i, Mark::Right, false);
        }
    return m;
}

// Serves both to book a new answer and to show a question again: without a new answer it only
// works out the marks and saves, so the current position is stored too.
AnswerOutcome checkAnswer(QuizRun &run, QuizHandOver h, Store &store, const AddStarFn &add,
                          std::optional<Reply> newAnswer)
{
    AnswerOutcome out;
    // Cleared on each call, so it is true only after a call that booked a right answer.
    run.isRight = false;
    if (!inRun(run, h)) {
        qCWarning(lcQuizRun) << "checkAnswer outside the run at position" << run.nowNum;
        return out;
    }
    // An answer is one action: its counters, stars, heart and the save point.
    StoreAction action(store);
    const Question &q = h.quizArray[run.nowNum - 1];
    Reply &stored = run.repliedOptions[run.nowNum - 1];
    const AnswerKind kind = answerKind(q);
    const bool optionAnswer = kind == AnswerKind::Single || kind == AnswerKind::Multiple;
    // A stored answer is never replaced, which keeps counters and stars from being booked twice
    // for one question. Written answers do not pass here; bookWrittenAnswer takes them.
    if (newAnswer && isAnswered(*newAnswer) && optionAnswer && !isAnswered(stored) &&
        replyFits(q, *newAnswer)) {
        if (auto *list = std::get_if<std::vector<int>>(&*newAnswer))
            std::sort(list->begin(), list->end());
        stored = *newAnswer;
        out.booked = true;
    }
    out.marks = markAnswer(q, stored);

    if (out.booked) {
        raiseCounter(store, QStringLiteral("sumAllNum"));
        if (out.marks.right) {
            raiseCounter(store, QStringLiteral("sumRightNum"));
            run.isRight = true;
            ++run.rightNum;
            // addStar grows by what the callback returns, which need not be the +1 or -1 handed to
            // it.
            run.addStar += add(q.N, +1);
        } else {
            ++run.wrongNum;
            run.addStar += add(q.N, -1);
            run.wrongQuizArray.push_back(q);
            bool heart = keyIs(store, QStringLiteral("autoSaveWrong"), 1);
            if (heart && kind == AnswerKind::Multiple) {
                const auto &chosen = std::get<std::vector<int>>(stored);
                // A multiple answer that is merely incomplete sets no heart; at least one chosen
                // option must be wrong. With R "ABC", choosing 1 and 2 sets none, while choosing 1
                // and 4 does.
                heart = std::any_of(chosen.begin(), chosen.end(), [&q](int i) {
                    const QChar letter = optionLetter(i);
                    return letter.isNull() || !q.R.contains(letter);
                });
            }
            if (heart) {
                const QString file = QStringLiteral("pastExam.json");
                const std::optional<QJsonValue> v = store.loadJsonTable(file, JsonKind::Object);
                // The existing entries are carried over, since the whole table is written back.
                // Inserting the same N again just overwrites its entry.
                QJsonObject hearts = v && v->isObject() ? v->toObject() : QJsonObject();
                hearts.insert(q.N, 1);
                store.saveJsonTable(QJsonValue(hearts), file);
                out.heartSet = true;
            }
        }
    }

    savePoint(run, h, store);

    // Only a freshly booked answer moves on, so going back to an answered question stays there.
    // After a wrong answer autoNextQuestionType must be 1 as well. nowNum itself is not changed
    // here; the caller acts on `next`.
    if (out.booked && keyIs(store, QStringLiteral("autoNextQuestion"), 1) &&
        (keyIs(store, QStringLiteral("autoNextQuestionType"), 1) || out.marks.right))
        out.next = run.nowNum < run.size() ? AfterAnswer::NextQuestion : AfterAnswer::LastQuestion;
    return out;
}

// Books the user's own grading of a written answer, once per question; the result tells whether it
// was booked. It raises the stored totals and the stars but leaves the run's rightNum, wrongNum
// and wrong list untouched.
bool bookWrittenAnswer(QuizRun &run, QuizHandOver h, Store &store, const AddStarFn &add,
                       bool remembered)
{
    if (!inRun(run, h))
        return false;
    const Question &q = h.quizArray[run.nowNum - 1];
    Reply &stored = run.repliedOptions[run.nowNum - 1];
    if (answerKind(q) != AnswerKind::Written || isAnswered(stored))
        return false;
    StoreAction action(store);
    raiseCounter(store, QStringLiteral("sumAllNum"));
    if (remembered)
        raiseCounter(store, QStringLiteral("sumRightNum"));
    run.addStar += add(q.N, remembered ? +1 : -1);
    stored = remembered ? 1 : 2;
    // Saved with the grading rather than at the next question: a quiz left from here would
    // otherwise offer the grading again on resume.
    savePoint(run, h, store);
    return true;
}

// A number, a list or null for an empty reply; replyFromJson reads the same three forms back.
QJsonValue replyToJson(const Reply &r)
{
    if (const int *i = std::get_if<int>(&r))
        return *i;
    if (const auto *list = std::get_if<std::vector<int>>(&r)) {
        QJsonArray a;
        for (int i : *list)
            a.append(i);
        return a;
    }
    return QJsonValue::Null;
}

std::optional<Reply> replyFromJson(const QJsonValue &v)
{
    // The limits are those of any question, 1 to 6, as the question is not known here; replyFits
    // checks the kind of answer later.
    auto index = [](const QJsonValue &e) -> std::optional<int> {
        const std::optional<int> i = wholeNumber(e);
        return i && *i >= 1 && *i <= kMaxOptions ? i : std::nullopt;
    };
    if (v.isNull())
        return Reply();
    if (v.isArray()) {
        std::vector<int> list;
        for (const QJsonValue &e : v.toArray()) {
            const std::optional<int> i = index(e);
            // A single bad element refuses the whole reply: 1, 7 is not read as 1, which would be
            // a different answer from the one saved.
            if (!i)
                return std::nullopt;
            list.push_back(*i);
        }
        return Reply(std::move(list));
    }
    if (const std::optional<int> i = index(v))
        return Reply(*i);
    return std::nullopt;
}

} // namespace vastelo
