#pragma once

#include "lib/launchQuiz.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class Store;

namespace vastelo::cardDeck {

/// One level of the card game.
struct Level {
    QString title;
    QString recordKey; ///< key file of the best time in seconds ("0": no record yet)
    int cards = 0;
    int stars = 0; ///< added to `rewardStarNum1` for a finished game
};

/// Levels 1 ("簡單") to 3 ("困難"); `level(n)` is null outside 1..3.
const std::array<Level, 3> &levels();
const Level *level(int n);

/// Faces 1 to 20; face k shows the star picture of star icon k.
inline constexpr int kFaces = 20;

/// The deck of a game of `cards` cards (even, at most 2 x kFaces): the faces 1..20 shuffled,
/// the first cards / 2 kept, the kept list followed by a copy of itself, the whole shuffled.
/// Every kept face is in the deck exactly twice. Shuffles as shuffleTable does.
std::vector<int> deal(int cards, const RandomInt &randomInt);

/// Seconds from `startMs` to `nowMs` cut to hundredths: floor(ms / 10) / 100.
double elapsedSeconds(double startMs, double nowMs);

/// A time of seconds as the record keys and the messages hold it: two decimals ("12.30").
QString timeText(double seconds);

/// Whether `seconds` sets a new record over `record` (the key's text): when there is no
/// record yet ("0", or text that is not a positive number) or the time is strictly less.
bool isNewRecord(const QString &record, double seconds);

/// What winning a game stores and says.
struct Win {
    QString message; ///< "使用時間 " + time + " 秒", + " (新紀錄)" for a new record
    bool newRecord = false;
};
/// Books a won game of `level`: writes the time to the level's record key when it is a new
/// record, adds the level's stars to `rewardStarNum1` in every case, and returns the message.
Win bookWin(Store &store, const Level &level, double seconds);

/// Whether a tapped card may turn up: fewer than two cards are up in this turn, its face is
/// hidden and it is not being animated (its horizontal scale is above 0.98).
bool canTurn(int cardsUp, bool faceShown, double xScale);

/// The first two positions of `shown` (in deck order) that are true; nothing when fewer than
/// two are.
std::optional<std::pair<int, int>> firstShownPair(const std::vector<bool> &shown);

/// The centre of card `k` (from 1) on the board: five columns 56 apart centred on x = 160,
/// rows 47 apart, the first row's centre 35 below the top bar's bottom edge `top`.
struct Point {
    double x = 0, y = 0;
};
Point cardCentre(int k, double top);

} // namespace vastelo::cardDeck
