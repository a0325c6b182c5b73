// The store's actions: writes grouped into one all-or-nothing commit through a journal,
// replayed or discarded when the store is made, proved by stopping or failing every step.

#include "lib/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

using Fault = storeDisk::Steps::Fault;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The three files of the test's action, as the store reads them.
struct State {
    QString counter;
    std::optional<QJsonValue> stars;
    std::optional<QJsonValue> replies;
    bool operator==(const State &) const = default;
};

std::ostream &operator<<(std::ostream &os, const State &s)
{
    return os << s.counter.toStdString() << " / "
              << (s.stars ? encodeJson(*s.stars).toStdString() : "-") << " / "
              << (s.replies ? encodeJson(*s.replies).toStdString() : "-");
}

State read(Store &store)
{
    return {store.readKeyFile("sumAllNum"), store.loadJsonTable("saveProgress.json"),
            store.loadJsonTable("repliedOptions.json")};
}

const State kOld{"4", QJsonObject{{"7", 1}}, QJsonArray{1, QJsonValue()}};
const State kNew{"5", QJsonObject{{"7", 2}}, QJsonArray{1, 3}};

void writeOld(Store &store)
{
    store.writeKeyFile("sumAllNum", 4);
    store.saveJsonTable(*kOld.stars, "saveProgress.json");
    store.saveJsonTable(*kOld.replies, "repliedOptions.json");
}

// The test's action: an answer with its counter, stars and answers. `byEntry` changes the
// question's star entry alone, as booking does, which journals a splice of the star table.
bool answer(Store &store, bool byEntry = false)
{
    StoreAction action(store);
    store.writeKeyFile("sumAllNum", 5);
    if (byEntry)
        store.updateJsonEntry("saveProgress.json", "7",
                              [](const std::optional<QJsonValue> &) { return QJsonValue(2); });
    else
        store.saveJsonTable(*kNew.stars, "saveProgress.json");
    store.saveJsonTable(*kNew.replies, "repliedOptions.json");
    return action.commit();
}

// The old state written by a store that is closed after it, so that the next store starts
// without a journal.
void prepareOld(const QString &dir)
{
    Store store(dir);
    writeOld(store);
}

int stepsOfAnswer(bool byEntry = false)
{
    QTemporaryDir dir;
    prepareOld(dir.path());
    Store store(dir.path());
    const qint64 before = store.diskSteps();
    answer(store, byEntry);
    return int(store.diskSteps() - before);
}

const QStringList kFiles{"repliedOptions.json", "saveProgress.json", "sumAllNum"};

TEST(StoreAction, WritesAreReadAtOnceAndReachTheFilesTogether)
{
    QTemporaryDir dir;
    Store store(dir.path());
    writeOld(store);
    store.beginAction();
    store.writeKeyFile("sumAllNum", 5);
    store.saveJsonTable(*kNew.stars, "saveProgress.json");
    EXPECT_EQ(store.readKeyFile("sumAllNum"), "5");
    EXPECT_EQ(store.loadJsonTable("saveProgress.json"), kNew.stars);
    EXPECT_EQ(fileBytes(dir.filePath("sumAllNum")), "4"); // not before the commit
    store.beginAction();                                  // joins
    store.saveJsonTable(*kNew.replies, "repliedOptions.json");
    EXPECT_TRUE(store.commitAction());
    EXPECT_EQ(fileBytes(dir.filePath("repliedOptions.json")), encodeJson(*kOld.replies));
    EXPECT_TRUE(store.commitAction());
    EXPECT_FALSE(store.inAction());
    EXPECT_EQ(read(store), kNew);
    EXPECT_EQ(fileBytes(dir.filePath("saveProgress.json")), "{\"7\":2}");
    EXPECT_EQ(entries(dir.path()), (QStringList{"repliedOptions.json", "saveProgress.json",
                                                Store::journalName(), "sumAllNum"}));
}

