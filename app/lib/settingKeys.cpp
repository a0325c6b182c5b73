#include "lib/settingKeys.h"

#include "lib/store.h"

#include <cmath>

namespace vastelo::settingKeys {

namespace {
const QString kAutoNextType = QStringLiteral("autoNextQuestionType");
const QString kQuizNumber = QStringLiteral("setting_quiz_number");

bool sameValue(const QString &a, const QString &b)
{
    const auto x = parseNumber(a), y = parseNumber(b);
    if (x && y)
        return *x == *y;
    return a == b;
}
} // namespace

const std::vector<Checkbox> &checkboxes()
{
    static const std::vector<Checkbox> rows{
        {QStringLiteral("隨機順序出題"), QStringLiteral("setting_random"), "0", "1"},
        {QStringLiteral("自動將答錯的題目加到愛心"), QStringLiteral("autoSaveWrong"), "1", "0"},
        {QStringLiteral("答題後自動跳到下一題"), QStringLiteral("autoNextQuestion"), "1", "0"},
        {QStringLiteral("隨機選項順序"), QStringLiteral("setting_random_answer"), "0", "1"},
        {QStringLiteral("直接顯示正確答案"), QStringLiteral("setting_showAnswer"), "1", "0"},
    };
    return rows;
}

bool isOn(const Checkbox &option, const QString &stored)
{
    return !sameValue(stored, option.offValue);
}

void setOn(Store &store, const Checkbox &option, bool on)
{
    store.writeKeyFile(option.key, on ? option.onValue : option.offValue);
}

bool darkModeOn(Store &store)
{
    return !sameValue(store.readKeyFile(kDarkModeKey), QStringLiteral("0"));
}

double setDarkMode(Store &store, bool on)
{
    store.writeKeyFile(kDarkModeKey, on ? QStringLiteral("0.95") : QStringLiteral("0"));
    return on ? std::abs(1 - 0.95) : 1.0;
}

QString autoNextLabel(const QString &autoNextQuestionType)
{
    return sameValue(autoNextQuestionType, QStringLiteral("2"))
               ? QStringLiteral("答對時自動跳到下一題")
               : QStringLiteral("答題後自動跳到下一題");
}

QString switchAutoNextType(Store &store)
{
    const bool wasOne = sameValue(store.readKeyFile(kAutoNextType), QStringLiteral("1"));
    const QString next = wasOne ? QStringLiteral("2") : QStringLiteral("1");
    store.writeKeyFile(kAutoNextType, next);
    return autoNextLabel(next);
}

QStringList quizNumbers()
{
    QStringList out;
    for (int n = 10; n <= 100; n += 10)
        out << QString::number(n);
    return out;
}

int quizNumberIndex(const QString &stored)
{
    const QStringList values = quizNumbers();
    for (int i = 0; i < values.size(); ++i) {
        if (sameValue(stored, values[i]))
            return i;
    }
    return 7;
}

void prepare(Store &store)
{
    if (sameValue(store.readKeyFile(kAutoNextType), QStringLiteral("0")))
        store.writeKeyFile(kAutoNextType, QStringLiteral("1"));
    if (sameValue(store.readKeyFile(kQuizNumber), QStringLiteral("0")))
        store.writeKeyFile(kQuizNumber, QStringLiteral("80"));
}

} // namespace vastelo::settingKeys
