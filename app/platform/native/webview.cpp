#include "platform/native/webview.h"

#include "platform/native/native.h"
#include "platform/native/webpage.h"

#include <QWidget>
#include <algorithm>

namespace platform {

WebView::WebView(Native &native, const QRectF &rect) : NativeOverlay(native, rect)
{
    WebPageHooks hooks;
    hooks.requested = [this](const QUrl &url, WebEvent::Kind kind) {
        // Loads were logged when they were asked for; everything else is logged here.
        if (kind != WebEvent::Kind::Load)
            m_native.logWebAddress(url);
        report({WebEvent::Phase::Requested, url, kind});
    };
    hooks.openHere = [this](const QUrl &url) { load(url); };
    hooks.finished = [this](bool ok) {
        // A new document may come with the engine's default zoom.
        applyZoom();
        report({ok ? WebEvent::Phase::Loaded : WebEvent::Phase::Failed, url(),
                WebEvent::Kind::Other});
    };
    m_page = createWebPage(native.host(), &native, std::move(hooks));
    if (m_page)
        adopt(m_page->widget());
}

WebView::~WebView() = default;

void WebView::load(const QUrl &url)
{
    if (m_page) {
        m_native.logWebAddress(url);
        m_page->load(url);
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
    if (m_page)
        m_page->back();
}

void WebView::forward()
{
    if (m_page)
        m_page->forward();
}

void WebView::reload()
{
    if (m_page)
        m_page->reload();
}

void WebView::stop()
{
    if (m_page)
        m_page->stop();
}

bool WebView::canGoBack() const
{
    return m_page && m_page->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_page && m_page->canGoForward();
}

QUrl WebView::url() const
{
    return m_page ? m_page->url() : QUrl();
}

QString WebView::title() const
{
    return m_page ? m_page->title() : QString();
}

void WebView::runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!m_page)
        return;
    QPointer<WebView> self(this);
    m_page->runJavaScript(script, [self, done](const QVariant &result) {
        if (self && done)
            done(result);
    });
}

void WebView::placed()
{
    applyZoom();
}

void WebView::applyZoom()
{
    // Through the view's property, so that this side never links the engine.
    QWidget *view = widget();
    if (!view)
        return;
    const double zoom = std::clamp(m_native.textScale(), 0.25, 5.0); // the engine's range
    if (!qFuzzyCompare(view->property("zoomFactor").toDouble(), zoom))
        view->setProperty("zoomFactor", zoom);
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
