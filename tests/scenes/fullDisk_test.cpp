// A disk that fills: answering and ending a quiz on a small tmpfs kept full, and the same
// with single steps of the store failing one at a time. The old files stay byte for byte,
// no action is half applied, and the user is told once per run.

#include "harness/harness.h"
#include "harness/sampleQuestions.h"
#include "lib/store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
using vastelo::test::vitaminQuestion;
using Fault = storeDisk::Steps::Fault;

namespace {

const QString kFullMessage = QStringLiteral("儲存空間不足，無法儲存作答紀錄");

using Snapshot = std::map<QString, QByteArray>;

Snapshot snapshot(const QString &dir)
{
    Snapshot s;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            s[name] = f.readAll();
    }
    return s;
}

// Every file of `before` is there with the same bytes, and nothing else but `allowed`.
void expectUnchanged(const Snapshot &before, const Snapshot &after,
                     const QStringList &allowed = {})
{
    for (const auto &[name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            ADD_FAILURE() << name.toStdString() << " is gone";
        else
            EXPECT_EQ(it->second, bytes) << name.toStdString() << " changed";
    }
    for (const auto &[name, bytes] : after)
        if (!before.count(name) && !allowed.contains(name))
            ADD_FAILURE() << name.toStdString() << " appeared";
}

struct Quiz {
    explicit Quiz(const QString &dir)
    {
        Harness::Options o;
        o.documentsDir = dir;
        h.emplace(o);
        h->advance(400);
    }
    Globals &g() { return h->app().globals(); }

    void enter()
    {
        h->app().store().writeKeyFile(QStringLiteral("setting_random_answer"), 1);
        g().select0 = QStringLiteral("丙級檢定題庫");
        g().select1 = QStringLiteral("烘焙食品");
        g().select2Title = QStringLiteral("1.烘焙概論");
        g().gameoverStarCount = 0;
        g().gameoverStarCountAll = 9;
        g().quizArray = {vitaminQuestion("t_1"), vitaminQuestion("t_2"), vitaminQuestion("t_3")};
        g().continueQuizMode = false;
        h->composer().gotoScene(QStringLiteral("quiz"));
        h->advance(300);
    }
    bool answer(const char *letter) { return h->tap(QStringLiteral("option") + letter); }
    bool next() { return h->tap(QStringLiteral("下一題")); }
    bool end()
    {
        const bool ok = h->tap(QStringLiteral("結束測驗")) && h->tap(QStringLiteral("YES"));
        h->advance(20);
        return ok && h->currentScene() == QLatin1String("gameover");
    }
    int fullAlerts()
    {
        int n = 0;
        for (const AlertInfo &a : h->alerts())
            n += a.message == kFullMessage;
        return n;
    }

    std::optional<Harness> h;
};

// A tmpfs of its own, mounted for the test and unmounted after it.
class SmallDisk {
public:
    explicit SmallDisk(const QString &at) : m_at(at)
    {
        m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=3m", "tmpfs", at}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_at});
    }
    bool mounted() const { return m_mounted; }

    // Fills what is left with one file, in large pieces and then single bytes.
    void fill()
    {
        QFile f(m_at + "/filler");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (qsizetype piece = 64 * 1024; piece >= 1; piece /= 4) {
            const QByteArray bytes(piece, 'x');
            while (f.write(bytes) == piece) {
            }
        }
    }

private:
    QString m_at;
    bool m_mounted = false;
};

// What fits in the space that the files and the journal hold already can still be written on
// a full disk, a whole action or nothing of it; what does not fit fails before any file is
// touched.
TEST(FullDisk, AnsweringAndEndingOnAFullDiskKeepEveryOldFile)
{
    QTemporaryDir root;
    SmallDisk disk(root.path());
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here; the failing steps are tested by "
                        "FullDisk.EachFailingWriteKeepsEveryOldFile";
    const QString docs = root.filePath("documents");
    ASSERT_TRUE(QDir().mkpath(docs));
    const QStringList journal{Store::journalName()};
    Snapshot before, last;
    {
        Quiz t(docs);
        t.enter();
        ASSERT_TRUE(t.answer("C"));
        ASSERT_TRUE(t.next());
        disk.fill();
        before = snapshot(docs);
        ASSERT_TRUE(before.count("saveProgress.json"));
        before.erase(Store::journalName());
        // Wrong: counters, stars, the wrong list, and the heart setting's first file, which
        // finds no room.
        ASSERT_TRUE(t.answer("A"));
        ASSERT_EQ(t.fullAlerts(), 1) << "the failed answer is told";
        t.h->screenshot(QStringLiteral("fulldisk_alert"));
        expectUnchanged(before, snapshot(docs), journal);
        EXPECT_EQ(t.h->app().store().readKeyFile(QStringLiteral("sumAllNum")), before["sumAllNum"]);
        ASSERT_TRUE(t.h->pressAlertButton(QStringLiteral("確定")));
        ASSERT_TRUE(t.next());
        ASSERT_TRUE(t.answer("C"));
        EXPECT_EQ(t.fullAlerts(), 0) << "told once per run, not once per write";
        ASSERT_TRUE(t.end());
        EXPECT_EQ(t.fullAlerts(), 0);
        last = snapshot(docs);
        last.erase(Store::journalName());
    }
    // Restarted on the still full disk: the files as the closed app left them, no journal.
    Quiz again(docs);
    EXPECT_EQ(again.h->app().store().recovery(), Store::Recovery::Clean);
    Snapshot now = snapshot(docs);
    now.erase(Store::journalName());
    // A start resets the two quiz settings, which fits in the files' own space.
    for (const char *reset : {"setting_random_answer", "setting_selectRange"}) {
        EXPECT_EQ(now[reset], "0") << reset;
        last.erase(reset);
        now.erase(reset);
    }
    expectUnchanged(last, now);
}

// The steps of an answer fail one at a time on an ordinary folder: a failed check, journal
// write or sync leaves every file as it was and tells the user once.
TEST(FullDisk, EachFailingWriteKeepsEveryOldFile)
{
    int steps = 0;
    {
        QTemporaryDir dir;
        Quiz t(dir.path());
        t.enter();
        const qint64 start = t.h->app().store().diskSteps();
        ASSERT_TRUE(t.answer("A"));
        steps = int(t.h->app().store().diskSteps() - start);
    }
    // k files checked, the journal's record written and synced, k files written in place:
    // a failure in the first k + 2 steps fails the answer before anything of it is written.
    ASSERT_EQ((steps - 2) % 2, 0) << steps;
    const int writeSteps = 2 + (steps - 2) / 2;
    for (int n = 1; n <= writeSteps; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n));
        QTemporaryDir dir;
        Quiz t(dir.path());
        t.enter();
        const Snapshot before = snapshot(dir.path());
        t.h->app().store().setFault(Fault::Fail, n);
        ASSERT_TRUE(t.answer("A"));
        expectUnchanged(before, snapshot(dir.path()));
        ASSERT_EQ(t.fullAlerts(), 1);
        ASSERT_TRUE(t.h->pressAlertButton(QStringLiteral("確定")));
        // The store works again once the disk does: the next answer is saved, untold.
        ASSERT_TRUE(t.next());
        ASSERT_TRUE(t.answer("C"));
        EXPECT_EQ(t.h->readDocument("sumRightNum"), "1");
        EXPECT_EQ(t.fullAlerts(), 0);
    }
}

} // namespace
