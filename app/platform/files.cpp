#include "platform/files.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX) && !defined(VASTELO_PORTABLE)
#include <cerrno>
#include <linux/falloc.h>
#include <sys/stat.h>
#define VASTELO_LINUX_FILES 1
#endif

namespace platform {

std::optional<FileStamp> fileStamp(const QString &path)
{
#ifdef VASTELO_LINUX_FILES
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     quint64(st.st_ino), true};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000, 0, false};
#endif
}

std::optional<QByteArray> readFile(const QString &path)
{
#ifdef VASTELO_LINUX_FILES
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) // the access time of another's file cannot be kept
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // The size is a hint: the file may grow or shrink while it is read.
        bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype length = 0;
        for (;;) {
            if (length == bytes.size())
                bytes.resize(bytes.size() * 2);
            const ssize_t n =
                ::read(fd, bytes.data() + length, std::size_t(bytes.size() - length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            length += n;
        }
        bytes.truncate(length);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
#endif
}

bool syncToDisk(QFile &file)
{
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#elif defined(Q_OS_DARWIN)
    return ::fcntl(file.handle(), F_FULLFSYNC) == 0 || ::fsync(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool syncDataToDisk(QFile &file)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_ANDROID)
    return ::fdatasync(file.handle()) == 0;
#else
    return syncToDisk(file);
#endif
}

bool reserveSpace(const QString &path, qint64 size, bool *missing)
{
    if (missing)
        *missing = false;
#ifdef VASTELO_LINUX_FILES
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && missing)
        *missing = true;
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    // A file system without the call sets nothing aside; the write itself tells then.
    if (ok && st.st_size < size &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, size - st.st_size) != 0)
        ok = errno == EOPNOTSUPP;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
#else
    const QFileInfo info(path);
    if (missing)
        *missing = !info.exists();
    if (info.exists() && !info.isFile()) {
        errno = EISDIR;
        return false;
    }
    Q_UNUSED(size);
    return true;
#endif
}

bool syncFolder(const QString &path)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(path);
    return true;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return false;
#if defined(Q_OS_DARWIN)
    const bool ok = ::fcntl(fd, F_FULLFSYNC) == 0 || ::fsync(fd) == 0;
#else
    const bool ok = ::fsync(fd) == 0;
#endif
    ::close(fd);
    return ok;
#endif
}

} // namespace platform
