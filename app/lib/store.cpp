#include "lib/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <string>

Q_LOGGING_CATEGORY(lcStore, "vastelo.store")

namespace {

constexpr int kSignificantDigits = 14;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the decimal grammar: [+-] digits [. digits] [(e|E) [+-] digits], with at least one
// digit before or after the point. Hexadecimal, "inf" and "nan" are not numbers here.
bool isDecimalText(const QByteArray &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    qsizetype mantissaDigits = 0;
    while (i < n && isAsciiDigit(s[i]))
        ++i, ++mantissaDigits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isAsciiDigit(s[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && isAsciiDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

// The text of formatNumber(), in ASCII.
std::string numberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return "0";
    // Whole numbers of up to 14 digits, the most common kind, are written as they are.
    if (std::abs(value) < 1e14 && value == std::trunc(value)) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return std::string(buf, res.ptr);
    }

    // Scientific form with 14 significant digits: "-d.ddddddddddddde+xx".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                   kSignificantDigits - 1);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePos; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const int count = static_cast<int>(digits.size());

    std::string text = negative ? "-" : "";
    if (exponent >= count - 1) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
    } else if (exponent >= 0) {
        text += digits.substr(0, exponent + 1);
        text += '.';
        text += digits.substr(exponent + 1);
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(utf8.constData() + runStart, utf8.size() - runStart);
    out += '"';
}

void appendJson(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d)) {
            const std::string text = numberText(d);
            out.append(text.data(), static_cast<qsizetype>(text.size()));
        } else {
            out += "null";
        }
        return;
    }
    case QJsonValue::String:
        appendJsonString(out, value.toString());
        return;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        out += '{';
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out += ',';
            appendJsonString(out, it.key());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
        return;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    }
}

enum class Decoded { Value, Null, Invalid };

// Decodes a whole JSON text. QJsonDocument takes only an object or an array at the top, so
// any other value (null among them) is read as the single element of an array around it.
Decoded decodeJson(const QByteArray &bytes, QJsonValue &value)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        value = document.isArray() ? QJsonValue(document.array()) : document.object();
        return Decoded::Value;
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return Decoded::Invalid;
    value = wrapped.array().at(0);
    return value.isNull() ? Decoded::Null : Decoded::Value;
}

} // namespace

QString formatNumber(double value)
{
    const std::string text = numberText(value);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<double> parseNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    QByteArray ascii = trimmed.toLatin1();
    if (!isDecimalText(ascii))
        return std::nullopt;
    if (ascii.startsWith('+'))
        ascii.remove(0, 1);
    double value = 0;
    const auto res = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (res.ec != std::errc() || res.ptr != ascii.constData() + ascii.size())
        return std::nullopt;
    return value;
}

QByteArray encodeJson(const QJsonValue &value)
{
    QByteArray out;
    appendJson(out, value);
    return out;
}

Store::Store(QString documentsDir) : m_dir(std::move(documentsDir)) {}

std::optional<QString> Store::pathOf(const QString &name) const
{
    const bool unsafe = name.isEmpty() || name == QLatin1String(".") ||
                        name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
                        name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
    if (unsafe) {
        qCWarning(lcStore) << "refusing a name that is not a plain file name:" << name;
        return std::nullopt;
    }
    return m_dir + QLatin1Char('/') + name;
}

bool Store::writeFile(const QString &path, const QByteArray &bytes) const
{
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit, so the old content stays until the new content is complete on disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcStore) << "cannot open" << path << "for writing:" << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcStore) << "cannot write" << path << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcStore) << "cannot replace" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

void Store::writeKeyFile(const QString &key, const QString &value)
{
    if (const auto path = pathOf(key))
        writeFile(*path, value.toUtf8());
}

void Store::writeKeyFile(const QString &key, double value)
{
    writeKeyFile(key, formatNumber(value));
}

QString Store::readKeyFile(const QString &key)
{
    const QString missing = QStringLiteral("0");
    const auto path = pathOf(key);
    if (!path)
        return missing;
    QFile file(*path);
    if (!file.exists()) {
        writeFile(*path, missing.toUtf8());
        return missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStore) << "cannot read" << *path << ":" << file.errorString();
        return missing;
    }
    return QString::fromUtf8(file.readAll());
}

std::optional<double> Store::readKeyNumber(const QString &key)
{
    return parseNumber(readKeyFile(key));
}

void Store::saveJsonTable(const std::optional<QJsonValue> &table, const QString &fileName)
{
    if (const auto path = pathOf(fileName))
        writeFile(*path, encodeJson(table.value_or(QJsonValue())));
}

std::optional<QJsonValue> Store::loadJsonTable(const QString &fileName)
{
    const auto path = pathOf(fileName);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStore) << "cannot read" << *path << ":" << file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonValue value;
    switch (decodeJson(bytes, value)) {
    case Decoded::Value:
        return value;
    case Decoded::Null:
        return std::nullopt;
    case Decoded::Invalid:
        moveAside(*path);
        return std::nullopt;
    }
    return std::nullopt;
}

void Store::moveAside(const QString &path) const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target =
            path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, target))
        qCWarning(lcStore) << path << "does not decode as JSON; moved it aside to" << target;
    else
        qCWarning(lcStore) << path << "does not decode as JSON and cannot be moved aside";
}
