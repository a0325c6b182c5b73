/*
 * Runs the memory game from the choice of level to the result. build() clears the view and starts
 * a game if a known level is set, otherwise it shows the level choice, whose buttons set the level
 * and build again. A tap goes through turn() to flip(); once two cards are fully turned,
 * comparePair() removes a match or turnDownShown() turns them back, and the last match leads to
 * win(). Timers and animations may outlive a game, so they compare the game number they captured
 * with m_game or check that their objects still exist.
 */
#include "scenes/cardGame.h"

#include "lib/appearance.h"
#include "lib/store.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/extras.h"

namespace vastelo {

using namespace platform;
namespace deck = cardDeck;

namespace {
// The page to return to, used both by the top bar's back button and as the fallback when no
// previous page is set.
const QString kAppearance = QStringLiteral("UI_setting1");
constexpr double kCardSize = 52;
constexpr double kFaceStar = 36;

// Shared by the level choice and the result, which both dim what lies behind them.
Color darkLayer()
{
    return Color::grey(0, 0.55);
}
} // namespace

CardGameScene::CardGameScene(Context &ctx) : m_ctx(ctx) {}

void CardGameScene::willShow()
{
    m_ctx.g.previousPage = kAppearance;
    build();
}

void CardGameScene::didShow()
{
    extras::removePrevious(*this);
    // These scenes are dropped as well once the game is on screen. The check comes first because
    // either may not be loaded.
    for (const QString &name : {QStringLiteral("covermenu"), QStringLiteral("level0")}) {
        if (composer().hasScene(name))
            composer().removeScene(name);
    }
}

void CardGameScene::build()
{
    // Raised before anything is cleared, so that callbacks still pending from the last game find a
    // different number and return.
    ++m_game;
    view()->clear();
    // The card records hold only guarded pointers to objects in the view, so clearing them frees
    // nothing on screen.
    m_cards.clear();
    m_deck.clear();
    m_start.reset();
    m_up = m_finished = 0;
    // The level stays in the shared values after a game, so a rebuild starts the same level again
    // without asking.
    if (m_ctx.g.cardLv && deck::level(*m_ctx.g.cardLv))
        startGame();
    else
        chooseLevel();
}

void CardGameScene::chooseLevel()
{
    const Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    extras::background(g, view());
    auto *dim = new Rect(view(), 160, 240, 320, 480);
    dim->setFillColor(darkLayer());
    dim->setHitTestable(true);
    dim->setObjectName(QStringLiteral("levelDimming"));
    // A tap outside the panel leaves the game. It acts when the touch ends, and the panel in front
    // takes its own touches so that they do not count as outside.
    dim->onTouch([this](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended)
            composer().gotoScene(m_ctx.g.previousPage.value_or(kAppearance));
        return true;
    });

    const double header = 34 * r, pitch = 42 * r;
    // With a factor of 1 this is 34 + 3 * 42 + 14 = 174, so the panel runs from 153 to 327.
    const double height = header + pitch * 3 + 14 * r;
    const double top = 240 - height / 2;
    auto *panel = new RoundedRect(view(), 160, 240, 200, height, 10);
    panel->setFillColor(g.darkMode() ? Color::rgb255(37, 42, 58) : Color::grey(1));
    panel->setHitTestable(true);
    panel->onTouch([](const TouchEvent &) { return true; });
    auto *bar = new RoundedRect(view(), 160, top + header / 2, 200, header, 10);
    bar->setFillColor(extras::theme(g));
    // Square off the bar's lower corners where it meets the panel.
    auto *barFoot = new Rect(view(), 160, top + header - 5, 200, 10);
    barFoot->setFillColor(bar->fillColor());
    auto *title = new Text(view(), QStringLiteral("選擇難度"), 160, top + header / 2,
                           TextOptions{Font::SansBold, 14.5, 0, TextAlign::Center});
    title->setColor(Color::grey(1));

