#pragma once
// The PostgreSQL engine, for several server instances that share one database. Share codes
// come from a database sequence, so they are unique across all instances.

#include "store.h"

#include <memory>
#include <string>

namespace vastelo::server {

// `conninfo` is a libpq connection string or URI.
std::unique_ptr<Store> openPgStore(const std::string &conninfo, std::size_t connections);

} // namespace vastelo::server
