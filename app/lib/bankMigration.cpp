#include "lib/bankMigration.h"

#include "lib/chapterList.h"
#include "lib/desktopChecks.h"
#include "lib/inputData.h"
#include "lib/saveProgress.h"
#include "lib/store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <map>

Q_LOGGING_CATEGORY(lcBankMigration, "vastelo.bankMigration")

namespace vastelo::bankMigration {

namespace {

// The per-question tables: JSON objects keyed by question id.
const QStringList kKeyedTables = {
    QStringLiteral("saveProgress.json"),
    QStringLiteral("pastExam.json"),
    QStringLiteral("notebook.json"),
    QStringLiteral("addDetailText.json"),
    QStringLiteral("downloadedQuestions.json"),
};
// The question lists of an unfinished quiz, whose records carry their ids.
const QStringList kRecordLists = {QStringLiteral("continueQuizArray.json"),
                                  QStringLiteral("wrongQuizArray.json")};
const QString kMuteList = QStringLiteral("dontShowProblem.json");
const QString kDesktopResume = QStringLiteral("LLLLL.json");

/// The chapter code of a bank question id: the id without its last "_" and serial.
QString chapterOf(const QString &id)
{
    return id.left(id.lastIndexOf(u'_'));
}

/// Renames the keys of one table; returns whether it changed.
bool renameKeys(QJsonObject &table, const Renaming &r)
{
    bool changed = false;
    for (const auto &[from, to] : r.ids) {
        const auto it = table.constFind(from);
        if (it == table.constEnd())
            continue;
        // Something under the new id was written after the re-cut: it is the newer of the two.
        if (!table.contains(to))
            table.insert(to, it.value());
        table.remove(from);
        changed = true;
    }
    return changed;
}

/// Renames N, Z and From of the question records in a list; returns whether it changed.
bool renameRecords(QJsonArray &records, const QHash<QString, QString> &ids)
{
    bool changed = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject())
            continue;
        QJsonObject q = records.at(i).toObject();
        bool touched = false;
        const QString n = q.value(QStringLiteral("N")).toString();
        if (const auto to = ids.constFind(n); to != ids.constEnd()) {
            q.insert(QStringLiteral("N"), *to);
            if (q.value(QStringLiteral("Z")).toString() == chapterOf(n))
                q.insert(QStringLiteral("Z"), chapterOf(*to));
            touched = true;
        }
        const QString from = q.value(QStringLiteral("From")).toString();
        if (const auto to = ids.constFind(from); to != ids.constEnd()) {
            q.insert(QStringLiteral("From"), *to);
            touched = true;
        }
        if (touched) {
            records[i] = q;
            changed = true;
        }
    }
    return changed;
}

/// The book's chapter codes in table order.
QStringList bookChapterCodes(const std::vector<CategoryRecord> &ccc, const Renaming &r)
{
    QStringList codes;
    for (const CategoryRecord &rec : ccc) {
        if (rec.B == r.category && rec.C == r.book)
            codes << rec.P;
    }
    return codes;
}

/// The chapter row that a remembered row of the old chapters becomes: the new chapter that
/// most of the old chapter's questions went to (the earlier one on a tie). Row 0, the whole
/// book, stays; a row that names no old chapter is 0.
int renamedRow(int row, const Renaming &r, const QStringList &newCodes)
{
    if (row <= 0)
        return row;
    QStringList oldCodes;
    for (const auto &[from, to] : r.ids) {
        if (!oldCodes.contains(chapterOf(from)))
            oldCodes << chapterOf(from);
    }
    if (row > oldCodes.size())
        return 0;
    std::map<int, int> votes; // new row -> questions of the old chapter that went there
    for (const auto &[from, to] : r.ids) {
        if (chapterOf(from) == oldCodes.at(row - 1))
            ++votes[int(newCodes.indexOf(chapterOf(to))) + 1];
    }
    int best = 0, bestVotes = 0;
    for (const auto &[newRow, n] : votes) {
        if (newRow > 0 && n > bestVotes)
            best = newRow, bestVotes = n;
    }
    return best;
}

} // namespace

