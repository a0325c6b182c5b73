/*
 * Keeps share codes, quizzes, corrections and reports in PostgreSQL through libpq. Each PgStore
 * method hands a piece of work to withConnection, which borrows a PgConnection from the pool, runs
 * the work and decides whether a failure is worth a second try. PgConnection turns libpq failures
 * into StoreError, and that exception is what drives the retry. The constructor creates the schema
 * before a PgStore can be used, so the other methods take the tables for granted.
 */
#include "pg_store.h"

#include "connection_pool.h"
#include "owner_token.h"

#include <array>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace vastelo::server {
namespace {

// Any fixed number: the key of the advisory lock under which instances create the schema, so
// that two instances starting together do not race on CREATE ... IF NOT EXISTS.
constexpr const char *kSchemaLock = "SELECT pg_advisory_lock(7346200815)";
// The advisory lock belongs to the database session, so it must be released on the connection that
// took it.
constexpr const char *kSchemaUnlock = "SELECT pg_advisory_unlock(7346200815)";

// Each statement leaves existing objects alone, so the script can run at every start; a changed
// column here does not alter a table that already exists. Codes begin at 2 with the sequence. The
// foreign key lets a quiz exist only for an issued code, and the CHECK keeps corrections to a
// single row. reports.created_at is in epoch seconds, the unit in which reports() filters and
// returns it.
constexpr const char *kSchema = R"sql(
CREATE SEQUENCE IF NOT EXISTS share_code_seq START WITH 2 MINVALUE 2;
CREATE TABLE IF NOT EXISTS share_codes (
  code BIGINT PRIMARY KEY,
  token_hash TEXT NOT NULL,
  issued_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS quizzes (
  code BIGINT PRIMARY KEY REFERENCES share_codes (code),
  body BYTEA NOT NULL,
  updated_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS reports (
  id BIGSERIAL PRIMARY KEY,
  kind TEXT NOT NULL,
  question TEXT NOT NULL,
  body TEXT NOT NULL,
  contact TEXT NOT NULL,
  created_at BIGINT NOT NULL DEFAULT extract(epoch FROM now())::BIGINT
);
CREATE TABLE IF NOT EXISTS corrections (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  body BYTEA NOT NULL,
  updated_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
)sql";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// One parameter of a query. Texts go as text; bodies go as binary so that they arrive byte
// for byte whatever the database's encoding.
struct Param {
    std::string value;
    bool binary = false;
};

class PgConnection {
public:
    // A constructor that throws gets no destructor call, so the connection is finished by hand
    // here. The message is copied first because PQfinish frees the memory it lies in. PQfinish
    // accepts a null pointer.
    explicit PgConnection(const std::string &conninfo) : m_conn(connect(conninfo))
    {
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw StoreError("cannot connect to PostgreSQL: " + trimmed(message));
        }
        // Warnings of CREATE ... IF NOT EXISTS are not worth a log line.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
    }
    // A copy would finish the same PGconn a second time.
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;
    ~PgConnection() { PQfinish(m_conn); }

    // Runs one statement; the rows come back in binary when `binaryRows` is set.
    Result run(const char *sql, const std::vector<Param> &params = {}, bool binaryRows = false)
    {
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const auto &param : params) {
            // These pointers refer into params, which outlives the call. libpq ignores the length
            // of a text parameter and reads up to the terminating NUL that std::string provides;
            // the length counts for binary ones.
            values.push_back(param.value.data());
            lengths.push_back(static_cast<int>(param.value.size()));
            formats.push_back(param.binary ? 1 : 0);
        }
        // The null pointer for the parameter types leaves them to the server to infer, which is
        // why codes and times can be passed as decimal text to BIGINT columns. PQexecParams takes
        // one statement only; several need script().
        Result result(PQexecParams(m_conn, sql, static_cast<int>(params.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(),
                                   binaryRows ? 1 : 0),
                      &PQclear);
        // libpq returns null when it cannot even make a result, for example when out of memory;
        // that counts as a fatal error. The same holds in script().
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(m_conn)));
        return result;
    }

    // Runs a script of several statements without parameters.
    void script(const char *sql)
    {
        Result result(PQexec(m_conn, sql), &PQclear);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(m_conn)));
    }

    bool healthy() const { return PQstatus(m_conn) == CONNECTION_OK; }

