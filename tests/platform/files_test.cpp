// The platform's file facilities: reading a whole file without touching its access time, and
// the stamp that tells whether a file changed.

#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(ReadFile, GivesTheWholeContentOrNothing)
{
    QTemporaryDir dir;
    const QByteArray big(300000, 'x');
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "0"},
        {"text", "{\"07700_1_1\":3}"},
        {"larger than any buffer", big + "end"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.name);
        putFile(path, c.bytes);
        EXPECT_EQ(platform::readFile(path), c.bytes) << c.name;
    }
    EXPECT_EQ(platform::readFile(dir.filePath("missing")), std::nullopt);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(platform::readFile(dir.filePath("folder")), std::nullopt);
}

#if defined(Q_OS_LINUX) && !defined(VASTELO_PORTABLE)
// A file replaced a moment ago has an access time no later than its change time, which a
// read would move on, and so change the file's record on the disk.
TEST(ReadFile, LeavesTheAccessTimeAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saveProgress.json");
    putFile(path, "{}");
    const QByteArray name = QFile::encodeName(path);
    const utimbuf times{1000000000, 1000000000}; // access and change time long ago
    struct stat st;

    // A read through Qt moves the access time, unless the file system keeps none.
    ASSERT_EQ(::utime(name.constData(), &times), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readAll();
    file.close();
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    if (st.st_atime == times.actime)
        GTEST_SKIP() << "the file system keeps no access times";

    ASSERT_EQ(::utime(name.constData(), &times), 0);
    ASSERT_EQ(platform::readFile(path), QByteArray("{}"));
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_atime, times.actime);
}
#endif

TEST(FileStamp, ChangesWithTheContentSizeTimeOrFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.json");
    EXPECT_EQ(platform::fileStamp(path), std::nullopt);
    putFile(path, "{\"a\":1}");
    const std::optional<platform::FileStamp> first = platform::fileStamp(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 7);
    EXPECT_EQ(platform::fileStamp(path), first);

    putFile(path, "{\"a\":12}");
    EXPECT_NE(platform::fileStamp(path), first);
    // Another file of the same size put in its place, with the first one's time.
    putFile(dir.filePath("other"), "{\"a\":2}");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(dir.filePath("other"), path));
    const QByteArray name = QFile::encodeName(path);
    const timespec times[2] = {
        {0, UTIME_OMIT}, {time_t(first->mtimeNs / 1000000000), long(first->mtimeNs % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    const std::optional<platform::FileStamp> replaced = platform::fileStamp(path);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size, first->size);
    if (first->exact) {
        EXPECT_NE(replaced, first) << "another file under the name looks unchanged";
    }
}

} // namespace
