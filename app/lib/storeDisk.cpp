#include "lib/storeDisk.h"

#include "platform/files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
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
// A record of the journal begins with this line, so that a record of an earlier form is
// never read as one of this form.
const QByteArray kMagic = QByteArrayLiteral("vastelo-journal 3\n");
constexpr qsizetype kChecksumSize = qsizetype(sizeof(XXH128_canonical_t));
// Journals of earlier versions are one action in the whole file, ending in an XXH3-128
// checksum or a SHA-256 digest. One may be left by an action that was interrupted before an
// update; it is replayed like a record of this form.
const QByteArray kMagicXxh = QByteArrayLiteral("vastelo-journal 2\n");
const QByteArray kMagicSha256 = QByteArrayLiteral("vastelo-journal 1\n");
constexpr qsizetype kSha256Size = 32;
// A record's head after its line: its size, generation, index and number of entries.
constexpr qsizetype kHeadSize = 4 + 8 + 4 + 4;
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

QByteArray encodeRecord(quint64 generation, quint32 index, const std::vector<Entry> &entries)
{
    qsizetype size = kMagic.size() + kHeadSize + kChecksumSize;
    for (const Entry &e : entries)
        size += 5 * qsizetype(sizeof(quint32)) + 1 + 2 * kChecksumSize + e.name.size() * 3 +
                (e.splice ? e.splice->text.size() : e.bytes.size());
    QByteArray out;
    out.reserve(size);
    out += kMagic;
    appendSize(out, 0); // the record's size, once known
    const quint64 le = qToLittleEndian(generation);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
    appendSize(out, index);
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
    qToLittleEndian(quint32(out.size() + kChecksumSize), out.data() + kMagic.size());
    out += checksum(out);
    return out;
}

