// Crash safety on the real app: each of an answer, a quiz's end and a new run is stopped
// after every disk step in turn, as a kill at that moment would, and the app restarted on
// the same documents folder shows all of the action or none of it.

#include "harness/harness.h"
#include "harness/sampleQuestions.h"
#include "lib/store.h"
#include "scenes/quiz.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
using vastelo::test::vitaminQuestion;
using Fault = storeDisk::Steps::Fault;

namespace {

std::vector<Question> set(const QString &prefix)
{
    return {vitaminQuestion(prefix + "_1"), vitaminQuestion(prefix + "_2")};
}

QJsonValue json(const QByteArray &bytes)
{
    return QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
}

// The app on one documents folder, booted again for each restart.
struct App {
    explicit App(const QString &dir)
    {
        Harness::Options o;
        o.documentsDir = dir;
        h.emplace(o);
        h->advance(400);
    }
    Harness &operator*() { return *h; }
    Harness *operator->() { return &*h; }
    Globals &g() { return h->app().globals(); }
    Store &store() { return h->app().store(); }
    QuizScene *quiz() { return dynamic_cast<QuizScene *>(h->composer().scene("quiz")); }
    QJsonValue file(const char *name) { return json(h->readDocument(QString::fromLatin1(name))); }

    void enter(std::vector<Question> questions, bool resume = false)
    {
        store().writeKeyFile(QStringLiteral("setting_random_answer"), 1);
        g().select0 = QStringLiteral("丙級檢定題庫");
        g().select1 = QStringLiteral("烘焙食品");
        g().select2Title = QStringLiteral("1.烘焙概論");
        g().gameoverStarCount = 0;
        g().gameoverStarCountAll = 6;
        g().quizArray = std::move(questions);
        g().continueQuizMode = resume;
        h->composer().gotoScene(QStringLiteral("quiz"));
        h->advance(300);
    }
    void answerRight() { ASSERT_TRUE(h->tap(QStringLiteral("optionC"))); }
    void end()
    {
        ASSERT_TRUE(h->tap(QStringLiteral("結束測驗")));
        ASSERT_TRUE(h->tap(QStringLiteral("YES")));
        h->advance(20);
    }
    int records()
    {
        return int(file("statistics.json")
                       .toObject()
                       .value(QStringLiteral("丙級檢定題庫_烘焙食品"))
                       .toArray()
                       .size());
    }

    std::optional<Harness> h;
};

// Runs `action` on a fresh folder prepared by `before`, first whole to count its disk steps,
// then once per step with the store stopped after it; `check` sees each restarted app and
// says whether the action is there (true), absent (false), or half there (a failure it adds).
void stopAfterEveryStep(const std::function<void(App &)> &before,
                        const std::function<void(App &)> &action,
                        const std::function<std::optional<bool>(App &)> &check)
{
    int steps = 0;
    {
        QTemporaryDir dir;
        {
            App app(dir.path());
            before(app);
            const qint64 start = app.store().diskSteps();
            action(app);
            steps = int(app.store().diskSteps() - start);
        }
        App restarted(dir.path());
        ASSERT_EQ(check(restarted), true) << "the action without a stop";
    }
    ASSERT_GE(steps, 3);
    int happened = 0;
    int replayed = 0;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("stopped after step " + std::to_string(n) + " of " + std::to_string(steps));
        QTemporaryDir dir;
        {
            App app(dir.path());
            before(app);
            app.store().setFault(Fault::Halt, n);
            action(app);
        } // the app goes as a killed one: nothing more reaches the disk
        {
            App restarted(dir.path());
            const Store::Recovery how = restarted.store().recovery();
            EXPECT_NE(how, Store::Recovery::Discarded);
            replayed += how == Store::Recovery::Replayed;
            const std::optional<bool> there = check(restarted);
            ASSERT_TRUE(there.has_value());
            happened += *there;
            EXPECT_TRUE(QDir(dir.path()).entryList({"*" + Store::temporarySuffix()}).isEmpty());
        } // closed as the user closes it
        App again(dir.path());
        EXPECT_EQ(again.store().recovery(), Store::Recovery::Clean) << "the journal replays once";
    }
    EXPECT_GT(replayed, 0) << "no stop fell between the journal and the files";
    EXPECT_GT(happened, 0);
    EXPECT_LT(happened, steps) << "no stop fell before the action's journal";
}

