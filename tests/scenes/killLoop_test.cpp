// The kill loop: the app's own driver answers, moves, ends and starts quizzes on one
// documents folder as fast as it can, and is killed with SIGKILL at a random moment, round
// after round, as a phone's system or a flat battery would. After each kill the folder is
// opened as the restarted app opens it and checked: every file parses, every action is all or
// nothing, every answer drawn before the kill is counted exactly once, no ended run is
// missing from the statistics, no temporary file is left.
//
// The program is both: run with --drive it is the driver, otherwise the test that runs it.

#include "harness/harness.h"
#include "harness/sampleQuestions.h"
#include "lib/store.h"
#include "lib/strictJson.h"
#include "platform/native/webengine.h"
#include "scenes/quiz.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
using vastelo::test::vitaminQuestion;

namespace {

constexpr int kRounds = 200;
// On a loaded machine the driver does less before each kill; the loop goes on past kRounds
// until it has seen enough answers and ended runs, up to this many rounds.
constexpr int kMaxRounds = 4 * kRounds;
constexpr int kQuestionsPerRun = 4;
const QString kCategory = QStringLiteral("丙級檢定題庫");
constexpr int kRightIndex = 3; // option C, the right one of every question

QJsonValue readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonValue::Undefined;
    return QJsonDocument::fromJson("[" + f.readAll() + "]").array().at(0);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- the driver ----------------------------------------------------------------------------

// Appends whole lines to the driver's log with one write each, so that a kill never leaves
// half a line and a line is there once the write returned.
class Log {
public:
    explicit Log(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644))
    {}
    ~Log() { ::close(m_fd); }
    void line(const QByteArray &text)
    {
        const QByteArray l = text + '\n';
        if (::write(m_fd, l.constData(), size_t(l.size())) != l.size())
            std::perror("log");
    }

private:
    int m_fd;
};

// Opens the quiz: the saved run when the folder holds one, else a new run whose question ids,
// book and set name carry a fresh run id, so that the checker can tell runs apart.
void openQuiz(Harness &h, std::mt19937 &rng, Log &log)
{
    Globals &g = h.app().globals();
    Store &store = h.app().store();
    store.writeKeyFile(QStringLiteral("setting_random_answer"), 1);
    const QJsonValue record = readJson(h.documentPath(QStringLiteral("continueQuiz.json")));
    g.select0 = kCategory;
    g.gameoverStarCount = 0;
    g.gameoverStarCountAll = 3 * kQuestionsPerRun;
    if (record.isObject()) {
        g.select1 = record.toObject().value(QStringLiteral("select1")).toString();
        g.select2Title = record.toObject().value(QStringLiteral("select2")).toString();
        g.quizArray = {vitaminQuestion(QStringLiteral("stand-in"))};
        g.continueQuizMode = true;
    } else {
        const QString run = QString::number(rng(), 36);
        log.line("start " + run.toUtf8());
        g.select1 = QStringLiteral("書") + run;
        g.select2Title = run;
        g.quizArray.clear();
        for (int i = 1; i <= kQuestionsPerRun; ++i)
            g.quizArray.push_back(vitaminQuestion(run + QLatin1Char('_') + QString::number(i)));
        g.continueQuizMode = false;
    }
    h.composer().gotoScene(QStringLiteral("quiz"));
    h.advance(300);
}

int drive(const QString &dir, quint32 seed, const QString &logPath)
{
    Log log(logPath);
    Harness::Options o;
    o.documentsDir = dir;
    Harness h(o);
    h.advance(400);
    std::mt19937 rng(seed);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const QStringList letters{"A", "B", "C", "D"};
    for (;;) {
        if (h.currentScene() != QLatin1String("quiz"))
            openQuiz(h, rng, log);
        auto *quiz = dynamic_cast<QuizScene *>(h.composer().scene(QStringLiteral("quiz")));
        if (!quiz || quiz->run().size() == 0) {
            std::fputs("no quiz to drive\n", stderr);
            return 2;
        }
        const QuizRun &run = quiz->run();
        const int pos = run.nowNum;
        const int roll = int(rng() % 100);
        if (roll < 55) {
            if (isAnswered(run.repliedOptions.at(std::size_t(pos - 1))))
                continue;
            if (!h.tap(QStringLiteral("option") + letters[int(rng() % 4)]))
                return 3;
            if (isAnswered(run.repliedOptions.at(std::size_t(pos - 1))))
                log.line("drawn " + h.app().globals().select2Title.toUtf8() + ' ' +
                         QByteArray::number(pos));
        } else if (roll < 75) {
            h.tap(QStringLiteral("下一題"));
        } else if (roll < 88) {
            h.tap(QStringLiteral("上一題"));
        } else {
            const Globals &g = h.app().globals();
            const QByteArray id = g.select2Title.toUtf8();
            const int answers = run.rightNum + run.wrongNum;
            if (!h.tap(QStringLiteral("結束測驗")) || !h.tap(QStringLiteral("YES")))
                return 4;
            h.advance(20);
            // A run without answers leaves no record.
            if (h.currentScene() == QLatin1String("gameover") && answers > 0)
                log.line("ended " + id);
        }
    }
}

