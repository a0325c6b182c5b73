#pragma once

#include "lib/storeDisk.h"
#include "platform/files.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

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

/// What a reader of a JSON table expects the file to hold. A file that parses to another
/// kind is kept aside like one that does not parse.
enum class JsonKind { Any, Object, Array };

/// The app's persistent state: key files and JSON table files directly in the documents
/// directory, which the caller creates and which must outlive the store.
///
/// Every read sees the last write at once, and a write is all or nothing: a failed write
/// (full disk, read-only folder, crash) leaves the old content, or the journal puts the new
/// one in place. Failures are logged, handed to the failure handler and absorbed, never
/// raised.
///
/// The writes of one user action are grouped between beginAction() and commitAction() (or
/// in a StoreAction): they are seen by reads at once, and reach the disk together or not at
/// all. The commit adds one record with every new content to the journal and syncs it once,
/// then writes the files in place; a table changed by one updateJsonEntry() is journaled as
/// that entry, with checksums of the file's text before and after. The files themselves are
/// synced only now and then (a checkpoint: when the journal has grown, when the store is
/// closed, and before a file is changed outside the store), after which the journal starts
/// again; until then its records can put every file back as the last action left it. A
/// store that is made over a folder with a journal replays its whole records in order (a
/// journaled entry only on the text it was made from) and removes it, a record cut short
/// is discarded with its action, and temporary files of earlier versions' writes are
/// removed, before anything is read. A write outside an action is an action of one file;
/// while there is no journal, such a file is replaced whole by a synced file renamed over it,
/// which needs no journal (the writes of a start, before any user action). A full disk
/// fails an action before anything of it is written: the space each file grows into is set
/// aside first.
///
/// A key or file name must be a plain file name: names that are empty, ".", "..", or hold
/// '/', '\\' or NUL are refused (logged; a write does nothing, a read gives the missing
/// value without creating anything), because some names are formed from outside input. The
/// store's own journal and temporary names are refused too.
class Store {
public:
    /// How the store found the folder when it was made.
    enum class Recovery {
        Clean,     ///< no journal
        Replayed,  ///< the whole records of a journal were applied
        Discarded, ///< a journal without a whole record was removed; nothing of it happened
    };

    explicit Store(QString documentsDir);
    ~Store();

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
    /// Nothing (or a JSON null) writes null, which later loads as nothing. A file on disk
    /// that is not strict JSON, holds a value that is neither null nor a table, or a table of
    /// the other kind than `table`, is first kept aside as loadJsonTable() keeps it.
    void saveJsonTable(const std::optional<QJsonValue> &table, const QString &fileName);
    /// The table in the JSON file; nothing when the file is missing or holds null. A file
    /// that exists but is not strict JSON, or holds another kind of value than `expected`,
    /// also loads as nothing, after being renamed to fileName + ".corrupt-" + a time stamp so
    /// that the next save cannot destroy it.
    std::optional<QJsonValue> loadJsonTable(const QString &fileName,
                                            JsonKind expected = JsonKind::Any);

    /// What updateJsonEntry() does to an entry: given its value (nothing when the table has
    /// no such key), returns the new one (nothing removes the key).
    using EntryChange =
        std::function<std::optional<QJsonValue>(const std::optional<QJsonValue> &entry)>;
    /// Changes one entry of the object table in `fileName`: as loading it as an object (a
    /// missing or unusable file giving an empty one), setting or removing `key` as `change`
    /// gives, and saving it, but without encoding the other entries again while the store
    /// knows the file's text. `change` is called once, and must not use the store.
    void updateJsonEntry(const QString &fileName, const QString &key, const EntryChange &change);

    /// Moves the JSON file aside as loadJsonTable() moves a damaged one, for a reader that
    /// finds a decoded file unusable before a write replaces it. A file written in the open
    /// action, or missing, stays as it is.
    void keepAside(const QString &fileName);

    /// Opens an action, or joins the one that is open (actions nest; the outermost commits).
    void beginAction();
    /// Makes the store's writes of `fileName` durable and lets the journal forget them, so that
    /// no later start can replay an older content over it: for code that is about to replace
    /// or remove the file without the store (a download, a removed quiz).
    void releaseFile(const QString &fileName);

    /// Makes every file durable and removes the journal, as closing the store does; for an
    /// app that may be ended without closing it. Nothing while an action is open.
    void settle();

    /// Closes the action opened last; the outermost one makes its writes durable together.
    /// Returns false when they could not be (nothing of them reached the files; reads go
    /// back to the files), and for an inner action whose outer one may still fail, true.
    bool commitAction();
    /// Whether an action is open.
    bool inAction() const { return m_depth > 0; }

    /// Called with the reason each time an action cannot be made durable, so that the app
    /// can tell the user. Not called after a Halt fault.
    void setFailureHandler(std::function<void(const QString &reason)> handler);

    /// What the store found in the folder when it was made.
    Recovery recovery() const { return m_recovery; }

