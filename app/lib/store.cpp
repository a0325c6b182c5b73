#include "lib/store.h"

#include "lib/strictJson.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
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

void appendJson(QByteArray &out, const QJsonValue &value, bool &exact);

// Appends `"key":value`, as an entry of an object.
void appendJsonEntry(QByteArray &out, const QString &key, const QJsonValue &value, bool &exact)
{
    exact = exact && key.isValidUtf16();
    appendJsonString(out, key);
    out += ':';
    appendJson(out, value, exact);
}

// Appends the text of `object`. With `starts`, also records where each entry begins in
// `out`, and last where the closing brace is.
void appendJsonObject(QByteArray &out, const QJsonObject &object, bool &exact,
                      std::vector<qsizetype> *starts)
{
    out += '{';
    if (starts) {
        starts->clear();
        starts->reserve(std::size_t(object.size()) + 1);
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it != object.begin())
            out += ',';
        if (starts)
            starts->push_back(out.size());
        appendJsonEntry(out, it.key(), it.value(), exact);
    }
    if (starts)
        starts->push_back(out.size());
    out += '}';
}

// Appends the text of `value`; `exact` becomes false when decoding the text would not give
// the value back (a number rounded to 14 digits or without a decimal form, a text that is no
// valid UTF-16).
void appendJson(QByteArray &out, const QJsonValue &value, bool &exact)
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
            if (exact && !(d == std::floor(d) && std::abs(d) < 1e14)) {
                double back = 0;
                const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
                exact = res.ec == std::errc() && back == d;
            }
        } else {
            out += "null";
            exact = false;
        }
        return;
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        exact = exact && text.isValidUtf16();
        appendJsonString(out, text);
        return;
    }
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element, exact);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object:
        appendJsonObject(out, value.toObject(), exact, nullptr);
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    }
}

// The text of an object whose text is `bytes`, its entries beginning at `starts` (the closing
// brace last), with entry `index` replaced by `entry`, or removed when `entry` is empty; with
// `insert`, `entry` goes before entry `index` (after the last one for `index` == count)
// instead. `starts` follows the change, and `splice` tells the bytes replaced and by what.
QByteArray spliceEntry(const QByteArray &bytes, std::vector<qsizetype> &starts, qsizetype index,
                       bool insert, const QByteArray &entry, storeDisk::Splice &splice)
{
    const qsizetype count = qsizetype(starts.size()) - 1;
    Q_ASSERT(index >= 0 && index <= count && (insert || index < count));
    Q_ASSERT(insert || !entry.isEmpty() || count > 0);
    qsizetype from = 0, to = 0; // the bytes that are replaced
    QByteArray text = entry;    // what replaces them
    const auto at = starts.begin() + index;
    qsizetype shift = 0;
    if (insert) {
        // The new entry takes a comma after it, or before it as the last of several.
        const bool last = count > 0 && index == count;
        from = to = starts[std::size_t(index)];
        if (count > 0)
            text = last ? ',' + entry : entry + ',';
        starts.insert(at, last ? from + 1 : from);
        shift = text.size();
        ++index;
    } else if (!entry.isEmpty()) {
        from = starts[std::size_t(index)];
        to = index + 1 < count ? starts[std::size_t(index) + 1] - 1 : starts.back();
        shift = text.size() - (to - from);
        ++index;
    } else if (index + 1 < count) {
        // A removed entry takes its comma with it: the one after it, or before the last one.
        from = starts[std::size_t(index)];
        to = starts[std::size_t(index) + 1];
        shift = from - to;
        starts.erase(at);
    } else {
        from = count > 1 ? starts[std::size_t(index)] - 1 : starts[std::size_t(index)];
        to = starts.back();
        shift = from - to;
        starts.erase(at);
    }
    for (auto it = starts.begin() + index; it != starts.end(); ++it)
        *it += shift;
    QByteArray out;
    out.reserve(bytes.size() + shift);
    out.append(bytes.constData(), from);
    out.append(text);
    out.append(bytes.constData() + to, bytes.size() - to);
    splice = storeDisk::Splice{bytes, from, to, text};
    return out;
}

