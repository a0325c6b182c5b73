// The command line: defaults, every option, and the mistakes it refuses.

#include "options.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

TEST(OptionsTest, DefaultsServeOnLoopbackWithSqliteInTheDataFolder)
{
    std::string error;
    const auto options = parseOptions({}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, Options::Command::Serve);
    EXPECT_EQ(options->listen, "127.0.0.1");
    EXPECT_EQ(options->port, 8760);
    EXPECT_EQ(options->basePath, "/");
    EXPECT_EQ(options->dataDir, "server-data");
    EXPECT_EQ(options->database, "");
}

TEST(OptionsTest, ReadsEveryOption)
{
    std::string error;
    const auto options =
        parseOptions({"--listen", "0.0.0.0", "--port", "9000", "--base-path", "quiz/v1", "--data",
                      "/srv/v", "--db", "postgresql://db/vastelo", "--threads", "8",
                      "--count-limit", "0", "--upload-limit", "5"},
                     error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->listen, "0.0.0.0");
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->basePath, "/quiz/v1/");
    EXPECT_EQ(options->dataDir, "/srv/v");
    EXPECT_EQ(options->database, "postgresql://db/vastelo");
    EXPECT_EQ(options->threads, 8u);
    EXPECT_EQ(options->countPerMinute, 0u);
    EXPECT_EQ(options->uploadPerMinute, 5u);

    const auto corrections = parseOptions({"corrections", "fix.json", "--data", "d"}, error);
    ASSERT_TRUE(corrections) << error;
    EXPECT_EQ(corrections->command, Options::Command::Corrections);
    EXPECT_EQ(corrections->correctionsFile, "fix.json");
    EXPECT_EQ(corrections->dataDir, "d");
}

TEST(OptionsTest, RefusesMistakes)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "80x"},
        {"--port", "-1"},
        {"--threads", "0"},
        {"--count-limit", "many"},
        {"--base-path", "/a//b"},
        {"--base-path", "/a b/"},
        {"--base-path", "/(.*)/"},
        {"--listen", ""},
        {"--verbose", "1"},
        {"serve"},
        {"corrections"},
        {"corrections", "--data", "d"},
    };
    for (const auto &args : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty()) << testing::PrintToString(args);
    }
}

} // namespace
} // namespace vastelo::server
