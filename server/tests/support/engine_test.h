#pragma once
// A test fixture that runs each test once per storage engine, on a fresh database.

#include "quiz_fixtures.h"
#include "server_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vastelo::server::testing {

class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        m_database = newDatabase(GetParam(), m_dir.path().string());
        ASSERT_FALSE(m_database.empty());
    }

    // A server on this test's database; `args` are added to --db.
    std::unique_ptr<ServerProcess> startServer(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--db", m_database});
        return std::make_unique<ServerProcess>(std::move(args));
    }

    const std::string &database() const { return m_database; }
    const TempDir &dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_database;
};

inline std::string engineTestName(const ::testing::TestParamInfo<Engine> &info)
{
    return engineName(info.param);
}

#define VASTELO_ON_BOTH_ENGINES(Suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                      \
                             ::testing::Values(::vastelo::server::testing::Engine::Sqlite,        \
                                               ::vastelo::server::testing::Engine::Postgres),     \
                             ::vastelo::server::testing::engineTestName)

// The HTTP layer's own tests: the engine behind it makes no difference, so one is enough.
#define VASTELO_ON_ENGINES(Suite, ...)                                                            \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(__VA_ARGS__),                      \
                             ::vastelo::server::testing::engineTestName)

} // namespace vastelo::server::testing