enum class Decoded { Value, Null, Invalid };

// Decodes a whole JSON text, refusing anything that is not strict JSON: Qt's reader lets
// through numbers such as ".2e-3" or "1.", unknown escapes and raw control characters.
// QJsonDocument takes only an object or an array at the top, so any other value (null among
// them) is read as the single element of an array around it.
Decoded decodeJson(const QByteArray &bytes, QJsonValue &value)
{
    if (!isStrictJson(bytes))
        return Decoded::Invalid;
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

bool isKind(const QJsonValue &value, JsonKind kind)
{
    switch (kind) {
    case JsonKind::Any:
        return true;
    case JsonKind::Object:
        return value.isObject();
    case JsonKind::Array:
        return value.isArray();
    }
    return true;
}

// The temporary files that QSaveFile left beside their targets in earlier versions of the
// store: the target's name, a point and six letters or digits.
bool isEarlierTemporary(const QString &name, const QDir &dir)
{
    static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const QString target = m.captured(1);
    return target.endsWith(QLatin1String(".json")) || dir.exists(target);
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
    bool exact = true;
    appendJson(out, value, exact);
    return out;
}

const QString &Store::journalName()
{
    static const QString name = QStringLiteral("store.journal");
    return name;
}

const QString &Store::temporarySuffix()
{
    static const QString suffix = QStringLiteral(".store-new");
    return suffix;
}

Store::Store(QString documentsDir) : m_dir(std::move(documentsDir))
{
    recover();
    removeTemporaryFiles();
}

Store::~Store()
{
    while (m_depth > 0)
        commitAction();
    checkpoint(Close::AtTheEnd);
}

std::optional<QString> Store::pathOf(const QString &name) const
{
    const bool unsafe =
        !storeDisk::isPlainName(name) || name == journalName() || name.endsWith(temporarySuffix());
    if (unsafe) {
        qCWarning(lcStore) << "refusing a name that is not a plain file name:" << name;
        return std::nullopt;
    }
    return m_dir + QLatin1Char('/') + name;
}

const QByteArray *Store::overlay(const QString &name) const
{
    for (const auto *list : {&m_pending, &m_stranded})
        for (const storeDisk::Entry &e : *list)
            if (e.name == name)
                return &e.bytes;
    return nullptr;
}

std::optional<Store::FileStamp> Store::stampOf(const QString &path)
{
    return platform::fileStamp(path);
}

std::optional<Store::FileStamp> Store::trusted(const std::optional<FileStamp> &stamp)
{
    // A file changed within the file system's clock tick of now could change again with the
    // same time and size: its stamp would not tell. Such a file is compared by its bytes, and
    // so is every file where the system gives no exact stamp.
    constexpr qint64 kTickNs = 100'000'000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    if (!stamp || !stamp->exact || stamp->mtimeNs >= now - kTickNs)
        return std::nullopt;
    return stamp;
}

Store::Parsed *Store::current(const QString &name, const QString &path)
{
    const auto it = m_parsed.find(name);
    if (it == m_parsed.end())
        return nullptr;
    Parsed &parsed = it->second;
    if (const QByteArray *written = overlay(name))
        return *written == parsed.bytes ? &parsed : nullptr;
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp)
        return nullptr;
    if (parsed.stamp && *parsed.stamp == *stamp)
        return &parsed;
    if (stamp->size != parsed.bytes.size() || platform::readFile(path) != parsed.bytes)
        return nullptr;
    parsed.stamp = trusted(stamp);
    return &parsed;
}

const QByteArray *Store::unchangedContent(const QString &name, const QString &path) const
{
    const auto it = m_parsed.find(name);
    if (it == m_parsed.end() || !it->second.stamp)
        return nullptr;
    const std::optional<FileStamp> now = stampOf(path);
    return now && *now == *it->second.stamp ? &it->second.bytes : nullptr;
}

// Files up to this size are compared with what is written over them.
constexpr qsizetype kCompareBeforeWriting = 4096;

