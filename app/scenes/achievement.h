#pragma once

#include "lib/achievements.h"
#include "lib/context.h"
#include "platform/composer.h"

namespace vastelo {

/// The achievements screen `achievement`: three cards (time of use, right answers, answers),
/// each with its value and five milestones joined by progress bars. Building it stores the
/// time of use and the award of every reached milestone in `rewardStarNum` (lib/achievements).
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit.
class AchievementScene : public platform::Scene {
    Q_OBJECT
public:
    explicit AchievementScene(Context &ctx);

    void willShow() override;
    void didShow() override;

private:
    void drawCard(platform::Group *content, int index, double value, double slotTop);

    Context &m_ctx;
};

} // namespace vastelo
