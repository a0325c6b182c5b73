#include "db_dump.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace vastelo::server::testing {
namespace {

// The same query on both engines; BYTEA and BLOB columns come back as their bytes.
constexpr const char *kTables[][2] = {
    {"share_codes", "SELECT code, token_hash FROM share_codes ORDER BY code"},
    {"quizzes", "SELECT code, body FROM quizzes ORDER BY code"},
    {"corrections", "SELECT id, body FROM corrections ORDER BY id"},
};

std::string dumpSqlite(const std::string &file)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_busy_timeout(db.get(), 10000);
    std::string out;
    for (const auto &[table, sql] : kTables) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db.get());
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, 1));
            out += std::string(table) + " " + std::to_string(sqlite3_column_int64(statement, 0)) +
                   " " + std::string(bytes ? bytes : "", sqlite3_column_bytes(statement, 1)) +
                   "\n";
        }
        sqlite3_finalize(statement);
    }
    return out;
}

std::string dumpPostgres(const std::string &uri)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(conn.get());
        return {};
    }
    std::string out;
    for (const auto &[table, sql] : kTables) {
        // Binary rows, so that bodies come back as their bytes rather than as hex.
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(conn.get(), sql, 0, nullptr, nullptr, nullptr, nullptr, 1), &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            ADD_FAILURE() << PQerrorMessage(conn.get());
            return out;
        }
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            // The key arrives as a big-endian integer of 4 or 8 bytes.
            const auto *key =
                reinterpret_cast<const unsigned char *>(PQgetvalue(result.get(), row, 0));
            long long value = 0;
            for (int i = 0; i < PQgetlength(result.get(), row, 0); ++i)
                value = (value << 8) | key[i];
            out +=
                std::string(table) + " " + std::to_string(value) + " " +
                std::string(PQgetvalue(result.get(), row, 1), PQgetlength(result.get(), row, 1)) +
                "\n";
        }
    }
    return out;
}

} // namespace

std::string dumpDatabase(const std::string &database)
{
    if (database.starts_with("sqlite:"))
        return dumpSqlite(database.substr(7));
    return dumpPostgres(database);
}

} // namespace vastelo::server::testing
