#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace bench {

/// One synthetic question bank: its key and its JSON text, an array of question records in
/// the layout of the embedded banks.
struct SyntheticBank {
    QString key;
    QByteArray json;
    int questions = 0;
};

/// The banks that one chapter-list visit decodes, at the app's scale times `scale`: one trade
/// bank, the two common-subject banks and the 28 entrance-exam banks, about 1 MB of JSON per
/// unit of scale with the entrance-exam banks about half of it. Records carry Q, A to D,
/// sometimes E and F, R, Z and N (a serial N and no Z in the entrance-exam banks), QQ, RR,
/// Link, SE and 科目, with Traditional Chinese text. The same seed gives the same bytes.
std::vector<SyntheticBank> generateBanks(int scale = 1, std::uint32_t seed = 20190603);

/// A trade bank whose compact JSON text (as the store writes it) is about `bytes` long.
QJsonArray generateTradeTable(qsizetype bytes, std::uint32_t seed = 20190603);

/// The sum of the banks' JSON sizes.
qsizetype totalBytes(const std::vector<SyntheticBank> &banks);

} // namespace bench
