#pragma once

#include "platform/native/overlay.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace platform {

class Native;
class WebPage;

/// A page event of a web view.
///
/// Requested comes before the page changes, for every navigation (a load, a link, a form, the
/// history, a reload): canGoBack() still tells the history before it. Loaded and Failed come
/// when the page has finished, with the history up to date.
struct WebEvent {
    enum class Phase { Requested, Loaded, Failed };
    enum class Kind { Load, Link, Form, History, Reload, Redirect, Other };
    Phase phase = Phase::Requested;
    QUrl url;
    Kind kind = Kind::Other; ///< what started the navigation (Requested only)
};

/// A real web view (Qt WebEngine) over the content at a rectangle in content units. Every
/// address it is asked to load or navigates to is also written to Native::webLog().
///
/// Web views share one private profile of Native's, kept in memory only, so runs never share
/// cookies or caches and parallel test processes never lock one another's files.
///
/// Ownership: created and owned by Native, see NativeOverlay.
class WebView : public NativeOverlay {
    Q_OBJECT
public:
    ~WebView() override;

    /// Loads an address (http, https, file, qrc, data).
    void load(const QUrl &url);
    /// Loads a file of the app's resource directory, e.g. "dataImage/1_Q.png".
    void loadResource(const QString &path);
    /// The address of a resource file as web views read it.
    static QUrl resourceUrl(const QString &path);

    void back();
    void forward();
    void reload();
    void stop();
    bool canGoBack() const;
    bool canGoForward() const;
    QUrl url() const;
    QString title() const;
    /// Runs a script in the page; `done` receives its result from the event loop. The app's own
    /// pages and the harness (following a link as a tap would) use it.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done = {});

    void setListener(std::function<void(const WebEvent &)> listener)
    {
        m_listener = std::move(listener);
    }

protected:
    void placed() override;
    void removing() override;

private:
    friend class Native;
    WebView(Native &native, const QRectF &rect);
    void report(WebEvent event);
    /// Zooms the page by the content's scale, so that a page is laid out in content units
    /// (320 CSS pixels across the screen, as on a phone) and its text matches the app's.
    void applyZoom();

    std::function<void(const WebEvent &)> m_listener;
    std::unique_ptr<WebPage> m_page; ///< nothing when the engine could not be loaded
};

} // namespace platform