const std::vector<Renaming> &renamings()
{
    // Level C baking, from chapters by product to the written exam's work items. The new
    // serials start at 101, above every old serial, so that no old id names another question.
    static const std::vector<Renaming> list = {
        {QStringLiteral("丙級檢定題庫"),
         QStringLiteral("烘焙食品"),
         QStringLiteral("idsRenamed07700"),
         {
             {"07700_1_1", "07700_2_101"},  {"07700_1_2", "07700_2_102"},
             {"07700_1_3", "07700_2_103"},  {"07700_1_4", "07700_2_104"},
             {"07700_1_5", "07700_2_105"},  {"07700_1_6", "07700_2_106"},
             {"07700_1_7", "07700_2_107"},  {"07700_1_8", "07700_2_108"},
             {"07700_1_9", "07700_2_109"},  {"07700_1_10", "07700_2_110"},
             {"07700_1_11", "07700_2_111"}, {"07700_1_12", "07700_2_112"},
             {"07700_1_13", "07700_2_113"}, {"07700_1_14", "07700_2_114"},
             {"07700_2_1", "07700_3_101"},  {"07700_2_2", "07700_3_102"},
             {"07700_2_3", "07700_3_103"},  {"07700_2_4", "07700_3_104"},
             {"07700_2_5", "07700_3_105"},  {"07700_2_6", "07700_3_106"},
             {"07700_2_7", "07700_3_107"},  {"07700_2_8", "07700_3_108"},
             {"07700_2_9", "07700_3_109"},  {"07700_2_10", "07700_3_110"},
             {"07700_2_11", "07700_3_111"}, {"07700_2_12", "07700_1_101"},
             {"07700_2_13", "07700_3_112"}, {"07700_3_1", "07700_1_102"},
             {"07700_3_2", "07700_1_103"},  {"07700_3_3", "07700_3_113"},
             {"07700_3_4", "07700_3_114"},  {"07700_3_5", "07700_3_115"},
             {"07700_3_6", "07700_3_116"},  {"07700_3_7", "07700_3_117"},
             {"07700_3_8", "07700_3_118"},  {"07700_3_9", "07700_3_119"},
             {"07700_3_10", "07700_3_120"}, {"07700_3_11", "07700_3_121"},
             {"07700_3_12", "07700_3_122"}, {"07700_4_1", "07700_3_123"},
             {"07700_4_2", "07700_3_124"},  {"07700_4_3", "07700_3_125"},
             {"07700_4_4", "07700_3_126"},  {"07700_4_5", "07700_3_127"},
             {"07700_4_6", "07700_2_115"},  {"07700_4_7", "07700_5_105"},
             {"07700_4_8", "07700_3_128"},  {"07700_4_9", "07700_3_129"},
             {"07700_4_10", "07700_3_130"}, {"07700_4_11", "07700_3_131"},
             {"07700_4_12", "07700_3_132"}, {"07700_4_13", "07700_3_133"},
             {"07700_4_14", "07700_3_134"}, {"07700_5_1", "07700_4_101"},
             {"07700_5_2", "07700_4_102"},  {"07700_5_3", "07700_4_103"},
             {"07700_5_4", "07700_4_104"},  {"07700_5_5", "07700_4_105"},
             {"07700_5_6", "07700_4_106"},  {"07700_5_7", "07700_4_107"},
             {"07700_5_8", "07700_4_108"},  {"07700_5_9", "07700_4_109"},
             {"07700_5_10", "07700_4_110"}, {"07700_5_11", "07700_4_111"},
             {"07700_5_12", "07700_4_112"}, {"07700_5_13", "07700_4_113"},
             {"07700_5_14", "07700_4_114"}, {"07700_5_15", "07700_4_115"},
             {"07700_6_1", "07700_7_101"},  {"07700_6_2", "07700_7_102"},
             {"07700_6_3", "07700_7_103"},  {"07700_6_4", "07700_7_104"},
             {"07700_6_5", "07700_7_105"},  {"07700_6_6", "07700_7_106"},
             {"07700_6_7", "07700_7_107"},  {"07700_6_8", "07700_7_108"},
             {"07700_6_9", "07700_7_109"},  {"07700_6_10", "07700_7_110"},
             {"07700_6_11", "07700_7_111"}, {"07700_6_12", "07700_7_112"},
             {"07700_6_13", "07700_7_113"}, {"07700_7_1", "07700_6_101"},
             {"07700_7_2", "07700_6_102"},  {"07700_7_3", "07700_6_103"},
             {"07700_7_4", "07700_6_104"},  {"07700_7_5", "07700_6_105"},
             {"07700_7_6", "07700_6_106"},  {"07700_7_7", "07700_5_101"},
             {"07700_7_8", "07700_5_102"},  {"07700_7_9", "07700_5_103"},
             {"07700_7_10", "07700_6_107"}, {"07700_7_11", "07700_2_116"},
             {"07700_7_12", "07700_6_108"}, {"07700_7_13", "07700_5_104"},
             {"07700_7_14", "07700_5_106"},
         }},
    };
    return list;
}