    /// For tests: arms a fault at the `n`th disk step (write, sync, rename or removal) from
    /// now. Halt stops the store after that step as a kill would: nothing more reaches the
    /// disk. Fail makes that step fail as a full disk would.
    void setFault(storeDisk::Steps::Fault fault, int n) { m_disk.setFault(fault, n); }
    /// Disk steps taken so far, to measure an action for the fault hook.
    qint64 diskSteps() const { return m_disk.count(); }

    /// The name of the journal in the documents directory.
    static const QString &journalName();
    /// The suffix of the store's temporary files beside their targets.
    static const QString &temporarySuffix();

private:
    std::optional<QString> pathOf(const QString &name) const;
    const QByteArray *overlay(const QString &name) const;
    /// Writes `bytes` as the file's content, unless it holds them: `onDisk`, when given, is
    /// what the caller knows the file to hold now; `splice`, how `bytes` differ from it.
    void put(const QString &name, QByteArray bytes,
             const std::optional<QByteArray> &onDisk = std::nullopt,
             std::optional<storeDisk::Splice> splice = std::nullopt);
    bool commitEntries(std::vector<storeDisk::Entry> entries);
    /// Replaces the file by a synced file renamed over it.
    bool replaceWhole(const storeDisk::Entry &entry);
    /// Writes the entries into their files in place; those that fail are kept in
    /// m_stranded, which reads are served from. False when one failed.
    bool place(std::vector<storeDisk::Entry> entries);
    /// What becomes of the journal after a checkpoint.
    enum class Close {
        No,        ///< its next record starts it again
        AtTheEnd,  ///< removed as the store closes
        ForAChange ///< removed for good before a file changes outside the store
    };
    /// Makes every file that the journal holds durable, then ends the journal as `close`
    /// says. False when a file could not be put in place or synced: the journal stays.
    bool checkpoint(Close close);
    void recover();
    void removeTemporaryFiles();
    void moveAside(const QString &path, const char *why);
    /// Moves the file aside when a save of `value` must not replace it; otherwise returns
    /// its content when it was read or known (nothing for a missing file).
    std::optional<QByteArray> keepDamagedBeforeSave(const QString &fileName,
                                                    const QJsonValue &value);
    void failed(const QString &what);

    /// What identifies a file's content without reading it: size, modification time, inode.
    using FileStamp = platform::FileStamp;
    /// A table file as last read or written: its bytes and their decoded value. Served while
    /// the file's stamp is unchanged, or its bytes are the same; never otherwise.
    struct Parsed {
        std::optional<FileStamp> stamp; ///< nothing until the file is seen with these bytes
        QByteArray bytes;
        QJsonValue value;
        bool null = false; ///< the file holds null
        /// For an object written by this store: where each entry begins in `bytes`, and last
        /// where its closing brace is. Empty when the text is not known to be the store's.
        std::vector<qsizetype> starts;
    };
    static std::optional<FileStamp> stampOf(const QString &path);
    /// `stamp`, unless it is too recent to tell the file's next change.
    static std::optional<FileStamp> trusted(const std::optional<FileStamp> &stamp);
    /// The kept table of `name` while the open action or the file holds its bytes, found
    /// by the file's stamp or else by reading the file; nothing otherwise.
    Parsed *current(const QString &name, const QString &path);
    /// The bytes in the file, when a parsed table knows them and the file is unchanged.
    const QByteArray *unchangedContent(const QString &name, const QString &path) const;

    QString m_dir;
    std::map<QString, Parsed> m_parsed;
    storeDisk::Steps m_disk;
    int m_depth = 0;
    std::vector<storeDisk::Entry> m_pending;  ///< writes of the open action
    std::vector<storeDisk::Entry> m_stranded; ///< journaled but not yet in their files
    /// The journal while it exists: the records since the last checkpoint.
    struct Journal {
        std::unique_ptr<QFile> file; ///< open for writing; none while there is no journal
        quint64 generation = 1;      ///< of its records; a new start of the file takes the next
        quint32 next = 0;            ///< the index of the next record
        qint64 end = 0;              ///< where the next record goes
        std::set<QString> named;     ///< the files that its records write
    };
    Journal m_journal;
    Recovery m_recovery = Recovery::Clean;
    std::function<void(const QString &)> m_onFailure;
};

/// Groups the writes of one user action for its lifetime: begins an action when made and
/// commits it when destroyed, unless commit() was called. The store must outlive it.
class StoreAction {
public:
    explicit StoreAction(Store &store) : m_store(store) { m_store.beginAction(); }
    ~StoreAction()
    {
        if (!m_done)
            m_store.commitAction();
    }
    StoreAction(const StoreAction &) = delete;
    StoreAction &operator=(const StoreAction &) = delete;

    /// Commits now; see Store::commitAction().
    bool commit()
    {
        m_done = true;
        return m_store.commitAction();
    }

private:
    Store &m_store;
    bool m_done = false;
};
