/*
 * Flags questions that need a proofreader's eye and builds the answer key of a chapter.
 * checkQuestion() runs the single checks in a fixed order and collects a fault for each that hits;
 * answerKey() shares continuesPrevious() with it, so both treat the same questions as
 * continuations.
 */
#include "bank/proofreading.h"

namespace vastelo::proofreading {

namespace {
const QString kContinues = QStringLiteral("承上題");
const QChar kPrivateUse(0xF02D);
} // namespace

bool continuesPrevious(const Question &q)
{
    return q.Q.contains(kContinues);
}

// An empty A is taken to mean a question without options, which needs no answer. An R such as "A
// B" is flagged for its space.
bool lacksAnswer(const Question &q)
{
    return !q.A.isEmpty() &&
           (q.R.isEmpty() || q.R == QLatin1String("?") || q.R.contains(QLatin1Char(' ')));
}

bool holdsAnswerPrompt(const Question &q)
{
    return q.Q.contains(QStringLiteral("回答")) && q.Q.contains(QStringLiteral("題"));
}

bool optionTooLong(const QString &option)
{
    // Counted in bytes, not characters: a Chinese character usually takes 3, so 146 of them (438)
    // pass and 147 (441) are flagged.
    return option.toUtf8().size() > kMaxOptionBytes;
}

bool holdsDoubledTwo(const QString &option)
{
    return option.contains(QStringLiteral("②②"));
}

bool holdsDoubledOne(const QString &option)
{
    return option.contains(QStringLiteral("①①"));
}

bool holdsPrivateUse(const Question &q)
{
    return q.Q.contains(kPrivateUse);
}

std::vector<ProofFault> checkQuestion(const Question &q)
{
    std::vector<ProofFault> faults;
    if (continuesPrevious(q))
        faults.push_back(
            {QStringLiteral("continues-previous"), QStringLiteral("題目有<承上題>"), {}, true});
    if (lacksAnswer(q))
        faults.push_back({QStringLiteral("no-answer"), QStringLiteral("沒有答案"), {}});
    if (holdsAnswerPrompt(q))
        faults.push_back(
            {QStringLiteral("answer-prompt"), QStringLiteral("題目有<1.回答 2.題>"), {}});
    // An absent E reads as an empty text, which none of the option checks flags.
    for (const QChar letter : QStringLiteral("ABCDE")) {
        const QString option = q.option(letter);
        if (optionTooLong(option))
            faults.push_back({QStringLiteral("option-too-long"),
                              QStringLiteral("選項%1的字數太多").arg(letter), letter});
        if (holdsDoubledTwo(option))
            faults.push_back({QStringLiteral("option-doubled-2"), QStringLiteral("②②"), letter});
        if (holdsDoubledOne(option))
            faults.push_back({QStringLiteral("option-doubled-1"), QStringLiteral("①①"), letter});
    }
    if (holdsPrivateUse(q))
        faults.push_back({QStringLiteral("private-use"),
                          QStringLiteral("題目有<") + kPrivateUse + QLatin1Char('>'),
                          {}});
    return faults;
}

QString answerKey(const std::vector<Question> &chapter)
{
    QString key;
    // `i` counts questions from 1, including those without an answer, so the line break comes
    // before the answers at positions 11, 21 and so on.
    for (std::size_t i = 1; i <= chapter.size(); ++i) {
        const Question &q = chapter[i - 1];
        const QString answer = continuesPrevious(q) ? QStringLiteral("#") : q.R;
        if (answer.isEmpty())
            continue;
        if (!key.isEmpty())
            key += i % 10 == 1 ? QStringLiteral("  \n\n") : QStringLiteral("  ");
        key += answer;
    }
    if (key.isEmpty())
        return QStringLiteral("沒有答案");
    static const QString half = QStringLiteral("ABCDE#");
    static const QString full = QStringLiteral("ＡＢＣＤＥ＃");
    // The two strings run in the same order, so a character's place in one finds its wide form in
    // the other: "AC" becomes "ＡＣ". Characters not listed, such as F or a space, stay as they are.
    for (QChar &c : key) {
        const int k = half.indexOf(c);
        if (k >= 0)
            c = full.at(k);
    }
    return key;
}

} // namespace vastelo::proofreading
