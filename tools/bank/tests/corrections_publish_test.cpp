// `vastelo-bank diff` from the app's own banks to randomly edited copies, published with
// `vastelo-server corrections` and fetched from the real server at the app's corrections path:
// the app's override code turns every old bank into its edited copy exactly. Changes that an
// override map cannot carry are refused, with nothing written.
#include "bank/bankFormat.h"
#include "bank/overrides.h"
#include "server_process.h"
#include "subprocess.h"
#include "support.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>

namespace {

using banktest::runTool;
using namespace vastelo;

// The path is fixed at build time from the source tree, so the test reads the bank files on disk
// and needs that tree present when it runs.
const QString kBanks = QStringLiteral(VASTELO_SOURCE_DIR "/resources/banks");

// A missing or malformed file gives an empty array instead of an error, so the caller has to check
// for emptiness.
QJsonArray readArray(const QString &path)
{
    return QJsonDocument::fromJson(banktest::readText(path)).array();
}

// A few edits of the kinds makers make: texts, answers, explanations, passages, sort keys,
// a fifth option, and deleted questions. `removedIds` receives the ids of deleted questions.
QJsonArray edited(const QJsonArray &bank, const QString &paperKey, std::mt19937 &random,
                  QStringList &removedIds)
{
    // The copy leaves `bank` untouched, since the caller later compares the old records with the
    // edited ones.
    QJsonArray out = bank;
    // Draws an index from 0 to n - 1. Both ends of the distribution are inclusive, so n must be at
    // least 1; the loop below stops once `out` is empty for that reason.
    const auto pick = [&](qsizetype n) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random));
    };
    const int edits = 1 + int(pick(6));
    // Each round reads the question back from `out`, so one drawn twice collects both edits, and
    // may still be deleted after being edited.
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        const qsizetype i = pick(out.size());
        QJsonObject q = out.at(i).toObject();
        // The round number keeps marks distinct: a second edit of the same text appends （更正2）
        // after （更正1）.
        const QString mark = QStringLiteral("（更正%1）").arg(e + 1);
        // Draws 0 to 8; 8 falls to the default, so about one edit in nine is a deletion.
        switch (pick(9)) {
        case 0:
            q["Q"] = q.value("Q").toString() + mark;
            break;
        case 1:
            q[QString(QChar('A' + int(pick(4))))] = QStringLiteral("更正的選項") + mark;
            break;
        case 2:
            // This can draw the answer the question already has, in which case the round changes
            // nothing.
            q["R"] = QString(QChar('A' + int(pick(4))));
            break;
        case 3:
            q["R"] = QStringLiteral("AC");
            break;
        case 4:
            q["Link"] = QStringLiteral("解析：") + mark;
            break;
        case 5:
            q["SE"] = int(pick(51));
            break;
        case 6:
            q["QQ"] = QStringLiteral("題組文字") + mark;
            break;
        case 7:
            q["E"] = QStringLiteral("以上皆是");
            break;
        default:
            // The id has to be taken from the record as the app builds it, with the paper's key,
            // because the served map is later looked up by it.
            removedIds << bankformat::questionId(q, paperKey);
            out.removeAt(i);
            // Skips the write-back below: after the removal, index i is the next question, or past
            // the end if the last one went.
            continue;
        }
        out[i] = q;
    }
    return out;
}

struct ServedMap {
    std::string body;
    QJsonObject map;
};

