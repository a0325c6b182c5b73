#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace storeDisk {

/// A file's whole new content in an action of the store, under its plain file name.
struct Entry {
    QString name;
    QByteArray bytes;
};

/// The journal of an action: every entry with a checksum over all of it, so that a journal
/// cut short by a crash (or with blocks that never reached the disk) is told from a whole
/// one.
QByteArray encodeJournal(const std::vector<Entry> &entries);
/// The entries of a whole journal, also of the earlier form with a SHA-256 digest; nothing
/// for a journal that is cut short, damaged, or names a file that is not a plain file name.
std::optional<std::vector<Entry>> decodeJournal(const QByteArray &bytes);

/// Whether `name` can be a file of the store: not empty, ".", "..", and without '/', '\\'
/// or NUL.
bool isPlainName(const QString &name);

/// The steps of the store on disk, each one checked: a write (open, write, flush, close), a
/// sync, a rename over the target, a removal. Every step is counted so that a test can stop
/// the store after the Nth (as a kill would) or make the Nth fail (as a full disk would).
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
