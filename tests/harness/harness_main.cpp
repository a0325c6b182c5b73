// The main() of test programs that drive the app: a QApplication on the offscreen platform,
// then every test. A test file that brings its own main() does not use this one.

#include "platform/native/webengine.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    platform::prepareWebEngine();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
