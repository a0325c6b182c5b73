#include "lib/storeDisk.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace storeDisk {

namespace {

// The journal guards against writes cut short or lost by a crash, not against tampering: a
// fast 128-bit checksum serves, where a cryptographic digest of the whole journal cost more
// than the synced write of it.
const QByteArray kMagic = QByteArrayLiteral("vastelo-journal 2\n");
constexpr qsizetype kChecksumSize = qsizetype(sizeof(XXH128_canonical_t));
// Journals of earlier versions end in a SHA-256 digest. One may be left by an action that
// was interrupted before an update; it is replayed like a journal of this form.
const QByteArray kMagicSha256 = QByteArrayLiteral("vastelo-journal 1\n");
constexpr qsizetype kSha256Size = 32;
// The kinds of entry: a whole content, or a splice of the file's content.
constexpr char kWhole = 'W';
constexpr char kSpliced = 'S';

QByteArray checksum(QByteArrayView bytes)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), std::size_t(bytes.size())));
    return QByteArray(reinterpret_cast<const char *>(canonical.digest), kChecksumSize);
}

void appendSize(QByteArray &out, qsizetype n)
{
    const quint32 le = qToLittleEndian(quint32(n));
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// Reads a size and the bytes it counts at `pos`, moving `pos` past them.
std::optional<QByteArray> takeChunk(const QByteArray &in, qsizetype &pos, qsizetype end)
{
    if (end - pos < qsizetype(sizeof(quint32)))
        return std::nullopt;
    const quint32 n = qFromLittleEndian<quint32>(in.constData() + pos);
    pos += sizeof(quint32);
    if (qsizetype(n) > end - pos)
        return std::nullopt;
    QByteArray chunk = in.mid(pos, n);
    pos += n;
    return chunk;
}

} // namespace

QByteArray encodeJournal(const std::vector<Entry> &entries)
{
    qsizetype size = kMagic.size() + qsizetype(sizeof(quint32)) + kChecksumSize;
    for (const Entry &e : entries)
        size += 5 * qsizetype(sizeof(quint32)) + 1 + 2 * kChecksumSize + e.name.size() * 3 +
                (e.splice ? e.splice->text.size() : e.bytes.size());
    QByteArray out;
    out.reserve(size);
    out += kMagic;
    appendSize(out, qsizetype(entries.size()));
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        appendSize(out, name.size());
        out += name;
        if (!e.splice) {
            out += kWhole;
            appendSize(out, e.bytes.size());
            out += e.bytes;
            continue;
        }
        out += kSpliced;
        out += checksum(e.splice->base);
        out += checksum(e.bytes);
        appendSize(out, e.splice->from);
        appendSize(out, e.splice->to);
        appendSize(out, e.splice->text.size());
        out += e.splice->text;
    }
    out += checksum(out);
    return out;
}

std::optional<std::vector<JournalEntry>> decodeJournal(const QByteArray &bytes)
{
    qsizetype pos = 0, end = 0;
    bool earlier = false;
    if (bytes.startsWith(kMagic)) {
        pos = kMagic.size();
        end = bytes.size() - kChecksumSize;
        if (end < pos + qsizetype(sizeof(quint32)) ||
            checksum(QByteArrayView(bytes).first(end)) != bytes.mid(end))
            return std::nullopt;
    } else if (bytes.startsWith(kMagicSha256)) {
        earlier = true;
        pos = kMagicSha256.size();
        end = bytes.size() - kSha256Size;
        if (end < pos + qsizetype(sizeof(quint32)) ||
            QCryptographicHash::hash(QByteArrayView(bytes).first(end),
                                     QCryptographicHash::Sha256) != bytes.mid(end))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + pos);
    pos += sizeof(quint32);
    std::vector<JournalEntry> entries;
    for (quint32 i = 0; i < count; ++i) {
        const auto name = takeChunk(bytes, pos, end);
        if (!name)
            return std::nullopt;
        JournalEntry e;
        e.name = QString::fromUtf8(*name);
        if (!isPlainName(e.name))
            return std::nullopt;
        // The earlier form holds whole contents only, without a kind.
        const char kind = earlier ? kWhole : pos < end ? bytes[pos++] : '\0';
        if (kind == kSpliced) {
            if (end - pos < 2 * kChecksumSize + 2 * qsizetype(sizeof(quint32)))
                return std::nullopt;
            e.spliced = true;
            e.baseChecksum = bytes.mid(pos, kChecksumSize);
            e.resultChecksum = bytes.mid(pos + kChecksumSize, kChecksumSize);
            pos += 2 * kChecksumSize;
            e.from = qFromLittleEndian<quint32>(bytes.constData() + pos);
            e.to = qFromLittleEndian<quint32>(bytes.constData() + pos + sizeof(quint32));
            pos += 2 * sizeof(quint32);
            if (e.to < e.from)
                return std::nullopt;
        } else if (kind != kWhole) {
            return std::nullopt;
        }
        const auto content = takeChunk(bytes, pos, end);
        if (!content)
            return std::nullopt;
        e.bytes = *content;
        entries.push_back(std::move(e));
    }
    if (pos != end)
        return std::nullopt;
    return entries;
}