private:
    // A database that is down or unreachable must fail the request quickly rather than hold a
    // worker: unless the URI says otherwise, a connection attempt gives up after 3 seconds.
    static PGconn *connect(const std::string &conninfo)
    {
        // The order matters. The final argument 1 makes libpq expand a connection string given as
        // dbname, and later keywords override earlier ones. A connect_timeout=10 in the URI
        // therefore replaces the 3 set before it.
        const char *keywords[] = {"connect_timeout", "dbname", nullptr};
        const char *values[] = {"3", conninfo.c_str(), nullptr};
        return PQconnectdbParams(keywords, values, 1);
    }

    static std::string trimmed(std::string text)
    {
        // libpq ends its messages with a line break, which would otherwise end up inside the
        // exception text.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    PGconn *m_conn;
};

// Reads the first row, so the caller must know that there is one. The length comes from libpq
// because a binary body may contain zero bytes.
std::string cell(const Result &result, int column = 0)
{
    return std::string(PQgetvalue(result.get(), 0, column),
                       static_cast<std::size_t>(PQgetlength(result.get(), 0, column)));
}

class PgStore final : public Store {
    // Runs `work` on a pooled connection. A connection that broke is dropped instead of being
    // given back, so that the next request opens a fresh one (after a database restart, say).
    // When a connection that had waited in the pool turns out broken, `work` runs once more on
    // a fresh one: after a restart every pooled connection is stale, and the first requests
    // must not fail for that. Every `work` here is safe to repeat (at worst a code is skipped).
    template <class Work>
    auto withConnection(Work work) -> decltype(work(std::declval<PgConnection &>()))
    {
        for (int attempt = 0;; ++attempt) {
            // Acquired outside the try, so a failure to open a connection goes straight to the
            // caller without a second round.
            auto connection = m_pool.acquire();
            try {
                // The result is freed and the connection released on the way out, so work must
                // return values that own their data, as cell() does.
                return work(*connection);
            } catch (const StoreError &) {
                // A live connection means that the statement itself failed, and repeating it would
                // not help.
                if (connection->healthy())
                    throw;
                connection.discard();
                // The second round happens only for a connection that had waited in the pool and
                // only after the first attempt. A fresh connection that breaks fails at once, and
                // work runs twice at most.
                if (!connection.reused() || attempt > 0)
                    throw;
            }
        }
    }

public:
    // conninfo is captured by value because the pool calls the lambda later, when the caller's
    // string may be gone.
    PgStore(const std::string &conninfo, std::size_t connections)
        : m_pool(connections, [conninfo] { return std::make_unique<PgConnection>(conninfo); })
    {
        withConnection([](PgConnection &connection) {
            // Waits until any other instance that is creating the schema has released the lock.
            connection.script(kSchemaLock);
            try {
                connection.script(kSchema);
            } catch (...) {
                // Without this a failed schema would leave the lock held by a connection that
                // stays open in the pool, and other instances would wait for it. If the connection
                // itself broke, the server drops the lock with the session.
                connection.script(kSchemaUnlock);
                throw;
            }
            connection.script(kSchemaUnlock);
            return 0;
        });
    }

    std::int64_t issueCode(const std::string &tokenHash) override
    {
        return withConnection([&](PgConnection &connection) {
            const Result result = connection.run("INSERT INTO share_codes (code, token_hash) "
                                                 "VALUES (nextval('share_code_seq'), $1) "
                                                 "RETURNING code",
                                                 {{tokenHash}});
            return std::stoll(cell(result));
        });
    }

    PutResult putQuiz(std::int64_t code, const std::string &tokenHash,
                      const std::string &body) override
    {
        return withConnection([&](PgConnection &connection) {
            connection.script("BEGIN");
            try {
                const PutResult verdict = putInTransaction(connection, code, tokenHash, body);
                // A refused upload has written nothing, but its transaction still has to be ended
                // before the connection goes back to the pool.
                connection.script(verdict == PutResult::Stored ? "COMMIT" : "ROLLBACK");
                return verdict;
            } catch (...) {
                // A live connection must not return to the pool inside a failed transaction, where
                // PostgreSQL refuses further statements. On a broken one ROLLBACK would throw as
                // well and hide the first error, and the server undoes the transaction anyway.
                if (connection.healthy())
                    connection.script("ROLLBACK");
                throw;
            }
        });
    }

