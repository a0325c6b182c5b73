// The app's command line, run as a user runs it: the built program started in a process of
// its own on a scratch documents folder.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the built program with chosen arguments, waits for it to end and checks what a shell
// would see: the exit code, the two output streams and the screenshots left on disk. runApp does
// the starting and packs the outcome into an AppRun, which the first three tests compare with
// their expectations. The display test starts a process of its own instead, because there the
// program has to run inside a virtual screen. Files go to a temporary folder made anew for each
// run.
struct AppRun {
    // Stays -1 when the run timed out, could not start or crashed, so none of these passes for the
    // 0 or 2 the tests expect.
    int exitCode = -1;
    QString out, err;
};

// With withOffscreenEnv true the inherited environment is passed on as it is, with nothing added;
// false takes QT_QPA_PLATFORM out.
AppRun runApp(const QStringList &args, bool withOffscreenEnv = true)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withOffscreenEnv)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VASTELO_APP_BINARY), args);
    AppRun r;
    // Also false when the program could not be started, so both cases end with the same text in
    // err and an empty out.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(CommandLine, ProfileOptionChoosesTheProfileAndQtKeepsItsOwnOptions)
{
    struct Case {
        QStringList args;
        // False in the row that passes -platform: with the variable still set, the run could
        // succeed even if the option never reached Qt.
        bool offscreenEnv;
        QSize shot;
    } cases[] = {
        // The desktop build on a window of a given size.
        {{"--profile", "win", "--offscreen", "--window-size", "768x1366"}, true, {768, 1366}},
        // Qt's own platform option still reaches Qt.
        {{"-platform", "offscreen", "--profile", "ios"}, false, {640, 960}},
        {{"--profile", "android", "--offscreen"}, true, {640, 960}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString shot = dir.filePath("shot.png");
        QStringList args = c.args;
        args << "--documents" << dir.filePath("docs") << "--quit-after"
             << "600"
             << "--screenshot" << shot << "--content-server"
             << "http://127.0.0.1:9/";
        const AppRun r = runApp(args, c.offscreenEnv);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err.toStdString();
        // A missing or unreadable screenshot loads as a null image of size 0 x 0, so it fails here
        // as well.
        EXPECT_EQ(QImage(shot).size(), c.shot) << label;
    }
}

TEST(CommandLine, WrongProfilesAndSizesAreRefusedWithAMessage)
{
    const struct {
        QStringList args;
        // A fragment looked for in the error output. The first two rows expect a hint that repeats
        // the value the user gave.
        const char *message;
    } cases[] = {
        {{"--platform", "win"}, "--profile win"},
        {{"-platform", "ios"}, "--profile ios"},
        {{"--profile", "windows"}, "unknown profile"},
        {{"--window-size", "wide"}, "--window-size"},
        {{"--window-size", "10x10"}, "--window-size"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QStringList args = c.args;
        args << "--offscreen"
             << "--documents" << dir.filePath("docs") << "--quit-after"
             << "0";
        const AppRun r = runApp(args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << label;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message)))
            << label << ": " << r.err.toStdString();
    }
}

TEST(CommandLine, TourPrintsWhatItSaved)
{
    QTemporaryDir dir;
    const AppRun r =
        runApp({"--tour", dir.filePath("shots"), "--content-server", "http://127.0.0.1:9/"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Eleven steps, each in light and in dark, make 22 lines with one image path on each.
    ASSERT_EQ(lines.size(), 22) << r.out.toStdString();
    for (const QString &file : lines)
        EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
}

TEST(CommandLine, WithADisplayTheWindowOpensAtTheLargestTwoByThreeSizeThatFits)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no virtual display on this machine";
    const struct {
        const char *screen;
        // The height is the screen's less 48 for the window frame, the width two thirds of that:
        // 768 - 48 = 720 gives 480, and 1080 - 48 = 1032 gives 688.
        QSize window;
    } cases[] = {{"1366x768x24", {480, 720}}, {"1920x1080x24", {688, 1032}}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString shot = dir.filePath("window.png");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        // -a lets xvfb-run pick a free display number, so parallel runs don't collide; -s hands
        // the screen size to the virtual server.
        p.start(xvfb, {"-a", "-s", QStringLiteral("-screen 0 %1").arg(c.screen),
                       QStringLiteral(VASTELO_APP_BINARY), "--documents", dir.filePath("docs"),
                       "--quit-after", "1500", "--screenshot", shot, "--content-server",
                       "http://127.0.0.1:9/"});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.screen;
        EXPECT_EQ(p.exitCode(), 0) << c.screen << ": " << p.readAllStandardError().toStdString();
        EXPECT_EQ(QImage(shot).size(), c.window) << c.screen;
    }
}

} // namespace