    for (int n = 1; n <= 3; ++n) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 155;
        o.height = 30 * r;
        o.cornerRadius = 8;
        o.fill = g.darkMode() ? Color::grey(0.45) : extras::theme(g);
        o.fillOver = g.darkMode() ? Color::grey(0.35) : extras::theme(g, 0.7);
        // The result is used unchecked here, so cardDeck must know the levels 1 to 3.
        o.label = deck::level(n)->title;
        o.labelOptions = TextOptions{Font::SansBold, 13, 0, TextAlign::Center};
        o.labelColor = Color::grey(1);
        o.labelColorOver = Color::grey(1, 0.7);
        o.onRelease = [this, n](const TouchEvent &) {
            // Set before the rebuild is scheduled, because build() decides by this value whether
            // to start or to ask.
            m_ctx.g.cardLv = n;
            // The panel holds the button that runs now; the game is drawn after this touch.
            after(0, [this] { build(); });
        };
        // With a factor of 1 the centres are 153 + 34 + 7 + 42 * (n - 0.5), that is 215, 257 and
        // 299.
        new Button(view(), 160, top + header + 7 * r + pitch * (n - 0.5), o);
    }
}

void CardGameScene::startGame()
{
    Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    // Both dereferences rely on build() having checked the level just before.
    const deck::Level &level = *deck::level(*g.cardLv);
    // Seeding must come before deal(), which takes its random numbers from this clock.
    m_ctx.clock.seed(std::uint32_t(m_ctx.clock.unixTime()));
    m_deck = deck::deal(level.cards, clockRandom(m_ctx.clock));
    // Read once per game. The alert below shows this copy, and a new record appears after the next
    // build.
    const QString record = m_ctx.store.readKeyFile(level.recordKey);

    extras::background(g, view());
    extras::topBarWithBack(m_ctx, *this, level.title, kAppearance);
    const double top = g.topBgY0 + g.topBgY;
    const Color pressed = extras::theme(g, 0.35);
    for (std::size_t i = 0; i < m_deck.size(); ++i) {
        // cardCentre() counts cards from 1 while the deck is indexed from 0.
        const deck::Point p = deck::cardCentre(int(i) + 1, top);
        Card c;
        c.faceNumber = m_deck[i];
        ButtonOptions o;
        o.look = ButtonOptions::Look::Rect;
        o.width = 50;
        o.height = 45;
        // The button is transparent at rest and only takes the touch; the visible card is a
        // separate group drawn over it.
        o.fill = Color{1, 1, 1, 0};
        o.fillOver = pressed;
        // Captures the index, not a reference to the card: m_cards grows during this loop and may
        // move its elements.
        o.onRelease = [this, i](const TouchEvent &) { turn(i); };
        c.button = new Button(view(), p.x, p.y, o);
        c.button->setObjectName(QStringLiteral("card%1").arg(i + 1));
        c.card = new Group(view());
        // The pictures sit at 0, 0 inside the group, so a horizontal scale squeezes the card
        // towards its own centre.
        c.card->setPosition(p.x, p.y);
        c.card->setObjectName(QStringLiteral("cardView%1").arg(i + 1));
        Image::create(c.card, QStringLiteral(":/images/memory/blue1.png"), 0, 0, kCardSize,
                      kCardSize * r);
        // The face is nested in the card so that it shrinks and grows with it, yet can be hidden
        // on its own. When visible it covers the back picture.
        c.face = new Group(c.card);
        c.face->setObjectName(QStringLiteral("cardFace%1").arg(i + 1));
        Image::create(c.face, QStringLiteral(":/images/memory/blue2.png"), 0, 0, kCardSize,
                      kCardSize * r);
        Image::create(c.face, appearance::starIconPicture(c.faceNumber), 0, 0, kFaceStar,
                      kFaceStar * r);
        c.face->setVisible(false);
        m_cards.push_back(c);
    }

    const double y = g.topBgY0 + g.topBgY / 2;
    // A missing or non-numeric record counts as 0, which hides the prize and disables its button.
    const bool hasRecord = parseNumber(record).value_or(0) > 0;
    if (Image *prize = Image::create(view(), QStringLiteral(":/images/prize.png"), 298, y, 15.625,
                                     20.9375 * r))
        prize->setVisible(hasRecord);
    ButtonOptions o;
    o.width = 44;
    o.height = g.topBgY;
    o.onRelease = [this, record](const TouchEvent &) {
        m_ctx.native.showAlert(QStringLiteral("提示"),
                               QStringLiteral("最快紀錄：") + record + QStringLiteral(" 秒"),
                               {QStringLiteral("OK")});
    };
    auto *recordButton = new Button(view(), 298, y, o);
    recordButton->setObjectName(QStringLiteral("recordButton"));
    recordButton->setVisible(hasRecord);
    recordButton->setEnabled(hasRecord);
}