    std::optional<std::string> quiz(std::int64_t code) override
    {
        return withConnection([&](PgConnection &connection) -> std::optional<std::string> {
            // Rows are asked for in binary so that cell() gets the stored bytes; in text form
            // PostgreSQL would send BYTEA in an escaped notation.
            const Result result = connection.run("SELECT body FROM quizzes WHERE code = $1",
                                                 {{std::to_string(code)}}, true);
            if (PQntuples(result.get()) == 0)
                return std::nullopt;
            return cell(result);
        });
    }

    std::optional<std::string> corrections() override
    {
        return withConnection([](PgConnection &connection) -> std::optional<std::string> {
            const Result result =
                connection.run("SELECT body FROM corrections WHERE id = 1", {}, true);
            if (PQntuples(result.get()) == 0)
                return std::nullopt;
            return cell(result);
        });
    }

    void setCorrections(const std::string &body) override
    {
        withConnection([&](PgConnection &connection) {
            // The id is fixed at 1, so the first call inserts the row and later calls replace its
            // body.
            connection.run(
                "INSERT INTO corrections (id, body) VALUES (1, $1) "
                "ON CONFLICT (id) DO UPDATE SET body = excluded.body, updated_at = now()",
                {{body, true}});
            return 0;
        });
    }

    std::int64_t addReport(const Report &report) override
    {
        return withConnection([&](PgConnection &connection) {
            const Result result = connection.run(
                "INSERT INTO reports (kind, question, body, contact) VALUES ($1, $2, $3, $4) "
                "RETURNING id",
                {{report.kind}, {report.question}, {report.text}, {report.contact}});
            return std::stoll(cell(result));
        });
    }

    std::vector<Report> reports(std::int64_t since) override
    {
        return withConnection([&](PgConnection &connection) {
            // The bound is inclusive, and ascending ids give the order of the list. An empty table
            // gives an empty vector.
            const Result result =
                connection.run("SELECT id, kind, question, body, contact, created_at FROM reports "
                               "WHERE created_at >= $1 ORDER BY id",
                               {{std::to_string(since)}});
            std::vector<Report> out;
            for (int row = 0; row < PQntuples(result.get()); ++row) {
                const auto text = [&](int column) {
                    return std::string(
                        PQgetvalue(result.get(), row, column),
                        static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
                };
                // The values are matched by position, so the column list of the SELECT and this
                // line must change together.
                out.push_back({std::stoll(text(0)), text(1), text(2), text(3), text(4),
                               std::stoll(text(5))});
            }
            return out;
        });
    }

    void ping() override
    {
        // Goes through withConnection too, so a stale pooled connection gets a second try before
        // the ping fails.
        withConnection([](PgConnection &connection) {
            connection.run("SELECT 1");
            return 0;
        });
    }

private:
    // Runs between the BEGIN and COMMIT of putQuiz and leaves ending the transaction to it.
    static PutResult putInTransaction(PgConnection &connection, std::int64_t code,
                                      const std::string &tokenHash, const std::string &body)
    {
        const std::string codeText = std::to_string(code);
        const Result owner =
            connection.run("SELECT token_hash FROM share_codes WHERE code = $1", {{codeText}});
        // Must precede the comparison, because cell() reads row 0.
        if (PQntuples(owner.get()) == 0)
            return PutResult::UnknownCode;
        if (!equalInConstantTime(cell(owner), tokenHash))
            return PutResult::WrongToken;
        // A second upload for the same code replaces the body, so repeating this work after a lost
        // connection leaves the same quiz stored.
        connection.run("INSERT INTO quizzes (code, body) VALUES ($1, $2) "
                       "ON CONFLICT (code) DO UPDATE SET body = excluded.body, updated_at = now()",
                       {{codeText}, {body, true}});
        return PutResult::Stored;
    }

    ConnectionPool<PgConnection> m_pool;
};

} // namespace

std::unique_ptr<Store> openPgStore(const std::string &conninfo, std::size_t connections)
{
    // Returns only after the schema script has run, so an unreachable database shows up here as a
    // StoreError and not at the first request.
    return std::make_unique<PgStore>(conninfo, connections);
}

} // namespace vastelo::server
