#include "lib/chapterList.h"

#include "lib/launchQuiz.h"
#include "lib/notebook.h"
#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "lib/store.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

Q_LOGGING_CATEGORY(lcChapterList, "vastelo.chapterList")

namespace vastelo::chapterList {

namespace {

/// A JSON file's value as a list; nothing when it holds anything else.
std::optional<QJsonArray> asList(const std::optional<QJsonValue> &v)
{
    if (!v)
        return QJsonArray();
    if (!v->isArray())
        return std::nullopt;
    return v->toArray();
}

/// The questions of a quiz file; empty when it is missing or holds no list.
std::vector<Question> loadQuiz(Store &store, const QString &fileName)
{
    std::vector<Question> out;
    const std::optional<QJsonValue> file = store.loadJsonTable(fileName, JsonKind::Array);
    if (!file || !file->isArray())
        return out;
    for (const QJsonValue &v : file->toArray()) {
        if (v.isObject())
            out.push_back(Question::fromJson(v.toObject()));
    }
    return out;
}

bool isDownloadedBook(const QString &book)
{
    return book == kDownloadedBook;
}

} // namespace

QString quizListFile(const QString &book)
{
    return isDownloadedBook(book) ? kDownloadedListFile : kMadeListFile;
}

QString entryKey(const QString &book, const QJsonObject &entry)
{
    return jsonText(
        entry.value(isDownloadedBook(book) ? QStringLiteral("code") : QStringLiteral("id")));
}

QString quizFile(const QString &book, const QString &key)
{
    return (isDownloadedBook(book) ? QStringLiteral("downloadedQuiz_")
                                   : QStringLiteral("myQuiz_")) +
           key + QStringLiteral(".json");
}

CustomBook assembleCustomBook(Store &store, const QString &select0, const QString &select1)
{
    const QString listFile = quizListFile(select1);
    const std::optional<QJsonArray> read = asList(store.loadJsonTable(listFile, JsonKind::Array));
    if (!read)
        qCWarning(lcChapterList) << listFile << "holds no list; it is read as empty";
    QJsonArray list = read.value_or(QJsonArray());

    // From the last entry to the first, so that removing an entry keeps the places of the
    // entries still to be looked at.
    std::vector<std::vector<Question>> quizzes(std::size_t(list.size()));
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonObject entry = list.at(i).toObject();
        const QString key = entryKey(select1, entry);
        std::vector<Question> questions;
        if (!key.isEmpty())
            questions = loadQuiz(store, quizFile(select1, key));
        if (questions.empty()) {
            list.removeAt(i);
            quizzes.erase(quizzes.begin() + i);
            continue;
        }
        for (Question &q : questions)
            q.Y = key;
        quizzes[std::size_t(i)] = std::move(questions);
    }
    if (read)
        store.saveJsonTable(QJsonValue(list), listFile);

    CustomBook book;
    const bool downloaded = isDownloadedBook(select1);
    std::optional<QString> runKey;
    for (std::size_t i = 0; i < quizzes.size(); ++i) {
        const QJsonObject entry = list.at(qsizetype(i)).toObject();
        const QString key = *quizzes[i].front().Y;
        const QString P = kCustomBookCode + u'_' + key;
        if (runKey != key) {
            CategoryRecord r;
            r.A = jsonText(
                entry.value(downloaded ? QStringLiteral("fileName") : QStringLiteral("title")));
            r.Title = r.A;
            r.B = select0;
            r.C = select1;
            r.P = P;
            book.records.push_back(r);
            book.paths.push_back(key);
            book.codes.push_back(jsonText(entry.value(QStringLiteral("code"))));
            runKey = key;
        }
        std::vector<Question> &chapter = book.questions[P];
        for (Question &q : quizzes[i])
            chapter.push_back(std::move(q));
    }
    return book;
}

QString bookCode(const std::vector<CategoryRecord> &ccc, const QString &select0,
                 const QString &select1)
{
    if (select0 == inputData::kCustomCategory)
        return kCustomBookCode;
    for (const CategoryRecord &r : ccc) {
        if (r.B == select0 && r.C == select1)
            return r.P;
    }
    return {};
}

QString rowSecondLine(const Chapter &chapter, bool desktop)
{
    if (!chapter.code.isEmpty())
        return QStringLiteral("試題代碼 : ") + chapter.code;
    return desktop ? chapter.record.P : QString();
}

