#include "platform/native/alertframe.h"

#include "platform/native/nativestyle.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kCardWidth = 270; // content units, like a phone's system dialog
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 14;
constexpr double kButtonSize = 16;
constexpr double kButtonHeight = 44;
// Open notices stand this far apart (content units: a button row), in this many places.
constexpr double kNoticeStep = 48;
constexpr int kNoticeSteps = 3;
constexpr double kMinTitleSize = 10;

int px(double units, double scale)
{
    return std::max(1, int(std::lround(units * scale)));
}

} // namespace

AlertFrame::AlertFrame(QWidget *host, const AlertInfo &info, std::function<void(int)> onPressed)
    : QWidget(host), m_info(info), m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("nativeAlert"));
    setProperty("alertId", QVariant::fromValue(info.id));

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("alertCard"));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *textPart = new QWidget(m_card);
    auto *textColumn = new QVBoxLayout(textPart);
    m_title = new QLabel(info.title, textPart);
    m_title->setObjectName(QStringLiteral("alertTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setVisible(!info.title.isEmpty());
    m_message = new QLabel(info.message);
    m_message->setObjectName(QStringLiteral("alertMessage"));
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_messageArea = new QScrollArea(textPart);
    m_messageArea->setObjectName(QStringLiteral("alertMessageArea"));
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageArea->setWidget(m_message);
    m_messageArea->setVisible(!info.message.isEmpty());
    textColumn->addWidget(m_title);
    textColumn->addWidget(m_messageArea);
    column->addWidget(textPart);

    const bool row = info.buttons.size() <= 2;
    auto addSeparator = [this](QBoxLayout *into, bool vertical) {
        auto *line = new QFrame(m_card);
        line->setObjectName(QStringLiteral("alertSeparator"));
        if (vertical)
            line->setFixedWidth(1);
        else
            line->setFixedHeight(1);
        into->addWidget(line);
        m_separators << line;
    };
    addSeparator(column, false);
    QBoxLayout *buttons = row ? static_cast<QBoxLayout *>(new QHBoxLayout)
                              : static_cast<QBoxLayout *>(new QVBoxLayout);
    buttons->setSpacing(0);
    column->addLayout(buttons);
    for (int i = 0; i < info.buttons.size(); ++i) {
        if (i > 0)
            addSeparator(buttons, row);
        auto *b = new QPushButton(info.buttons[i], m_card);
        b->setObjectName(QStringLiteral("alertButton"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFlat(true);
        // The last button of a pair reads as the confirming one, as on the phones.
        b->setProperty("primary", row && i == info.buttons.size() - 1);
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (m_onPressed)
                m_onPressed(i + 1);
        });
        buttons->addWidget(b, 1);
        m_buttons << b;
    }
}

void AlertFrame::setLook(double scale, bool dark)
{
    m_scale = scale;
    const AlertPalette p = alertPalette(dark);
    m_dimmer = p.dimmer;
    const int radius = px(14, scale);
    // A notice lies on the screen without a dimmer: its edge sets it off.
    const QString edge = m_info.blocking
                             ? QString()
                             : QStringLiteral(" border: %1px solid %2;")
                                   .arg(px(1.5, scale))
                                   .arg(cssColor(p.separator));
    setStyleSheet(
        QStringLiteral("#alertCard { background: %1; border-radius: %2px;%8 }"
                       " #alertTitle { color: %3; background: transparent; }"
                       " #alertMessage, #alertMessageArea, #alertMessageArea > QWidget"
                       " { color: %4; background: transparent; }"
                       " #alertSeparator { background: %5; border: none; }"
                       " #alertButton { color: %6; background: transparent; border: none; }"
                       " #alertButton:pressed { background: %7; }")
            .arg(cssColor(p.card))
            .arg(radius)
            .arg(cssColor(p.title), cssColor(p.message), cssColor(p.separator), cssColor(p.button),
                 cssColor(p.buttonPressed), edge));
    m_title->setFont(nativeFont(kTitleSize * scale, true));
    m_message->setFont(nativeFont(kMessageSize * scale));
    const int margin = px(18, scale);
    m_title->parentWidget()->layout()->setContentsMargins(margin, margin, margin, margin * 3 / 4);
    m_title->parentWidget()->layout()->setSpacing(px(6, scale));
    for (QPushButton *b : std::as_const(m_buttons)) {
        b->setFont(nativeFont(kButtonSize * scale, b->property("primary").toBool()));
        b->setFixedHeight(px(kButtonHeight, scale));
    }
    placeCard();
    update();
}

bool AlertFrame::press(int index)
{
    if (index < 1 || index > m_buttons.size())
        return false;
    m_buttons[index - 1]->click();
    return true;
}

void AlertFrame::placeCard()
{
    const int width =
        std::min(px(kCardWidth, m_scale), std::max(1, this->width() - 2 * px(20, m_scale)));
    const int margin = px(18, m_scale);
    // The message scrolls inside the card when it would not fit on the screen.
    const int messageWidth = width - 2 * margin;
    const int messageHeight = m_message->heightForWidth(messageWidth);
    // A title without a place to break (a question key) shrinks until it fits on its line.
    for (double size = kTitleSize; size >= kMinTitleSize; size -= 0.5) {
        m_title->setFont(nativeFont(size * m_scale, true));
        const QStringList words = m_info.title.split(QLatin1Char(' '));
        int widest = 0;
        for (const QString &w : words)
            widest = std::max(widest, m_title->fontMetrics().horizontalAdvance(w));
        if (widest <= messageWidth)
            break;
    }
    const int maxMessage = std::max(px(40, m_scale), height() * 6 / 10);
    const bool fits = messageHeight <= maxMessage;
    m_messageArea->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff
                                                   : Qt::ScrollBarAsNeeded);
    // A pixel of slack: the label's own rounding must not make a fitting text scroll.
    m_messageArea->setFixedHeight(fits ? messageHeight + 2 : maxMessage);
    m_card->setFixedWidth(width);
    m_card->adjustSize();
    const QSize size(width, m_card->sizeHint().height());
    // Notices stand in a column, each a button row above the one before, around the middle.
    const int step = m_info.blocking
                         ? 0
                         : (1 - m_info.cascade % kNoticeSteps) * px(kNoticeStep, m_scale);
    m_card->setGeometry(QRect(
        QPoint((this->width() - size.width()) / 2, (height() - size.height()) / 2 + step), size));
    // A notice takes the clicks on its card alone; the rest of the host reaches the screen.
    if (!m_info.blocking)
        setMask(QRegion(m_card->geometry()));
}

void AlertFrame::paintEvent(QPaintEvent *)
{
    if (!m_info.blocking)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_dimmer);
}

void AlertFrame::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void AlertFrame::mousePressEvent(QMouseEvent *event)
{
    // The content below must not be touched while the alert is open.
    event->accept();
}

} // namespace platform
