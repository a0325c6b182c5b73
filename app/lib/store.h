#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

/// Text of a number as the store writes it: rounded to 14 significant digits, in plain
/// decimal notation without exponent. A whole number has no decimal point (20190603 gives
/// "20190603", 1e15 gives "1000000000000000"), a fraction its decimals without trailing
/// zeros (0.95 gives "0.95"). Minus zero gives "0". Not-a-number and the infinities have no
/// decimal form and give "nan", "inf" and "-inf", which parseNumber() does not accept.
QString formatNumber(double value);

/// The number in `text`: decimal text with optional sign, fraction and exponent, surrounding
/// white space allowed. Anything else, and a value too large for a double, gives nothing.
std::optional<double> parseNumber(const QString &text);

/// Compact JSON text of `value`, numbers written as formatNumber() writes them (numbers that
/// have no decimal form as null), texts as UTF-8 with the escapes JSON needs.
QByteArray encodeJson(const QJsonValue &value);

/// The app's persistent state: key files and JSON table files directly in the documents
/// directory, which the caller creates and which must outlive the store.
///
/// Every read goes to the file and every write replaces the file atomically before it
/// returns, so a following read anywhere sees the new value and a failed write (full disk,
/// crash) leaves the old content. Failures are logged and absorbed, never raised.
///
/// A key or file name must be a plain file name: names that are empty, ".", "..", or hold
/// '/', '\\' or NUL are refused (logged; a write does nothing, a read gives the missing
/// value without creating anything), because some names are formed from outside input.
class Store {
public:
    explicit Store(QString documentsDir);

    const QString &documentsDir() const { return m_dir; }

    /// Replaces the key file's content with `value`, byte for byte as UTF-8.
    void writeKeyFile(const QString &key, const QString &value);
    /// Replaces the key file's content with formatNumber(value).
    void writeKeyFile(const QString &key, double value);
    /// The whole content of the key file. A missing key file is created with "0" and reads
    /// "0"; a key file that cannot be read also reads "0".
    QString readKeyFile(const QString &key);
    /// readKeyFile(key) read as a number: nothing for text that is not a number (such a key
    /// never equals 0). A missing key is created with "0" and reads 0.
    std::optional<double> readKeyNumber(const QString &key);

    /// Writes `table` as the whole content of the JSON file `fileName` (".json" included).
    /// Nothing (or a JSON null) writes null, which later loads as nothing.
    void saveJsonTable(const std::optional<QJsonValue> &table, const QString &fileName);
    /// The table in the JSON file; nothing when the file is missing or holds null. A file
    /// that exists but does not decode also loads as nothing, after being renamed to
    /// fileName + ".corrupt-" + a time stamp so that the next save cannot destroy it.
    std::optional<QJsonValue> loadJsonTable(const QString &fileName);

private:
    std::optional<QString> pathOf(const QString &name) const;
    bool writeFile(const QString &path, const QByteArray &bytes) const;
    void moveAside(const QString &path) const;

    QString m_dir;
};
