#include "lib/appearance.h"

#include "lib/store.h"

#include <cmath>

namespace vastelo::appearance {

namespace {
// The palette as the makers chose it; palette() cuts the components on first use.
constexpr std::array<std::array<double, 3>, 25> kColours{{
    {0.992, 0.584, 0.729}, {0.349, 0.843, 0.87},  {0.349, 0.615, 0.87},  {0.996, 0.588, 0.584},
    {0.67, 0.513, 0.964},  {0.992, 0.419, 0.419}, {1, 0.721, 0.141},     {1, 0.611, 0.141},
    {0.47, 0.533, 0.921},  {0.223, 0.678, 0.427}, {0.894, 0.698, 0.721}, {0.8, 0.564, 0.964},
    {0.392, 0.862, 0.65},  {0.737, 0.384, 0.603}, {0.68, 0.425, 0.23},   {0.7, 0.845, 0.232},
    {0.751, 0.693, 0.548}, {0.528, 0.81, 0.948},  {0.407, 0.579, 0.76},  {1, 0.785, 0.158},
    {1, 0.314, 0.578},     {0.583, 0.534, 0.37},  {0.618, 0.391, 0.515}, {0.665, 0.232, 0.197},
    {0.833, 0.708, 0.209},
}};
} // namespace

double truncate3(double v)
{
    // A small tolerance keeps values such as 0.87, which a double holds as 0.86999..., at
    // their written three decimals instead of dropping to 0.869.
    return std::floor(v * 1000 + 1e-7) / 1000;
}

const std::vector<Rgb> &palette()
{
    static const std::vector<Rgb> colours = [] {
        std::vector<Rgb> out;
        for (const auto &c : kColours)
            out.push_back(Rgb{truncate3(c[0]), truncate3(c[1]), truncate3(c[2])});
        return out;
    }();
    return colours;
}

double starTotal(Store &store, const std::vector<CategoryRecord> &records)
{
    double total = 0;
    for (const CategoryRecord &rec : records) {
        const auto file = store.loadJsonTable(rec.P + QStringLiteral("_starCount.json"));
        if (!file || !file->isObject())
            continue;
        const QJsonValue count = file->toObject().value(QStringLiteral("starCount"));
        if (count.isDouble())
            total += count.toDouble();
    }
    total += store.readKeyNumber(QStringLiteral("rewardStarNum")).value_or(0);
    total += store.readKeyNumber(QStringLiteral("rewardStarNum1")).value_or(0);
    return total;
}

int unlockPrice(int i, int freeItems)
{
    return std::max(0, i - freeItems) * kUnlockStep;
}

GridSplit splitGrid(int count, int freeItems, double total)
{
    GridSplit out;
    for (int i = 1; i <= count; ++i) {
        // The free items stay open whatever the total, even one that reads below 0.
        if (i > freeItems && total < double(i - freeItems) * kUnlockStep)
            out.locked.push_back(i);
        else
            out.open.push_back(i);
    }
    return out;
}

std::optional<int> selectedColour(const Rgb &current)
{
    const std::vector<Rgb> &p = palette();
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == current)
            return int(i) + 1;
    }
    return std::nullopt;
}

QString starIconPicture(int i)
{
    return QStringLiteral(":/images/star%1.png").arg(2 * i - 1);
}

} // namespace vastelo::appearance
