#include "store.h"

#include "pg_store.h"
#include "sqlite_store.h"

#include <filesystem>
#include <system_error>

namespace vastelo::server {
namespace {

bool isPostgresUri(const std::string &database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string sqliteFile(const std::string &database, const std::string &dataDir)
{
    if (database.starts_with("sqlite:"))
        return database.substr(7);
    return (std::filesystem::path(dataDir) / "vastelo.sqlite").string();
}

} // namespace

std::unique_ptr<Store> openStore(const std::string &database, const std::string &dataDir,
                                 std::size_t connections)
{
    if (isPostgresUri(database))
        return openPgStore(database, connections);
    if (!database.empty() && !database.starts_with("sqlite:"))
        throw StoreError("--db takes sqlite:FILE or a postgresql:// connection URI");
    const std::string file = sqliteFile(database, dataDir);
    if (file.empty())
        throw StoreError("--db sqlite: needs a file name");
    std::error_code error;
    const auto parent = std::filesystem::path(file).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    if (error)
        throw StoreError("cannot create " + parent.string() + ": " + error.message());
    return openSqliteStore(file, connections);
}

std::string describeDatabase(const std::string &database, const std::string &dataDir)
{
    // A connection URI may hold a password: name the engine only.
    if (isPostgresUri(database))
        return "PostgreSQL";
    return "SQLite " + sqliteFile(database, dataDir);
}

} // namespace vastelo::server