namespace {

// Reads `count` entries from `bytes` between `pos` and `end`, which they must fill exactly;
// `earlier` for the first form, which holds whole contents only, without a kind.
std::optional<std::vector<JournalEntry>> decodeEntries(const QByteArray &bytes, qsizetype pos,
                                                       qsizetype end, quint32 count, bool earlier)
{
    std::vector<JournalEntry> entries;
    for (quint32 i = 0; i < count; ++i) {
        const auto name = takeChunk(bytes, pos, end);
        if (!name)
            return std::nullopt;
        JournalEntry e;
        e.name = QString::fromUtf8(*name);
        if (!isPlainName(e.name))
            return std::nullopt;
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

// The journal of an earlier version: one action, the whole file.
std::optional<Journal> decodeEarlier(const QByteArray &bytes)
{
    const bool sha = bytes.startsWith(kMagicSha256);
    const qsizetype pos = (sha ? kMagicSha256 : kMagicXxh).size();
    const qsizetype end = bytes.size() - (sha ? kSha256Size : kChecksumSize);
    if (end < pos + qsizetype(sizeof(quint32)))
        return std::nullopt;
    const QByteArray sum = sha ? QCryptographicHash::hash(QByteArrayView(bytes).first(end),
                                                          QCryptographicHash::Sha256)
                               : checksum(QByteArrayView(bytes).first(end));
    if (sum != bytes.mid(end))
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + pos);
    auto entries = decodeEntries(bytes, pos + qsizetype(sizeof(quint32)), end, count, sha);
    if (!entries)
        return std::nullopt;
    Journal journal;
    journal.actions.push_back(std::move(*entries));
    journal.end = bytes.size();
    journal.earlier = true;
    return journal;
}

} // namespace

std::optional<Journal> decodeJournal(const QByteArray &bytes)
{
    if (bytes.startsWith(kMagicXxh) || bytes.startsWith(kMagicSha256))
        return decodeEarlier(bytes);
    Journal journal;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype body = pos + kMagic.size() + kHeadSize;
        if (body + kChecksumSize > bytes.size() ||
            QByteArrayView(bytes).sliced(pos, kMagic.size()) != kMagic)
            break;
        const char *head = bytes.constData() + pos + kMagic.size();
        const qsizetype size = qFromLittleEndian<quint32>(head);
        const quint64 generation = qFromLittleEndian<quint64>(head + 4);
        const quint32 index = qFromLittleEndian<quint32>(head + 12);
        const quint32 count = qFromLittleEndian<quint32>(head + 16);
        const qsizetype end = pos + size - kChecksumSize;
        if (size < kMagic.size() + kHeadSize + kChecksumSize || pos + size > bytes.size() ||
            checksum(QByteArrayView(bytes).sliced(pos, end - pos)) !=
                QByteArrayView(bytes).sliced(end, kChecksumSize))
            break;
        // A whole record of another generation, or out of turn, is left from before the
        // journal last started again.
        if ((pos > 0 && generation != journal.generation) ||
            index != quint32(journal.actions.size()))
            break;
        auto entries = decodeEntries(bytes, body, end, count, false);
        if (!entries)
            return std::nullopt;
        journal.generation = generation;
        journal.actions.push_back(std::move(*entries));
        pos += size;
    }
    if (journal.actions.empty())
        return std::nullopt;
    journal.end = pos;
    return journal;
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

bool Steps::writeAt(QFile &file, qint64 offset, const QByteArray &bytes, bool sync)
{
    if (!begin())
        return false;
    const bool written = file.seek(offset) && file.write(bytes) == bytes.size() && file.flush();
    done();
    if (!written)
        return fail(file.errorString());
    if (!sync)
        return true;
    if (!begin())
        return false;
    const bool synced = platform::syncDataToDisk(file);
    const QString why = synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    done();
    return synced || fail(why);
}

bool Steps::reserve(const QString &path, qint64 size, const QString &spare)
{
    if (!begin())
        return false;
    bool missing = false;
    bool ok = platform::reserveSpace(path, size, &missing);
    QString why = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (ok && missing) {
        QFile file(spare);
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        why = file.errorString();
        file.close();
        if (ok && !platform::reserveSpace(spare, size)) {
            ok = false;
            why = QString::fromLocal8Bit(std::strerror(errno));
        }
        if (!ok)
            QFile::remove(spare);
    }
    done();
    return ok || fail(why);
}

bool Steps::overwrite(const QString &path, const QByteArray &bytes, qsizetype same,
                      const QString &spare)
{
    if (!begin())
        return false;
    // Unbuffered, so that a full disk shows in write() itself; flush() is checked all the
    // same. The file is not truncated first: its blocks are written over where they are,
    // which costs no allocation on the disk, and it is cut to size after.
    // A missing file takes the spare that reserve() made for it, or is made here.
    constexpr auto kMode = QIODevice::ReadWrite | QIODevice::Unbuffered;
    QFile file(path);
    bool fresh = false;
    bool ok = file.open(kMode | QIODevice::ExistingOnly);
    if (!ok && !QFileInfo::exists(path)) {
        fresh = QFileInfo::exists(spare);
        file.setFileName(fresh ? spare : path);
        ok = file.open(kMode);
    }
    same = fresh ? 0 : std::clamp(same, qsizetype(0), bytes.size());
    ok = ok && file.seek(same) &&
         file.write(bytes.constData() + same, bytes.size() - same) == bytes.size() - same &&
         file.flush() && (file.size() == bytes.size() || file.resize(bytes.size()));
    QString why = ok ? QString() : file.errorString();
    file.close();
    if (ok && fresh && !QFile::rename(spare, path)) {
        ok = false;
        why = QStringLiteral("cannot rename ") + spare;
    }
    done();
    return ok || fail(why);
}

bool Steps::sync(const QString &path)
{
    if (!begin())
        return false;
    QFile file(path);
    bool ok = !file.exists();
    QString why;
    if (!ok && !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        why = file.errorString();
    else if (!ok && !(ok = platform::syncDataToDisk(file)))
        why = QString::fromLocal8Bit(std::strerror(errno));
    done();
    return ok || fail(why);
}

bool Steps::syncFolder(const QString &path)
{
    if (!begin())
        return false;
    const bool ok = platform::syncFolder(path);
    const QString why = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    done();
    return ok || fail(why);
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