TEST(CorrectionsPublish, DiffOfEditedEmbeddedBanksIsServedAndTurnsOldIntoNew)
{
    // A fixed seed repeats the same edits on every run with the same standard library; the diff's
    // failure message prints it.
    const unsigned seed = 20261225;
    std::mt19937 random(seed);
    QTemporaryDir dir;
    const QString oldDir = dir.filePath("old"), newDir = dir.filePath("new");
    ASSERT_TRUE(QDir().mkpath(oldDir) && QDir().mkpath(newDir));

    // Sorted by name because all banks draw from one generator: another order would give the banks
    // other edits. Adding a bank likewise changes the edits of those after it.
    QStringList names = QDir(kBanks).entryList({"*.json"}, QDir::Files, QDir::Name);
    // A wrong folder would give an empty list, and the loops over the names would then compare
    // nothing.
    ASSERT_GE(names.size(), 40);
    QMap<QString, QJsonArray> before, after;
    QStringList removedIds;
    for (const QString &name : names) {
        before[name] = readArray(kBanks + "/" + name);
        ASSERT_FALSE(before[name].isEmpty()) << qPrintable(name);
        after[name] = edited(before[name], bankformat::paperKeyOf(name), random, removedIds);
        // The old side keeps the file's own bytes while the new side goes through writeBank, so
        // the diff has to go by content, not by layout.
        ASSERT_TRUE(
            banktest::writeText(oldDir + "/" + name, banktest::readText(kBanks + "/" + name)));
        ASSERT_TRUE(banktest::writeText(newDir + "/" + name, bankformat::writeBank(after[name])));
    }

    const QString corrections = dir.filePath("question.json");
    const banktest::Run diff = runTool({"diff", oldDir, newDir, "-o", corrections});
    ASSERT_EQ(diff.status, 0) << "seed " << seed << "\n" << qPrintable(diff.err);

    // Published and fetched as the app fetches it.
    namespace st = vastelo::server::testing;
    const std::string data = dir.filePath("server-data").toStdString();
    // The command runs to its end before the server starts on the same data directory.
    const st::Completed published = st::runProgram(
        {st::serverBinary(), "corrections", corrections.toStdString(), "--data", data});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    st::ServerProcess server({"--data", data});
    ASSERT_TRUE(server.running());
    const auto reply = server.client()->Get("/apps/quiz/Vastelo/question.json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    // Byte equality shows that publishing and serving leave the diff's output as it was written.
    EXPECT_EQ(QByteArray::fromStdString(reply->body), banktest::readText(corrections));
    // Parsed from the reply, not from the local file, so the checks below judge what the app would
    // receive. A body that is not a JSON object gives an empty map and fails the next check.
    const QJsonObject map =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    ASSERT_FALSE(map.isEmpty());

    // The whole entry must be the deletion mark: a question edited in one round and deleted in a
    // later one must carry no trace of the edit.
    for (const QString &id : removedIds)
        EXPECT_EQ(map.value(id).toObject(), (QJsonObject{{"R", "#"}})) << qPrintable(id);
    bool paperEntry = false;
    for (const QString &name : names) {
        const QString key = bankformat::paperKeyOf(name);
        // Both sides go through applyMap, the new one with an empty map, so they are converted
        // alike and differ only by what the served map did.
        const overrides::BankRecords old{name, before[name], key}, now{name, after[name], key};
        const std::vector<Question> got = overrides::applyMap(old, map);
        const std::vector<Question> want = overrides::applyMap(now, {});
        // Fatal, because the loop below indexes both lists by the same i; a deletion that was not
        // applied shows up here.
        ASSERT_EQ(got.size(), want.size()) << qPrintable(name);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(overrides::sameRecord(got[i], want[i]))
                << qPrintable(name) << " question " << qPrintable(want[i].N) << ":\n"
                << QJsonDocument(got[i].toJson()).toJson().constData() << "should be\n"
                << QJsonDocument(want[i].toJson()).toJson().constData();
        // One matching id from any bank with a paper key is enough to set the flag.
        if (!key.isEmpty())
            for (const QString &id : map.keys())
                paperEntry = paperEntry || id.startsWith(key + "_");
    }
    // Entrance papers' questions are keyed as the app knows them, under the paper's key.
    EXPECT_TRUE(paperEntry);
    EXPECT_EQ(server.terminate(), 0);
}

// ---- what an override map cannot carry -------------------------------------------------------

struct Refused {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Turns the two-question bank into the new one.
    void (*edit)(QJsonArray &bank);
    // What standard error must begin with, after the path of the folder holding the new bank.
    QString message;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Refused; it prints
// the case's name instead of the raw bytes.
void PrintTo(const Refused &r, std::ostream *out)
{
    *out << r.name;
}

// The first question has the optional E and Link so that cases can remove them.
const QJsonArray kTwo = {
    QJsonObject{{"Q", "麵粉的主要成分？"},
                {"A", "澱粉"},
                {"B", "脂肪"},
                {"C", "鹽"},
                {"D", "水"},
                {"E", "糖"},
                {"R", "A"},
                {"Z", "07700_1"},
                {"N", "07700_1_1"},
                {"Link", "說明"}},
    QJsonObject{{"Q", "酵母的作用？"},
                {"A", "發酵"},
                {"B", "上色"},
                {"C", "調味"},
                {"D", "保濕"},
                {"R", "A"},
                {"Z", "07700_1"},
                {"N", "07700_1_2"}},
};

// The edits are plain function pointers, so these lambdas cannot capture anything. Each makes one
// change, so the expected message has a single cause.
const QList<Refused> kRefused = {
    {"new_question",
     [](QJsonArray &b) {
         QJsonObject q = b.at(1).toObject();
         q["N"] = "07700_1_3";
         b.append(q);
     },
     "07700.json: question 07700_1_3 is new"},
    {"option_removed",
     [](QJsonArray &b) {
         QJsonObject q = b.at(0).toObject();
         q.remove("E");
         b[0] = q;
     },
     "07700.json: question 07700_1_1: E was removed"},
    {"explanation_removed",
     [](QJsonArray &b) {
         QJsonObject q = b.at(0).toObject();
         q.remove("Link");
         b[0] = q;
     },
     "07700.json: question 07700_1_1: Link was removed"},
    {"chapter_changed",
     [](QJsonArray &b) {
         QJsonObject q = b.at(1).toObject();
         // N stays 07700_1_2, so the message can still name the question although its chapter
         // differs.
         q["Z"] = "07700_2";
         b[1] = q;
     },
     "07700.json: question 07700_1_2: Z changed"},
    {"answer_key_dropped",
     [](QJsonArray &b) {
         QJsonObject q = b.at(1).toObject();
         q["R"] = "";
         b[1] = q;
     },
     "07700.json: question 07700_1_2: R \"\" cannot be served"},
    {"order_changed",
     [](QJsonArray &b) {
         // Taken out before the removal and put back at the end: the order 1, 2 becomes 2, 1, and
         // the question now standing first is the one reported.
         const QJsonValue first = b.at(0);
         b.removeAt(0);
         b.append(first);
     },
     "07700.json: question 07700_1_2 moved"},
};

class DiffRefuses : public testing::TestWithParam<Refused> {};

TEST_P(DiffRefuses, WhatAnOverrideCannotCarryAndWritesNothing)
{
    const Refused &r = GetParam();
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("new"));
    // Both files carry the same name, hence the separate folder for the new one.
    const QString oldBank = dir.filePath("07700.json"), newBank = dir.filePath("new/07700.json");
    QJsonArray changed = kTwo;
    r.edit(changed);
    ASSERT_TRUE(banktest::writeText(oldBank, bankformat::writeBank(kTwo)));
    ASSERT_TRUE(banktest::writeText(newBank, bankformat::writeBank(changed)));
    const QString out = dir.filePath("question.json");
    const banktest::Run run = runTool({"diff", oldBank, newBank, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(dir.filePath("new/") + r.message)) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains("nothing written")) << qPrintable(run.err);
    // The temporary folder is new for each case, so a file here could only come from this run.
    EXPECT_FALSE(QFile::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffRefuses, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused> &info) {
                             return std::string(info.param.name);
                         });

// An unchanged bank gives the empty map; a number written as text is no change.
TEST(Diff, SameContentGivesTheEmptyMap)
{
    QTemporaryDir dir;
    QJsonArray numbers = kTwo;
    QJsonObject q = numbers.at(0).toObject();
    // kTwo has no SE, so both banks get one, equal in value and different only in JSON type.
    q["SE"] = 5;
    numbers[0] = q;
    QJsonArray texts = numbers;
    q["SE"] = "5";
    texts[0] = q;
    const QString a = dir.filePath("a.json"), b = dir.filePath("b.json");
    ASSERT_TRUE(banktest::writeText(a, bankformat::writeBank(numbers)));
    ASSERT_TRUE(banktest::writeText(b, bankformat::writeBank(texts)));
    const banktest::Run run = runTool({"diff", a, b, "-o", dir.filePath("c.json")});
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    EXPECT_EQ(QJsonDocument::fromJson(banktest::readText(dir.filePath("c.json"))).object(),
              QJsonObject());
    EXPECT_TRUE(run.out.contains("0 questions changed, 0 removed")) << qPrintable(run.out);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