void Store::put(const QString &name, QByteArray bytes, const std::optional<QByteArray> &onDisk,
                std::optional<storeDisk::Splice> splice)
{
    const auto path = pathOf(name);
    if (!path)
        return;
    // Nothing is written when nothing would change: the action's own content, or the file's
    // as the caller or a table read or written before knows it.
    if (const QByteArray *written = overlay(name)) {
        if (*written == bytes)
            return;
    } else if (onDisk) {
        if (*onDisk == bytes)
            return;
    } else if (const QByteArray *known = unchangedContent(name, *path)) {
        if (*known == bytes)
            return;
    } else if (bytes.size() <= kCompareBeforeWriting) {
        // A small file (a key file) is read to compare: far cheaper than a synced write.
        if (platform::readFile(*path) == bytes)
            return;
    }
    if (m_depth == 0) {
        commitEntries({{name, std::move(bytes), {}}});
        return;
    }
    for (storeDisk::Entry &e : m_pending)
        if (e.name == name) {
            e.bytes = std::move(bytes);
            e.splice = std::move(splice);
            return;
        }
    m_pending.push_back({name, std::move(bytes), std::move(splice)});
}

void Store::beginAction()
{
    ++m_depth;
}

bool Store::commitAction()
{
    Q_ASSERT(m_depth > 0);
    if (m_depth == 0 || --m_depth > 0)
        return true;
    std::vector<storeDisk::Entry> entries;
    entries.swap(m_pending);
    return entries.empty() || commitEntries(std::move(entries));
}

void Store::setFailureHandler(std::function<void(const QString &)> handler)
{
    m_onFailure = std::move(handler);
}

void Store::failed(const QString &what)
{
    if (m_disk.halted())
        return;
    const QString reason = what + QStringLiteral(": ") + m_disk.lastError();
    qCWarning(lcStore).noquote() << reason;
    if (m_onFailure)
        m_onFailure(reason);
}

// The journal is read back at start, in the worst case whole: past this size the next action
// first makes the files durable and starts it again.
constexpr qint64 kJournalLimit = 1 << 20;

bool Store::place(std::vector<storeDisk::Entry> entries)
{
    bool all = true;
    for (storeDisk::Entry &e : entries) {
        const QString target = m_dir + QLatin1Char('/') + e.name;
        // The bytes before a splice are the file's own already.
        const qsizetype same = e.splice ? e.splice->from : 0;
        if (m_disk.overwrite(target, e.bytes, same, target + temporarySuffix()))
            continue;
        if (m_disk.halted())
            return false;
        // The journal holds the content: reads are served from it until a later commit, a
        // checkpoint or the next start puts it in place.
        failed(QStringLiteral("cannot write ") + target);
        e.splice.reset();
        m_stranded.push_back(std::move(e));
        all = false;
    }
    return all;
}

bool Store::replaceWhole(const storeDisk::Entry &entry)
{
    const QString target = m_dir + QLatin1Char('/') + entry.name;
    const QString fresh = target + temporarySuffix();
    if (m_disk.write(fresh, entry.bytes, true) && m_disk.rename(fresh, target))
        return true;
    if (!m_disk.halted()) {
        failed(QStringLiteral("cannot write ") + target);
        QFile::remove(fresh);
    }
    return false;
}