// The journal lasts while the store is open, and goes when it closes: the files are durable
// then, and a start finds nothing to replay.
TEST(StoreAction, ClosingTheStoreRemovesTheJournal)
{
    QTemporaryDir dir;
    {
        Store store(dir.path());
        writeOld(store);
        EXPECT_EQ(entries(dir.path()), kFiles) << "single files need no journal";
        answer(store);
        EXPECT_TRUE(QFile::exists(dir.filePath(Store::journalName())));
        store.writeKeyFile("sumAllNum", 6); // journaled as the journal is there
    }
    EXPECT_EQ(entries(dir.path()), kFiles);
    Store restarted(dir.path());
    EXPECT_EQ(restarted.recovery(), Store::Recovery::Clean);
    EXPECT_EQ(restarted.readKeyFile("sumAllNum"), "6");
    EXPECT_EQ(restarted.loadJsonTable("saveProgress.json"), kNew.stars);
}

TEST(StoreAction, KeyCreatedByAReadInAnActionIsPartOfIt)
{
    QTemporaryDir dir;
    Store store(dir.path());
    store.setFault(Fault::Halt, 1);
    {
        StoreAction action(store);
        EXPECT_EQ(store.readKeyFile("sumRightNum"), "0");
        store.writeKeyFile("sumAllNum", 1);
    }
    Store restarted(dir.path());
    EXPECT_EQ(entries(dir.path()), QStringList{}) << "the halted action left a file";
}

// Stops the store after each step of the action in turn, as a kill at that moment would,
// and makes a new store over the folder as the restarted app does.
TEST(StoreAction, KilledAfterAnyStepTheRestartShowsAllOrNothing)
{
    for (const bool byEntry : {false, true}) {
        const int steps = stepsOfAnswer(byEntry);
        // three checks of the files, the journal's record (write, sync, its name), three
        // writes in place
        ASSERT_EQ(steps, 9) << byEntry;
        int replays = 0;
        for (int n = 1; n <= steps; ++n) {
            const std::string at = (byEntry ? "by entry, step " : "step ") + std::to_string(n);
            QTemporaryDir dir;
            prepareOld(dir.path());
            {
                Store store(dir.path());
                store.setFault(Fault::Halt, n);
                answer(store, byEntry);
            }
            Store restarted(dir.path());
            const State after = read(restarted);
            EXPECT_TRUE(after == kOld || after == kNew) << at << ": " << after;
            // Once the record is written the action has happened: a kill leaves what was
            // written, synced or not.
            EXPECT_EQ(after == kNew, n >= 4) << at;
            EXPECT_NE(restarted.recovery(), Store::Recovery::Discarded) << at;
            if (restarted.recovery() == Store::Recovery::Replayed)
                ++replays;
            EXPECT_EQ(entries(dir.path()), kFiles) << at;
            EXPECT_EQ(fileBytes(dir.filePath("saveProgress.json")),
                      "{\"7\":" + QByteArray(after == kNew ? "2" : "1") + "}")
                << at;
            Store again(dir.path());
            EXPECT_EQ(again.recovery(), Store::Recovery::Clean) << "replayed twice, " << at;
            EXPECT_EQ(read(again), after) << at;
        }
        // Every stop after the record's write replays it.
        EXPECT_EQ(replays, steps - 3) << byEntry;
    }
}

// A kill in the middle of a file's write in place leaves it cut, and one in the middle of
// the record leaves the record cut: the restart puts every file back as the last whole
// record left it, over any number of actions since the journal began.
TEST(StoreAction, FilesCutByAKillAreRestoredFromTheRecords)
{
    QTemporaryDir dir;
    QByteArray journal;
    {
        Store store(dir.path());
        writeOld(store);
        answer(store, true);
        store.setFault(Fault::Halt, 1);
        store.writeKeyFile("sumAllNum", 6); // halted before anything of it is written
        journal = fileBytes(dir.filePath(Store::journalName()));
    }
    const struct {
        const char *what;
        QByteArray journal;
    } cases[] = {
        {"whole records", journal},
        {"a record cut short after them", journal + journal.left(journal.size() / 3)},
    };
    for (const auto &c : cases) {
        for (const QString &name : kFiles) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"7\"");
        }
        QFile f(dir.filePath(Store::journalName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.journal);
        f.close();
        Store restarted(dir.path());
        EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed) << c.what;
        EXPECT_EQ(read(restarted), kNew) << c.what;
        EXPECT_EQ(entries(dir.path()), kFiles) << c.what;
    }
}

