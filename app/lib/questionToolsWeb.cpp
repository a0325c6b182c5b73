// The report form and the web search: overlays with a real web view.

#include "lib/questionTools.h"
#include "lib/questionToolsOverlay.h"
#include "platform/native/native.h"
#include "platform/native/webview.h"
#include "platform/widgets/button.h"

#include <QPointer>

namespace vastelo::questionTools {

using namespace platform;
using namespace detail;

namespace {

constexpr double kBarHeight = 35; // x r
constexpr double kToolWidth = 64;

/// The bar at the top inset, filled up to the screen's top edge; returns its lower edge.
double addBar(Context &ctx, Group *overlay)
{
    const double bottom = ctx.g.topBgY0 + kBarHeight * aspect(ctx);
    auto *bar = new Rect(overlay, 160, bottom / 2, 320, bottom);
    bar->setFillColor(barColor(ctx.g));
    return bottom;
}

/// One button of the search page's toolbar, the picture `icon` on the bar colour.
Button *toolbarButton(Context &ctx, Group *overlay, int slot, double centreY, double height,
                      const QString &icon, const QString &name, std::function<void()> act)
{
    const Color fill = barColor(ctx.g);
    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = kToolWidth;
    o.height = height;
    o.fill = fill;
    o.fillOver = {fill.r * 0.8, fill.g * 0.8, fill.b * 0.8, 1};
    o.onRelease = [fn = std::move(act)](const TouchEvent &) { fn(); };
    auto *button = new Button(overlay, kToolWidth * (slot + 0.5), centreY, o);
    button->setObjectName(name);
    const double side = std::min(height * 0.7, 26.0);
    Image::create(button, icon, 0, 0, side, side);
    return button;
}

/// Hides the search page (`hidden`) or brings it back, keeping its page.
void setSearchInView(Group *overlay, WebView *view, bool inView)
{
    overlay->setVisible(inView);
    if (view)
        view->setVisible(inView);
}

void buildSearch(Context &ctx, const Question &q)
{
    Group *overlay = openOverlay(ctx, QStringLiteral("searchPage"));
    const double barBottom = addBar(ctx, overlay);
    const double barHeight = barBottom - ctx.g.topBgY0;
    const double centreY = ctx.g.topBgY0 + barHeight / 2;
    WebView *view = ctx.native.newWebView(QRectF(0, barBottom, 320, 480 - barBottom));
    bindWebView(overlay, view);
    QPointer<WebView> page(view);
    QPointer<Group> guardedOverlay(overlay);

    auto *back = toolbarButton(ctx, overlay, 0, centreY, barHeight,
                               QStringLiteral(":/images/searchBack.png"),
                               QStringLiteral("searchBack"), [page] {
                                   if (page && page->canGoBack())
                                       page->back();
                               });
    auto *forward = toolbarButton(ctx, overlay, 1, centreY, barHeight,
                                  QStringLiteral(":/images/searchForward.png"),
                                  QStringLiteral("searchForward"), [page] {
                                      if (page && page->canGoForward())
                                          page->forward();
                                  });
    toolbarButton(ctx, overlay, 2, centreY, barHeight, QStringLiteral(":/images/searchReload.png"),
                  QStringLiteral("searchReload"), [page] {
                      if (page)
                          page->reload();
                  });
    toolbarButton(ctx, overlay, 3, centreY, barHeight, QStringLiteral(":/images/searchHide.png"),
                  QStringLiteral("searchHide"), [guardedOverlay, page] {
                      if (guardedOverlay)
                          setSearchInView(guardedOverlay, page, false);
                  });
    toolbarButton(ctx, overlay, 4, centreY, barHeight, QStringLiteral(":/images/searchClose.png"),
                  QStringLiteral("searchClose"), [&ctx] { closeOverlay(ctx); });
    for (int i = 1; i < 5; ++i) {
        auto *separator = new Line(overlay, kToolWidth * i, ctx.g.topBgY0 + barHeight * 0.2,
                                   kToolWidth * i, ctx.g.topBgY0 + barHeight * 0.8);
        separator->setStrokeColor({1, 1, 1, 0.45});
        separator->setStrokeWidth(0.6);
    }

    // The history is known before a page request only as it was; it is read again when the
    // page has finished, so that the buttons never stay dim while the page can go back.
    QPointer<Button> guardedBack(back), guardedForward(forward);
    auto updateHistory = [page, guardedBack, guardedForward] {
        if (!page)
            return;
        if (guardedBack)
            guardedBack->setAlpha(historyButtonAlpha(page->canGoBack()));
        if (guardedForward)
            guardedForward->setAlpha(historyButtonAlpha(page->canGoForward()));
    };
    updateHistory();
    view->setListener([updateHistory](const WebEvent &) { updateHistory(); });
    view->load(searchAddress(q.Q));
}

} // namespace

void showReport(Context &ctx, const Question &q)
{
    if (ctx.g.formGroup)
        return;
    Group *overlay = openOverlay(ctx, QStringLiteral("reportForm"));
    const double barBottom = ctx.g.topBgY0 + kBarHeight * aspect(ctx);
    auto *cover = new Rect(overlay, 160, ctx.g.topBgY0 / 2, 320, ctx.g.topBgY0);
    cover->setFillColor(barColor(ctx.g));
    closeButton(ctx, overlay, (ctx.g.topBgY0 + barBottom) / 2, barBottom - ctx.g.topBgY0,
                [&ctx] { closeOverlay(ctx); });
    WebView *view = ctx.native.newWebView(QRectF(0, barBottom, 320, 480 - barBottom));
    bindWebView(overlay, view);
    view->load(reportAddress(ctx.g.input_quizReport, q.N, ctx.g.dataVersion));
}

void showSearch(Context &ctx, const Question &q)
{
    if (isDesktop(ctx)) {
        ctx.native.openUrl(examAnswerAddress(ctx.settings.examAnswerSite, q.Q));
        return;
    }
    if (Group *open = ctx.g.formGroup) {
        if (!open->isVisible()) {
            setSearchInView(open, boundWebView(open), true);
        }
        return;
    }
    buildSearch(ctx, q);
}

bool overlayInView(const Globals &g)
{
    return g.formGroup && !g.formGroup->isRemoved() && g.formGroup->isVisible();
}

} // namespace vastelo::questionTools
