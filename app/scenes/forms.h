#pragma once

#include "lib/context.h"
#include "platform/composer.h"
#include "platform/native/webview.h"

#include <QPointer>

namespace vastelo {

/// The feedback form screen `forms`: a plain web view under the top bar that loads the form
/// address of the settings (`formsUrl`), and "返 回" over the title, back to the settings.
///
/// Ownership: the composer owns the scene; the web view is made on every visit and removed
/// when the scene hides or goes.
class FormsScene : public platform::Scene {
    Q_OBJECT
public:
    explicit FormsScene(Context &ctx);
    ~FormsScene() override;

    void willShow() override;
    void didShow() override;
    void willHide() override;
    void destroy() override;

    platform::WebView *webView() const { return m_web; }

private:
    void removeWebView();

    Context &m_ctx;
    QPointer<platform::WebView> m_web;
};

} // namespace vastelo
