#pragma once

#include "lib/globals.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class Store;

namespace vastelo::appearance {

/// Stars that open one more item of a grid.
inline constexpr int kUnlockStep = 400;
/// Items open from the start: the first five colours and the first star icon.
inline constexpr int kFreeColours = 5;
inline constexpr int kFreeIcons = 1;
inline constexpr int kIconCount = 21;

/// A theme colour as red, green and blue fractions.
struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

/// `v` cut (not rounded) to three decimals: floor(v x 1000) / 1000.
double truncate3(double v);

/// The 25 theme colours in their order, every component already cut to three decimals.
const std::vector<Rgb> &palette();

/// The star total: over the category records in order, the `starCount` of the file
/// P + "_starCount.json" (a missing file, or one without a numeric `starCount`, adds nothing;
/// a P shared by several records counts once per record), plus the key files `rewardStarNum`
/// and `rewardStarNum1` (text that is not a number adds nothing). Creates the two key files
/// with "0" when missing, as every key read does.
double starTotal(Store &store, const std::vector<CategoryRecord> &records);

/// The stars at which item `i` (from 1) of a grid with `freeItems` open items opens; 0 for the
/// free items.
int unlockPrice(int i, int freeItems);

/// The items of a grid of `count` items (numbered from 1) split into the open and the locked
/// ones, each in order: item i (past the free ones) is locked while `total` is below
/// (i - freeItems) x kUnlockStep.
struct GridSplit {
    std::vector<int> open, locked;
};
GridSplit splitGrid(int count, int freeItems, double total);

/// The number (from 1) of the palette colour whose three components equal `current` exactly;
/// nothing when none does (a start colour with more decimals marks no colour).
std::optional<int> selectedColour(const Rgb &current);

/// The picture of star icon `i` (from 1): ":/images/star" + (2 i - 1) + ".png".
QString starIconPicture(int i);

} // namespace vastelo::appearance
