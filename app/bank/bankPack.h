#pragma once

#include "bank/question.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vastelo {

/// The question banks in a compact form made at build time from their JSON texts, so that a
/// bank becomes records without parsing text, converting UTF-8 or allocating per field: every
/// text of every bank stands once in one UTF-16 table, and a decoded record's texts point into
/// it (QString::fromRawData). A record decoded from the pack equals, field by field and in its
/// toJson(), the record Question::fromJson() makes of the JSON element it came from.
///
/// Layout (little-endian, each section starting at a multiple of 8 bytes): a header; the
/// banks (name, first record, record count), sorted by name; the records (a text index per
/// text field, 0 for absent; an index of the fields kept as JSON; SE); the texts (offset and
/// length in UTF-16 units, index 1 being the empty text); the kept fields' entries; the
/// UTF-16 table; the kept fields as compact JSON objects.
class BankPack {
public:
    /// The pack of `banks` (name, JSON array of records as the bank file holds it). Elements
    /// that are not objects are left out, as every reader of a bank skips them.
    static QByteArray encode(const std::vector<std::pair<QString, QJsonArray>> &banks);

    /// A view of the pack in `bytes`, which must stay unchanged and in place while the view and
    /// every record decoded from it live; the texts of the records are never copied. Nothing
    /// when the bytes are not a complete pack of this version or are not 2-byte aligned.
    static std::unique_ptr<BankPack> open(QByteArrayView bytes);

    /// The banks it holds, in name order.
    QStringList names() const;
    bool contains(const QString &name) const;
    /// The records of the bank `name` in bank order; nothing when the pack does not hold it or
    /// its entries point outside the pack.
    std::optional<std::vector<Question>> decode(const QString &name) const;

    BankPack(const BankPack &) = delete;
    BankPack &operator=(const BankPack &) = delete;

private:
    explicit BankPack(QByteArrayView bytes);
    QString text(quint32 index) const;
    const QJsonObject &keptFields(quint32 index) const;
    int bankIndex(const QString &name) const;

    QByteArrayView m_bytes;
    const char *m_banks = nullptr, *m_records = nullptr, *m_texts = nullptr, *m_kept = nullptr;
    const QChar *m_units = nullptr;
    const char *m_keptJson = nullptr;
    quint32 m_bankCount = 0, m_recordCount = 0, m_textCount = 0, m_keptCount = 0;
    /// The kept fields, parsed on first use and shared by every record that has the same.
    mutable std::vector<std::optional<QJsonObject>> m_keptObjects;
};

} // namespace vastelo
