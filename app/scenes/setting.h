#pragma once

#include "lib/context.h"
#include "platform/composer.h"
#include "platform/display.h"
#include "platform/widgets/pickerwheel.h"

#include <QPointer>

namespace platform {
class Button;
class PickerWheel;
class ScrollView;
} // namespace platform

namespace vastelo {

/// The settings screen `setting`: eleven rows on a panel in a scroll view (the theme colour
/// and the star icon, the achievements, dark mode, five quiz options, the size of a random
/// quiz on a picker wheel, the further apps) and "意見回饋" in the top bar. Every choice is
/// written at once to its key file; the rules of the keys are lib/settingKeys.
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit and when dark mode changes. The wheel, while open, lies in the view
/// above the rows.
class SettingScene : public platform::Scene {
    Q_OBJECT
public:
    explicit SettingScene(Context &ctx);

    void willShow() override;
    void didShow() override;

    /// The scrolling rows and the open wheel (tests).
    platform::ScrollView *scrollView() const { return m_scroll; }
    platform::PickerWheel *wheel() const { return m_wheel; }

private:
    void build();
    void buildRows();
    /// The square button at a row's right end, named after the row.
    platform::Button *rowButton(int row, double y);
    /// An invisible 35 x 35r button, tinted with the theme colour while pressed.
    platform::Button *squareButton(double x, double y);
    void addCheckbox(int row, double y, bool on, std::function<void(bool)> onFlip);
    void addModeButton(double labelRight, double y);
    void addQuizNumber(double y);
    void openWheel();
    void closeWheel();
    void switchDarkMode(bool on);

    Context &m_ctx;
    QPointer<platform::ScrollView> m_scroll;
    QPointer<platform::PickerWheel> m_wheel;
    QPointer<platform::Rect> m_wheelShield;
    QPointer<platform::Text> m_autoNextLabel;
    QPointer<platform::Text> m_quizNumber;
    double m_pitch = 42, m_labelSize = 15 * 0.93;
};

} // namespace vastelo