Result apply(Store &store, const Renaming &r, const std::vector<CategoryRecord> &ccc)
{
    Result result;
    StoreAction action(store);
    const auto save = [&](const QJsonValue &value, const QString &file) {
        store.saveJsonTable(value, file);
        result.files << file;
    };
    QHash<QString, QString> ids;
    for (const auto &[from, to] : r.ids)
        ids.insert(from, to);

    for (const QString &file : kKeyedTables) {
        const auto loaded = store.loadJsonTable(file, JsonKind::Object);
        if (!loaded || !loaded->isObject())
            continue;
        QJsonObject table = loaded->toObject();
        if (renameKeys(table, r))
            save(table, file);
    }

    // The desktop's muted checks are keyed by chapter code, "_" and id.
    if (const auto loaded = store.loadJsonTable(kMuteList, JsonKind::Array);
        loaded && loaded->isArray()) {
        QJsonArray list = loaded->toArray();
        bool changed = false;
        for (const auto &[from, to] : r.ids) {
            const QString oldKey = desktopChecks::questionKey(chapterOf(from), from);
            const QString newKey = desktopChecks::questionKey(chapterOf(to), to);
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list.at(i).toString() != oldKey)
                    continue;
                if (list.contains(newKey))
                    list.removeAt(i--);
                else
                    list[i] = newKey;
                changed = true;
            }
        }
        if (changed)
            save(list, kMuteList);
    }

    // An unfinished quiz carries its records whole, texts and all: renamed, it resumes as it
    // was left and books its answers under the new ids.
    for (const QString &file : kRecordLists) {
        const auto loaded = store.loadJsonTable(file, JsonKind::Array);
        if (!loaded || !loaded->isArray())
            continue;
        QJsonArray records = loaded->toArray();
        if (renameRecords(records, ids))
            save(records, file);
    }

    // A remembered row and a desktop resume hold no ids: they are taken for the old chapters'
    // only beside records under old ids, so that a folder of new ids keeps them as they are.
    const bool oldFolder = !result.files.isEmpty();

    // The row last used in the book names an old chapter.
    const QStringList newCodes = bookChapterCodes(ccc, r);
    const QString rowKey = chapterList::rowKey(r.category, r.book);
    if (const auto loaded = oldFolder
                                ? store.loadJsonTable(chapterList::kSelect2File, JsonKind::Object)
                                : std::nullopt;
        loaded && loaded->isObject() && loaded->toObject().value(rowKey).isDouble()) {
        QJsonObject rows = loaded->toObject();
        const int row = rows.value(rowKey).toInt();
        const int renamed = renamedRow(row, r, newCodes);
        if (renamed != row) {
            rows.insert(rowKey, renamed);
            save(rows, chapterList::kSelect2File);
        }
    }

    // The desktop reopens a quiz of the book at a position in a chapter that no longer holds
    // the same questions: that resume is dropped rather than opening another question.
    if (const auto loaded =
            oldFolder ? store.loadJsonTable(kDesktopResume, JsonKind::Object) : std::nullopt;
        loaded && loaded->isObject() &&
        loaded->toObject().value(QStringLiteral("select1")).toString() == r.book &&
        store.readKeyFile(QStringLiteral("select0")) == r.category) {
        save(QJsonObject(), kDesktopResume);
    }

    // The book's star summary, as the chapter list will write it on its next visit, when
    // stars may have moved between its chapters.
    const bool starsMoved = result.files.contains(saveProgress::kFileName);
    const QString summaryFile =
        chapterList::starSummaryFile(chapterList::bookCode(ccc, r.category, r.book));
    if (const auto loaded =
            starsMoved ? store.loadJsonTable(summaryFile, JsonKind::Object) : std::nullopt;
        loaded && loaded->isObject()) {
        Globals g;
        g.select0 = r.category;
        g.select1 = r.book;
        g.input_level0ccc = ccc;
        QuestionsByChapter byChapter = inputData::examinationQuestions(g);
        const auto chapters = chapterList::bookChapters(ccc, r.category, r.book, byChapter);
        const auto figures =
            chapterList::rowFigures(chapters, chapterList::RecordTables::load(store));
        save(chapterList::starSummary(chapters, figures), summaryFile);
    }

    store.writeKeyFile(r.marker, 1);
    if (!result.files.isEmpty())
        qCInfo(lcBankMigration) << "renamed the ids of" << r.category << r.book << "in"
                                << result.files;
    return result;
}

void run(Store &store, const std::vector<CategoryRecord> &ccc)
{
    StoreAction action(store);
    for (const Renaming &r : renamings()) {
        if (store.readKeyNumber(r.marker) != 1)
            apply(store, r, ccc);
    }
}

} // namespace vastelo::bankMigration