// halfMs is the time of one half, so a call with 120 takes 240 ms in all. If the card's objects
// disappear before the end, done is not called.
void CardGameScene::flip(Card &card, bool showFace, double halfMs, std::function<void()> done)
{
    QPointer<Group> target = card.card;
    QPointer<Group> face = card.face;
    if (!target)
        return;
    TransitionParams shrink;
    // The card is almost a line at this width, so the face can be swapped without being noticed.
    shrink.xScale = 0.01;
    shrink.time = halfMs;
    shrink.onComplete = [this, target, face, showFace, halfMs, done = std::move(done)] {
        // A rebuild during the first half may destroy both groups; the guarded pointers are then
        // null and the second half is skipped.
        if (!target || !face)
            return;
        face->setVisible(showFace);
        TransitionParams grow;
        grow.xScale = 1;
        grow.time = halfMs;
        grow.onComplete = done;
        m_ctx.clock.transition(target, grow);
    };
    m_ctx.clock.transition(target, shrink);
}

void CardGameScene::turn(std::size_t index)
{
    if (index >= m_cards.size())
        return;
    // The time runs from the first tap on a card, not from the deal, so studying the board
    // beforehand costs nothing.
    if (!m_start)
        m_start = m_ctx.clock.now();
    Card &c = m_cards[index];
    // canTurn() is given the number of cards up, whether this face shows and the current width,
    // which differs from 1 while the card is being flipped.
    if (c.gone || !c.card || !c.face ||
        !deck::canTurn(m_up, c.face->isVisible(), c.card->xScale()))
        return;
    // m_up counts a card when its flip starts, m_finished when it ends. With taps at 0 and 100 ms,
    // the first flip ends at 240 with the counts at 2 and 1, the second at 340 with 2 and 2, and
    // the comparison follows 400 ms later.
    ++m_up;
    const int game = m_game;
    flip(c, true, 120, [this, game] {
        if (game != m_game)
            return;
        ++m_finished;
        if (m_up == 2 && m_finished == 2) {
            after(400, [this, game] {
                if (game != m_game)
                    return;
                // Cleared for the next pair. m_up stays at 2 until the cards are face down or
                // gone, which tells canTurn() that a pair is still being handled.
                m_finished = 0;
                comparePair();
            });
        }
    });
}

void CardGameScene::comparePair()
{
    // Holds one entry per card in the order of m_cards, so the pair's positions index m_cards
    // directly.
    std::vector<bool> shown;
    for (const Card &c : m_cards)
        shown.push_back(!c.gone && c.face && c.face->isVisible());
    if (const auto pair = deck::firstShownPair(shown)) {
        Card &a = m_cards[std::size_t(pair->first)];
        Card &b = m_cards[std::size_t(pair->second)];
        if (a.faceNumber == b.faceNumber) {
            for (Card *c : {&a, &b}) {
                // Marked first because removed objects may live on for a while; later loops skip
                // the card by this flag, not by its pointers.
                c->gone = true;
                if (c->button)
                    c->button->removeSelf();
                if (c->card)
                    c->card->removeSelf();
            }
            // When no card is left the result takes over and m_up is not reset here; the next
            // build() does that.
            const bool anyLeft =
                std::any_of(m_cards.begin(), m_cards.end(), [](const Card &c) { return !c.gone; });
            if (!anyLeft) {
                win();
                return;
            }
        }
    }
    // After a match no face is showing, so this only frees the count for new taps. After a
    // mismatch it turns both cards back.
    turnDownShown();
}

void CardGameScene::turnDownShown()
{
    std::vector<std::size_t> up;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i].gone && m_cards[i].face && m_cards[i].face->isVisible())
            up.push_back(i);
    }
    if (up.empty()) {
        m_up = 0;
        return;
    }
    // The flips end separately, so their callbacks share one counter. For two cards it goes from 2
    // to 1 to 0, and only the last one lets new cards be turned.
    auto remaining = std::make_shared<int>(int(up.size()));
    const int game = m_game;
    for (std::size_t i : up) {
        flip(m_cards[i], false, 105, [this, remaining, game] {
            // The game number is tested first, so a callback from an earlier game neither counts
            // down nor touches m_up.
            if (game == m_game && --*remaining == 0)
                m_up = 0;
        });
    }
}

