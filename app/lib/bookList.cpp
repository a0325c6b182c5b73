#include "lib/bookList.h"

#include <algorithm>
#include <cmath>

namespace vastelo::bookList {

namespace {
constexpr int kRowsBeforeScroll = 8;
constexpr double kTrackLength = 239;
constexpr double kDragLimit = 10;
// The theme whose red is 253/255 gets a turquoise fill instead of its own light shade.
constexpr double kTurquoiseRedLow = 0.99215, kTurquoiseRedHigh = 0.99216;
const platform::Color kTurquoise = platform::Color::rgb255(64, 208, 200);
const platform::Color kDarkFill = platform::Color::rgb255(74, 144, 226);
} // namespace

int storedCategoryRow(const QStringList &titles, const QString &storedSelect0)
{
    return int(titles.indexOf(storedSelect0));
}

bool scrollsToRow(int row)
{
    return row >= kRowsBeforeScroll;
}

std::vector<CategoryRecord> booksOf(const std::vector<CategoryRecord> &table,
                                    const QString &category)
{
    std::vector<CategoryRecord> books;
    const CategoryRecord *previous = nullptr;
    for (const CategoryRecord &r : table) {
        const bool sameRun = previous && previous->B == r.B && previous->C == r.C;
        if (!sameRun && r.B == category)
            books.push_back(r);
        previous = &r;
    }
    return books;
}

QStringList titlesOf(const std::vector<CategoryRecord> &books)
{
    QStringList titles;
    for (const CategoryRecord &b : books)
        titles.push_back(b.C);
    return titles;
}

QString starFileName(const QString &chapterCode)
{
    return chapterCode + QStringLiteral("_starCount.json");
}

int progressPercent(const std::optional<QJsonValue> &starFile)
{
    if (!starFile || !starFile->isObject())
        return 0;
    const QJsonObject o = starFile->toObject();
    const QJsonValue stars = o.value(QStringLiteral("starCount"));
    const QJsonValue all = o.value(QStringLiteral("allStarCount"));
    if (!stars.isDouble() || !all.isDouble() || !(all.toDouble() > 0))
        return 0;
    const double p = std::floor(stars.toDouble() * 100 / all.toDouble());
    if (!std::isfinite(p))
        return 0;
    return int(std::clamp(p, 0.0, 100.0));
}

double progressFillLength(int percent)
{
    const int drawn = (percent == 1 || percent == 2) ? 3 : percent;
    return kTrackLength / 100 * drawn;
}

QString percentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

platform::Color lightShade(platform::Color c)
{
    auto up = [](double v) { return v + (1 - v) / 3; };
    return {up(c.r), up(c.g), up(c.b), c.a};
}

platform::Color progressFillColor(double rgb1, double rgb2, double rgb3, bool dark)
{
    if (dark)
        return kDarkFill;
    if (rgb1 > kTurquoiseRedLow && rgb1 < kTurquoiseRedHigh)
        return kTurquoise;
    return lightShade({rgb1, rgb2, rgb3, 1});
}

QString lastOpenedBook(const std::optional<QJsonValue> &select1Json, const QString &category)
{
    if (!select1Json || !select1Json->isObject())
        return QString();
    const QJsonValue book = select1Json->toObject().value(category);
    return book.isString() ? book.toString() : QString();
}

QJsonObject withOpenedBook(const std::optional<QJsonValue> &select1Json, const QString &category,
                           const QString &book)
{
    QJsonObject o;
    if (select1Json && select1Json->isObject())
        o = select1Json->toObject();
    o.insert(category, book);
    return o;
}

bool asksForRating(double visit, const QString &androidPackage, const QString &iosAppId)
{
    const bool atThreshold = visit == 100 || visit == 300 || visit == 500 || visit == 2500;
    return atThreshold && !androidPackage.isEmpty() && !iosAppId.isEmpty();
}

bool dragScrolls(double yStart, double y)
{
    return std::abs(y - yStart) > kDragLimit;
}

double fitBookTitle(double startSize, double cardHeight, const HeightAt &heightAt)
{
    double size = startSize;
    for (int i = 0; i < 15 && heightAt(size) > 0.3 * cardHeight; ++i)
        size -= 0.5;
    for (int i = 0; i < 10 && heightAt(size) > 0.45 * cardHeight; ++i)
        size -= 1;
    return size;
}

double fitBookSubtitle(double cardHeight, const HeightAt &heightAt)
{
    double size = 9.6;
    for (int i = 0; i < 15 && heightAt(size) > 0.3 * cardHeight; ++i)
        size -= 0.5;
    return size;
}

} // namespace vastelo::bookList
