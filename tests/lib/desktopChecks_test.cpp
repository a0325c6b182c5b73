// The desktop checks' keys and mute list on real files.

#include "lib/desktopChecks.h"
#include "lib/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastelo;

TEST(DesktopChecks, KeysAndTheMuteList)
{
    EXPECT_EQ(desktopChecks::questionKey("07700_1", "07700_1_1"), "07700_1_07700_1_1");

    QTemporaryDir dir;
    Store store{dir.path()};
    EXPECT_TRUE(desktopChecks::loadMuted(store).isEmpty()) << "missing file: nothing muted";
    desktopChecks::mute(store, "a_1");
    desktopChecks::mute(store, "b_2");
    desktopChecks::mute(store, "a_1");
    EXPECT_EQ(desktopChecks::loadMuted(store), QStringList({"a_1", "b_2"}));
    QFile f(dir.filePath(desktopChecks::kMuteFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).simplified().remove(' '), R"(["a_1","b_2"])");
}

TEST(DesktopChecks, AMuteListOfAnotherKindIsKeptAsideAndStartsAgain)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(desktopChecks::kMuteFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"a_1":true})");
    }
    Store store{dir.path()};
    EXPECT_TRUE(desktopChecks::loadMuted(store).isEmpty());
    desktopChecks::mute(store, "c_3");
    EXPECT_EQ(desktopChecks::loadMuted(store), QStringList({"c_3"}));
    const QStringList aside =
        QDir(dir.path()).entryList({desktopChecks::kMuteFile + ".corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the object is kept, not overwritten";
    QFile kept(dir.filePath(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), R"({"a_1":true})");
}