QString bookVersion(const std::vector<CategoryRecord> &ccc, const QString &select0,
                    const QString &select1, const QString &current)
{
    QString version = current;
    for (const CategoryRecord &r : ccc) {
        if (r.C == select1 && r.B == select0 && !r.version.isEmpty())
            version = r.version;
    }
    return version;
}

namespace {

// The chapters of the book, each with the list that `take` gives for its record's P; records
// without a list, or with an empty one, have no row.
template <class Take>
std::vector<Chapter> chaptersOf(const std::vector<CategoryRecord> &ccc, const QString &select0,
                                const QString &select1, const CustomBook *custom, Take take)
{
    std::map<QString, std::size_t> customIndex;
    if (custom) {
        for (std::size_t i = 0; i < custom->records.size(); ++i)
            customIndex.emplace(custom->records[i].P, i);
    }
    std::vector<Chapter> chapters;
    for (const CategoryRecord &r : ccc) {
        if (r.C != select1 || r.B != select0)
            continue;
        std::optional<std::vector<Question>> list = take(r.P);
        if (!list)
            continue;
        Chapter c;
        c.record = r;
        if (const auto at = customIndex.find(r.P); at != customIndex.end()) {
            c.path = custom->paths[at->second];
            c.code = custom->codes[at->second];
        }
        c.questions = chapterQuestions(std::move(*list));
        chapters.push_back(std::move(c));
    }
    return chapters;
}

} // namespace

std::vector<Chapter> bookChapters(const std::vector<CategoryRecord> &ccc, const QString &select0,
                                  const QString &select1, QuestionsByChapter &byChapter,
                                  const CustomBook *custom)
{
    return chaptersOf(ccc, select0, select1, custom,
                      [&byChapter](const QString &P) -> std::optional<std::vector<Question>> {
                          const auto list = byChapter.find(P);
                          if (list == byChapter.end() || list->second.empty())
                              return std::nullopt;
                          std::vector<Question> taken = std::move(list->second);
                          list->second.clear();
                          return taken;
                      });
}

std::vector<Chapter> bookChapters(const std::vector<CategoryRecord> &ccc, const QString &select0,
                                  const QString &select1, const QuestionsByChapter &byChapter)
{
    // A list goes to the first record that names it, as when it is moved out.
    std::set<QString> taken;
    return chaptersOf(ccc, select0, select1, nullptr,
                      [&](const QString &P) -> std::optional<std::vector<Question>> {
                          const auto list = byChapter.find(P);
                          if (list == byChapter.end() || list->second.empty() ||
                              !taken.insert(P).second)
                              return std::nullopt;
                          return list->second;
                      });
}

RecordTables RecordTables::load(Store &store)
{
    return RecordTables{questionTable::load(store, savePastExam::kFileName),
                        questionTable::load(store, vastelo::notebook::kNotebookFile),
                        questionTable::load(store, saveProgress::kFileName)};
}

int countNotes(const QJsonObject &notebook, const std::vector<Question> &questions)
{
    int n = 0;
    for (const Question &q : questions)
        n += notebook.contains(q.N) ? 1 : 0;
    return n;
}

namespace {

// Whether two tables share their data: a QJsonObject is one shared pointer to it, so equal
// pointers mean the same content without comparing it (which operator== does when they differ).
bool sharesData(const QJsonObject &a, const QJsonObject &b)
{
    static_assert(sizeof(QJsonObject) == sizeof(void *));
    const void *pa = nullptr, *pb = nullptr;
    std::memcpy(&pa, reinterpret_cast<const unsigned char *>(&a), sizeof pa);
    std::memcpy(&pb, reinterpret_cast<const unsigned char *>(&b), sizeof pb);
    return pa == pb;
}

// One rule's figure per key of a record table (a heart, a note, the stars), summed over
// question lists. The store hands out the same parsed table while its file is unchanged; a hash
// of the figures made from it is kept as long as the tables handed in share its data, so it can
// never describe another content. Making the hash costs about as much per entry as one look-up
// in the table does, so a table is only hashed once it has been looked up as often as it has
// entries; until then, and for a table seen once, each id is looked up in it.
class KeyFigures {
public:
    using Rule = int (*)(const QJsonValue &);
    explicit KeyFigures(Rule rule) : m_rule(rule) {}

