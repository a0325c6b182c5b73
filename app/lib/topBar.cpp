#include "lib/topBar.h"

namespace vastelo {

using namespace platform;

double fitTopBarTitle(const std::function<double(double)> &widthAt)
{
    double size = 16;
    for (int i = 0; i < 20 && widthAt(size) > 200; ++i)
        size -= 0.3;
    return size;
}

Rect *addTopBar(const Globals &g, const QString &title, double x, Group *group)
{
    const double h = g.topBgY0 + g.topBgY;
    auto *bar = new Rect(group, 160, h / 2, 320, h);
    bar->setFillColor(g.darkMode() ? Color::rgb255(37, 53, 78) : Color{g.rgb1, g.rgb2, g.rgb3, 1});
    auto *text = new Text(group, title, x, g.topBgY0 + g.topBgY / 2,
                          TextOptions{Font::Sans, 16, 0, TextAlign::Center});
    text->setColor({1, 1, 1, 1});
    text->setFontSize(fitTopBarTitle([text](double s) {
        text->setFontSize(s);
        return text->width();
    }));
    text->setObjectName(QStringLiteral("topBarTitle"));
    return bar;
}

}  // namespace vastelo
