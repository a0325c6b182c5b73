// The proofreading checks of the desktop build and its per-chapter answer key. Each check is a
// plain function on one record, so the chapter list, the makers' bank tool and the tests run
// the same rule; each fault carries a stable name next to the alert text the app shows.
#pragma once

#include "bank/question.h"

#include <QString>
#include <vector>

namespace vastelo::proofreading {

// One failed check: `rule` is stable ("option-too-long"); `message` is the alert's text.
struct ProofFault {
    QString rule;
    QString message;
    QChar letter; ///< the option letter for the option checks, null otherwise
    /// A form the app supports (a question continuing the one before it, which the chapter
    /// list leaves out) that the proofreader confirms rather than mends.
    bool notice = false;
};

/// Options longer than this many UTF-8 bytes are flagged.
constexpr int kMaxOptionBytes = 440;

/// "題目有<承上題>": the question depends on the one before it.
bool continuesPrevious(const Question &q);
/// "沒有答案": the question has options but R is absent, empty, "?" or holds a space.
bool lacksAnswer(const Question &q);
/// "題目有<1.回答 2.題>": the text holds both "回答" and "題", a prompt left from a paper.
bool holdsAnswerPrompt(const Question &q);
/// "選項X的字數太多": the option is longer than kMaxOptionBytes.
bool optionTooLong(const QString &option);
/// "②②" and "①①": a doubled circled digit, left when a paper's numbering was copied in.
bool holdsDoubledTwo(const QString &option);
bool holdsDoubledOne(const QString &option);
/// "題目有<U+F02D>": a private-use character of a symbol font in the text.
bool holdsPrivateUse(const Question &q);

/// Every check in the order the desktop chapter list runs them: the question checks, then for
/// each option letter A to E its length, "②②" and "①①", then the private-use character
/// (at most once). Empty for a clean question.
std::vector<ProofFault> checkQuestion(const Question &q);

/// A chapter's answer key as the desktop stars panel shows it: every question of the bank list
/// counts a position, one without R adds nothing, a "承上題" question shows "#"; ten answers
/// a line, answers two spaces apart, letters and "#" in full width; "沒有答案" when empty.
QString answerKey(const std::vector<Question> &chapter);

} // namespace vastelo::proofreading
