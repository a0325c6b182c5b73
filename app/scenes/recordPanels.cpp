#include "scenes/recordPanels.h"

#include "lib/alert.h"
#include "lib/chapterList.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"

#include <QPointer>

namespace vastelo {

using namespace platform;

namespace {

const QString kCardPicture = QStringLiteral(":/lib/alert/alertRect.png");
const QString kBandPicture = QStringLiteral(":/images/alertBottom.png");
const QString kEmptyStar = QStringLiteral(":/images/star2.png");
const QString kFilledStar = QStringLiteral(":/images/star1.png");
const QString kConfirmTitle = QStringLiteral("提示");
const QString kResetMessage = QStringLiteral("是否要重置紀錄?");
const QString kDeleteMessage = QStringLiteral("是否要刪除此試題?");

constexpr double kCardWidth = 296, kCardHeight = 139.5, kBandHeight = 34;
constexpr double kStarsWidth = 310, kChoiceHeight = 40;
constexpr double kResetWidth = 100, kResetHeight = 32;
const Color kDarkCard = Color::rgb255(46, 50, 64);
const Color kDarkBand = Color::rgb255(44, 82, 140);
const Color kDarkChoice = Color::rgb255(52, 60, 78);
const Color kDarkDisabledChoice = Color::rgb255(40, 46, 60);
const Color kStarGold = Color::rgb255(255, 196, 38);

/// One open panel: its group, the shared values it draws with, and its actions.
struct Panel {
    Context &ctx;
    Group *group;
    PanelActions actions;
    double r;
    bool dark;

    Color theme() const { return dark ? kDarkBand : Color{ctx.g.rgb1, ctx.g.rgb2, ctx.g.rgb3, 1}; }
    Color ink() const { return dark ? Color::grey(0.92) : Color::grey(0.15); }
};

/// Closes the panel ("NO", the dim layer), then tells the chapter list.
void closePanel(Panel *p)
{
    if (p->group->isRemoved())
        return;
    const std::function<void()> closed = p->actions.closed;
    p->group->removeSelf();
    if (closed)
        closed();
}

/// Makes the panel's group with its dim layer; a touch that ends on the layer closes it.
Panel *beginPanel(Context &ctx, Group *parent, PanelActions actions, const QString &name)
{
    auto *group = new Group(parent);
    group->setObjectName(name);
    auto *panel = new Panel{ctx, group, std::move(actions), ctx.stage.metrics().aspectFactor,
                            ctx.g.darkMode()};
    QObject::connect(group, &QObject::destroyed, [panel] { delete panel; });
    auto *dim = new Rect(group, 160, 240, 320, 480);
    dim->setFillColor({0, 0, 0, 0.6});
    dim->setHitTestable(true);
    dim->setObjectName(QStringLiteral("panelDim"));
    dim->onTouch([panel](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended)
            closePanel(panel);
        return true;
    });
    dim->onTap([](const TapEvent &) { return true; });
    return panel;
}

/// A shape that takes the touches on a card, so they neither close the panel nor reach the
/// list below.
void blockTouches(Group *group, double x, double y, double w, double h)
{
    auto *block = new Rect(group, x, y, w, h);
    block->setFillColor({0, 0, 0, 0});
    block->setHitTestable(true);
    block->onTouch([](const TouchEvent &) { return true; });
    block->onTap([](const TapEvent &) { return true; });
}

/// The header band: "images/alertBottom.png" upside down, in the theme colour, with a title.
void band(const Panel &p, double y, double width, double height, const QString &title)
{
    if (Image *img = Image::create(p.group, kBandPicture, 160, y, width, height)) {
        img->setObjectName(QStringLiteral("panelBand"));
        img->setYScale(-1);
        img->setTint(p.theme());
    }
    auto *t = new Text(p.group, title, 160, y,
                       TextOptions{Font::Sans, p.ctx.g.rowLabelSize * 1.05, 0, TextAlign::Center});
    t->setColor({1, 1, 1, 1});
}

Button *roundedButton(const Panel &p, double x, double y, double w, double h, const QString &label,
                      double size, bool bold, std::function<void(const TouchEvent &)> onRelease)
{
    ButtonOptions o;
    o.look = ButtonOptions::Look::RoundedRect;
    o.width = w;
    o.height = h;
    o.cornerRadius = 8;
    o.fill = p.theme();
    o.fillOver = {o.fill.r, o.fill.g, o.fill.b, 0.5};
    o.label = label;
    o.labelOptions = TextOptions{bold ? Font::SansBold : Font::Sans, size, 0, TextAlign::Center};
    o.labelColor = {1, 1, 1, 1};
    o.labelColorOver = {1, 1, 1, 0.6};
    o.onRelease = std::move(onRelease);
    return new Button(p.group, x, y, o);
}

/// Closes the panel, then starts its quiz with `filter`.
void startFrom(Panel *p, const QuizFilter &filter)
{
    if (p->group->isRemoved())
        return;
    const std::function<void(const QuizFilter &)> start = p->actions.start;
    p->group->removeSelf();
    if (start)
        start(filter);
}

/// Asks `message` with the native "提示" alert; "YES" calls `then` while the panel is open.
void confirm(Panel *p, const QString &message, const std::function<void()> &then)
{
    QPointer<Group> alive(p->group);
    p->ctx.native.showAlert(kConfirmTitle, message, {QStringLiteral("NO"), QStringLiteral("YES")},
                            [alive, then](int index) {
                                if (index == 2 && alive && !alive->isRemoved() && then)
                                    then();
                            });
}

Button *resetButton(Panel *p, double y, const QString &label)
{
    return roundedButton(*p, 160, y, kResetWidth, kResetHeight * p->r, label, 13, false,
                         [p](const TouchEvent &) { confirm(p, kResetMessage, p->actions.reset); });
}

} // namespace

