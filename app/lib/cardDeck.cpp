#include "lib/cardDeck.h"

#include "lib/store.h"

#include <cmath>

namespace vastelo::cardDeck {

const std::array<Level, 3> &levels()
{
    static const std::array<Level, 3> table{{
        {QStringLiteral("簡單"), QStringLiteral("cardGameRecordEasy"), 20, 1},
        {QStringLiteral("中等"), QStringLiteral("cardGameRecordNormal"), 30, 2},
        {QStringLiteral("困難"), QStringLiteral("cardGameRecordHard"), 40, 3},
    }};
    return table;
}

const Level *level(int n)
{
    if (n < 1 || n > int(levels().size()))
        return nullptr;
    return &levels()[std::size_t(n - 1)];
}

std::vector<int> deal(int cards, const RandomInt &randomInt)
{
    std::vector<int> faces;
    for (int k = 1; k <= kFaces; ++k)
        faces.push_back(k);
    shuffleTable(faces, randomInt);
    faces.resize(std::size_t(std::clamp(cards / 2, 0, kFaces)));
    std::vector<int> deck = faces;
    deck.insert(deck.end(), faces.begin(), faces.end());
    shuffleTable(deck, randomInt);
    return deck;
}

double elapsedSeconds(double startMs, double nowMs)
{
    return std::floor(std::max(0.0, nowMs - startMs) / 10) / 100;
}

QString timeText(double seconds)
{
    return QString::number(seconds, 'f', 2);
}

bool isNewRecord(const QString &record, double seconds)
{
    const std::optional<double> best = parseNumber(record);
    if (!best || *best <= 0)
        return true;
    // Both sides as they are written, so that a time equal to the stored record is not new.
    return parseNumber(timeText(seconds)).value_or(seconds) < *best;
}

Win bookWin(Store &store, const Level &level, double seconds)
{
    Win w;
    w.message = QStringLiteral("使用時間 ") + timeText(seconds) + QStringLiteral(" 秒");
    w.newRecord = isNewRecord(store.readKeyFile(level.recordKey), seconds);
    if (w.newRecord) {
        w.message += QStringLiteral(" (新紀錄)");
        store.writeKeyFile(level.recordKey, timeText(seconds));
    }
    const double before = store.readKeyNumber(QStringLiteral("rewardStarNum1")).value_or(0);
    store.writeKeyFile(QStringLiteral("rewardStarNum1"), before + level.stars);
    return w;
}

bool canTurn(int cardsUp, bool faceShown, double xScale)
{
    return cardsUp < 2 && !faceShown && xScale > 0.98;
}

std::optional<std::pair<int, int>> firstShownPair(const std::vector<bool> &shown)
{
    int first = -1;
    for (int i = 0; i < int(shown.size()); ++i) {
        if (!shown[std::size_t(i)])
            continue;
        if (first < 0)
            first = i;
        else
            return std::make_pair(first, i);
    }
    return std::nullopt;
}

Point cardCentre(int k, double top)
{
    const int col = (k - 1) % 5, row = (k - 1) / 5;
    return {160 + (col - 2) * 56.0, top + 35 + 47.0 * row};
}

} // namespace vastelo::cardDeck
