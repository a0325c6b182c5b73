#pragma once

// The two things about files that Qt does not offer: telling whether a file changed without
// reading it, and making written data durable. Every system call of the app's file handling
// is here, one form per system.

#include <QtGlobal>
#include <optional>

class QByteArray;
class QFile;
class QString;

namespace platform {

/// What identifies a file's content without reading it: its size, its modification time in
/// nanoseconds, and its inode where the system has one (0 elsewhere).
struct FileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    /// Whether an equal stamp proves the same content. Without an inode a file replaced by
    /// another of the same size and time would look unchanged: such a stamp only says that
    /// the file is there, and its bytes must be compared.
    bool exact = false;
    bool operator==(const FileStamp &) const = default;
};

/// The stamp of the file at `path`; nothing when it does not exist. Linux and Android read it
/// with stat() (nanosecond times and the inode: exact); elsewhere, and in the portable build,
/// Qt's file information gives size and a time to the millisecond (not exact).
std::optional<FileStamp> fileStamp(const QString &path);

/// The whole content of the file at `path`; nothing when it is missing or cannot be read (a
/// folder among them). On Linux and Android the read leaves the file's access time as it
/// was: the store reads back files that it has just replaced, and each such read would
/// otherwise cost an update of the file system's journal.
std::optional<QByteArray> readFile(const QString &path);

/// Makes what was written to `file` durable on the disk: fsync() on POSIX systems (with
/// F_FULLFSYNC on Apple systems, whose fsync() leaves the drive's cache), _commit() on
/// Windows. False when the system refused; the data may then be lost on a crash.
bool syncToDisk(QFile &file);

/// Makes the content written to `file` durable, and of its attributes only those needed to
/// read it back (its size): fdatasync() where the system has it, syncToDisk() elsewhere. An
/// overwrite within the file's size then costs no update of the file system's own journal.
bool syncDataToDisk(QFile &file);

/// Makes sure that the file at `path` can grow to `size` bytes without the disk running
/// out of space, leaving its size and content as they are: on Linux the space is set aside
/// beyond its end with fallocate(); elsewhere nothing is set aside. True for a missing file
/// and one that needs no more space, with `missing` (when given) telling which; false (errno
/// telling why) for one that is not a regular file, or when the disk is full.
bool reserveSpace(const QString &path, qint64 size, bool *missing = nullptr);

/// Makes the names in the folder at `path` durable (files created, renamed or removed in
/// it): fsync() of the folder on POSIX systems; elsewhere the system keeps names with the
/// files' own syncs and this does nothing. False when the system refused.
bool syncFolder(const QString &path);

} // namespace platform
