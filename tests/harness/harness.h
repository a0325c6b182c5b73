#pragma once

#include "platform/driver.h"
#include "platform/native/native.h"
#include "shell/app.h"

#include <QPointF>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace vastelo::test {

/// Boots the real app headless for a test: offscreen window, a fresh temporary documents
/// directory, the virtual clock, a chosen profile. Drives it the way a user would (touches,
/// the back key, typing) and lets the test look at what is on the stage.
///
/// Touch helpers take content coordinates (the 320 x 480 screen) and move the virtual clock
/// a little between steps, as a finger would.
class Harness {
public:
    struct Options {
        platform::Profile profile = platform::Profile::Android;
        /// Wall clock at start, Unix seconds (a fixed default keeps runs repeatable).
        qint64 wallTime = 1797000000;
        /// Files to place in the documents directory before start: name -> content.
        std::vector<std::pair<QString, QByteArray>> files;
        /// A documents directory that outlives the harness, for a restart on the same files;
        /// empty: a fresh temporary one.
        QString documentsDir;
        /// Start the app (register scenes, open the first one). Off for demonstration scenes.
        bool start = true;
        /// Runs after the app is made and before it starts (to set up test doubles).
        std::function<void(App &)> beforeStart;
        /// The window in pixels; its shape sets the aspect factor (640 x 960 keeps it at 1).
        QSize windowSize{640, 960};
        /// Status bar, notch and home indicator of the device, in content units.
        platform::Insets insets;
        /// Content server base address (tests that start their own server set it).
        QUrl contentServer{QStringLiteral("http://127.0.0.1:9/")};
        /// Feedback form address; empty keeps the app's default.
        QString formsUrl;
    };
    /// Options for a test that builds its own objects on an empty stage.
    /// A tall phone (9:19.5) with a status bar, a notch and a home indicator.
    static Options tallPhone(platform::Profile profile = platform::Profile::Ios)
    {
        Options o;
        o.profile = profile;
        o.windowSize = QSize(360, 780);
        o.insets = platform::Insets{22, 15, 20};
        return o;
    }
    static Options emptyStage()
    {
        Options o;
        o.start = false;
        return o;
    }

    Harness();
    explicit Harness(Options options);
    ~Harness();

    App &app() { return *m_app; }
    platform::Stage &stage() { return m_app->stage(); }
    platform::Composer &composer() { return m_app->composer(); }
    platform::Clock &clock() { return m_app->clock(); }
    QString documentsDir() const { return m_dir.path(); }
    QString documentPath(const QString &name) const { return m_dir.filePath(name); }

    void advance(double ms) { clock().advance(ms); }
    QString currentScene() { return composer().currentName(); }

    /// Finding what is shown and touching it, as platform::Driver does (see there).
    platform::DisplayObject *find(const QString &key);
    QVector<platform::DisplayObject *> findAll(const QString &key);
    QStringList visibleTexts();
    bool tap(const QString &key);
    void tapAt(QPointF p);
    void press(QPointF p);
    void moveTo(QPointF p);
    void release(QPointF p);
    void drag(QPointF from, QPointF to, int steps = 10, double ms = 200);

    /// Runs the event loop until `done` holds or `maxMs` of real time passed, for work that
    /// happens outside the app (a reply from a server). Returns whether `done` held.
    bool waitUntil(const std::function<bool()> &done, int maxMs = 10000);

    /// Presses and releases the system back key; returns whether the app consumed it.
    bool pressBack();
    /// Types into the focused text field through the input method, as a user would.
    bool type(const QString &text);
    /// The open native alerts, bottom first.
    QList<platform::AlertInfo> alerts() { return native().openAlerts(); }
    /// Presses the button labelled `label` of the top-most native alert that has one.
    bool pressAlertButton(const QString &label);
    /// Every address that a web view loaded or was sent to.
    QList<QUrl> webAddresses() { return native().webLog(); }
    platform::Native &native() { return m_app->native(); }
    /// Reads a file of the documents directory (empty when missing).
    QByteArray readDocument(const QString &name) const;

    /// Saves the window as VASTELO_SCREENSHOT_DIR/<name>.png and returns the path.
    QString screenshot(const QString &name);

private:
    void boot();
    Options m_options;
    QTemporaryDir m_docs;
    QDir m_dir; ///< the documents directory in use: m_docs or the one given
    std::unique_ptr<App> m_app;
    std::unique_ptr<platform::Driver> m_driver;
};

} // namespace vastelo::test