// --- the checker ---------------------------------------------------------------------------

// What the driver's log says happened before the kills.
struct History {
    std::set<QString> ended;
    std::vector<std::pair<QString, int>> drawn;
};

History readLog(const QString &path)
{
    History hist;
    for (const QByteArray &line : readBytes(path).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 2 && w[0] == "ended")
            hist.ended.insert(QString::fromUtf8(w[1]));
        else if (w.size() == 3 && w[0] == "drawn")
            hist.drawn.emplace_back(QString::fromUtf8(w[1]), w[2].toInt());
    }
    return hist;
}

// Counts of each kind of finding over the loop.
struct Findings {
    std::map<std::string, int> count{
        {"unparsable file", 0},   {"half an answer", 0}, {"drawn answer not counted", 0},
        {"ended run missing", 0}, {"runs mixed", 0},     {"temporary file", 0},
    };
    std::set<std::string> seen; ///< each finding once, though later rounds see it again
    std::vector<std::string> firstSeen;
    void add(const std::string &kind, const QString &detail)
    {
        if (!seen.insert(kind + ": " + detail.toStdString()).second)
            return;
        if (count[kind]++ == 0)
            firstSeen.push_back(kind + ": " + detail.toStdString());
    }
};

int keyNumber(const QString &dir, const char *key)
{
    return readBytes(dir + QLatin1Char('/') + QLatin1String(key)).toInt();
}

// Opens the folder as the restarted app opens it, then checks it against the log.
void check(const QString &dir, const History &hist, Findings &f)
{
    {
        Store opened(dir);
    }
    const QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden)) {
        const bool json = name.endsWith(QLatin1String(".json"));
        if (name.endsWith(Store::temporarySuffix()) || name == Store::journalName() ||
            (name.contains(QLatin1Char('.')) && !json))
            f.add("temporary file", name);
        else if (json && !isStrictJson(readBytes(d.filePath(name))))
            f.add("unparsable file", name);
    }

    // Every ended run, by its set name: right and wrong answers.
    std::map<QString, std::pair<int, int>> recorded;
    const QJsonObject stats = readJson(d.filePath("statistics.json")).toObject();
    for (const QJsonValue &results : stats)
        for (const QJsonValue &r : results.toArray())
            recorded[r.toObject().value("n").toString()] = {r.toObject().value("r").toInt(),
                                                            r.toObject().value("w").toInt()};
    const QJsonObject stars = readJson(d.filePath("saveProgress.json")).toObject();
    auto starredOf = [&stars](const QString &run) {
        int n = 0;
        for (auto it = stars.begin(); it != stars.end(); ++it)
            n += it.key().startsWith(run + QLatin1Char('_'));
        return n;
    };
    int sumAll = 0;
    int sumRight = 0;
    for (const auto &[run, rw] : recorded) {
        sumAll += rw.first + rw.second;
        sumRight += rw.first;
        if (starredOf(run) != rw.first)
            f.add("half an answer", "stars of the ended run " + run);
    }

    // The open run: its set, answers, counts and stars agree.
    const QJsonValue record = readJson(d.filePath("continueQuiz.json"));
    QString open;
    QJsonArray replies;
    if (record.isObject()) {
        const QJsonObject r = record.toObject();
        open = r.value("select2").toString();
        replies = readJson(d.filePath("repliedOptions.json")).toArray();
        const QJsonArray set = readJson(d.filePath("continueQuizArray.json")).toArray();
        bool same = set.size() == replies.size() && !set.isEmpty();
        for (const QJsonValue &q : set)
            same = same && q.toObject().value("N").toString().startsWith(open + '_');
        if (!same)
            f.add("runs mixed", "the set and the record of " + open);
        int answered = 0;
        int right = 0;
        for (const QJsonValue &a : replies) {
            answered += !a.isNull();
            right += a == kRightIndex;
        }
        const int rightNum = r.value("rightNum").toInt();
        const int wrongNum = r.value("wrongNum").toInt();
        const int wrongListed = int(readJson(d.filePath("wrongQuizArray.json")).toArray().size());
        if (answered != rightNum + wrongNum || right != rightNum || wrongListed != wrongNum ||
            starredOf(open) != rightNum)
            f.add("half an answer", QStringLiteral("open run %1: %2 answered, %3+%4 counted")
                                        .arg(open)
                                        .arg(answered)
                                        .arg(rightNum)
                                        .arg(wrongNum));
        if (recorded.count(open))
            f.add("runs mixed", "the ended run " + open + " is open again");
        sumAll += answered;
        sumRight += right;
    }
    if (keyNumber(dir, "sumAllNum") != sumAll || keyNumber(dir, "sumRightNum") != sumRight)
        f.add("half an answer", QStringLiteral("counters %1/%2, answers %3/%4")
                                    .arg(keyNumber(dir, "sumRightNum"))
                                    .arg(keyNumber(dir, "sumAllNum"))
                                    .arg(sumRight)
                                    .arg(sumAll));

    for (const auto &[run, pos] : hist.drawn) {
        const bool counted =
            run == open ? pos >= 1 && pos <= replies.size() && !replies.at(pos - 1).isNull()
                        : recorded.count(run) > 0;
        if (!counted)
            f.add("drawn answer not counted", QStringLiteral("%1 at %2").arg(run).arg(pos));
    }
    for (const QString &run : hist.ended)
        if (!recorded.count(run))
            f.add("ended run missing", run);
}

