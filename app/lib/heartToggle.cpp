#include "lib/heartToggle.h"

#include "lib/savePastExam.h"
#include "lib/saveProgress.h"
#include "platform/display.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

namespace vastelo {

using namespace platform;

namespace {
constexpr double kHeartWidth = 27, kHeartHeight = 22.14;
constexpr double kButtonWidth = 30.24, kButtonHeight = 30;
constexpr double kDarkFilledAlpha = 0.82;
} // namespace

bool HeartToggle::showsHeart() const
{
    return m_filled && m_filled->isVisible();
}

void HeartToggle::addBtn(Context &ctx, const QString &N, Group *group, double x, double y)
{
    if (m_toggle)
        m_toggle->removeSelf();
    auto *toggle = new Group(group);
    toggle->setObjectName(QStringLiteral("heartToggle"));
    m_toggle = toggle;
    const double r = ctx.stage.metrics().aspectFactor;
    const bool dark = ctx.g.darkMode();
    m_filled = Image::create(toggle, QStringLiteral(":/images/heart1.png"), x, y + 1, kHeartWidth,
                             kHeartHeight * r);
    m_outline = Image::create(toggle, QStringLiteral(":/images/heart.png"), x, y + 1, kHeartWidth,
                              kHeartHeight * r);
    if (m_filled) {
        m_filled->setTint({ctx.g.rgb1, ctx.g.rgb2, ctx.g.rgb3, 1});
        m_filled->setObjectName(QStringLiteral("heartFilled"));
    }
    const bool heart =
        savePastExam::hasHeart(questionTable::load(ctx.store, savePastExam::kFileName), N);
    if (m_filled)
        m_filled->setVisible(heart);
    if (m_outline)
        m_outline->setVisible(!(heart && dark));

    ButtonOptions o;
    o.width = kButtonWidth;
    o.height = kButtonHeight * r;
    o.onRelease = [this, &ctx, N, dark](const TouchEvent &) {
        const bool set = savePastExam::toggle(ctx.store, N);
        if (m_filled) {
            m_filled->setVisible(set);
            m_filled->setAlpha(set && dark ? kDarkFilledAlpha : 1);
        }
        if (m_outline)
            m_outline->setVisible(!set);
    };
    auto *button = new Button(toggle, x, y, o);
    button->setObjectName(QStringLiteral("heartButton"));
}

} // namespace vastelo
