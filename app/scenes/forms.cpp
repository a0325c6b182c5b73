#include "scenes/forms.h"

#include "lib/topBar.h"
#include "platform/native/native.h"
#include "platform/native/webview.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/extras.h"

namespace vastelo {

using namespace platform;

namespace {
const QString kSetting = QStringLiteral("setting");
} // namespace

FormsScene::FormsScene(Context &ctx) : m_ctx(ctx) {}

FormsScene::~FormsScene()
{
    removeWebView();
}

void FormsScene::willShow()
{
    Globals &g = m_ctx.g;
    g.previousPage = kSetting;
    view()->clear();
    removeWebView();
    const double r = extras::aspect(m_ctx);
    extras::background(g, view());
    addTopBar(g, QStringLiteral("意見回饋"), 160, view());

    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = 320;
    o.height = 30 * r + 2;
    o.fill = g.darkMode() ? Color::rgb255(37, 53, 78) : extras::theme(g);
    o.fillOver = g.darkMode() ? Color::rgb255(52, 70, 100) : extras::theme(g, 0.75);
    o.label = QStringLiteral("返 回");
    o.labelOptions = TextOptions{Font::Sans, 18, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = Color::grey(1, 0.6);
    o.onRelease = [this](const TouchEvent &) { composer().gotoScene(kSetting); };
    auto *back = new Button(view(), 160, g.topBgY0 + o.height / 2, o);
    back->setObjectName(QStringLiteral("formsBack"));

    const double top = g.topBgY0 + g.topBgY;
    m_web = m_ctx.native.newWebView(QRectF(0, top, 320, 480 - top));
    m_web->load(QUrl(m_ctx.settings.formsUrl));
}

void FormsScene::didShow()
{
    extras::removePrevious(*this);
}

void FormsScene::willHide()
{
    removeWebView();
}

void FormsScene::destroy()
{
    removeWebView();
}

void FormsScene::removeWebView()
{
    if (m_web)
        m_web->remove();
    m_web.clear();
}

} // namespace vastelo