TEST(KillLoop, EveryActionSurvivesAKillAtAnyMoment)
{
    // A kill loses no written page, only the process: the folder may live in memory, where
    // a sync costs nothing and the driver does many more actions per round.
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir root(inMemory ? QStringLiteral("/dev/shm/vastelo-kill-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/vastelo-kill-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString docs = root.filePath("documents");
    const QString logPath = root.filePath("driver.log");
    ASSERT_TRUE(QDir().mkpath(docs));
    std::mt19937 rng(20261225);
    Findings f;
    int kills = 0;
    QElapsedTimer clock;
    clock.start();
    std::size_t drawn = 0, ended = 0;
    for (int round = 0;
         round < kMaxRounds && (round < kRounds || drawn <= std::size_t(kRounds) || ended <= 10);
         ++round) {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
        driver.setProcessEnvironment(env);
        driver.start(QCoreApplication::applicationFilePath(),
                     {"--drive", docs, QString::number(rng()), logPath});
        ASSERT_TRUE(driver.waitForStarted(10000));
        ASSERT_TRUE(driver.waitForReadyRead(20000)) << "round " << round << ": no start";
        ASSERT_EQ(driver.readLine().trimmed(), "ready");
        // A random moment of the driver's work; it stops only by the kill.
        const int ms = int(rng() % 200);
        ASSERT_FALSE(driver.waitForFinished(ms))
            << "round " << round << ": the driver stopped by itself, exit " << driver.exitCode();
        ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished(10000);
        ++kills;
        const History sofar = readLog(logPath);
        drawn = sofar.drawn.size();
        ended = sofar.ended.size();
        check(docs, sofar, f);
    }
    const History hist = readLog(logPath);
    std::printf("kill loop: %d kills in %.1f s, %zu answers drawn, %zu runs ended\n", kills,
                double(clock.elapsed()) / 1000, hist.drawn.size(), hist.ended.size());
    for (const auto &[kind, n] : f.count)
        std::printf("  %-26s %d\n", kind.c_str(), n);
    for (const std::string &s : f.firstSeen)
        ADD_FAILURE() << s;
    EXPECT_GT(hist.drawn.size(), std::size_t(kRounds)) << "the driver hardly answered";
    EXPECT_GT(hist.ended.size(), std::size_t(10)) << "the driver hardly ended a quiz";
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepareWebEngine();
    if (argc == 5 && std::string(argv[1]) == "--drive") {
        QApplication app(argc, argv);
        return drive(QString::fromLocal8Bit(argv[2]), quint32(std::stoul(argv[3])),
                     QString::fromLocal8Bit(argv[4]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
