// The bank file format: a JSON array of question records, written one record a line with the
// fields in the order the makers read them (Q, the options, R, Z, N, then the optional fields),
// so that a bank written by a tool diffs line by line against the one before it.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vastelo::bankformat {

/// The record fields in the order a bank file writes them; fields outside it follow in
/// alphabetical order.
const QStringList &fieldOrder();

/// The bank's JSON text: "[", one record a line, "]". Texts are written as UTF-8, not escaped.
QByteArray writeBank(const QJsonArray &records);

/// The app's identifier of a record: `N`, prefixed by the paper key and "_" for the records of
/// an entrance-exam paper (which carry a serial N and no Z).
QString questionId(const QJsonObject &record, const QString &paperKey);

/// The paper key a bank file stands for when its name (without folder and ".json") is one of
/// the entrance-exam keys; empty for every other bank.
QString paperKeyOf(const QString &fileName);

} // namespace vastelo::bankformat
