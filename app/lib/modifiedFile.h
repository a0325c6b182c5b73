#pragma once

#include <QJsonObject>

namespace vastelo::modifiedFile {

/// The corrections built into the app: a question override map from question id to the
/// fields that replace the bank's (any of QQ, Q, A..F, R, RR, SE, Link). The quiz launch lays
/// it over a book's questions before it matches explanations. A fresh map on every call.
QJsonObject mainInfo();

} // namespace vastelo::modifiedFile