Replay resolve(const JournalEntry &entry, const std::optional<QByteArray> &present,
               QByteArray &content)
{
    if (!entry.spliced) {
        content = entry.bytes;
        return Replay::Write;
    }
    if (!present)
        return Replay::Foreign;
    const QByteArray sum = checksum(*present);
    if (sum == entry.resultChecksum)
        return Replay::Placed;
    if (sum != entry.baseChecksum || entry.to > present->size())
        return Replay::Foreign;
    content = present->left(entry.from) + entry.bytes + present->mid(entry.to);
    return checksum(content) == entry.resultChecksum ? Replay::Write : Replay::Foreign;
}

bool isPlainName(const QString &name)
{
    return !(name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
             name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
             name.contains(QChar(0)));
}

void Steps::setFault(Fault fault, int n)
{
    m_fault = fault;
    m_faultAt = m_count + n;
}

bool Steps::begin()
{
    if (m_halted)
        return false;
    if (m_fault == Fault::Fail && m_count + 1 == m_faultAt) {
        ++m_count;
        m_fault = Fault::None;
        return fail(QStringLiteral("injected failure"));
    }
    return true;
}

void Steps::done()
{
    ++m_count;
    if (m_fault == Fault::Halt && m_count == m_faultAt) {
        m_fault = Fault::None;
        m_halted = true;
    }
}

bool Steps::fail(const QString &why)
{
    m_error = why;
    return false;
}

bool Steps::write(const QString &path, const QByteArray &bytes, bool sync)
{
    if (!begin())
        return false;
    // Unbuffered, so that a full disk shows in write() itself; flush() is checked all the
    // same, because a buffered write of a small file only fails there.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        done();
        return fail(file.errorString());
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        const QString why = file.errorString();
        file.close();
        QFile::remove(path);
        done();
        return fail(why);
    }
    done();
    if (!sync) {
        file.close();
        return file.error() == QFileDevice::NoError || fail(file.errorString());
    }
    if (!begin()) {
        // A halted store leaves the file as a kill would; a failed sync removes it.
        file.close();
        if (!m_halted)
            QFile::remove(path);
        return false;
    }
    const bool synced = platform::syncToDisk(file);
    const QString why = synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    file.close();
    done();
    if (!synced) {
        QFile::remove(path);
        return fail(why);
    }
    return true;
}

bool Steps::rename(const QString &from, const QString &to)
{
    if (!begin())
        return false;
#ifdef Q_OS_WIN
    const bool ok =
        MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                    reinterpret_cast<const wchar_t *>(to.utf16()), MOVEFILE_REPLACE_EXISTING) != 0;
    const QString why = ok ? QString() : QStringLiteral("rename failed");
#else
    const bool ok =
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    const QString why = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
#endif
    done();
    return ok || fail(why);
}

bool Steps::remove(const QString &path)
{
    if (!begin())
        return false;
    QFile file(path);
    const bool ok = !file.exists() || file.remove();
    done();
    return ok || fail(file.errorString());
}

} // namespace storeDisk
