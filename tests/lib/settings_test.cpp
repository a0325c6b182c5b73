#include "lib/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vastelo;

namespace {

QString write(QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath("settings.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(Settings, FileOverridesTheDefaultsKeyByKey)
{
    QTemporaryDir dir;
    AppSettings s;
    QString error;
    ASSERT_TRUE(loadSettings(write(dir, R"({"contentServer":"https://content.example.org/base",
        "iosAppId":"id42","quizReportUrl":"https://forms.example.org/r?x="})"), s, &error))
        << error.toStdString();
    EXPECT_EQ(s.contentServer, QUrl("https://content.example.org/base/"));
    EXPECT_EQ(s.iosAppId, "id42");
    EXPECT_EQ(s.quizReportUrl, "https://forms.example.org/r?x=");
    EXPECT_EQ(s.androidPackage, AppSettings().androidPackage);  // untouched default
    EXPECT_EQ(s.contentServer.resolved(QUrl("apps/quiz/count.php")),
              QUrl("https://content.example.org/base/apps/quiz/count.php"));
}

TEST(Settings, BadFilesAreRefusedAndChangeNothing)
{
    const QByteArray cases[] = {
        "not json",
        "[1,2]",
        R"({"iosAppId": 5})",
        R"({"contentServer": "ftp://example.org/"})",
        R"x({"formsUrl": "javascript:alert(1)"})x",
    };
    for (const QByteArray &c : cases) {
        QTemporaryDir dir;
        AppSettings s;
        QString error;
        EXPECT_FALSE(loadSettings(write(dir, c), s, &error)) << c.constData();
        EXPECT_FALSE(error.isEmpty()) << c.constData();
        EXPECT_EQ(s.contentServer, AppSettings().contentServer) << c.constData();
    }
    AppSettings s;
    QString error;
    EXPECT_FALSE(loadSettings("/nonexistent/settings.json", s, &error));
}

}  // namespace
