#pragma once

#include "lib/context.h"
#include "platform/clock.h"
#include "platform/composer.h"
#include "platform/stage.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

class Store;

namespace platform {
class Native;
class Network;
}  // namespace platform

namespace vastelo {

class Shell;

/// How the app is started: by main() from the command line, or by the test harness.
struct AppOptions {
    QString documentsDir;  ///< empty: the platform's app-data location
    platform::Profile profile = platform::hostProfile();
    platform::Clock::Mode clockMode = platform::Clock::Mode::Real;
    QSize windowSize{640, 960};
    platform::Insets insets;  ///< the device's status bar, notch and home indicator
    bool showWindow = true;
    AppSettings settings;
};

/// The running app: owns the clock, the stage with its window, the native facilities, the
/// network, the store, the shared values and the composer with every scene. Nothing of it is
/// global; scenes and modules get the Context, which refers to all of it.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options, QObject *parent = nullptr);
    ~App() override;

    /// Registers the scenes and runs the start-up sequence; the first screen opens 400 ms later.
    void start();

    const AppOptions &options() const { return m_options; }
    QString documentsDir() const { return m_documentsDir; }
    platform::Clock &clock() { return *m_clock; }
    platform::Stage &stage() { return *m_stage; }
    platform::Composer &composer() { return *m_composer; }
    platform::Native &native() { return *m_native; }
    platform::Network &network() { return *m_network; }
    Store &store() { return *m_store; }
    Globals &globals() { return m_globals; }
    Context &context() { return *m_context; }
    Shell &shell() { return *m_shell; }

    /// Follows the system's state of the app: once it leaves the screen, the store's files
    /// are made durable and its journal removed, since a phone's system ends an app in the
    /// background without notice and the next start would replay the journal.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void registerScenes();

    AppOptions m_options;
    QString m_documentsDir;
    Globals m_globals;
    std::unique_ptr<platform::Clock> m_clock;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<platform::Network> m_network;
    std::unique_ptr<platform::Stage> m_stage;
    std::unique_ptr<platform::Native> m_native;
    std::unique_ptr<platform::Composer> m_composer;
    std::unique_ptr<Context> m_context;
    std::unique_ptr<Shell> m_shell;
    bool m_storeFailureTold = false;
};

}  // namespace vastelo
