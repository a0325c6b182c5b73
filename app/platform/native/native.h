#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

class Clock;
class TextInput;
class WebView;
class AlertFrame;
class ActivityIndicator;

/// Maps a rectangle in content units (the 320 x 480 screen) to pixels of the overlay host.
using ContentMapper = std::function<QRectF(const QRectF &)>;

/// Identifies an open alert; 0 is never a valid id.
using AlertId = quint64;

/// What the harness sees of an open alert.
struct AlertInfo {
    AlertId id = 0;
    QString title;
    QString message;
    QStringList buttons;
    /// False for a notice: no dimmer, and only its card takes clicks, so that the screen
    /// below stays usable while it is open.
    bool blocking = true;
    /// A notice's place in the column of open notices, from 0 at the bottom.
    int cascade = 0;
};

/// Store addresses. In each pattern "%1" stands for the app's identifier in that store (the
/// package name or the "id..." number). An empty rate pattern falls back to the page pattern.
struct StoreSettings {
    QString androidPage, iosPage;
    QString androidRate, iosRate;
    bool useIosStore = false; ///< which of the two stores this device uses
};

/// One request for a store page or the rating prompt, as recorded for tests.
struct StoreRequest {
    enum class Kind { Page, Rate };
    Kind kind = Kind::Page;
    QString androidPackage;
    QString iosId;
    QUrl url; ///< the web page the request resolved to; invalid when the store is not set up
};

/// The phone's app-tracking authorisation. The desktop has no prompt: its status is fixed and
/// never Undetermined (tests may set any status).
enum class TrackingStatus { Undetermined, Restricted, Denied, Authorized };

/// The phone's system-bar modes. The desktop has no system bars; the last mode is kept.
enum class SystemUiMode { Default, LowProfile, Immersive, ImmersiveSticky };
enum class StatusBarStyle { Hidden, Default, TranslucentLight, TranslucentDark };

/// The system back key arrives in two phases; a handler may consume either.
enum class KeyPhase { Down, Up };

/// The native facilities of the platform: alerts, text inputs, the activity indicator, web views,
/// the system browser, store pages, ending the app, the back key, system bars and tracking.
/// Everything it shows is a real Qt widget, a child of the host widget and kept above the
/// graphics view that lies in the host; nothing of it ever runs a nested event loop.
///
/// Ownership: the host and the clock are not owned and must outlive this object. Every widget it
/// creates is a child of the host and is destroyed with this object at the latest. Text inputs
/// and web views are QObject children of this object; their remove() frees them.
///
/// Stacking, bottom to top: text inputs and web views (in creation order), the activity
/// indicator, alerts (newest on top).
///
/// Test doubles: opening the system browser, a store page and ending the app go through hooks
/// that tests replace; every call is recorded whatever the hook does.
class Native : public QObject {
    Q_OBJECT
public:
    Native(QWidget *host, Clock &clock, ContentMapper toHost, QObject *parent = nullptr);
    ~Native() override;

    QWidget *host() const;
    /// The host's horizontal pixels per content unit: the scale of native text.
    double textScale() const;
    /// Maps a rectangle in content units to host pixels.
    QRectF toHost(const QRectF &content) const { return m_toHost(content); }

    /// Places every widget again from the mapping. It runs by itself from the event loop after
    /// the host changed size; call it when the mapping changed otherwise.
    void relayout();

    /// Dark mode restyles the alerts (open ones too) and the activity indicator.
    void setDarkMode(bool dark);
    bool darkMode() const { return m_dark; }

    // --- Alerts -----------------------------------------------------------------------------

