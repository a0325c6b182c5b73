#pragma once

#include "lib/context.h"
#include "lib/results.h"
#include "platform/clock.h"
#include "platform/composer.h"

#include <QPointer>
#include <optional>

namespace platform {
class Button;
class Group;
class RoundedRect;
class Text;
} // namespace platform

namespace vastelo {

/// The results screen `gameover`: closes the quiz run that the question screen left in the
/// shared values, records it in "statistics.json" and shows it: the time taken, the score
/// with its word of praise, the right and wrong answers over their bars, and the chapter's
/// stars with the run's change counted in. Its buttons lead back to the chapter list, to a
/// review of the wrong answers, or to the same set again.
///
/// The rules (score, praise, time text, the record) are lib/scoring's and lib/results'; this
/// scene draws them and routes the buttons.
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit. The star count's two timers belong to the visit and are cancelled
/// when the scene is about to hide.
class GameoverScene : public platform::Scene {
    Q_OBJECT
public:
    explicit GameoverScene(Context &ctx);

    void willShow() override;
    void didShow() override;
    void willHide() override;

private:
    double r() const;
    double bandTop() const;
    void buildBand();
    void buildPanel();
    void addCountRow(double y, const QString &icon, platform::Color iconTint, int count,
                     double fill, platform::Color barColor, const QString &name);
    void addStarRow(double y);
    void buildButtons(double y);
    platform::Button *addButton(double x, double y, const QString &label, bool theme);
    void startStarCount();
    void showStarCount();
    void retry();
    void reviewWrongAnswers();

    platform::Color textColor() const;
    platform::Color themeColor() const;

    Context &m_ctx;
    int m_score = 0;
    std::optional<results::StarCountdown> m_stars;
    platform::ClockId m_starDelay = 0, m_starSteps = 0;
    QPointer<platform::Text> m_starCount;
    QPointer<platform::RoundedRect> m_starBar;
};

} // namespace vastelo
