#pragma once

#include "lib/cardDeck.h"
#include "lib/context.h"
#include "platform/composer.h"
#include "platform/display.h"

#include <QPointer>
#include <optional>
#include <vector>

namespace platform {
class Button;
} // namespace platform

namespace vastelo {

/// The card game `cardGame`: a memory game of face-down cards turned two at a time. Without
/// a chosen level (`cardLv`) it first asks for one. A won game books its time and stars
/// (lib/cardDeck) and offers "再來一場" and "返回".
///
/// Ownership: the composer owns the scene; the board, the level choice and the result lie in
/// its view group and are rebuilt on every visit and every new game. Every card's pieces
/// belong to the view; the scene only refers to them.
class CardGameScene : public platform::Scene {
    Q_OBJECT
public:
    explicit CardGameScene(Context &ctx);

    void willShow() override;
    void didShow() override;

    /// The deck of the running game, face numbers in deck order (tests).
    const std::vector<int> &deck() const { return m_deck; }
    /// The frame-clock time of the game's first tap, if there was one (tests).
    std::optional<double> startTime() const { return m_start; }

private:
    struct Card {
        QPointer<platform::Group> card;
        QPointer<platform::Group> face;
        QPointer<platform::Button> button;
        int faceNumber = 0;
        bool gone = false;
    };

    void build();
    void chooseLevel();
    void startGame();
    void turn(std::size_t index);
    void comparePair();
    void turnDownShown();
    void win();
    /// Turns a card over: shrinks it, shows or hides its face, grows it back.
    void flip(Card &card, bool showFace, double halfMs, std::function<void()> done);

    Context &m_ctx;
    std::vector<int> m_deck;
    std::vector<Card> m_cards;
    std::optional<double> m_start;
    int m_up = 0;
    int m_finished = 0;
    int m_game = 0; // counts games, so that a timer of an earlier game does nothing
};

} // namespace vastelo