    /// Opens an alert over everything else and returns at once. When the user presses a button,
    /// the alert closes and then `onButton` runs with the button's position, counted from 1 in
    /// the order of `buttons`. An alert without buttons gets one "OK". A cancelled alert never
    /// calls back.
    AlertId showAlert(const QString &title, const QString &message, const QStringList &buttons,
                      std::function<void(int index)> onButton = {});
    /// An alert that does not stop the screen below (a desktop window that is not modal): the
    /// same card without a dimmer, in a column with the other open notices that shows the
    /// buttons of each.
    AlertId showNotice(const QString &title, const QString &message, const QStringList &buttons,
                       std::function<void(int index)> onButton = {});
    /// Closes an open alert without calling it back. Unknown ids are ignored.
    void cancelAlert(AlertId id);
    /// The open alerts, bottom first (the last one is on top).
    QList<AlertInfo> openAlerts() const;
    /// Presses button `index` (from 1) of an open alert as a click would. False when there is
    /// no such alert or button.
    bool pressAlertButton(AlertId id, int index);

    // --- Text inputs ------------------------------------------------------------------------

    /// A one-line text field at a rectangle in content units. Owned by this object.
    TextInput *newTextField(const QRectF &rect);
    /// A multi-line text box at a rectangle in content units. Owned by this object.
    TextInput *newTextBox(const QRectF &rect);
    /// Gives the keyboard to `input`, or takes it from every input when null. The input that
    /// loses it reports Ended, the one that gets it Began.
    void setKeyboardFocus(TextInput *input);
    TextInput *keyboardFocus() const;
    /// Types into the focused input the way an input method does: `composing` (when given) is
    /// shown as uncommitted text first, then `text` is committed. False without a focused input.
    bool typeText(const QString &text, const QString &composing = {});
    /// Presses and releases a key (Return, Backspace, ...) in the focused input.
    bool pressKey(Qt::Key key);

    // --- Activity indicator -----------------------------------------------------------------

    /// Shows or hides the spinner in the middle of the host. While it shows, it takes every
    /// mouse press on the host, as the phones ignore touches then.
    void setActivityIndicator(bool visible);
    bool activityIndicatorVisible() const;
    /// True while an alert (not a notice) or the indicator keeps touches from the content.
    bool blocksTouches() const;

    // --- Web views --------------------------------------------------------------------------

    /// A web view at a rectangle in content units. Owned by this object.
    WebView *newWebView(const QRectF &rect);
    /// Every address that a web view was asked to load or navigated to, in order.
    QList<QUrl> webLog() const { return m_webLog; }

    // --- System browser, stores, exit -------------------------------------------------------

    /// Opens an address in the system browser through the browser hook.
    void openUrl(const QUrl &url);
    QList<QUrl> openedUrls() const { return m_openedUrls; }
    void setBrowserHook(std::function<void(const QUrl &)> hook)
    {
        m_browserHook = std::move(hook);
    }

    void setStoreSettings(StoreSettings settings) { m_store = std::move(settings); }
    /// The store page of an app, given by both identifiers; the device picks its store. On the
    /// desktop the default hook opens the store's web page in the browser.
    void showStorePage(const QString &androidPackage, const QString &iosId);
    /// The rate-this-app prompt for an app; on the desktop its store page, like showStorePage.
    void showRatePrompt(const QString &androidPackage, const QString &iosId);
    QList<StoreRequest> storeRequests() const { return m_storeRequests; }
    void setStoreHook(std::function<void(const StoreRequest &)> hook)
    {
        m_storeHook = std::move(hook);
    }

    /// Asks the system to end the app. The exit hook (default: quit the application) runs from
    /// the event loop, after the caller returned.
    void exitApp();
    int exitRequests() const { return m_exitRequests; }
    void setExitHook(std::function<void()> hook) { m_exitHook = std::move(hook); }
    /// Runs once when the application is about to quit.
    void setApplicationExitHandler(std::function<void()> handler)
    {
        m_exitHandler = std::move(handler);
    }
    /// Runs the application-exit handler now, as quitting would (tests).
    void simulateApplicationExit();

    // --- Back key ---------------------------------------------------------------------------

