#include "lib/questionToolsOverlay.h"

#include "platform/composer.h"
#include "platform/native/webview.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

#include <QPointer>

namespace vastelo::questionTools::detail {

using namespace platform;

namespace {

/// Holds the web view of an overlay group as the group's QObject child: it dies with the
/// group and takes the web view with it.
class WebViewLink : public QObject {
public:
    WebViewLink(Group *group, WebView *view) : QObject(group), m_view(view) {}
    ~WebViewLink() override
    {
        if (m_view)
            m_view->remove();
    }
    WebView *view() const { return m_view; }

private:
    QPointer<WebView> m_view;
};

} // namespace

Group *overlayHost(Context &ctx)
{
    if (Scene *scene = ctx.composer.scene(ctx.composer.currentName())) {
        if (scene->view())
            return scene->view();
    }
    return ctx.stage.root();
}

Group *openOverlay(Context &ctx, const QString &name)
{
    auto *group = new Group(overlayHost(ctx));
    group->setObjectName(name);
    auto *backdrop = new Rect(group, 160, 240, 320, 480);
    backdrop->setFillColor(ctx.g.darkMode() ? Color::rgb255(25, 28, 40) : Color::grey(1));
    backdrop->setHitTestable(true);
    backdrop->onTouch([](const TouchEvent &) { return true; });
    backdrop->onTap([](const TapEvent &) { return true; });
    ctx.g.formGroup = group;
    return group;
}

void closeOverlay(Context &ctx)
{
    Group *group = ctx.g.formGroup;
    if (!group)
        return;
    // Our own close buttons take the page off the screen at once; the group's destruction
    // would do it too, but only once the event loop runs.
    if (WebView *view = boundWebView(group))
        view->remove();
    group->removeSelf();
    ctx.g.formGroup = nullptr;
}

void bindWebView(Group *group, WebView *view)
{
    new WebViewLink(group, view);
}

WebView *boundWebView(Group *group)
{
    for (QObject *child : group->QObject::children()) {
        if (auto *link = dynamic_cast<WebViewLink *>(child))
            return link->view();
    }
    return nullptr;
}

Color barColor(const Globals &g)
{
    return g.darkMode() ? Color::rgb255(37, 53, 78) : Color{g.rgb1, g.rgb2, g.rgb3, 1};
}

Button *closeButton(Context &ctx, Group *parent, double centreY, double height,
                    std::function<void()> onRelease)
{
    const Color fill = barColor(ctx.g);
    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = 320;
    o.height = height;
    o.fill = fill;
    o.fillOver = {fill.r * 0.8, fill.g * 0.8, fill.b * 0.8, 1};
    o.label = QStringLiteral("返 回");
    o.labelOptions = TextOptions{Font::SansBold, 16, 0, TextAlign::Center};
    o.labelColor = Color::grey(1);
    o.labelColorOver = {1, 1, 1, 0.7};
    o.onRelease = [fn = std::move(onRelease)](const TouchEvent &) { fn(); };
    return new Button(parent, 160, centreY, o);
}

double aspect(const Context &ctx)
{
    return ctx.stage.metrics().aspectFactor;
}

bool isDesktop(const Context &ctx)
{
    return ctx.stage.profile() == Profile::Win;
}

} // namespace vastelo::questionTools::detail