    int sum(const QJsonObject &table, const std::vector<Question> &questions)
    {
        if (!sharesData(table, m_table)) {
            m_table = table;
            m_lookups = 0;
            m_figures.clear();
            m_hashed = false;
        }
        if (!m_hashed && m_lookups + qsizetype(questions.size()) > m_table.size())
            makeHash();
        int sum = 0;
        if (m_hashed) {
            for (const Question &q : questions)
                sum += m_figures.value(q.N, 0);
        } else {
            for (const Question &q : questions)
                sum += m_rule(m_table.value(q.N));
            m_lookups += qsizetype(questions.size());
        }
        return sum;
    }

private:
    void makeHash()
    {
        m_figures.reserve(m_table.size());
        // A table's keys are unique (a file's key written twice is read once, with its last
        // value); keys whose figure is 0 count as absent ones do.
        for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
            if (const int figure = m_rule(it.value()); figure != 0)
                m_figures.insert(it.key(), figure);
        }
        m_hashed = true;
    }

    Rule m_rule;
    QJsonObject m_table;
    qsizetype m_lookups = 0;
    QHash<QString, int> m_figures;
    bool m_hashed = false;
};

int anyEntry(const QJsonValue &)
{
    return 1;
}

int heartEntry(const QJsonValue &v)
{
    return savePastExam::isHeart(v) ? 1 : 0;
}

} // namespace

std::vector<RowFigures> rowFigures(const std::vector<Chapter> &chapters,
                                   const RecordTables &records)
{
    // The screens are built on one thread; each thread keeps its own.
    thread_local KeyFigures hearts(heartEntry), notes(anyEntry), stars(saveProgress::starsOfValue);
    std::vector<RowFigures> rows(chapters.size() + 1);
    RowFigures &overall = rows[0];
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        const std::vector<Question> &qs = chapters[k].questions;
        RowFigures &f = rows[k + 1];
        f.hearts = hearts.sum(records.pastExam, qs);
        f.notes = notes.sum(records.notebook, qs);
        f.stars = stars.sum(records.saveProgress, qs);
        f.maximum = saveProgress::maxStars(qs);
        overall.hearts += f.hearts;
        overall.notes += f.notes;
        overall.stars += f.stars;
        overall.maximum += f.maximum;
    }
    return rows;
}

int percent(const RowFigures &f)
{
    if (f.maximum <= 0)
        return 0;
    return int(std::floor(100.0 * f.stars / f.maximum));
}

QString exactFigure(const RowFigures &f)
{
    return QString::number(f.stars) + u'/' + QString::number(f.maximum);
}

QString starSummaryFile(const QString &bookCode)
{
    return bookCode + QStringLiteral("_starCount.json");
}

QJsonObject starSummary(const std::vector<Chapter> &chapters,
                        const std::vector<RowFigures> &figures)
{
    QJsonObject o;
    const RowFigures overall = figures.empty() ? RowFigures{} : figures[0];
    o.insert(QStringLiteral("starCount"), overall.stars);
    o.insert(QStringLiteral("allStarCount"), overall.maximum);
    for (std::size_t k = 0; k < chapters.size() && k + 1 < figures.size(); ++k) {
        const QString &P = chapters[k].record.P;
        o.insert(QStringLiteral("starCount") + P, figures[k + 1].stars);
        o.insert(QStringLiteral("allStarCount") + P, figures[k + 1].maximum);
    }
    return o;
}

QString rowKey(const QString &select0, const QString &select1)
{
    return select0 + select1;
}

int rememberedRow(const std::optional<QJsonValue> &select2File, const QString &key)
{
    if (!select2File || !select2File->isObject())
        return 0;
    const QJsonValue v = select2File->toObject().value(key);
    const double d = v.toDouble(0);
    if (!v.isDouble() || d != std::floor(d) || d < 0)
        return 0;
    return int(d);
}

void rememberRow(Store &store, const QString &key, int row)
{
    const std::optional<QJsonValue> file = store.loadJsonTable(kSelect2File, JsonKind::Object);
    if (file && !file->isObject()) {
        qCWarning(lcChapterList) << kSelect2File << "holds no object; the row is not stored";
        return;
    }
    QJsonObject table = file ? file->toObject() : QJsonObject();
    table.insert(key, row);
    store.saveJsonTable(QJsonValue(table), kSelect2File);
}

std::optional<int> scrollTopRow(int remembered, int numRows)
{
    if (remembered >= 3 && numRows >= remembered + 1)
        return remembered - 2;
    return std::nullopt;
}

