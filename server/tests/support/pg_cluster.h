#pragma once
// Throw-away PostgreSQL clusters for the tests: initdb and pg_ctl from
// the Debian packages, in a temporary directory, reachable only through a Unix socket in that
// directory (so clusters of tests that run in parallel never meet). Run as the postgres user
// when the tests run as root.

#include "temp_dir.h"

#include <string>

namespace vastelo::server::testing {

// One throw-away cluster, started by the constructor and stopped (immediately) with the
// object. `problem()` is empty when it runs.
class PgCluster {
public:
    PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;
    ~PgCluster();

    const std::string &problem() const { return m_problem; }

    // Stops the cluster the way an administrator would (fast shutdown: sessions are ended),
    // and starts it again on the same data. Each returns what went wrong, or empty text.
    std::string stop();
    std::string start();

    // A connection URI for --db.
    std::string uri(const std::string &database) const;

    // Creates a database through the maintenance database; empty text on success.
    std::string createDatabase(const std::string &name);

private:
    TempDir m_dir;
    std::string m_data;
    std::string m_pgCtl;
    std::string m_problem;
    bool m_running = false;
};

// The cluster of the program's engine tests: started on first use and stops it when the program
// ends. Each call gives a new, empty database, as a connection URI for --db. Fails the calling
// test when no cluster can be started.
std::string newPgDatabase();

} // namespace vastelo::server::testing
