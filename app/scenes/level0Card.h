#pragma once

#include "lib/globals.h"
#include "platform/display.h"

namespace vastelo {

/// What one book card of the book list shows.
struct BookCardSpec {
    CategoryRecord book;     ///< the book's first category record
    double centreY = 0;      ///< the card's centre in the scrolling content
    double height = 83.3;    ///< the card height h (83.3 r)
    double aspect = 1;       ///< aspectFactor, for vertical sizes
    bool lastOpened = false; ///< the book last opened in this category: drawn with a border
    int percent = 0;         ///< progress of the book, 0..100
    bool showCode = false;   ///< desktop build: the chapter code at the card's right end
};

/// Draws one book card into `parent` (the scroll view's content): shadow, card, border,
/// title and subtitle fitted to the card, progress track with its fill and percentage, and
/// on top of them all an invisible rounded touch target as large as the card, which is
/// returned so that the caller routes its touches. Everything is owned by `parent`.
///
/// Objects a test looks for are named after the book title C: "bookCard:C" (the target),
/// "progressFill:C" (only when the fill has a length), "lastOpenedBorder:C".
platform::RoundedRect *drawBookCard(const Globals &g, platform::Group *parent,
                                    const BookCardSpec &spec);

/// The colour a pressed card target shows, and the clear colour it rests in.
platform::Color pressedCardColor(const Globals &g);
platform::Color restingCardColor();

} // namespace vastelo
