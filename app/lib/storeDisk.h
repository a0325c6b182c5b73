#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <vector>

namespace storeDisk {

/// A new content given by the part of an old one that it replaces: base[0, from), then
/// `text`, then base[to, end).
struct Splice {
    QByteArray base;
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray text;
};

/// A file's whole new content in an action of the store, under its plain file name.
struct Entry {
    QString name;
    QByteArray bytes;
    /// When set, `bytes` is this splice of the content that the file holds, and the journal
    /// holds the splice instead of every byte: the star table of thousands of entries is
    /// journaled as its one changed entry.
    std::optional<Splice> splice;
};

/// An entry as a journal holds it: a whole content, or a splice of a base known by its
/// checksum.
struct JournalEntry {
    QString name;
    QByteArray bytes; ///< the whole content, or the splice's text
    bool spliced = false;
    qsizetype from = 0, to = 0;
    QByteArray baseChecksum, resultChecksum;
};

/// One record of the journal: the entries of one action, numbered `index` in the journal's
/// `generation`, with a checksum over all of it, so that a record cut short by a crash (or
/// with blocks that never reached the disk) is told from a whole one. A spliced entry is
/// journaled with checksums of its base and of its result.
QByteArray encodeRecord(quint64 generation, quint32 index, const std::vector<Entry> &entries);

/// The journal as a start finds it.
struct Journal {
    /// The entries of each action, in the order of the actions: the whole records from the
    /// journal's start of one generation, numbered from 0 without a gap. A record cut short,
    /// damaged, or left from an earlier generation ends them.
    std::vector<std::vector<JournalEntry>> actions;
    quint64 generation = 0;
    qsizetype end = 0;    ///< where the records end, and the next one goes
    bool earlier = false; ///< the whole file is one action in the form of an earlier version
};
/// The journal's actions; nothing when its start holds no whole record (a journal cut short
/// before its first action was whole), or a record names a file that is not a plain file
/// name. Journals of earlier versions, one action each, ending in an XXH3-128 checksum or a
/// SHA-256 digest, are read too.
std::optional<Journal> decodeJournal(const QByteArray &bytes);

/// What a journaled entry asks of a file that holds `present` (nothing when missing).
enum class Replay {
    Write,   ///< `content` is to be put in place
    Placed,  ///< the file holds the entry's result already
    Foreign, ///< a splice whose base the file does not hold: changed outside the store
};
Replay resolve(const JournalEntry &entry, const std::optional<QByteArray> &present,
               QByteArray &content);

/// Whether `name` can be a file of the store: not empty, ".", "..", and without '/', '\\'
/// or NUL.
bool isPlainName(const QString &name);

/// The steps of the store on disk, each one checked: a write, a sync, a rename, a removal.
/// Every step is counted so that a test can stop the store after the Nth (as a kill would) or
/// make the Nth fail (as a full disk would).
class Steps {
public:
    enum class Fault {
        None,
        Halt, ///< after the step, no further step touches the disk, as after a kill
        Fail, ///< the step fails without touching the disk, as on a full disk
    };

    /// Arms the fault at the `n`th step from now (n >= 1); Fault::None disarms it.
    void setFault(Fault fault, int n);
    /// True once a Halt fault has fired: the store is as good as killed.
    bool halted() const { return m_halted; }
    /// Steps taken since the store was made.
    qint64 count() const { return m_count; }
    /// The reason of the last failed step, for the log.
    const QString &lastError() const { return m_error; }

    /// Writes `bytes` as the whole content of `path`, then with `sync` flushes it to the
    /// device: one step, or two with the sync. A failed step removes what it wrote.
    bool write(const QString &path, const QByteArray &bytes, bool sync);
    /// Writes `bytes` at `offset` of the open `file`, then with `sync` makes them durable (the
    /// data and the file's size): one step, or two with the sync.
    bool writeAt(QFile &file, qint64 offset, const QByteArray &bytes, bool sync);
    /// Makes sure that `path` can take `size` bytes, so that a full disk fails an action
    /// before its journal: one step. An existing file must be a regular one and gets the
    /// space beyond its end; a missing one is made as `spare` with that space, which
    /// overwrite() then moves into place, so that no empty file shows under its name.
    bool reserve(const QString &path, qint64 size, const QString &spare);
    /// Makes `bytes` the whole content of `path` in place, or of `spare` renamed over a
    /// missing `path` once written: one step. The first `same` bytes are known to hold
    /// bytes' own and are not written again. A failed write can leave the file cut or
    /// mixed: the caller holds the content elsewhere until it is written whole.
    bool overwrite(const QString &path, const QByteArray &bytes, qsizetype same,
                   const QString &spare);
    /// Makes what was written to `path` durable: one step. A missing file has nothing to keep.
    bool sync(const QString &path);
    /// Makes the names in the folder `path` durable: one step.
    bool syncFolder(const QString &path);
    /// Renames `from` over `to`, replacing it atomically.
    bool rename(const QString &from, const QString &to);
    /// Removes `path`; a file that is not there counts as removed.
    bool remove(const QString &path);

private:
    // Whether the next step may run; false when halted or when the armed Fail fires.
    bool begin();
    // Counts the step that just ran and fires an armed Halt.
    void done();
    bool fail(const QString &why);

    qint64 m_count = 0;
    Fault m_fault = Fault::None;
    qint64 m_faultAt = 0;
    bool m_halted = false;
    QString m_error;
};

} // namespace storeDisk
