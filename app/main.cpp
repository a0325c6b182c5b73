// The app's entry point: reads the command line, creates the application and the app shell.

#include "platform/native/webengine.h"
#include "lib/settings.h"
#include "shell/app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// --offscreen must take effect before the QApplication exists.
void applyEarlyOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--offscreen") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void saveScreenshot(vastelo::App &app, const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!app.stage().grab().save(file))
        std::fprintf(stderr, "vastelo: cannot write the screenshot %s\n", qPrintable(file));
}

}  // namespace

int main(int argc, char **argv)
{
    applyEarlyOptions(argc, argv);
    platform::prepareWebEngine();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vastelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.15"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vastelo: practise exam questions"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption documents(QStringLiteral("documents"),
                                 QStringLiteral("Keep the app's data in DIR."), QStringLiteral("DIR"));
    QCommandLineOption platformOpt(QStringLiteral("platform"),
                                   QStringLiteral("Run as android, ios or win."), QStringLiteral("NAME"));
    QCommandLineOption offscreen(QStringLiteral("offscreen"), QStringLiteral("Run without a window."));
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QStringLiteral("Quit after MS milliseconds."), QStringLiteral("MS"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a screenshot to FILE just before quitting."),
                                  QStringLiteral("FILE"));
    QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                   QStringLiteral("Save a screenshot of every screen shown into DIR."),
                                   QStringLiteral("DIR"));
    QCommandLineOption server(QStringLiteral("content-server"),
                              QStringLiteral("Base address of the content server."),
                              QStringLiteral("URL"));
    QCommandLineOption settingsOpt(QStringLiteral("settings"),
                                   QStringLiteral("Read the build's settings from FILE (JSON)."),
                                   QStringLiteral("FILE"));
    parser.addOptions(
        {documents, platformOpt, offscreen, quitAfter, screenshot, screenshots, server, settingsOpt});
    parser.process(qapp);

    vastelo::AppOptions options;
    options.documentsDir = parser.value(documents);
    if (parser.isSet(platformOpt)) {
        const auto p = platform::parseProfile(parser.value(platformOpt));
        if (!p) {
            std::fprintf(stderr, "vastelo: unknown platform \"%s\" (android, ios or win)\n",
                         qPrintable(parser.value(platformOpt)));
            return 2;
        }
        options.profile = *p;
    }
    // Settings: the file given, else settings.json in the app's configuration folder if there
    // is one; the command line's content server wins over both.
    QString settingsFile = parser.value(settingsOpt);
    if (settingsFile.isEmpty()) {
        const QString standard =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
            QStringLiteral("/settings.json");
        if (QFileInfo::exists(standard))
            settingsFile = standard;
    }
    if (!settingsFile.isEmpty()) {
        QString error;
        if (!vastelo::loadSettings(settingsFile, options.settings, &error)) {
            std::fprintf(stderr, "vastelo: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (parser.isSet(server)) {
        QString text = parser.value(server);
        if (!text.endsWith(QLatin1Char('/')))
            text += QLatin1Char('/');
        const QUrl url(text);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") &&
                               url.scheme() != QLatin1String("https"))) {
            std::fprintf(stderr, "vastelo: the content server must be an http(s) address\n");
            return 2;
        }
        options.settings.contentServer = url;
    }

    vastelo::App app(options);
    app.start();

    if (parser.isSet(screenshots)) {
        const QString dir = parser.value(screenshots);
        QDir().mkpath(dir);
        int count = 0;
        // Each screen is saved, numbered in order, once it had half a second to settle. The
        // first screen opens after start-up, so every screen comes through this signal.
        QObject::connect(&app.composer(), &platform::Composer::sceneChanged, &app,
                         [&app, dir, &count](const QString &name) {
                             const QString file = QStringLiteral("%1/%2-%3.png")
                                                      .arg(dir)
                                                      .arg(++count, 2, 10, QLatin1Char('0'))
                                                      .arg(name);
                             QTimer::singleShot(500, &app, [&app, file] { saveScreenshot(app, file); });
                         });
    }
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        const int ms = parser.value(quitAfter).toInt(&ok);
        if (!ok || ms < 0) {
            std::fprintf(stderr, "vastelo: --quit-after takes milliseconds\n");
            return 2;
        }
        const QString shot = parser.value(screenshot);
        QTimer::singleShot(ms, &app, [&app, shot] {
            if (!shot.isEmpty())
                saveScreenshot(app, shot);
            QCoreApplication::quit();
        });
    }
    const int rc = QApplication::exec();
    if (!parser.isSet(quitAfter) && parser.isSet(screenshot))
        saveScreenshot(app, parser.value(screenshot));
    return rc;
}