void openRecordPanel(Context &ctx, Group *parent, RecordKind kind, int count, PanelActions actions)
{
    const bool hearts = kind == RecordKind::Hearts;
    Panel *p = beginPanel(ctx, parent, std::move(actions),
                          hearts ? QStringLiteral("heartsPanel") : QStringLiteral("notesPanel"));
    const double r = p->r;
    const double cardY = 240 - 40 * r, cardH = kCardHeight * r, top = cardY - cardH / 2;
    blockTouches(p->group, 160, cardY, kCardWidth, cardH);
    if (Image *card = Image::create(p->group, kCardPicture, 160, cardY, kCardWidth, cardH)) {
        card->setObjectName(QStringLiteral("panelCard"));
        if (p->dark)
            card->setTint(kDarkCard);
    }
    // The band and the buttons stand on the box of the picture, not on its shadow.
    const QRectF body = alertBoxBody(QRectF(160 - kCardWidth / 2, top, kCardWidth, cardH));
    band(*p, body.top() + kBandHeight * r / 2, body.width(), kBandHeight * r,
         hearts ? QStringLiteral("測驗加入愛心的題目") : QStringLiteral("測驗加入筆記的題目"));

    auto *total = new Text(p->group, QStringLiteral("共 %1 題").arg(count), 160, top + 50 * r,
                           TextOptions{Font::Sans, 15, 0, TextAlign::Center});
    total->setColor(p->ink());
    total->setFontSize(chapterList::shrinkToFit(15, 0.5, 20, 40, [total](double s) {
        total->setFontSize(s);
        return total->height();
    }));
    auto *ask = new Text(p->group, QStringLiteral("是否要進行測驗?"), 160, top + 74 * r,
                         TextOptions{Font::Sans, 15, 0, TextAlign::Center});
    ask->setColor(p->ink());

    // As in the rounded alert: as much of the box below the buttons as beside them.
    constexpr double kButtonWidth = 128, kButtonHeight = 32, kButtonGap = 10;
    const double margin = (body.width() - 2 * kButtonWidth - kButtonGap) / 2;
    const double buttonY = body.bottom() - (margin + kButtonHeight / 2) * r;
    roundedButton(*p, 160 - (kButtonWidth + kButtonGap) / 2, buttonY, kButtonWidth,
                  kButtonHeight * r, QStringLiteral("NO"), 15, true,
                  [p](const TouchEvent &) { closePanel(p); });
    QuizFilter filter;
    filter.heartsOnly = hearts;
    filter.notesOnly = !hearts;
    roundedButton(*p, 160 + (kButtonWidth + kButtonGap) / 2, buttonY, kButtonWidth,
                  kButtonHeight * r, QStringLiteral("YES"), 15, true,
                  [p, filter](const TouchEvent &) { startFrom(p, filter); });

    resetButton(p, cardY + cardH / 2 + (12 + kResetHeight / 2) * r,
                hearts ? QStringLiteral("重置愛心數量") : QStringLiteral("重置筆記數量"));
}

