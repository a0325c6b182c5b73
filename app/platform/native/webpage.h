#pragma once

#include "platform/native/webview.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform {

/// What the web engine tells the web view that owns a page.
struct WebPageHooks {
    /// A main-frame navigation about to happen, for every kind of navigation.
    std::function<void(const QUrl &, WebEvent::Kind)> requested;
    /// A page that asked for a new window: its address, to be opened in this view instead.
    std::function<void(const QUrl &)> openHere;
    /// The page has finished loading, or failed to.
    std::function<void(bool ok)> finished;
};

/// The engine's side of one web view. The engine lives in a module of its own that is loaded
/// the first time a web view opens: the app's start-up never pays for linking it.
///
/// Ownership: the web view owns its page; the page's widget is handed to the view's overlay.
class WebPage {
public:
    virtual ~WebPage() = default;
    /// The engine's view widget, made as a child of the host given to createWebPage().
    virtual QWidget *widget() const = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    /// `done` is called from the event loop with the script's result, unless the page went.
    virtual void runJavaScript(const QString &script,
                               std::function<void(const QVariant &)> done) = 0;
};

/// A page in a view made as a child of `host`. Pages made with the same `profileOwner` share
/// one private profile kept in memory only, which `profileOwner` owns (so it goes after the
/// pages, when they go first). Loads the engine module on the first call; nothing, with a
/// warning, when it cannot be loaded.
std::unique_ptr<WebPage> createWebPage(QWidget *host, QObject *profileOwner, WebPageHooks hooks);

/// The symbol by which the module makes a page, and its type.
inline constexpr char kCreateWebPageSymbol[] = "vastelo_create_web_page";
using CreateWebPageFunction = WebPage *(*)(QWidget *host, QObject *profileOwner,
                                           WebPageHooks *hooks);

} // namespace platform
