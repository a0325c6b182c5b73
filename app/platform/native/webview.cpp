#include "platform/native/webview.h"

#include "platform/native/native.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace platform {

namespace {

WebEvent::Kind kindOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
        return WebEvent::Kind::Load;
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebEvent::Kind::Link;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebEvent::Kind::Form;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebEvent::Kind::History;
    case QWebEnginePage::NavigationTypeReload:
        return WebEvent::Kind::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return WebEvent::Kind::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return WebEvent::Kind::Other;
}

} // namespace

/// Reports every main-frame navigation before it happens, and opens pages that ask for a new
/// window in the same view: a phone's embedded view has no second window either.
class WebView::Page : public QWebEnginePage {
public:
    Page(WebView &owner, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame) {
            // Loads were logged when they were asked for; everything else is logged here.
            if (type != NavigationTypeTyped)
                m_owner.m_native.logWebAddress(url);
            m_owner.report({WebEvent::Phase::Requested, url, kindOf(type)});
        }
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A page of its own that hands its first address over to this view and goes away.
        return new Relay(m_owner, *this);
    }

private:
    class Relay : public QWebEnginePage {
    public:
        Relay(WebView &owner, Page &opener)
            : QWebEnginePage(opener.profile(), &opener), m_owner(owner)
        {}

    protected:
        bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
        {
            m_owner.load(url);
            deleteLater();
            return false;
        }

    private:
        WebView &m_owner;
    };

    WebView &m_owner;
};

WebView::WebView(Native &native, const QRectF &rect) : NativeOverlay(native, rect)
{
    auto *view = new QWebEngineView(native.host());
    view->setObjectName(QStringLiteral("nativeWebView"));
    view->setPage(new Page(*this, native.webProfile(), view));
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        report({ok ? WebEvent::Phase::Loaded : WebEvent::Phase::Failed, url(),
                WebEvent::Kind::Other});
    });
    adopt(view);
}

WebView::~WebView() = default;

QWebEngineView *WebView::view() const
{
    return static_cast<QWebEngineView *>(widget());
}

void WebView::load(const QUrl &url)
{
    if (QWebEngineView *v = view()) {
        m_native.logWebAddress(url);
        v->load(url);
    }
}

void WebView::loadResource(const QString &path)
{
    load(resourceUrl(path));
}

QUrl WebView::resourceUrl(const QString &path)
{
    QString clean = path;
    while (clean.startsWith(QLatin1Char('/')) || clean.startsWith(QLatin1Char(':')))
        clean.remove(0, 1);
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    url.setPath(QLatin1Char('/') + clean);
    return url;
}

void WebView::back()
{
    if (QWebEngineView *v = view())
        v->back();
}

void WebView::forward()
{
    if (QWebEngineView *v = view())
        v->forward();
}

void WebView::reload()
{
    if (QWebEngineView *v = view())
        v->reload();
}

void WebView::stop()
{
    if (QWebEngineView *v = view())
        v->stop();
}

bool WebView::canGoBack() const
{
    QWebEngineView *v = view();
    return v && v->history()->canGoBack();
}

bool WebView::canGoForward() const
{
    QWebEngineView *v = view();
    return v && v->history()->canGoForward();
}

QUrl WebView::url() const
{
    QWebEngineView *v = view();
    return v ? v->url() : QUrl();
}

QString WebView::title() const
{
    QWebEngineView *v = view();
    return v ? v->title() : QString();
}

void WebView::runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
{
    QWebEngineView *v = view();
    if (!v)
        return;
    QPointer<WebView> self(this);
    v->page()->runJavaScript(script, [self, done](const QVariant &result) {
        if (self && done)
            done(result);
    });
}

void WebView::removing()
{
    stop();
}

void WebView::report(WebEvent event)
{
    if (m_listener)
        m_listener(event);
}

} // namespace platform