bool Store::commitEntries(std::vector<storeDisk::Entry> entries)
{
    if (m_disk.halted())
        return false;
    // One file needs no journal while there is none: its synced temporary file renamed over
    // it is atomic, and a store that writes nothing else (a start) syncs nothing at its end.
    if (entries.size() == 1 && !m_journal.file && m_stranded.empty())
        return replaceWhole(entries.front());
    if (m_journal.file && m_journal.end >= kJournalLimit)
        checkpoint(Close::No);

    // A file that cannot take its content (a full disk, a folder in its place) fails the
    // action before anything of it is written; the spare files made for new files go with
    // an action that fails.
    auto dropSpares = [this, &entries] {
        if (!m_disk.halted())
            for (const storeDisk::Entry &e : entries)
                QFile::remove(m_dir + QLatin1Char('/') + e.name + temporarySuffix());
    };
    for (const storeDisk::Entry &e : entries) {
        const QString target = m_dir + QLatin1Char('/') + e.name;
        if (!m_disk.reserve(target, e.bytes.size(), target + temporarySuffix())) {
            failed(QStringLiteral("cannot write ") + target);
            dropSpares();
            return false;
        }
    }

    if (m_disk.halted())
        return false;

    // The stranded entries that this action does not write again.
    auto strandedElse = [this, &entries] {
        std::vector<storeDisk::Entry> out;
        for (const storeDisk::Entry &s : m_stranded)
            if (std::none_of(entries.begin(), entries.end(),
                             [&s](const storeDisk::Entry &e) { return e.name == s.name; }))
                out.push_back(s);
        return out;
    };
    const QString journal = m_dir + QLatin1Char('/') + journalName();
    const bool fresh = !m_journal.file;
    std::vector<storeDisk::Entry> recorded = entries; // shares the bytes
    if (fresh) {
        // A journal left by a checkpoint that could not remove it is written over, never
        // added to. Entries that are not in their files yet go in the new journal's first
        // record, so that it holds all that the files lack.
        auto file = std::make_unique<QFile>(journal);
        if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
            failed(QStringLiteral("cannot open the journal ") + journal);
            dropSpares();
            return false;
        }
        m_journal.file = std::move(file);
        m_journal.next = 0;
        m_journal.end = 0;
        const std::vector<storeDisk::Entry> stranded = strandedElse();
        recorded.insert(recorded.begin(), stranded.begin(), stranded.end());
    }
    // A file is written in place, so a crash in its write can leave it mixed: its first
    // record since the last checkpoint holds it whole, and splices follow from that.
    for (storeDisk::Entry &e : recorded)
        if (e.splice && !m_journal.named.count(e.name))
            e.splice.reset();
    const QByteArray record =
        storeDisk::encodeRecord(m_journal.generation, m_journal.next, recorded);
    bool durable = m_disk.writeAt(*m_journal.file, m_journal.end, record, true);
    // A new journal's name must last as its content does.
    durable = durable && (!fresh || m_disk.syncFolder(m_dir));
    if (!durable) {
        if (m_disk.halted())
            return false;
        failed(QStringLiteral("cannot write the journal ") + journal);
        dropSpares();
        // What may have reached the journal must not replay: a new journal goes, and a
        // record is cut off (the next one is written over it).
        if (fresh) {
            m_journal.file.reset();
            QFile::remove(journal);
        } else {
            m_journal.file->resize(m_journal.end);
        }
        return false;
    }
    m_journal.end += record.size();
    ++m_journal.next;
    for (const storeDisk::Entry &e : recorded)
        m_journal.named.insert(e.name);

    // The action has happened: the files take their contents, stranded ones first.
    std::vector<storeDisk::Entry> all = strandedElse();
    m_stranded.clear();
    for (storeDisk::Entry &e : entries)
        all.push_back(std::move(e));
    place(std::move(all));
    return !m_disk.halted();
}

bool Store::checkpoint(Close close)
{
    if (!m_journal.file || m_disk.halted())
        return !m_journal.file;
    std::vector<storeDisk::Entry> stranded;
    stranded.swap(m_stranded);
    if (!place(std::move(stranded)))
        return false;
    for (const QString &name : m_journal.named) {
        if (!m_disk.sync(m_dir + QLatin1Char('/') + name)) {
            failed(QStringLiteral("cannot make durable ") + name);
            return false;
        }
    }
    if (!m_disk.syncFolder(m_dir)) {
        failed(QStringLiteral("cannot make durable the names in ") + m_dir);
        return false;
    }
    m_journal.named.clear();
    ++m_journal.generation;
    m_journal.next = 0;
    m_journal.end = 0;
    if (close == Close::No)
        return true;
    // A removed journal that comes back after a power loss replays what the files hold
    // already, at the next start; only one removed for a change outside the store must not
    // come back, and the folder's names are synced again.
    m_journal.file.reset();
    const QString journal = m_dir + QLatin1Char('/') + journalName();
    if (!m_disk.remove(journal) || (close == Close::ForAChange && !m_disk.syncFolder(m_dir))) {
        failed(QStringLiteral("cannot remove the journal ") + journal);
        return false;
    }
    return true;
}

