#include "pg_cluster.h"

#include "subprocess.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace vastelo::server::testing {
namespace {

namespace fs = std::filesystem;

// The newest PostgreSQL server tools that Debian installed.
std::optional<fs::path> findBinDir()
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/usr/lib/postgresql", error))
        if (fs::exists(entry.path() / "bin" / "initdb"))
            found.push_back(entry.path() / "bin");
    if (found.empty())
        return std::nullopt;
    std::sort(found.begin(), found.end(), [](const fs::path &a, const fs::path &b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.back();
}

} // namespace

PgCluster::PgCluster() : m_dir("vastelo-pg")
{
    const auto bin = findBinDir();
    if (!bin) {
        m_problem = "no PostgreSQL server tools under /usr/lib/postgresql (scripts/setup.sh)";
        return;
    }
    if (geteuid() == 0) {
        const passwd *postgres = getpwnam("postgres");
        if (!postgres) {
            m_problem = "running as root but there is no postgres user";
            return;
        }
        if (chown(m_dir.path().c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            m_problem = "cannot hand the cluster directory to the postgres user";
            return;
        }
    }
    m_data = m_dir.file("data");
    m_pgCtl = (*bin / "pg_ctl").string();
    const Completed init = runProgram(
        asUserWhenRoot("postgres", {(*bin / "initdb").string(), "-D", m_data, "-A", "trust", "-U",
                                    "postgres", "-E", "UTF8", "--locale=C", "--no-sync"}));
    if (init.exitCode != 0) {
        m_problem = "initdb failed:\n" + init.output;
        return;
    }
    m_problem = start();
}

PgCluster::~PgCluster()
{
    if (m_running)
        runProgram(asUserWhenRoot("postgres", {m_pgCtl, "-D", m_data, "-m", "immediate", "stop"}));
}

std::string PgCluster::start()
{
    // No TCP at all: the socket in the cluster's own directory is its only door.
    const std::string serverOptions = "-k " + m_dir.path().string() +
                                      " -c listen_addresses= -c fsync=off"
                                      " -c synchronous_commit=off -c max_connections=300";
    const Completed started = runProgram(
        asUserWhenRoot("postgres", {m_pgCtl, "-D", m_data, "-l", m_dir.file("postgres.log"), "-w",
                                    "-t", "60", "-o", serverOptions, "start"}));
    if (started.exitCode != 0)
        return "pg_ctl start failed:\n" + started.output;
    m_running = true;
    return {};
}

std::string PgCluster::stop()
{
    const Completed stopped = runProgram(
        asUserWhenRoot("postgres", {m_pgCtl, "-D", m_data, "-m", "fast", "-w", "stop"}));
    if (stopped.exitCode != 0)
        return "pg_ctl stop failed:\n" + stopped.output;
    m_running = false;
    return {};
}

std::string PgCluster::uri(const std::string &database) const
{
    return "postgresql:///" + database + "?host=" + m_dir.path().string() + "&user=postgres";
}

std::string PgCluster::createDatabase(const std::string &name)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri("postgres").c_str()),
                                                      &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return PQerrorMessage(conn.get());
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(conn.get(), ("CREATE DATABASE " + name).c_str()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        return PQerrorMessage(conn.get());
    return {};
}

std::string newPgDatabase()
{
    static std::mutex mutex;
    static std::atomic<int> counter{0};
    std::lock_guard lock(mutex);
    static PgCluster cluster; // stopped when the program ends
    if (!cluster.problem().empty()) {
        ADD_FAILURE() << cluster.problem();
        return {};
    }
    const std::string name = "vastelo_test_" + std::to_string(++counter);
    const std::string problem = cluster.createDatabase(name);
    if (!problem.empty())
        ADD_FAILURE() << "CREATE DATABASE failed: " << problem;
    return cluster.uri(name);
}

} // namespace vastelo::server::testing