void openStarsPanel(Context &ctx, Group *parent, const StarsPanelData &data, PanelActions actions)
{
    Panel *p = beginPanel(ctx, parent, std::move(actions), QStringLiteral("starsPanel"));
    const double r = p->r;
    const double rowLabelSize = ctx.g.rowLabelSize;
    const double top = 240 - 150 * r;
    const double left = 160 - kStarsWidth / 2;
    band(*p, top + kBandHeight * r / 2, kStarsWidth, kBandHeight * r,
         QStringLiteral("依照星星數量測驗"));

    double y = top + kBandHeight * r;
    for (int i = 1; i <= 3; ++i) {
        const int count = data.counts[std::size_t(i - 1)];
        const double h = kChoiceHeight * r, cy = y + h / 2;
        const bool enabled = count > 0;
        // A disabled row still covers the list and takes its touches: it is drawn in a dimmer
        // opaque colour, and a shape under it swallows what the disabled button lets through,
        // so that a tap on it neither reaches the dim layer (which would close the panel) nor
        // the list.
        if (!enabled)
            blockTouches(p->group, 160, cy, kStarsWidth, h);
        ButtonOptions o;
        o.look = ButtonOptions::Look::Rect;
        o.width = kStarsWidth;
        o.height = h;
        o.fill = enabled ? (p->dark ? kDarkChoice : Color::grey(0.97))
                         : (p->dark ? kDarkDisabledChoice : Color::grey(0.9));
        o.fillOver = p->dark ? Color::rgb255(70, 80, 104) : Color::grey(0.86);
        o.onRelease = [p, i](const TouchEvent &) {
            QuizFilter f;
            f.starLimit = i - 1;
            startFrom(p, f);
        };
        auto *choice = new Button(p->group, 160, cy, o);
        choice->setObjectName(QStringLiteral("starChoice%1").arg(i));
        choice->setEnabled(enabled);
        const double inkAlpha = enabled ? 1 : 0.45;
        for (int s = 0; s < 3; ++s) {
            const double sx = left + 16 + s * 19;
            if (Image *empty = Image::create(p->group, kEmptyStar, sx, cy, 17, 17 * r))
                empty->setAlpha(inkAlpha);
            if (s < i - 1) {
                if (Image *filled = Image::create(p->group, kFilledStar, sx, cy, 17, 17 * r)) {
                    filled->setTint(kStarGold);
                    filled->setAlpha(inkAlpha);
                }
            }
        }
        const QString label = i == 1 ? QStringLiteral("測驗0顆星星的題目")
                                     : QStringLiteral("測驗%1顆星星以下的題目").arg(i - 1);
        auto *text = new Text(p->group, label, left + 78, cy,
                              TextOptions{Font::Sans, rowLabelSize * 0.81, 0, TextAlign::Left});
        text->setAnchor(0, 0.5);
        text->setColor(p->ink());
        auto *n = new Text(p->group, QStringLiteral("%1題").arg(count), left + kStarsWidth - 12,
                           cy, TextOptions{Font::Sans, rowLabelSize * 0.8, 0, TextAlign::Right});
        n->setAnchor(1, 0.5);
        n->setColor(p->ink());
        text->setAlpha(inkAlpha);
        n->setAlpha(inkAlpha);
        if (i < 3) {
            auto *line = new Line(p->group, left, y + h, left + kStarsWidth, y + h);
            line->setStrokeColor(p->dark ? Color::grey(0.35) : Color::grey(0.85));
            line->setStrokeWidth(0.8);
        }
        y += h;
    }

    const double noteH = 46 * r, noteY = y + 8 * r + noteH / 2;
    blockTouches(p->group, 160, noteY, kStarsWidth, noteH);
    auto *note = new RoundedRect(p->group, 160, noteY, kStarsWidth, noteH, 8);
    note->setFillColor(p->dark ? kDarkChoice : Color::grey(0.97));
    const QString lines[] = {
        QStringLiteral("星星數量代表對題目的熟悉度，可以讓您針對不熟的題目多做練習"),
        QStringLiteral("每題答對一次就會增加一顆星星(最高3顆)，答錯則會歸零。")};
    for (int i = 0; i < 2; ++i) {
        auto *t = new Text(p->group, lines[i], 160, noteY + (i - 0.5) * 15 * r,
                           TextOptions{Font::Sans, rowLabelSize * 0.6, 0, TextAlign::Center});
        t->setColor(p->dark ? Color::grey(0.8) : Color::grey(0.35));
    }

    const double resetY = noteY + noteH / 2 + (16 + 18 + kResetHeight / 2) * r;
    if (data.hasStars)
        resetButton(p, resetY, QStringLiteral("重置星星數量"));
    if (!data.code.isEmpty()) {
        auto *code = new Text(p->group, QStringLiteral("試題代碼 : ") + data.code, 160,
                              resetY - (kResetHeight / 2 + 12) * r,
                              TextOptions{Font::Sans, 13, 0, TextAlign::Center});
        code->setColor({1, 1, 1, 1});
        roundedButton(
            *p, 160, resetY, kResetWidth, kResetHeight * r, QStringLiteral("刪除試題"), 13, false,
            [p](const TouchEvent &) { confirm(p, kDeleteMessage, p->actions.deleteQuiz); });
    }
    if (data.answerKey) {
        const QString title = data.answerKeyTitle, key = *data.answerKey;
        Button *answers = roundedButton(
            *p, 160, resetY + 35 * r, kResetWidth, kResetHeight * r, QStringLiteral("顯示答案"),
            13, false, [p, title, key](const TouchEvent &) {
                p->ctx.native.showAlert(title, key, {QStringLiteral("OK")});
            });
        answers->setObjectName(QStringLiteral("showAnswers"));
    }
}

} // namespace vastelo
