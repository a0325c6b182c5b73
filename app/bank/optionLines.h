// The option letters of an explanation under a shuffled option order. The question screen
// shows explanations through these two steps, and the bank check runs them over every order
// to find explanations that would read wrong; so they live with the question rules.
#pragma once

#include <QString>
#include <vector>

namespace vastelo {

/// The explanation text with the options' letters in parentheses rewritten from record letters
/// to the letters they are shown with: `optionOrder` holds, per display position, the option's
/// index in the record (1 is `A`). "(X)", X the record letter shown at position p, becomes the
/// display letter of p in parentheses. All positions are rewritten at once, so a letter that
/// was just written is never rewritten again.
QString rewriteOptionLetters(const QString &text, const std::vector<int> &optionOrder);

/// The explanation text with its option lines in display order, for a question of
/// `optionCount` options: for "(A)", "(B)", ... in turn, the first one in the text, with what
/// follows it up to and including the next line break (a line break is added at the end of
/// the text), is cut out; the pieces, in letter order, go where the last one was cut.
QString reorderOptionLines(const QString &text, int optionCount);

} // namespace vastelo
