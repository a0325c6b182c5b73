#pragma once

#include "lib/context.h"
#include "platform/composer.h"

#include <QPointer>

namespace platform {
class ScrollView;
} // namespace platform

namespace vastelo {

/// The appearance screen `UI_setting1`: the theme colours (`UI_settingSelect` 1) or the star
/// icons (2) in a grid of open items and, under "待解鎖顏色" / "待解鎖圖示", a grid of the items
/// that the star total has not opened yet, each with its price. Choosing an open item stores
/// it and returns to a rebuilt settings screen; the star total in the top bar leads to the
/// card game. The unlock rules are lib/appearance.
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit.
class UISetting1Scene : public platform::Scene {
    Q_OBJECT
public:
    explicit UISetting1Scene(Context &ctx);

    void willShow() override;
    void didShow() override;

    platform::ScrollView *scrollView() const { return m_scroll; }

private:
    /// Draws one grid's frame from `top` for `rows` rows; returns the frame's bottom edge.
    double drawFrame(double top, int rows, const QString &name);
    void drawItem(int item, double x, double y, bool locked, bool selected);
    void choose(int item);
    void buildStarTotal(double total);

    Context &m_ctx;
    QPointer<platform::ScrollView> m_scroll;
};

} // namespace vastelo
