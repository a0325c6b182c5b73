// The app's entry point: reads the command line, creates the application and the app shell.

#include "lib/settings.h"
#include "platform/native/webengine.h"
#include "shell/app.h"
#include "shell/tour.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

/// Options that must take effect before the QApplication exists. Returns false, having said
/// why, when the command line cannot start: Qt reads "-platform NAME" itself and stops when
/// NAME is no window system, so a profile given that way is caught here first.
bool applyEarlyOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--offscreen") == 0 || std::strcmp(arg, "--tour") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const bool platformOption =
            std::strcmp(arg, "--platform") == 0 || std::strcmp(arg, "-platform") == 0;
        if (platformOption && i + 1 < argc &&
            platform::parseProfile(QString::fromLocal8Bit(argv[i + 1]))) {
            std::fprintf(stderr,
                         "vastelo: %s chooses Qt's window system; the app's profile is "
                         "--profile %s\n",
                         arg, argv[i + 1]);
            return false;
        }
    }
    return true;
}

/// The largest window of the content's 2:3 shape that fits the screen with its frame.
QSize fittingWindowSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(640, 960);
    // The frame is unknown until a window is shown; allow for a title bar and borders.
    return platform::largestWindow(screen->availableGeometry().size(), QSize(16, 48));
}

std::optional<QSize> parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w < 160 || h < 160 || w > 10000 || h > 10000)
        return std::nullopt;
    return QSize(w, h);
}

void saveScreenshot(vastelo::App &app, const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!app.stage().grab().save(file))
        std::fprintf(stderr, "vastelo: cannot write the screenshot %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // Pictures and drawing buffers are large blocks that come and go with the screens. A fixed
    // threshold keeps every such block in memory of its own, handed back to the system when it
    // is freed; glibc would otherwise raise the threshold after the first one is freed and keep
    // the later ones in its heap for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    if (!applyEarlyOptions(argc, argv))
        return 2;
    platform::prepareWebEngine();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vastelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.15"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vastelo: practise exam questions"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption documents(QStringLiteral("documents"),
                                 QStringLiteral("Keep the app's data in DIR."),
                                 QStringLiteral("DIR"));
    QCommandLineOption profileOpt(QStringLiteral("profile"),
                                  QStringLiteral("Run as android, ios or win."),
                                  QStringLiteral("NAME"));
    QCommandLineOption windowSize(QStringLiteral("window-size"),
                                  QStringLiteral("Open the window at WxH pixels (default: the "
                                                 "largest 2:3 window that fits the screen)."),
                                  QStringLiteral("WxH"));
    QCommandLineOption tour(QStringLiteral("tour"),
                            QStringLiteral("Walk the main screens by itself on scratch data, "
                                           "light then dark, saving a screenshot of each step "
                                           "into DIR, and quit."),
                            QStringLiteral("DIR"));
    QCommandLineOption offscreen(QStringLiteral("offscreen"),
                                 QStringLiteral("Run without a window."));
    QCommandLineOption quitOnFirstScreen(
        QStringLiteral("quit-on-first-screen"),
        QStringLiteral("Quit as soon as the first screen is drawn (to time the start-up)."));
    QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                 QStringLiteral("Quit after MS milliseconds."),
                                 QStringLiteral("MS"));
    QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a screenshot to FILE just before quitting."), QStringLiteral("FILE"));
    QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Save a screenshot of every screen shown into DIR."),
        QStringLiteral("DIR"));
    QCommandLineOption server(QStringLiteral("content-server"),
                              QStringLiteral("Base address of the content server."),
                              QStringLiteral("URL"));
    QCommandLineOption settingsOpt(QStringLiteral("settings"),
                                   QStringLiteral("Read the build's settings from FILE (JSON)."),
                                   QStringLiteral("FILE"));
    parser.addOptions({documents, profileOpt, windowSize, offscreen, quitAfter, quitOnFirstScreen,
                       screenshot, screenshots, tour, server, settingsOpt});
    parser.process(qapp);

    vastelo::AppOptions options;
    options.documentsDir = parser.value(documents);
    if (parser.isSet(profileOpt)) {
        const auto p = platform::parseProfile(parser.value(profileOpt));
        if (!p) {
            std::fprintf(stderr, "vastelo: unknown profile \"%s\" (android, ios or win)\n",
                         qPrintable(parser.value(profileOpt)));
            return 2;
        }
        options.profile = *p;
    }
    if (parser.isSet(windowSize)) {
        const auto size = parseSize(parser.value(windowSize));
        if (!size) {
            std::fprintf(stderr, "vastelo: --window-size takes WxH, for example 640x960\n");
            return 2;
        }
        options.windowSize = *size;
    } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        options.windowSize = fittingWindowSize();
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
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            std::fprintf(stderr, "vastelo: the content server must be an http(s) address\n");
            return 2;
        }
        options.settings.contentServer = url;
    }

    if (parser.isSet(tour)) {
        vastelo::TourOptions t;
        t.screenshotsDir = parser.value(tour);
        t.profile = options.profile;
        t.settings = options.settings;
        if (parser.isSet(windowSize))
            t.windowSize = options.windowSize;
        const vastelo::TourResult result = vastelo::runTour(t);
        for (const QString &file : result.saved)
            std::printf("%s\n", qPrintable(file));
        if (!result.failure.isEmpty()) {
            std::fprintf(stderr, "vastelo: the tour stopped: %s\n", qPrintable(result.failure));
            return 1;
        }
        return 0;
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
                             QTimer::singleShot(500, &app,
                                                [&app, file] { saveScreenshot(app, file); });
                         });
    }
    if (parser.isSet(quitOnFirstScreen)) {
        // Drawn into an image, as the window would be: the frame the user sees first.
        QObject::connect(&app.composer(), &platform::Composer::sceneChanged, &app, [&app] {
            QTimer::singleShot(0, &app, [&app] {
                app.stage().grab();
                QCoreApplication::quit();
            });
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