TEST(CrashSafety, AnAnswerIsAllOrNothingAfterAStopAtAnyStep)
{
    stopAfterEveryStep(
        [](App &app) { app.enter(set("t")); }, [](App &app) { app.answerRight(); },
        [](App &app) -> std::optional<bool> {
            const bool counted = app->readDocument("sumAllNum") == "1";
            const bool right = app->readDocument("sumRightNum") == "1";
            const bool star = app.file("saveProgress.json").toObject().value("t_1") == 1;
            const bool replied = app.file("repliedOptions.json").toArray().at(0) == 3;
            const bool inRecord = app.file("continueQuiz.json").toObject().value("rightNum") == 1;
            if (!(counted == right && right == star && star == replied && replied == inRecord)) {
                ADD_FAILURE() << "half an answer: counted " << counted << " star " << star
                              << " replied " << replied << " record " << inRecord;
                return std::nullopt;
            }
            // The resumed run shows it as the files hold it, and an answer
            // shown before cannot be booked again.
            app.enter(set("t"), true);
            if (!app.quiz() || app.quiz()->run().size() != 2) {
                ADD_FAILURE() << "the run does not resume";
                return std::nullopt;
            }
            EXPECT_EQ(app.quiz()->run().repliedOptions.at(0), counted ? Reply(3) : Reply());
            EXPECT_EQ(app.g().rightNum, counted ? 1 : 0);
            app.answerRight();
            EXPECT_EQ(app->readDocument("sumAllNum"), "1");
            return counted;
        });
}

TEST(CrashSafety, AQuizsEndIsAllOrNothingAfterAStopAtAnyStep)
{
    stopAfterEveryStep(
        [](App &app) {
            app.enter(set("t"));
            app.answerRight();
        },
        [](App &app) { app.end(); },
        [](App &app) -> std::optional<bool> {
            const bool recorded = app.records() == 1;
            const bool closed =
                app.file("continueQuiz.json").isNull() && app.file("repliedOptions.json").isNull();
            if (recorded != closed) {
                ADD_FAILURE() << "recorded " << recorded << " but closed " << closed;
                return std::nullopt;
            }
            return recorded;
        });
}

TEST(CrashSafety, ANewRunIsAllOrNothingAfterAStopAtAnyStep)
{
    stopAfterEveryStep(
        [](App &app) {
            app.enter(set("old"));
            app.answerRight();
            app->pressBack();
            ASSERT_TRUE(app->tap(QStringLiteral("YES")));
            app->advance(20);
        },
        [](App &app) { app.enter(set("new")); },
        [](App &app) -> std::optional<bool> {
            const QJsonArray stored = app.file("continueQuizArray.json").toArray();
            const bool newSet = stored.at(0).toObject().value("N") == "new_1";
            const bool fresh = app.file("repliedOptions.json").toArray().at(0).isNull() &&
                               app.file("continueQuiz.json").toObject().value("rightNum") == 0;
            if (newSet != fresh) {
                ADD_FAILURE() << "the set of one run with the answers of the other";
                return std::nullopt;
            }
            app.enter(set("stand-in"), true);
            if (app.g().quizArray.empty()) {
                ADD_FAILURE() << "the run does not resume";
                return std::nullopt;
            }
            EXPECT_EQ(app.g().quizArray.at(0).N, newSet ? "new_1" : "old_1");
            EXPECT_EQ(app.g().rightNum, newSet ? 0 : 1);
            return newSet;
        });
}

// A phone's system ends an app in the background without closing it: once the app leaves the
// screen its files are durable and the journal is gone, and the next start has nothing to
// replay. An app ended while on the screen is replayed from its journal.
TEST(CrashSafety, LeavingTheScreenLeavesNothingToReplay)
{
    for (const bool left : {false, true}) {
        QTemporaryDir dir;
        {
            App app(dir.path());
            app.enter(set("t"));
            app.answerRight();
            ASSERT_TRUE(QFile::exists(dir.filePath(Store::journalName())));
            if (left)
                app->app().applicationStateChanged(Qt::ApplicationSuspended);
            EXPECT_EQ(QFile::exists(dir.filePath(Store::journalName())), !left);
            app.store().setFault(Fault::Halt, 1);
            app.store().writeKeyFile(QStringLiteral("sumUsedTime"), 1); // ended here
        }
        App restarted(dir.path());
        EXPECT_EQ(restarted.store().recovery(),
                  left ? Store::Recovery::Clean : Store::Recovery::Replayed);
        EXPECT_EQ(restarted->readDocument("sumRightNum"), "1") << left;
    }
}

} // namespace
