// The web engine module: the one part of the app that links the web engine, loaded when the
// first web view opens. See platform/native/webpage.h.

#include "platform/native/webpage.h"

#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

namespace {

using platform::WebEvent;
using platform::WebPageHooks;

const char kProfileName[] = "vasteloWebProfile";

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

// The profile shared by the pages of one owner: without a storage name, so memory only, and
// runs never share cookies or caches nor lock one another's files.
QWebEngineProfile *profileOf(QObject *owner)
{
    auto *profile = owner->findChild<QWebEngineProfile *>(QLatin1String(kProfileName),
                                                          Qt::FindDirectChildrenOnly);
    if (!profile) {
        profile = new QWebEngineProfile(owner);
        profile->setObjectName(QLatin1String(kProfileName));
    }
    return profile;
}

// Reports every main-frame navigation before it happens, and opens pages that ask for a new
// window in the same view: a phone's embedded view has no second window either.
class Page : public QWebEnginePage {
public:
    Page(std::shared_ptr<const WebPageHooks> hooks, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_hooks(std::move(hooks))
    {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && m_hooks->requested)
            m_hooks->requested(url, kindOf(type));
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A page of its own that hands its first address over to this view and goes away.
        return new Relay(m_hooks, *this);
    }

private:
    class Relay : public QWebEnginePage {
    public:
        Relay(std::shared_ptr<const WebPageHooks> hooks, Page &opener)
            : QWebEnginePage(opener.profile(), &opener), m_hooks(std::move(hooks))
        {}

    protected:
        bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
        {
            if (m_hooks->openHere)
                m_hooks->openHere(url);
            deleteLater();
            return false;
        }

    private:
        std::shared_ptr<const WebPageHooks> m_hooks;
    };

    std::shared_ptr<const WebPageHooks> m_hooks;
};

class EnginePage : public platform::WebPage {
public:
    EnginePage(QWidget *host, QObject *profileOwner, WebPageHooks hooks)
        : m_hooks(std::make_shared<WebPageHooks>(std::move(hooks))),
          m_view(new QWebEngineView(host))
    {
        m_view->setObjectName(QStringLiteral("nativeWebView"));
        m_view->setPage(new Page(m_hooks, profileOf(profileOwner), m_view));
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (m_hooks->finished)
                m_hooks->finished(ok);
        });
    }

    // The widget belongs to the overlay that adopted it and may outlive the page for a
    // moment: from here on the engine's calls reach no one.
    ~EnginePage() override
    {
        *m_hooks = WebPageHooks();
        if (m_view)
            QObject::disconnect(m_view, nullptr, m_view, nullptr);
    }

    QWidget *widget() const override { return m_view; }
    void load(const QUrl &url) override
    {
        if (m_view)
            m_view->load(url);
    }
    void back() override
    {
        if (m_view)
            m_view->back();
    }
    void forward() override
    {
        if (m_view)
            m_view->forward();
    }
    void reload() override
    {
        if (m_view)
            m_view->reload();
    }
    void stop() override
    {
        if (m_view)
            m_view->stop();
    }
    bool canGoBack() const override { return m_view && m_view->history()->canGoBack(); }
    bool canGoForward() const override { return m_view && m_view->history()->canGoForward(); }
    QUrl url() const override { return m_view ? m_view->url() : QUrl(); }
    QString title() const override { return m_view ? m_view->title() : QString(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        if (!m_view)
            return;
        QPointer<QWebEngineView> view(m_view);
        m_view->page()->runJavaScript(script, [view, done](const QVariant &result) {
            if (view && done)
                done(result);
        });
    }

private:
    std::shared_ptr<WebPageHooks> m_hooks;
    QPointer<QWebEngineView> m_view;
};

} // namespace

extern "C" Q_DECL_EXPORT platform::WebPage *
vastelo_create_web_page(QWidget *host, QObject *profileOwner, WebPageHooks *hooks)
{
    return new EnginePage(host, profileOwner, std::move(*hooks));
}
