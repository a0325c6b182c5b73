#pragma once

#include "platform/clock.h"
#include "platform/composer.h"
#include "platform/stage.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

namespace vastelo {

/// How the app is started: by main() from the command line, or by the test harness.
struct AppOptions {
    QString documentsDir;  ///< empty: the platform's app-data location
    platform::Profile profile = platform::hostProfile();
    platform::Clock::Mode clockMode = platform::Clock::Mode::Real;
    QSize windowSize{640, 960};
    bool showWindow = true;
    QUrl contentServer{QStringLiteral("http://127.0.0.1:8760/")};
};

/// The running app: owns the clock, the stage with its window, and the composer with every
/// scene. Nothing of it is global; scenes and modules get what they need passed in.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options, QObject *parent = nullptr);
    ~App() override;

    /// Registers the scenes and opens the first one.
    void start();

    const AppOptions &options() const { return m_options; }
    QString documentsDir() const { return m_documentsDir; }
    platform::Clock &clock() { return *m_clock; }
    platform::Stage &stage() { return *m_stage; }
    platform::Composer &composer() { return *m_composer; }

private:
    AppOptions m_options;
    QString m_documentsDir;
    std::unique_ptr<platform::Clock> m_clock;
    std::unique_ptr<platform::Stage> m_stage;
    std::unique_ptr<platform::Composer> m_composer;
};

}  // namespace vastelo