// Makes each step fail in turn, as a full disk or a refused rename would: the store and the
// restarted app agree, and the action is all or nothing in both.
TEST(StoreAction, FailedStepLeavesAllOrNothingAndIsReported)
{
    for (const bool byEntry : {false, true}) {
        const int steps = stepsOfAnswer(byEntry);
        for (int n = 1; n <= steps; ++n) {
            const std::string at = (byEntry ? "by entry, step " : "step ") + std::to_string(n);
            QTemporaryDir dir;
            QStringList reports;
            State seen;
            bool committed = false;
            prepareOld(dir.path());
            {
                Store store(dir.path());
                store.setFailureHandler([&reports](const QString &why) { reports << why; });
                store.setFault(Fault::Fail, n);
                committed = answer(store, byEntry);
                seen = read(store);
            }
            EXPECT_TRUE(seen == kOld || seen == kNew) << at << ": " << seen;
            EXPECT_EQ(committed, seen == kNew) << at;
            EXPECT_FALSE(reports.isEmpty()) << at << " failed silently";
            Store restarted(dir.path());
            EXPECT_EQ(read(restarted), seen) << at;
            Store again(dir.path());
            EXPECT_EQ(entries(dir.path()), kFiles) << at;
        }
    }
}

TEST(StoreAction, JournalCutShortIsDiscardedWhole)
{
    QTemporaryDir dir;
    QByteArray journal;
    prepareOld(dir.path());
    {
        Store store(dir.path());
        store.setFault(Fault::Halt, 6); // the record is in place, no file written yet
        answer(store);
        journal = fileBytes(dir.filePath(Store::journalName()));
    }
    ASSERT_GT(journal.size(), 40);
    for (const qsizetype cut :
         {qsizetype(0), qsizetype(10), journal.size() / 2, journal.size() - 1}) {
        QFile f(dir.filePath(Store::journalName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal.left(cut));
        f.close();
        Store restarted(dir.path());
        EXPECT_EQ(restarted.recovery(), Store::Recovery::Discarded) << cut;
        EXPECT_EQ(read(restarted), kOld) << cut;
        EXPECT_EQ(entries(dir.path()), kFiles) << cut;
    }
    // A whole journal with one byte changed is damaged too.
    journal[journal.size() / 2] = char(journal[journal.size() / 2] ^ 1);
    QFile f(dir.filePath(Store::journalName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(journal);
    f.close();
    Store restarted(dir.path());
    EXPECT_EQ(restarted.recovery(), Store::Recovery::Discarded);
    EXPECT_EQ(read(restarted), kOld);
}

// The journal of the answer as earlier versions wrote it, ending in a SHA-256 digest. An
// update may find one left by an action that was interrupted.
QByteArray earlierJournal()
{
    QByteArray out = "vastelo-journal 1\n";
    auto size = [&out](qsizetype n) {
        for (int i = 0; i < 4; ++i)
            out += char((n >> (8 * i)) & 0xff);
    };
    const std::pair<QByteArray, QByteArray> files[] = {
        {"sumAllNum", "5"},
        {"saveProgress.json", encodeJson(*kNew.stars)},
        {"repliedOptions.json", encodeJson(*kNew.replies)},
    };
    size(3);
    for (const auto &[name, bytes] : files) {
        size(name.size());
        out += name;
        size(bytes.size());
        out += bytes;
    }
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

TEST(StoreAction, JournalOfAnEarlierVersionIsReplayedWholeOrDiscarded)
{
    const QByteArray journal = earlierJournal();
    struct Case {
        const char *what;
        QByteArray bytes;
        Store::Recovery recovery;
        State after;
    };
    QByteArray flipped = journal;
    flipped[40] = char(flipped[40] ^ 1);
    const Case cases[] = {
        {"whole", journal, Store::Recovery::Replayed, kNew},
        {"cut short", journal.left(journal.size() - 1), Store::Recovery::Discarded, kOld},
        {"one byte changed", flipped, Store::Recovery::Discarded, kOld},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        {
            Store store(dir.path());
            writeOld(store);
        }
        QFile f(dir.filePath(Store::journalName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        Store restarted(dir.path());
        EXPECT_EQ(restarted.recovery(), c.recovery) << c.what;
        EXPECT_EQ(read(restarted), c.after) << c.what;
        EXPECT_EQ(entries(dir.path()), kFiles) << c.what;
    }
}

// The star table of the tests below: 2,000 entries, and the same with one entry changed.
struct BigTable {
    QJsonObject big;
    QByteArray before, after;
    BigTable()
    {
        for (int i = 0; i < 2000; ++i)
            big.insert(QStringLiteral("07700_1_%1").arg(i), 1 + i % 3);
        QJsonObject changed = big;
        changed.insert("07700_1_6", 3);
        before = encodeJson(big);
        after = encodeJson(changed);
    }
};

bool setEntry(Store &store, const QString &key, int value)
{
    bool called = false;
    store.updateJsonEntry("saveProgress.json", key, [&](const std::optional<QJsonValue> &) {
        called = true;
        return QJsonValue(value);
    });
    return called;
}

// A change of one entry of a large table is journaled as that entry once the journal holds
// the table whole, and a restart puts the change in place from the records whatever the kill
// left in the file.
TEST(StoreAction, SplicedTableIsReplayedFromTheRecords)
{
    const BigTable t;
    struct Case {
        const char *what;
        int haltAt; // the steps: two checks, the record (write, sync), two writes in place
        bool cut;   // the table is cut as a kill in its write would leave it
    };
    const Case cases[] = {
        {"record in place", 4, false},
        {"counter written", 5, false},
        {"both written", 6, false},
        {"table cut in its write", 5, true},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        {
            Store store(dir.path());
            {
                StoreAction before(store);
                store.saveJsonTable(QJsonValue(t.big), "saveProgress.json");
                store.writeKeyFile("sumAllNum", 4);
            }
            store.setFault(Fault::Halt, c.haltAt);
            StoreAction action(store);
            store.writeKeyFile("sumAllNum", 5);
            ASSERT_TRUE(setEntry(store, "07700_1_6", 3));
            action.commit();
        }
        ASSERT_EQ(fileBytes(dir.filePath("saveProgress.json")),
                  c.haltAt >= 6 ? t.after : t.before)
            << c.what;
        if (c.cut) {
            QFile f(dir.filePath("saveProgress.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(t.before.left(t.before.size() / 2));
        }
        Store restarted(dir.path());
        EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed) << c.what;
        EXPECT_EQ(fileBytes(dir.filePath("saveProgress.json")), t.after) << c.what;
        EXPECT_EQ(restarted.readKeyFile("sumAllNum"), "5") << c.what;
        EXPECT_EQ(entries(dir.path()), (QStringList{"saveProgress.json", "sumAllNum"})) << c.what;
    }
}

// What each action adds to the journal: the table whole the first time the journal holds
// it, then the changed entry alone; a second change of the table in the same action is no
// splice of the file any more, and the table is journaled whole.
TEST(StoreAction, TheJournalHoldsATableWholeOnceAndThenItsChangedEntries)
{
    const BigTable t;
    QTemporaryDir dir;
    {
        Store store(dir.path());
        store.saveJsonTable(QJsonValue(t.big), "saveProgress.json");
    }
    Store store(dir.path());
    const QString journal = dir.filePath(Store::journalName());
    std::vector<qsizetype> sizes;
    // none of these entries is 3 before
    const std::vector<std::vector<int>> actions = {{6}, {7}, {9, 10}, {12}};
    for (const std::vector<int> &changes : actions) {
        StoreAction action(store);
        store.writeKeyFile("sumAllNum", qsizetype(sizes.size())); // a second file: journaled
        for (const int i : changes)
            ASSERT_TRUE(setEntry(store, QStringLiteral("07700_1_%1").arg(i), 3));
        action.commit();
        sizes.push_back(fileBytes(journal).size());
    }
    EXPECT_GT(sizes[0], t.before.size()) << "the journal's first record of the table";
    EXPECT_LT(sizes[1] - sizes[0], 200) << "the table was journaled whole again";
    EXPECT_GT(sizes[2] - sizes[1], t.before.size()) << "a splice of the action's own text";
    EXPECT_LT(sizes[3] - sizes[2], 200);
    store.setFault(Fault::Halt, 1);
    store.writeKeyFile("sumAllNum", 1);
    Store restarted(dir.path());
    EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed);
    const QJsonObject stars = restarted.loadJsonTable("saveProgress.json")->toObject();
    for (const int i : {6, 7, 9, 10, 12})
        EXPECT_EQ(stars.value(QStringLiteral("07700_1_%1").arg(i)), 3) << i;
    EXPECT_EQ(stars.value("07700_1_13"), t.big.value("07700_1_13"));
}

// The journal of the previous version: one action, a changed star entry journaled as a
// splice of the file with checksums of the text before and after, an XXH3-128 checksum last.
QByteArray splicedJournalOfThePreviousVersion(const QByteArray &before, const QByteArray &after)
{
    auto sum = [](const QByteArray &bytes) {
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits(bytes.constData(), std::size_t(bytes.size())));
        return QByteArray(reinterpret_cast<const char *>(c.digest), sizeof c.digest);
    };
    QByteArray out = "vastelo-journal 2\n";
    auto size = [&out](qsizetype n) {
        for (int i = 0; i < 4; ++i)
            out += char((n >> (8 * i)) & 0xff);
    };
    // The one byte that differs is the entry's star.
    qsizetype at = 0;
    while (before[at] == after[at])
        ++at;
    size(2);
    size(9);
    out += "sumAllNum";
    out += 'W';
    size(1);
    out += '5';
    size(17);
    out += "saveProgress.json";
    out += 'S';
    out += sum(before) + sum(after);
    size(at);
    size(at + 1);
    size(1);
    out += after[at];
    return out + sum(out);
}

TEST(StoreAction, SplicedJournalOfThePreviousVersionIsReplayedOnlyOnItsBase)
{
    const BigTable t;
    const QByteArray foreign = encodeJson(QJsonObject{{"07700_1_6", 1}});
    const struct {
        const char *what;
        QByteArray table; // what the table holds at the restart
        QByteArray after; // and after it
    } cases[] = {
        {"as before", t.before, t.after},
        {"as after", t.after, t.after},
        {"changed outside the store", foreign, foreign},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        for (const auto &[name, bytes] : {std::pair<QString, QByteArray>{"sumAllNum", "4"},
                                          {"saveProgress.json", c.table},
                                          {Store::journalName(), splicedJournalOfThePreviousVersion(
                                                                     t.before, t.after)}}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Store restarted(dir.path());
        EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed) << c.what;
        EXPECT_EQ(fileBytes(dir.filePath("saveProgress.json")), c.after) << c.what;
        EXPECT_EQ(restarted.readKeyFile("sumAllNum"), "5") << c.what;
        EXPECT_EQ(entries(dir.path()), (QStringList{"saveProgress.json", "sumAllNum"})) << c.what;
    }
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Code that replaces or removes a file without the store releases it first: a replay of the
// journal after a kill would otherwise put the store's older content back.
TEST(StoreAction, AReleasedFileIsLeftToWhatReplacedOrRemovedIt)
{
    for (const bool released : {false, true}) {
        QTemporaryDir dir;
        {
            Store store(dir.path());
            {
                StoreAction action(store);
                store.saveJsonTable(QJsonObject{{"a", 1}}, "downloadedQuestions.json");
                store.saveJsonTable(QJsonArray{1}, "myQuiz_1.json");
                store.writeKeyFile("sumAllNum", 4);
            }
            if (released) {
                store.releaseFile("downloadedQuestions.json");
                store.releaseFile("myQuiz_1.json");
            }
            putFile(dir.filePath("downloadedQuestions.json"), R"({"a":2})"); // a download
            QFile::remove(dir.filePath("myQuiz_1.json"));                    // a removed quiz
            store.writeKeyFile("sumAllNum", 5);
            store.setFault(Fault::Halt, 1);
            store.writeKeyFile("sumAllNum", 6); // killed before anything of it is written
        }
        Store restarted(dir.path());
        EXPECT_EQ(fileBytes(dir.filePath("downloadedQuestions.json")),
                  released ? R"({"a":2})" : R"({"a":1})")
            << released;
        EXPECT_EQ(QFile::exists(dir.filePath("myQuiz_1.json")), !released) << released;
        EXPECT_EQ(restarted.readKeyFile("sumAllNum"), "5") << released;
    }
}

// The journal starts again from its beginning once it has grown past its limit, after the
// files are made durable: it stays about that size over any number of actions, and a replay
// takes only the records since it started again, not the older ones further in the file.
TEST(StoreAction, TheJournalStartsAgainOnceItHasGrown)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(Store::journalName());
    qint64 largest = 0;
    const int kActions = 40;
    auto notes = [](int i) { return QString(100'000, QChar(u'a' + i % 26)); };
    {
        Store store(dir.path());
        for (int i = 0; i < kActions; ++i) {
            StoreAction action(store);
            store.writeKeyFile("sumAllNum", i);
            store.writeKeyFile("notes", notes(i));
            action.commit();
            largest = std::max(largest, QFileInfo(journal).size());
        }
        store.setFault(Fault::Halt, 1);
        store.writeKeyFile("sumAllNum", 99);
    }
    EXPECT_LT(largest, (1 << 20) + 2 * 100'100) << "the journal kept growing";
    EXPECT_GT(largest, 1 << 20);
    for (const char *name : {"sumAllNum", "notes"})
        putFile(dir.filePath(name), "cut");
    Store restarted(dir.path());
    EXPECT_EQ(restarted.recovery(), Store::Recovery::Replayed);
    EXPECT_EQ(restarted.readKeyFile("sumAllNum"), QString::number(kActions - 1));
    EXPECT_EQ(restarted.readKeyFile("notes"), notes(kActions - 1));
}

// A new file of an action is made under a spare name with its space before the action's
// record, and put under its own name once written: a kill never leaves it empty under its
// name, and a failure leaves nothing.
TEST(StoreAction, ANewFileNeverShowsEmpty)
{
    for (const Fault fault : {Fault::Halt, Fault::Fail}) {
        for (const int step : {1, 2}) { // the checks that make the two spares
            QTemporaryDir dir;
            QStringList reports;
            {
                Store store(dir.path());
                store.setFailureHandler([&reports](const QString &why) { reports << why; });
                store.setFault(fault, step);
                StoreAction action(store);
                store.writeKeyFile("sumAllNum", 5);
                store.writeKeyFile("sumRightNum", 1);
                action.commit();
                EXPECT_FALSE(QFile::exists(dir.filePath("sumAllNum")));
                EXPECT_FALSE(QFile::exists(dir.filePath("sumRightNum")));
            }
            EXPECT_EQ(reports.isEmpty(), fault == Fault::Halt);
            Store restarted(dir.path());
            EXPECT_EQ(entries(dir.path()), QStringList{}) << "a file or its spare was left";
            EXPECT_EQ(restarted.readKeyNumber("sumAllNum"), 0);
        }
    }
}

TEST(StoreAction, TemporaryFilesOfInterruptedWritesAreRemovedAtStart)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        bool removed;
    } cases[] = {
        {"repliedOptions.json.XjMOPf", true}, // left by earlier versions
        {"saveProgress.json.vdJGRH", true},
        {"sumAllNum.a1B2c3", true}, // a key file that exists
        {"saveProgress.json.store-new", true},
        {"store.journal.store-new", true},
        {"notes.backup", false}, // no file "notes" beside it
        {"statistics.json.corrupt-20261225-101010", false},
        {"pastExam.json", false},
        {"sumAllNum", false},
    };
    for (const auto &c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QDir(dir.path()).mkdir("sub");
    QFile inner(dir.filePath("sub/a.json.XjMOPf"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    Store store(dir.path());
    for (const auto &c : cases)
        EXPECT_EQ(!QFile::exists(dir.filePath(c.name)), c.removed) << c.name;
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/a.json.XjMOPf"))); // only the folder itself
}

TEST(StoreAction, TheStoresOwnNamesAreRefused)
{
    QTemporaryDir dir;
    Store store(dir.path());
    store.writeKeyFile(Store::journalName(), "x");
    store.saveJsonTable(QJsonObject{}, "a.json" + Store::temporarySuffix());
    EXPECT_EQ(entries(dir.path()), QStringList{});
}

// Each kind of value that is not the kind a reader expects is kept aside before a save.
TEST(StoreAction, FileOfAnotherKindIsKeptAsideBeforeASave)
{
    const struct {
        const char *content;
        JsonKind expected;
        bool loads; ///< the reader gets a value
        bool kept;  ///< a copy is kept aside by the read or by the save of the reader's kind
    } cases[] = {
        {"5", JsonKind::Object, false, true},     {"[]", JsonKind::Object, false, true},
        {"\"x\"", JsonKind::Object, false, true}, {"true", JsonKind::Object, false, true},
        {"{}", JsonKind::Array, false, true},     {"5", JsonKind::Array, false, true},
        {"{}", JsonKind::Object, true, false},    {"[]", JsonKind::Array, true, false},
        {"null", JsonKind::Object, false, false}, {"5", JsonKind::Any, true, true},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QFile f(dir.filePath("saveProgress.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        Store store(dir.path());
        const auto loaded = store.loadJsonTable("saveProgress.json", c.expected);
        EXPECT_EQ(loaded.has_value(), c.loads) << c.content;
        const QJsonValue table =
            c.expected == JsonKind::Array ? QJsonValue(QJsonArray{3}) : QJsonObject{{"1", 3}};
        store.saveJsonTable(table, "saveProgress.json");
        const QStringList aside = QDir(dir.path()).entryList({"saveProgress.json.corrupt-*"});
        EXPECT_EQ(aside.size(), c.kept ? 1 : 0) << c.content;
        if (!aside.isEmpty())
            EXPECT_EQ(fileBytes(dir.filePath(aside.front())), c.content);
    }
}

} // namespace

namespace {

// A save that no read came before keeps a damaged file aside all the same.
TEST(StoreAction, SaveWithoutAReadKeepsADamagedFileAside)
{
    const struct {
        const char *content;
        std::optional<QJsonValue> saved;
        bool kept;
    } cases[] = {
        {"5", QJsonObject{}, true},    {"\"x\"", QJsonArray{}, true},
        {"[]", QJsonObject{}, true},   {"{}", QJsonArray{}, true},
        {"[1.]", QJsonArray{}, true},  {"", QJsonObject{}, true},
        {"5", std::nullopt, true},     {"{\"a\":", std::nullopt, true},
        {"[]", std::nullopt, false},   {"{\"a\":1}", QJsonObject{}, false},
        {"null", QJsonArray{}, false}, {"[1]", QJsonArray{2}, false},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QFile f(dir.filePath("statistics.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        Store store(dir.path());
        store.saveJsonTable(c.saved, "statistics.json");
        const QStringList aside = QDir(dir.path()).entryList({"statistics.json.corrupt-*"});
        ASSERT_EQ(aside.size(), c.kept ? 1 : 0) << c.content;
        if (c.kept)
            EXPECT_EQ(fileBytes(dir.filePath(aside.front())), c.content);
        EXPECT_EQ(fileBytes(dir.filePath("statistics.json")),
                  encodeJson(c.saved.value_or(QJsonValue())));
    }
}

} // namespace
