// `vastelo-server corrections FILE`: an override map replaces the served one only when it is
// one; the running server hands out the new map at once.

#include "db_dump.h"
#include "engine_test.h"
#include "subprocess.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vastelo::server::testing {
namespace {

class CorrectionsTest : public EngineTest {
protected:
    // Writes `content` to a file and runs the corrections command on it.
    Completed setCorrections(const std::string &content)
    {
        const std::string file = dir().file("question.json");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return runProgram({serverBinary(), "corrections", file, "--db", database()});
    }

    std::string served(ServerProcess &server)
    {
        auto reply = server.client()->Get("/apps/quiz/Vastelo/question.json");
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }
};

TEST_P(CorrectionsTest, AMapReplacesTheServedOneAtOnce)
{
    auto server = startServer();
    ASSERT_TRUE(server->running());
    const std::vector<std::string> maps = {
        R"({"07700_1_1":{"Q":"更正後的題目","R":"B"},"90006_3":{"R":"#"}})",
        R"({"catering4y1_105_1":{"QQ":"題組","A":"a","B":"b","C":"c","D":"d","E":"e","F":"f",)"
        R"("RR":"寫出答案","SE":12,"Link":"解析"},"x":{"SE":"3","R":"ACE"}})",
        "{}",
    };
    for (const std::string &map : maps) {
        const Completed done = setCorrections(map);
        EXPECT_EQ(done.exitCode, 0) << done.output;
        EXPECT_EQ(served(*server), map);
    }
}

TEST_P(CorrectionsTest, WhatIsNotAnOverrideMapLeavesTheServedOne)
{
    const std::string good = R"({"07700_1_1":{"R":"C"}})";
    ASSERT_EQ(setCorrections(good).exitCode, 0);
    const std::string before = dumpDatabase(database());

    const std::vector<std::pair<const char *, std::string>> rows = {
        {"not JSON", "{07700_1_1: R}"},
        {"a list", R"([{"R":"C"}])"},
        {"entry not an object", R"({"07700_1_1":"C"})"},
        {"field that is not an override", R"({"07700_1_1":{"Z":"07700_1"}})"},
        {"answer that is no letters", R"({"07700_1_1":{"R":"G"}})"},
        {"number for a text", R"({"07700_1_1":{"Q":7}})"},
        {"empty question id", R"({"":{"R":"A"}})"},
        {"invalid UTF-8", "{\"07700_1_1\":{\"Q\":\"\xe9\xa1\"}}"},
        {"duplicate id", R"({"a":{"R":"A"},"a":{"R":"B"}})"},
    };
    for (const auto &[name, content] : rows) {
        const Completed done = setCorrections(content);
        EXPECT_EQ(done.exitCode, 1) << name << ": " << done.output;
        EXPECT_NE(done.output.find("the served map is unchanged"), std::string::npos) << name;
        EXPECT_EQ(dumpDatabase(database()), before) << name;
    }
    const Completed missing =
        runProgram({serverBinary(), "corrections", dir().file("absent.json"), "--db", database()});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_EQ(dumpDatabase(database()), before);

    auto server = startServer();
    EXPECT_EQ(served(*server), good);
}

VASTELO_ON_BOTH_ENGINES(CorrectionsTest);

} // namespace
} // namespace vastelo::server::testing
