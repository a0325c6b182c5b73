#include "scenes/placeholder.h"

#include "lib/topBar.h"
#include "platform/stage.h"

namespace vastelo {

using namespace platform;

PlaceholderScene::PlaceholderScene(Context &ctx, QString title)
    : m_ctx(ctx), m_title(std::move(title))
{
}

void PlaceholderScene::create()
{
    Group *g = view();
    const bool dark = m_ctx.g.darkMode();
    auto *bg = new Rect(g, 160, 240, 320, 480);
    bg->setFillColor(dark ? Color::rgb255(25, 28, 40) : Color{1, 1, 1, 1});
    addTopBar(m_ctx.g, m_title, 160, g);
    auto *msg = new Text(g, QStringLiteral("即將推出，敬請期待"), 160, 240,
                         TextOptions{Font::Sans, 16, 280, TextAlign::Center});
    msg->setColor(dark ? Color{0.85, 0.85, 0.85, 1} : Color{0.3, 0.3, 0.3, 1});
}

}  // namespace vastelo