void Store::settle()
{
    if (m_depth == 0)
        checkpoint(Close::AtTheEnd);
}

void Store::releaseFile(const QString &fileName)
{
    const bool journaled =
        m_journal.named.count(fileName) ||
        std::any_of(m_stranded.begin(), m_stranded.end(),
                    [&fileName](const storeDisk::Entry &e) { return e.name == fileName; });
    if (journaled)
        checkpoint(Close::ForAChange);
}

void Store::recover()
{
    const QString journal = m_dir + QLatin1Char('/') + journalName();
    std::optional<QByteArray> bytes = platform::readFile(journal);
    if (!bytes) {
        if (QFileInfo::exists(journal))
            qCWarning(lcStore) << "cannot read the journal" << journal;
        return;
    }
    const auto journaled = storeDisk::decodeJournal(*bytes);
    if (!journaled) {
        qCWarning(lcStore) << "discarding a journal that was cut short:" << journal;
        QFile::remove(journal);
        m_recovery = Recovery::Discarded;
        return;
    }
    qCInfo(lcStore) << "replaying the journal of interrupted actions:"
                    << journaled->actions.size() << "actions";
    m_recovery = Recovery::Replayed;
    // What the actions leave in each file, in their order, from what the file holds.
    struct Final {
        QString name;
        std::optional<QByteArray> content; ///< nothing until known
        bool foreign = false;
    };
    std::vector<Final> finals;
    for (const std::vector<storeDisk::JournalEntry> &action : journaled->actions) {
        for (const storeDisk::JournalEntry &j : action) {
            auto it = std::find_if(finals.begin(), finals.end(),
                                   [&j](const Final &f) { return f.name == j.name; });
            if (it == finals.end())
                it = finals.insert(finals.end(), Final{j.name, std::nullopt, false});
            if (it->foreign)
                continue;
            const QString path = m_dir + QLatin1Char('/') + j.name;
            const std::optional<QByteArray> base =
                j.spliced && !it->content ? platform::readFile(path) : it->content;
            QByteArray content;
            switch (storeDisk::resolve(j, base, content)) {
            case storeDisk::Replay::Write:
                it->content = std::move(content);
                break;
            case storeDisk::Replay::Placed:
                it->content = base;
                break;
            case storeDisk::Replay::Foreign:
                // Only a change outside the store gets here: the file is kept as it is.
                qCWarning(lcStore) << path
                                   << "holds neither its content before the action nor after"
                                      " it; left as it is";
                it->foreign = true;
                it->content.reset();
                break;
            }
        }
    }
    std::vector<storeDisk::Entry> entries;
    for (Final &f : finals) {
        if (!f.content)
            continue;
        m_journal.named.insert(f.name);
        if (platform::readFile(m_dir + QLatin1Char('/') + f.name) != f.content)
            entries.push_back({f.name, std::move(*f.content), {}});
    }
    // The files are made durable before the journal goes. Should that fail, the journal
    // stays, and records follow its own; one of an earlier form is written over whole.
    place(std::move(entries));
    auto file = std::make_unique<QFile>(journal);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        failed(QStringLiteral("cannot open the journal ") + journal);
        return;
    }
    m_journal.file = std::move(file);
    m_journal.generation = journaled->earlier ? 1 : journaled->generation;
    m_journal.next = journaled->earlier ? 0 : quint32(journaled->actions.size());
    m_journal.end = journaled->earlier ? 0 : journaled->end;
    if (!checkpoint(Close::ForAChange) && journaled->earlier) {
        // A journal of an earlier form takes no records after it: the next commit writes a
        // new one over it, whose first record holds what is stranded, whole.
        m_journal.file.reset();
        m_journal.named.clear();
    }
}

void Store::removeTemporaryFiles()
{
    const QDir dir(m_dir);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const bool ours = name.endsWith(temporarySuffix()) || isEarlierTemporary(name, dir);
        if (!ours)
            continue;
        if (QFile::remove(dir.filePath(name)))
            qCInfo(lcStore) << "removed the temporary file of an interrupted write:" << name;
        else
            qCWarning(lcStore) << "cannot remove the temporary file" << name;
    }
}