void CardGameScene::win()
{
    Globals &g = m_ctx.g;
    const double r = extras::aspect(m_ctx);
    const deck::Level &level = *deck::level(*g.cardLv);
    // Without a recorded start both arguments are the current time, so no earlier moment is
    // invented.
    const double seconds =
        deck::elapsedSeconds(m_start.value_or(m_ctx.clock.now()), m_ctx.clock.now());
    // The win is booked before the overlay is drawn, so the result does not depend on which button
    // is pressed. The text shown below comes from this call.
    const deck::Win result = deck::bookWin(m_ctx.store, level, seconds);

    auto *overlay = new Group(view());
    overlay->setObjectName(QStringLiteral("winOverlay"));
    overlay->setAlpha(0);
    auto *dim = new Rect(overlay, 160, 240, 320, 480);
    dim->setFillColor(darkLayer());
    dim->setHitTestable(true);
    // The layer covers the whole view and takes its touches, so the board and the top bar
    // underneath do not react.
    dim->onTouch([](const TouchEvent &) { return true; });

    const double headerH = 36 * r, boxH = 120 * r;
    // With a factor of 1 the header and box are 36 + 120 = 156 high, so they start at 162 and end
    // at 318, with the buttons centred at 290.
    const double top = 240 - (headerH + boxH) / 2;
    const Color theme = extras::theme(g);
    auto *header = new Rect(overlay, 160, top + headerH / 2, 280, headerH);
    header->setFillColor(theme);
    auto *great = new Text(overlay, QStringLiteral("太棒了"), 160, top + headerH / 2,
                           TextOptions{Font::Sans, 16, 0, TextAlign::Center});
    great->setColor(Color::grey(1));
    auto *plus = new Text(overlay, QStringLiteral("+ %1").arg(level.stars), 292, top + headerH / 2,
                          TextOptions{Font::Sans, 14});
    plus->setAnchor(1, 0.5);
    plus->setColor(Color::grey(1));
    // Placed from the width of the number, which is anchored at its right edge: a text 24 wide
    // puts the star's centre at 292 - 24 - 10 = 258.
    Image::create(overlay, QStringLiteral(":/images/star1.png"), 292 - plus->width() - 10,
                  top + headerH / 2, 15, 15 * r);

    auto *box = new Rect(overlay, 160, top + headerH + boxH / 2, 280, boxH);
    box->setFillColor(g.darkMode() ? Color::rgb255(37, 42, 58) : Color::grey(1));
    auto *message = new Text(overlay, result.message, 160, top + headerH + 30 * r,
                             TextOptions{Font::Sans, 14, 0, TextAlign::Center});
    message->setColor(extras::textColour(g));
    message->setObjectName(QStringLiteral("winMessage"));

    auto button = [&](double x, const QString &label, std::function<void()> action) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 110;
        o.height = 32 * r;
        o.cornerRadius = 8;
        o.fill = theme;
        o.fillOver = Color{theme.r, theme.g, theme.b, 0.7};
        o.label = label;
        o.labelOptions = TextOptions{Font::SansBold, 14, 0, TextAlign::Center};
        o.labelColor = Color::grey(1);
        o.labelColorOver = Color::grey(1, 0.7);
        o.onRelease = [action = std::move(action)](const TouchEvent &) { action(); };
        new Button(overlay, x, top + headerH + boxH - 28 * r, o);
    };
    // build() clears the view that holds this button, so it is put off until the touch has been
    // handled. The level is still set, so a new deal of the same level follows.
    button(95, QStringLiteral("再來一場"), [this] { after(0, [this] { build(); }); });
    button(225, QStringLiteral("返回"),
           [this] { composer().gotoScene(m_ctx.g.previousPage.value_or(kAppearance)); });

    TransitionParams fade;
    fade.alpha = 1;
    fade.time = 250;
    // The overlay was made fully transparent above and fades in here, after all its parts have
    // been added.
    m_ctx.clock.transition(overlay, fade);
}

} // namespace vastelo