    /// The one handler of the system back key (Escape on the desktop, also while a text input
    /// has the keyboard). It returns whether it consumed the key; an unconsumed key goes on to
    /// the widget that has the focus. While an alert is open the key belongs to the alert
    /// instead: it cancels the top alert when released, and the handler does not see it.
    void setBackKeyHandler(std::function<bool(KeyPhase)> handler)
    {
        m_backHandler = std::move(handler);
    }
    /// Presses and releases the back key through the window's key events; returns whether the
    /// release was consumed.
    bool pressBackKey();

    // --- Keyboard shortcuts -----------------------------------------------------------------

    /// The handler of keys that belong to the screen rather than to a native widget: it sees
    /// each press of a key other than the back key (auto-repeats included) while no alert but
    /// notices is open and no text input, web view or other widget of the window has the
    /// keyboard, and
    /// returns whether it used the key. An empty handler removes it.
    void setShortcutHandler(std::function<bool(int key)> handler)
    {
        m_shortcutHandler = std::move(handler);
    }
    /// Presses and releases `key` through the window's key events, as the keyboard would;
    /// returns whether the shortcut handler used the press.
    bool pressShortcutKey(Qt::Key key);

    // --- System bars, tracking --------------------------------------------------------------

    void setSystemUiMode(SystemUiMode mode) { m_uiMode = mode; }
    SystemUiMode systemUiMode() const { return m_uiMode; }
    void setStatusBar(StatusBarStyle style) { m_statusBar = style; }
    StatusBarStyle statusBar() const { return m_statusBar; }

    TrackingStatus trackingStatus() const { return m_tracking; }
    /// Asks for the tracking authorisation; `done` runs from the event loop with the status.
    void requestTracking(std::function<void(TrackingStatus)> done);
    int trackingRequests() const { return m_trackingRequests; }
    void setTrackingStatus(TrackingStatus s) { m_tracking = s; }

signals:
    /// The mapping changed (the host was resized): every native widget places itself again.
    void hostResized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TextInput;
    friend class WebView;
    /// Records a focus change that the user made by clicking (or that the API made).
    void moveFocus(TextInput *to);
    void forget(TextInput *input);
    void logWebAddress(const QUrl &url) { m_webLog << url; }
    /// Raises the indicator and then the alerts, oldest first, above everything else.
    void restack();
    void closeAlert(AlertFrame *frame);
    AlertFrame *findAlert(AlertId id) const;
    void requestStore(StoreRequest::Kind kind, const QString &androidPackage,
                      const QString &iosId);
    AlertId openAlert(AlertInfo info, std::function<void(int)> onButton);
    bool handleKey(QWidget *receiver, QEvent *event);
    QWidget *keyTarget() const;

    QPointer<QWidget> m_host;
    Clock &m_clock;
    ContentMapper m_toHost;
    bool m_dark = false;
    bool m_relayoutPending = false;

    AlertId m_nextAlert = 1;
    std::vector<QPointer<AlertFrame>> m_alerts;
    QPointer<ActivityIndicator> m_indicator;
    QPointer<TextInput> m_focus;
    QList<QUrl> m_webLog;

    QList<QUrl> m_openedUrls;
    std::function<void(const QUrl &)> m_browserHook;
    StoreSettings m_store;
    QList<StoreRequest> m_storeRequests;
    std::function<void(const StoreRequest &)> m_storeHook;
    int m_exitRequests = 0;
    std::function<void()> m_exitHook;
    std::function<void()> m_exitHandler;

    std::function<bool(KeyPhase)> m_backHandler;
    bool m_lastBackConsumed = false;
    std::function<bool(int)> m_shortcutHandler;
    bool m_lastShortcutUsed = false;

    SystemUiMode m_uiMode = SystemUiMode::Default;
    StatusBarStyle m_statusBar = StatusBarStyle::Default;
    TrackingStatus m_tracking = TrackingStatus::Restricted;
    int m_trackingRequests = 0;
};

} // namespace platform
