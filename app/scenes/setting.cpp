#include "scenes/setting.h"

#include "lib/settingKeys.h"
#include "lib/starRow.h"
#include "lib/store.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pickerwheel.h"
#include "scenes/extras.h"

namespace vastelo {

using namespace platform;
namespace keys = settingKeys;

namespace {
const QString kBookList = QStringLiteral("level0");
constexpr int kRows = 11;
constexpr double kRightX = 283; // centre of the rows' square buttons
constexpr double kLabelX = 24;
constexpr double kPanelWidth = 300;
const QStringList kLabels{QStringLiteral("主題顏色"),
                          QStringLiteral("星星圖示"),
                          QStringLiteral("成就獎勵"),
                          QStringLiteral("黑底模式"),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QStringLiteral("隨機試題的題數"),
                          QStringLiteral("更多工具")};
} // namespace

SettingScene::SettingScene(Context &ctx) : m_ctx(ctx) {}

void SettingScene::willShow()
{
    m_ctx.g.previousPage = kBookList;
    build();
}

void SettingScene::didShow()
{
    extras::removePrevious(*this);
}

void SettingScene::build()
{
    view()->clear();
    Globals &g = m_ctx.g;
    keys::prepare(m_ctx.store);
    const double r = extras::aspect(m_ctx);
    m_pitch = (r > 1 ? 32 : 42) * r;
    m_labelSize = r > 1 ? 15 * 0.79 : 15 * 0.93;

    extras::background(g, view());
    ScrollViewOptions o;
    o.top = g.topBgY0 + g.topBgY;
    o.height = 480 - o.top;
    m_scroll = new ScrollView(view(), o);
    m_scroll->setObjectName(QStringLiteral("settingScroll"));
    buildRows();

    extras::topBarWithBack(m_ctx, *this, QStringLiteral("設定"), kBookList);
    ButtonOptions fb;
    fb.width = 70;
    fb.height = g.topBgY;
    fb.label = QStringLiteral("意見回饋");
    fb.labelOptions = TextOptions{Font::Sans, 13, 0, TextAlign::Center};
    fb.labelColor = Color::grey(1);
    fb.labelColorOver = Color::grey(1, 0.5);
    fb.onRelease = [this](const TouchEvent &) { composer().gotoScene(QStringLiteral("forms")); };
    new Button(view(), 320 - fb.width / 2, g.topBgY0 + g.topBgY / 2, fb);
}

void SettingScene::buildRows()
{
    Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    Group *c = m_scroll->content();
    const double panelTop = (r > 1 ? 5 : 20) * r;
    const double panelHeight = m_pitch * kRows + 38 * r;
    if (Image *panel = Image::create(c, QStringLiteral(":/images/settingRect5.png"), 160,
                                     panelTop + panelHeight / 2, kPanelWidth, panelHeight)) {
        panel->setObjectName(QStringLiteral("settingPanel"));
        if (g.darkMode())
            panel->setTint(Color::rgb255(48, 54, 74));
    }
    m_scroll->setScrollHeight(panelTop + panelHeight + 160);

    const double firstRow = panelTop + 19 * r + m_pitch / 2;
    const std::vector<keys::Checkbox> &options = keys::checkboxes();
    for (int i = 0; i < kRows; ++i) {
        const int row = i + 1;
        const double y = firstRow + m_pitch * i;
        QString label = kLabels[i];
        if (row >= 5 && row <= 9)
            label = options[std::size_t(row - 5)].label;
        if (row == 7)
            label = keys::autoNextLabel(
                m_ctx.store.readKeyFile(QStringLiteral("autoNextQuestionType")));
        auto *text = new Text(c, label, kLabelX, y, TextOptions{Font::Sans, m_labelSize});
        text->setAnchor(0, 0.5);
        text->setColor(extras::textColour(g));
        text->setObjectName(QStringLiteral("settingLabel%1").arg(row));
        if (i > 0) {
            auto *line = new Line(c, 18, y - m_pitch / 2, 302, y - m_pitch / 2);
            line->setStrokeColor(g.darkMode() ? Color::grey(1, 0.12) : Color::grey(0, 0.08));
            line->setStrokeWidth(1);
        }

        switch (row) {
        case 1: {
            rowButton(row, y)->setOnRelease([this](const TouchEvent &) {
                m_ctx.g.UI_settingSelect = 1;
                composer().gotoScene(QStringLiteral("UI_setting1"));
            });
            // A tinted picture stays round however the screen is stretched.
            if (Image *disc = Image::create(c, QStringLiteral(":/images/circle.png"), kRightX, y,
                                            20, 20 * r)) {
                disc->setTint(extras::theme(g));
                disc->setObjectName(QStringLiteral("themeDisc"));
            }
            break;
        }
        case 2: {
            rowButton(row, y)->setOnRelease([this](const TouchEvent &) {
                m_ctx.g.UI_settingSelect = 2;
                composer().gotoScene(QStringLiteral("UI_setting1"));
            });
            if (Image *star =
                    Image::create(c, StarRow::starPicture(m_ctx), kRightX, y, 23, 23 * r))
                star->setObjectName(QStringLiteral("settingStarIcon"));
            break;
        }
        case 3:
            rowButton(row, y)->setOnRelease([this](const TouchEvent &) {
                composer().gotoScene(QStringLiteral("achievement"));
            });
            Image::create(c, QStringLiteral(":/images/prize.png"), kRightX, y, 15.625,
                          20.9375 * r);
            break;
        case 4:
            addCheckbox(row, y, keys::darkModeOn(m_ctx.store),
                        [this](bool on) { switchDarkMode(on); });
            break;
        case 10:
            addQuizNumber(y);
            break;
        case 11:
            rowButton(row, y)->setOnRelease(
                [this](const TouchEvent &) { composer().gotoScene(QStringLiteral("moreApp")); });
            Image::create(c, QStringLiteral(":/images/arrowMore.png"), kRightX, y, 16, 16 * r);
            break;
        default: {
            const keys::Checkbox &option = options[std::size_t(row - 5)];
            addCheckbox(row, y, keys::isOn(option, m_ctx.store.readKeyFile(option.key)),
                        [this, option](bool on) { keys::setOn(m_ctx.store, option, on); });
            if (row == 7) {
                m_autoNextLabel = text;
                addModeButton(kLabelX + text->width(), y);
            }
            break;
        }
        }
    }
}

Button *SettingScene::rowButton(int row, double y)
{
    Button *b = squareButton(kRightX, y);
    b->setObjectName(QStringLiteral("settingRow%1").arg(row));
    return b;
}

Button *SettingScene::squareButton(double x, double y)
{
    const double r = extras::aspect(m_ctx);
    ButtonOptions o;
    o.look = ButtonOptions::Look::Rect;
    o.width = 35;
    o.height = 35 * r;
    o.fill = Color{1, 1, 1, 0};
    o.fillOver = extras::theme(m_ctx.g, 0.35);
    return new Button(m_scroll->content(), x, y, o);
}

void SettingScene::addCheckbox(int row, double y, bool on, std::function<void(bool)> onFlip)
{
    const double r = extras::aspect(m_ctx);
    Group *c = m_scroll->content();
    Button *button = rowButton(row, y);
    // The square lies over the button and takes no touches, so the button gets them.
    auto *outline = new RoundedRect(c, kRightX, y, 16, 16 * r, 2);
    outline->setFillColor(Color{1, 1, 1, 0});
    outline->setStrokeColor(extras::theme(m_ctx.g));
    outline->setStrokeWidth(1.5);
    auto *fill = new RoundedRect(c, kRightX, y, 16, 16 * r, 2);
    fill->setFillColor(extras::theme(m_ctx.g));
    fill->setVisible(on);
    fill->setObjectName(QStringLiteral("settingCheck%1").arg(row));
    QPointer<RoundedRect> guard(fill);
    button->setOnRelease([guard, onFlip = std::move(onFlip)](const TouchEvent &) {
        if (!guard)
            return;
        const bool nowOn = !guard->isVisible();
        guard->setVisible(nowOn);
        onFlip(nowOn);
    });
}

void SettingScene::addModeButton(double labelRight, double y)
{
    const double r = extras::aspect(m_ctx);
    const double x = labelRight + 4 + 35.0 / 2;
    Button *b = squareButton(x, y);
    b->setOnRelease([this](const TouchEvent &) {
        const QString label = keys::switchAutoNextType(m_ctx.store);
        if (m_autoNextLabel)
            m_autoNextLabel->setText(label);
    });
    b->setObjectName(QStringLiteral("autoNextMode"));
    if (Image *icon = Image::create(m_scroll->content(), QStringLiteral(":/images/turn2.png"), x,
                                    y, 18, 18 * r))
        icon->setTint(extras::theme(m_ctx.g));
}

void SettingScene::addQuizNumber(double y)
{
    const double r = extras::aspect(m_ctx);
    Group *c = m_scroll->content();
    m_quizNumber =
        new Text(c, m_ctx.store.readKeyFile(QStringLiteral("setting_quiz_number")), kRightX, y,
                 TextOptions{Font::Sans, m_labelSize, 0, TextAlign::Center});
    m_quizNumber->setColor(extras::theme(m_ctx.g));
    m_quizNumber->setObjectName(QStringLiteral("quizNumber"));
    ButtonOptions o;
    o.width = 32;
    o.height = 32 * r;
    o.onRelease = [this](const TouchEvent &) { openWheel(); };
    auto *b = new Button(c, kRightX, y, o);
    b->setObjectName(QStringLiteral("settingRow10"));
}

void SettingScene::openWheel()
{
    if (m_wheel)
        return;
    const Globals &g = m_ctx.g;
    // Every touch outside the wheel lands on this rectangle, and the first one commits.
    m_wheelShield = new Rect(view(), 160, 240, 320, 480);
    m_wheelShield->setFillColor(Color::grey(0, 0.001));
    m_wheelShield->setHitTestable(true);
    m_wheelShield->setObjectName(QStringLiteral("wheelShield"));
    m_wheelShield->onTouch([this](const TouchEvent &e) {
        if (e.phase == TouchPhase::Began)
            closeWheel();
        return true;
    });
    PickerWheelOptions o;
    o.left = 0;
    o.width = 320;
    o.rowHeight = 32;
    o.visibleRows = 5;
    o.top = 480 - (160 + g.bottomHeight);
    o.values = keys::quizNumbers();
    o.startIndex =
        keys::quizNumberIndex(m_ctx.store.readKeyFile(QStringLiteral("setting_quiz_number")));
    o.fontSize = 14;
    m_wheel = new PickerWheel(view(), o);
    m_wheel->setObjectName(QStringLiteral("quizNumberWheel"));
}

void SettingScene::closeWheel()
{
    if (!m_wheel)
        return;
    const QString value = m_wheel->currentValue();
    m_ctx.store.writeKeyFile(QStringLiteral("setting_quiz_number"), value);
    if (m_quizNumber)
        m_quizNumber->setText(value);
    m_wheel->removeSelf();
    if (m_wheelShield)
        m_wheelShield->removeSelf();
}

void SettingScene::switchDarkMode(bool on)
{
    Globals &g = m_ctx.g;
    g.mainBgColor = keys::setDarkMode(m_ctx.store, on);
    m_ctx.stage.setBackgroundColor(g.darkMode() ? Color::rgb255(25, 28, 40) : Color::grey(1));
    m_ctx.native.setDarkMode(g.darkMode());
    // The screen is built again in the new colours. The button that called us is part of it,
    // so the rebuild runs once this touch has been handled.
    after(0, [this] { build(); });
}

} // namespace vastelo
