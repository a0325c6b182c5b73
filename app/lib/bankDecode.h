#pragma once

#include "lib/question.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace vastelo {

/// Decodes the text of a question bank, a strict JSON array of question records, straight into
/// records: each element that is an object gives the record Question::fromJson() gives for it
/// (same typed fields, same toJson()), other elements are skipped. Nothing when the text is not
/// strict JSON or not an array.
///
/// Much faster than a QJsonDocument followed by Question::fromJson(), since no JSON object is
/// built for the fields that the typed members hold.
std::optional<std::vector<Question>> decodeBank(const QByteArray &json);

} // namespace vastelo
