#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vastelo {

/// One question of a bank, a user's quiz or an override. The fields carry the banks' names.
/// Fields the app does not know, and the JSON types of `N` and `Z` (a bank may write them as
/// numbers), survive a load and a save unchanged.
struct Question {
    QString Q;
    QString A, B, C, D;
    std::optional<QString> E, F; ///< further options, when the record has them
    QString R;                   ///< answer letters; "#" marks a deleted question
    QString Z;                   ///< chapter code as text
    QString N;                   ///< question identifier as text
    std::optional<QString> QQ, RR, Link, subject /* 科目 */, EN;
    std::optional<double> SE;
    // Fields the app adds at run time: the quiz of a custom chapter, the question whose
    // explanation this one shares, the title carried by the first question of a user's quiz.
    std::optional<QString> Y, From, fileName;

    /// Reads a record, checking each field's type; a number where text is expected is taken as
    /// its decimal text.
    static Question fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    /// The option text for a letter 'A'..'F' (empty when absent).
    QString option(QChar letter) const;
    /// Applies the fields present in an override entry (QQ, Q, A..F, R, RR, SE, Link).
    void applyOverride(const QJsonObject &o);

    /// For decoders that fill the typed fields themselves: the record's fields that toJson()
    /// cannot give back from them, i.e. unknown fields, fields whose JSON type is not text
    /// (a number N, a number or empty Z), and an SE written as text. With the typed fields set
    /// as fromJson() sets them, toJson() then gives what it gives for the whole record.
    void setExtraFields(QJsonObject extra) { m_rest = std::move(extra); }

private:
    QJsonObject m_rest; ///< the record as read, for what the typed fields do not hold
};

/// The text of a JSON value that may be a text or a number; empty for anything else.
QString jsonText(const QJsonValue &v);

} // namespace vastelo
