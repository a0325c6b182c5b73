#pragma once

#include "lib/globals.h"

#include <QString>
#include <QUrl>

namespace platform {
class Clock;
class Composer;
class Native;
class Network;
class Stage;
}  // namespace platform

class Store;

namespace vastelo {

/// Settings that the makers set for a build (a settings file and the command line may change
/// them); the defaults work with a local content server.
struct AppSettings {
    QUrl contentServer{QStringLiteral("http://127.0.0.1:8760/")};
    QString iosAppId = QStringLiteral("id1000000000");
    QString androidPackage = QStringLiteral("app.vastelo.quiz");
    QString formsUrl = QStringLiteral("http://127.0.0.1:8760/forms/feedback.html");
    QString quizReportUrl =
        QStringLiteral("http://127.0.0.1:8760/forms/report.html?entry.question=");
    QString androidStorePage = QStringLiteral("https://play.google.com/store/apps/details?id=%1");
    QString iosStorePage = QStringLiteral("https://apps.apple.com/app/%1");
    /// The exam-answer search site that the desktop build opens for a question.
    QString examAnswerSite = QStringLiteral("https://exam-answers.example/");
};

/// What every scene and module is handed: the shared values and the app's services. The app
/// owns all of them; a Context only refers to them and lives as long as the app.
struct Context {
    Globals &g;
    Store &store;
    platform::Stage &stage;
    platform::Composer &composer;
    platform::Clock &clock;
    platform::Native &native;
    platform::Network &network;
    const AppSettings &settings;
};

}  // namespace vastelo