void Store::writeKeyFile(const QString &key, const QString &value)
{
    put(key, value.toUtf8());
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
    if (const QByteArray *bytes = overlay(key))
        return QString::fromUtf8(*bytes);
    if (const std::optional<QByteArray> bytes = platform::readFile(*path))
        return QString::fromUtf8(*bytes);
    if (!QFileInfo::exists(*path)) {
        put(key, missing.toUtf8());
        return missing;
    }
    qCWarning(lcStore) << "cannot read" << *path;
    return missing;
}

std::optional<double> Store::readKeyNumber(const QString &key)
{
    return parseNumber(readKeyFile(key));
}

void Store::saveJsonTable(const std::optional<QJsonValue> &table, const QString &fileName)
{
    const std::optional<QByteArray> onDisk =
        keepDamagedBeforeSave(fileName, table.value_or(QJsonValue()));
    QByteArray bytes;
    bool exact = true;
    std::vector<qsizetype> starts;
    if (table && table->isObject())
        appendJsonObject(bytes, table->toObject(), exact, &starts);
    else
        appendJson(bytes, table.value_or(QJsonValue()), exact);
    put(fileName, bytes, onDisk);
    // Once these bytes are the file's, the next load finds them the same and decodes nothing.
    // Should they never get there, the bytes differ and the file is decoded.
    if (!pathOf(fileName))
        return;
    Parsed &parsed = m_parsed[fileName];
    if (parsed.bytes == bytes) {
        // Nothing was written, and the file's stamp still stands.
        if (exact)
            parsed.starts = std::move(starts);
        return;
    }
    if (!exact) {
        m_parsed.erase(fileName); // the file decodes to another value than this one
        return;
    }
    const bool null = !table || table->isNull() || table->isUndefined();
    parsed = Parsed{std::nullopt, std::move(bytes), null ? QJsonValue() : *table, null,
                    std::move(starts)};
}

void Store::updateJsonEntry(const QString &fileName, const QString &key, const EntryChange &change)
{
    const auto path = pathOf(fileName);
    if (!path) {
        change(std::nullopt);
        return;
    }
    Parsed *parsed = current(fileName, *path);
    if (!parsed || parsed->starts.empty() || !parsed->value.isObject()) {
        // The file's text is not known as the store writes it: the whole table is written.
        const std::optional<QJsonValue> table = loadJsonTable(fileName, JsonKind::Object);
        QJsonObject object = table && table->isObject() ? table->toObject() : QJsonObject();
        const auto it = object.constFind(key);
        const std::optional<QJsonValue> now =
            change(it == object.constEnd() ? std::nullopt : std::optional(it.value()));
        if (now)
            object.insert(key, *now);
        else
            object.remove(key);
        saveJsonTable(QJsonValue(object), fileName);
        return;
    }

    QJsonObject object = parsed->value.toObject();
    parsed->value = QJsonValue(); // so that the change below copies no table nobody else holds
    const auto it = object.constFind(key);
    const bool had = it != object.constEnd();
    const qsizetype index = had ? it - object.constBegin() : -1;
    const std::optional<QJsonValue> old = had ? std::optional(it.value()) : std::nullopt;
    const std::optional<QJsonValue> now = change(old);
    if (now == old) {
        parsed->value = object;
        return; // the text would be the same
    }
    QByteArray entry;
    bool exact = true;
    if (now)
        appendJsonEntry(entry, key, *now, exact);
    if (now)
        object.insert(key, *now);
    else
        object.remove(key);
    if (!exact) {
        m_parsed.erase(fileName); // the table decodes to another value than this one
        saveJsonTable(QJsonValue(object), fileName);
        return;
    }
    std::vector<qsizetype> starts = std::move(parsed->starts);
    const QByteArray before = parsed->bytes; // what the file or the open action holds
    storeDisk::Splice splice;
    const qsizetype at = had ? index : object.constFind(key) - object.constBegin();
    QByteArray bytes = spliceEntry(parsed->bytes, starts, at, !had, entry, splice);
    // A splice of what the action wrote is no splice of the file: it is journaled whole.
    const bool ofTheFile = !overlay(fileName);
    put(fileName, bytes, before, ofTheFile ? std::optional(std::move(splice)) : std::nullopt);
    m_parsed[fileName] =
        Parsed{std::nullopt, std::move(bytes), QJsonValue(object), false, std::move(starts)};
}