bool showsContinue(const std::optional<QJsonValue> &continueQuiz, const QString &select0,
                   const QString &select1)
{
    if (select0 == inputData::kCustomCategory || !continueQuiz || !continueQuiz->isObject())
        return false;
    const QJsonObject record = continueQuiz->toObject();
    auto matches = [&record](const char *field, const QString &value) {
        const QJsonValue v = record.value(QLatin1String(field));
        return v.isUndefined() || v.isNull() || jsonText(v) == value;
    };
    return matches("select1", select1) && matches("select0", select0);
}

bool hasStatistics(const std::optional<QJsonValue> &statistics, const QString &select0,
                   const QString &select1)
{
    if (!statistics || !statistics->isObject())
        return false;
    const QJsonValue results = statistics->toObject().value(select0 + u'_' + select1);
    return results.isArray() && !results.toArray().isEmpty();
}

std::vector<Question> rowQuestions(const std::vector<Chapter> &chapters, int row)
{
    if (row > 0) {
        if (std::size_t(row) <= chapters.size())
            return chapters[std::size_t(row - 1)].questions;
        return {};
    }
    std::vector<Question> all;
    for (const Chapter &c : chapters)
        all.insert(all.end(), c.questions.begin(), c.questions.end());
    return all;
}

std::array<int, 3> starLimitCounts(const std::vector<Chapter> &chapters, int row,
                                   const QJsonObject &saveProgress)
{
    std::array<int, 3> counts{0, 0, 0};
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        if (row != 0 && std::size_t(row) != k + 1)
            continue;
        for (int limit = 0; limit < 3; ++limit) {
            counts[std::size_t(limit)] +=
                saveProgress::countWithinStarLimit(saveProgress, chapters[k].questions, limit);
        }
    }
    return counts;
}

void deleteDownloadedQuiz(Store &store, const QString &code)
{
    deleteCustomQuiz(store, kDownloadedBook, code);
}

void deleteCustomQuiz(Store &store, const QString &book, const QString &key)
{
    const QString listFile = quizListFile(book);
    const std::optional<QJsonValue> file = store.loadJsonTable(listFile, JsonKind::Array);
    if (file && file->isArray()) {
        QJsonArray list = file->toArray();
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (entryKey(book, list.at(i).toObject()) == key)
                list.removeAt(i);
        }
        store.saveJsonTable(QJsonValue(list), listFile);
    } else if (file) {
        qCWarning(lcChapterList) << listFile << "holds no list; it is left alone";
    }
    const QString name = quizFile(book, key);
    if (key.isEmpty() || key.contains(u'/') || key.contains(u'\\')) {
        qCWarning(lcChapterList) << "no quiz file to remove for" << key;
        return;
    }
    const QString path = store.documentsDir() + u'/' + name;
    store.releaseFile(name); // so that no replay brings it back
    if (QFile::exists(path) && !QFile::remove(path))
        qCWarning(lcChapterList) << "cannot remove" << name;
}

double shrinkToFit(double size, double step, int maxSteps, double limit,
                   const std::function<double(double)> &measure)
{
    for (int i = 0; i < maxSteps && measure(size) > limit; ++i)
        size -= step;
    return size;
}

double fitRowLabel(double rowLabelSize, bool bothCounts,
                   const std::function<double(double)> &widthAt)
{
    double size = shrinkToFit(rowLabelSize * 0.88, 0.5, 10, 220, widthAt);
    if (bothCounts)
        size = shrinkToFit(size, 0.5, 10, 185, widthAt);
    return size;
}

CountLayout layoutCounts(double right, double heartTextWidth, double noteTextWidth,
                         double iconWidth, double between, double minArea)
{
    constexpr double kIconGap = 1;
    CountLayout out;
    out.left = right;
    auto place = [&](double textWidth) {
        CountPlace c;
        c.textX = out.left - textWidth;
        c.iconX = c.textX - kIconGap - iconWidth / 2;
        const double blockLeft = c.iconX - iconWidth / 2;
        c.areaX = (blockLeft + out.left) / 2;
        c.areaWidth = std::max(minArea, out.left - blockLeft);
        out.left = blockLeft;
        return c;
    };
    if (heartTextWidth > 0)
        out.hearts = place(heartTextWidth);
    if (noteTextWidth > 0) {
        if (out.hearts)
            out.left -= between;
        out.notes = place(noteTextWidth);
    }
    return out;
}

QString starPicture(const std::optional<double> &starType)
{
    int type = 0;
    if (starType && *starType >= 0 && *starType == std::floor(*starType) && *starType < 1000)
        type = int(*starType);
    return QStringLiteral(":/images/star%1.png").arg(2 * type + 1);
}

} // namespace vastelo::chapterList
