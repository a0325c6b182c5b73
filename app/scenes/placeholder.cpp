#include "scenes/placeholder.h"

#include "platform/stage.h"

namespace vastelo {

using namespace platform;

PlaceholderScene::PlaceholderScene(QString title, QString message)
    : m_title(std::move(title)), m_message(std::move(message))
{
}

void PlaceholderScene::create()
{
    Group *g = view();
    auto *bg = new Rect(g, 160, 240, 320, 480);
    bg->setFillColor({1, 1, 1, 1});
    auto *bar = new Rect(g, 160, 25, 320, 50);
    bar->setFillColor({89 / 255.0, 157 / 255.0, 222 / 255.0, 1});
    auto *title = new Text(g, m_title, 160, 25, TextOptions{Font::SansBold, 20, 0, TextAlign::Center});
    title->setColor({1, 1, 1, 1});
    auto *msg = new Text(g, m_message, 160, 240, TextOptions{Font::Sans, 16, 280, TextAlign::Center});
    msg->setColor({0.2, 0.2, 0.2, 1});
}

}  // namespace vastelo
