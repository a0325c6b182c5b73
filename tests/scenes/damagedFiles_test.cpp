// Damaged files on the real app: every JSON file of the documents folder is set to a value of
// each wrong kind and to texts that are not JSON, and the app is used over them (book list,
// chapter list, a quiz answered and ended, back to the chapter list). No file is ever written
// over without a copy of what it held, and the road is walked to its end.

#include "harness/harness.h"
#include "harness/sampleQuestions.h"
#include "lib/store.h"
#include "lib/strictJson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
using vastelo::test::vitaminQuestion;

namespace {

const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kBakery = QStringLiteral("烘焙食品");

// The road over the folder: the book list, the chapter list, a quiz of a right and a wrong
// answer ended on the results screen, and back to the chapter list.
void walk(const QString &dir)
{
    Harness::Options o;
    o.documentsDir = dir;
    o.files = {{QStringLiteral("select0"), kLevelC.toUtf8()}};
    Harness h(o);
    h.advance(400);
    EXPECT_EQ(h.currentScene(), "level0");
    EXPECT_TRUE(h.tap("bookCard:" + kBakery)) << h.visibleTexts().join(" | ").toStdString();
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");
    Globals &g = h.app().globals();
    h.app().store().writeKeyFile(QStringLiteral("setting_random_answer"), 1);
    g.select2Title = QStringLiteral("1.烘焙概論");
    g.quizArray = {vitaminQuestion("t_1"), vitaminQuestion("t_2")};
    g.continueQuizMode = false;
    h.composer().gotoScene(QStringLiteral("quiz"));
    h.advance(300);
    EXPECT_TRUE(h.tap("optionC"));
    EXPECT_TRUE(h.tap("下一題"));
    EXPECT_TRUE(h.tap("optionA"));
    EXPECT_TRUE(h.tap("結束測驗"));
    EXPECT_TRUE(h.tap("YES"));
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "gameover");
    EXPECT_TRUE(h.tap("返 回"));
    h.advance(20);
    EXPECT_EQ(h.currentScene(), "level1");
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Whether `bytes` is a table of the kind that the file `name` holds, as its clean content
// shows (the resume files are cleared to null when a quiz ends, so theirs are named here):
// then writing over it loses nothing the app could read.
bool usableTable(const QString &name, const QByteArray &bytes, const QByteArray &clean)
{
    static const QStringList arrays{"repliedOptions.json", "wrongQuizArray.json",
                                    "continueQuizSequence.json", "continueQuizArray.json"};
    if (!isStrictJson(bytes))
        return false;
    const QJsonDocument damaged = QJsonDocument::fromJson(bytes);
    const QJsonDocument cleanDoc = QJsonDocument::fromJson(clean);
    if (damaged.isNull())
        return false;
    if (!cleanDoc.isNull())
        return damaged.isArray() == cleanDoc.isArray();
    return damaged.isArray() == arrays.contains(name);
}

TEST(DamagedFiles, NoFileIsWrittenOverWithoutACopy)
{
    // The files of a folder after the road, with their clean contents.
    std::map<QString, QByteArray> clean;
    {
        QTemporaryDir dir;
        walk(dir.path());
        for (const QString &name : QDir(dir.path()).entryList({"*.json"}, QDir::Files))
            clean[name] = bytesOf(dir.filePath(name));
    }
    ASSERT_GE(clean.size(), std::size_t(10));
    ASSERT_TRUE(clean.count("statistics.json") && clean.count("saveProgress.json"));

    const QByteArray damages[] = {
        "5",
        "[]",
        "{}",
        "\"x\"",
        "true",
        // Not JSON, after the kinds of the public JSON test suite's n_ cases.
        "[1.]",
        "[.2e-3]",
        "{\"a\":1,}",
        "[\"\\x41\"]",
        "\xef\xbb\xbf{}",
        "",
        "{\"12\":",
        "[\"\xff\"]",
        "{\"a\" 1}",
        QByteArray("[\"a\tb\"]"),
        "[-01]",
    };
    for (const QByteArray &damage : damages) {
        SCOPED_TRACE("every file set to <" + damage.toStdString() + ">");
        QTemporaryDir dir;
        for (const auto &[name, bytes] : clean) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damage);
        }
        walk(dir.path());
        for (const auto &[name, bytes] : clean) {
            if (usableTable(name, damage, bytes))
                continue; // a usable table: it may be written over
            if (bytesOf(dir.filePath(name)) == damage)
                continue; // left as it was
            bool copied = false;
            for (const QString &aside :
                 QDir(dir.path()).entryList({name + ".corrupt-*"}, QDir::Files))
                copied = copied || bytesOf(dir.filePath(aside)) == damage;
            EXPECT_TRUE(copied) << name.toStdString() << " was written over without a copy";
        }
    }
}

} // namespace
