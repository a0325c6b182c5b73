#pragma once
// The SQLite engine: one database file in WAL mode, one connection per concurrent request.

#include "store.h"

#include <memory>
#include <string>

namespace vastelo::server {

std::unique_ptr<Store> openSqliteStore(const std::string &file, std::size_t connections);

} // namespace vastelo::server
