#pragma once

#include "lib/globals.h"
#include "platform/display.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The rules of the category menu and the book list, as plain functions on plain data, so that
// the screens only draw and route touches.

namespace vastelo::bookList {

// ---- Category menu ----

/// Position (0-based) of the row whose title equals the stored `select0`; -1 when no row does
/// (nothing chosen yet, or a category that is no longer offered).
int storedCategoryRow(const QStringList &titles, const QString &storedSelect0);

/// Whether the menu scrolls to the highlighted row: when it lies beyond the eighth row.
bool scrollsToRow(int row);

// ---- Books of a category ----

/// The books of `category`: for each run of consecutive records of `table` with equal B and
/// C and B equal to `category`, the run's first record, in table order.
std::vector<CategoryRecord> booksOf(const std::vector<CategoryRecord> &table,
                                    const QString &category);

/// The titles (C) of `books`, in order: the shared value `bookList`.
QStringList titlesOf(const std::vector<CategoryRecord> &books);

/// Name of a book's star file: the chapter code P of its first record + "_starCount.json".
QString starFileName(const QString &chapterCode);

// ---- Progress of a book ----

/// The book's progress in percent from its star file as loaded (nothing when absent): the
/// whole part of starCount x 100 / allStarCount; 0 when there is no file, no numeric
/// `starCount`, or `allStarCount` is not a positive number. A file whose figures give less
/// than 0 or more than 100 (only a damaged file can) counts as 0 or 100.
int progressPercent(const std::optional<QJsonValue> &starFile);

/// Length of the progress fill on its 239-unit track: 2.39 x p, where a p of 1 or 2 is drawn
/// as 3 so that a started book shows a visible bar.
double progressFillLength(int percent);

/// The text beside the track: "42%".
QString percentText(int percent);

/// A light shade of a colour: a third of the way towards white.
platform::Color lightShade(platform::Color c);

/// The colour of the progress fill: in dark mode a fixed blue; otherwise a light shade of the
/// theme colour, except a fixed turquoise for the theme whose red is 253/255 (from 0.99215
/// to 0.99216), where the shade would barely show.
platform::Color progressFillColor(double rgb1, double rgb2, double rgb3, bool dark);

// ---- Last opened book ----

/// The book that "select1.json" (as loaded; nothing when absent) names for `category`: the
/// card with the border. Empty when the file is absent, not an object, or has no text entry
/// for the category.
QString lastOpenedBook(const std::optional<QJsonValue> &select1Json, const QString &category);

/// "select1.json" after `book` was opened in `category`: the loaded object (a fresh one when
/// the file is absent or not an object) with the category's entry set to the book; the other
/// categories' entries are kept.
QJsonObject withOpenedBook(const std::optional<QJsonValue> &select1Json, const QString &category,
                           const QString &book);

// ---- Visits ----

/// Whether the `visit`-th build of the book list asks for a rating: at 100, 300, 500 and 2500,
/// and only when both store identifiers are set.
bool asksForRating(double visit, const QString &androidPackage, const QString &iosAppId);

/// What accepting the rating prompt adds to the visit count.
constexpr double kRatingBonus = 500;

// ---- Touches on a card ----

/// Whether a touch that went down at `yStart` and is now at `y` is a scroll rather than a
/// press of the card: it moved more than 10 units vertically.
bool dragScrolls(double yStart, double y);

// ---- Card text fitting ----

/// Height of a text when drawn at the given font size.
using HeightAt = std::function<double(double size)>;

/// Font size of a book title on a card of height `cardHeight`, starting at `startSize`: up to
/// 15 times, while taller than 0.3 x cardHeight, 0.5 smaller; then up to 10 times, while still
/// taller than 0.45 x cardHeight, 1 smaller.
double fitBookTitle(double startSize, double cardHeight, const HeightAt &heightAt);

/// Font size of a subtitle: from 9.6, up to 15 times, while taller than 0.3 x cardHeight,
/// 0.5 smaller.
double fitBookSubtitle(double cardHeight, const HeightAt &heightAt);

} // namespace vastelo::bookList
