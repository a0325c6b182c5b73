#pragma once
// A throw-away PostgreSQL cluster for the tests of one test program: initdb and pg_ctl from
// the Debian packages, in a temporary directory, reachable only through a Unix socket in that
// directory (so clusters of tests that run in parallel never meet). Run as the postgres user
// when the tests run as root.

#include <string>

namespace vastelo::server::testing {

// Starts the cluster on first use and stops it when the program ends. Each call gives a new,
// empty database, as a connection URI for --db. Fails the calling test when no cluster can
// be started.
std::string newPgDatabase();

} // namespace vastelo::server::testing