std::optional<QByteArray> Store::keepDamagedBeforeSave(const QString &fileName,
                                                       const QJsonValue &value)
{
    // What this store wrote in the open action is its own; only the file on disk can be
    // damaged, also one that no reader opened before this save. A table read or written
    // before is known without reading the file again while its stamp stands.
    const auto path = pathOf(fileName);
    if (!path || overlay(fileName))
        return std::nullopt;
    QJsonValue old;
    Decoded decoded = Decoded::Value;
    std::optional<QByteArray> bytes;
    if (const Parsed *parsed = current(fileName, *path)) {
        old = parsed->value;
        decoded = parsed->null ? Decoded::Null : Decoded::Value;
        bytes = parsed->bytes;
    } else {
        bytes = platform::readFile(*path);
        if (!bytes)
            return std::nullopt;
        decoded = decodeJson(*bytes, old);
    }
    // Tables are objects or arrays: a scalar, or a table of the other kind than the one
    // that replaces it, is a file that its reader could not use.
    const bool scalar =
        decoded == Decoded::Value && !old.isObject() && !old.isArray() && !old.isNull();
    const bool otherKind =
        (old.isObject() && value.isArray()) || (old.isArray() && value.isObject());
    if (decoded != Decoded::Invalid && !scalar && !otherKind)
        return bytes;
    m_parsed.erase(fileName);
    moveAside(*path, decoded == Decoded::Invalid ? "does not decode as strict JSON"
                                                 : "holds another kind of value");
    return std::nullopt;
}

std::optional<QJsonValue> Store::loadJsonTable(const QString &fileName, JsonKind expected)
{
    const auto path = pathOf(fileName);
    if (!path)
        return std::nullopt;
    const QByteArray *written = overlay(fileName);
    QJsonValue value;
    Decoded decoded;
    if (const Parsed *parsed = current(fileName, *path)) {
        value = parsed->value;
        decoded = parsed->null ? Decoded::Null : Decoded::Value;
    } else {
        QByteArray bytes;
        std::optional<FileStamp> stamp;
        if (written) {
            bytes = *written;
        } else {
            stamp = stampOf(*path);
            if (!stamp)
                return std::nullopt;
            std::optional<QByteArray> content = platform::readFile(*path);
            if (!content) {
                qCWarning(lcStore) << "cannot read" << *path;
                return std::nullopt;
            }
            bytes = std::move(*content);
        }
        decoded = decodeJson(bytes, value);
        // An action's own content is remembered by saveJsonTable() until it is the file's.
        if (!written && decoded != Decoded::Invalid)
            m_parsed[fileName] =
                Parsed{trusted(stamp), bytes, value, decoded == Decoded::Null, {}};
    }
    if (decoded == Decoded::Null)
        return std::nullopt;
    if (decoded == Decoded::Value && isKind(value, expected))
        return value;
    // What this store wrote itself is never moved aside; a caller reading it as another
    // kind gets nothing.
    if (!written) {
        m_parsed.erase(fileName);
        moveAside(*path, decoded == Decoded::Invalid ? "does not decode as strict JSON"
                                                     : "holds another kind of value");
    }
    return std::nullopt;
}

void Store::keepAside(const QString &fileName)
{
    const auto path = pathOf(fileName);
    if (path && !overlay(fileName) && QFileInfo::exists(*path)) {
        m_parsed.erase(fileName);
        moveAside(*path, "is unusable to its reader");
    }
}

void Store::moveAside(const QString &path, const char *why)
{
    // A replay must not bring back what is moved aside.
    releaseFile(QFileInfo(path).fileName());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target =
            path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (m_disk.rename(path, target))
        qCWarning(lcStore) << path << why << "; moved it aside to" << target;
    else
        qCWarning(lcStore) << path << why << "and cannot be moved aside";
}
