#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Store;

namespace vastelo::settingKeys {

/// An on/off option of the settings screen and the key file that keeps it. Some options use
/// 0 for "on": the option is on unless its key equals `offValue` (or, for those that are off
/// unless set, on when it differs from `offValue`); see isOn().
struct Checkbox {
    QString label;
    QString key;
    QString onValue, offValue;
};

/// Rows 5 to 9 of the settings screen in order: random question order, wrong answers to the
/// hearts, moving on by itself, random option order, showing the right answers.
const std::vector<Checkbox> &checkboxes();

/// Whether the option is on for the key's stored text: every value but the "off" one means on
/// (compared as numbers when both are numbers, as texts otherwise).
bool isOn(const Checkbox &option, const QString &stored);

/// Writes the option's on or off value.
void setOn(Store &store, const Checkbox &option, bool on);

/// Dark mode (row 4): `page07_mode11` "0.95" on, "0" off; on when the key is not 0.
inline const QString kDarkModeKey = QStringLiteral("page07_mode11");
bool darkModeOn(Store &store);
/// Stores the mode and returns the new `mainBgColor`, |1 - value|.
double setDarkMode(Store &store, bool on);

/// Row 7's two labels; type 2 moves on only after a right answer.
QString autoNextLabel(const QString &autoNextQuestionType);
/// Switches `autoNextQuestionType` between "1" and "2" (anything but 1 becomes 1) and returns
/// the new label.
QString switchAutoNextType(Store &store);

/// The quiz sizes offered by the wheel: "10", "20", ... "100".
QStringList quizNumbers();
/// The wheel's start row (from 0) for the stored size; row 8 (80) when it is none of them.
int quizNumberIndex(const QString &stored);

/// The first build of the screen: `autoNextQuestionType` "0" becomes "1" and
/// `setting_quiz_number` "0" becomes "80". Other values are left as they are.
void prepare(Store &store);

} // namespace vastelo::settingKeys
