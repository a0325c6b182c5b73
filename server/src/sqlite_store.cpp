/*
 * Keeps share codes, quizzes, corrections and reports in one SQLite file in WAL mode. Each store
 * method borrows a connection from the pool, runs cached prepared statements through Query and
 * gives the connection back on return; SQLite failures in them surface as StoreError. Where a
 * check and a write belong together, a Transaction surrounds both. Commit stamps take another
 * path: they are read from a memory map of the WAL index, without a connection. The store's
 * constructor must have opened a connection and created the schema before that map is first used.
 */
#include "sqlite_store.h"

#include "connection_pool.h"
#include "owner_token.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vastelo::server {
namespace {

// Run at every start, so each statement has to tolerate existing tables. AUTOINCREMENT keeps a
// code from being reused even after its row is deleted, and it makes SQLite create
// sqlite_sequence, which the last statement needs. Seeding that table with 1 makes the first code
// 2; an existing row is left alone, so numbering continues after a restart.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS share_codes (
  code INTEGER PRIMARY KEY AUTOINCREMENT,
  token_hash TEXT NOT NULL,
  issued_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS quizzes (
  code INTEGER PRIMARY KEY REFERENCES share_codes (code),
  body BLOB NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS corrections (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  body BLOB NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  question TEXT NOT NULL,
  body TEXT NOT NULL,
  contact TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
-- Codes start at 2: the app takes only numbers greater than 1 as codes.
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'share_codes', 1
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'share_codes');
)sql";

// One database handle with its prepared statements. NOMUTEX turns off SQLite's own locking of the
// handle, so a connection must be used by one thread at a time, as borrowing it from the pool
// provides.
class SqliteConnection {
public:
    explicit SqliteConnection(const std::string &file)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and has to be
            // closed. The text is copied first because closing frees it.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw StoreError("cannot open the SQLite database: " + message);
        }
        sqlite3_busy_timeout(m_db, 10000);
        // Foreign keys are off by default and set per connection, so each new one has to ask for
        // them. WAL mode is what creates the index file that commitStamp() watches.
        execute(
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    }
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection()
    {
        // Statements go first: sqlite3_close refuses to close a handle that still has any.
        for (auto &[sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    void execute(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before the message is freed, because the exception outlives it.
            const std::string text = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            throw StoreError("SQLite: " + text);
        }
    }

    // A prepared statement, kept for the connection's lifetime and reset after each use.
    class Query {
    public:
        Query(SqliteConnection &connection, const char *sql) : m_connection(connection)
        {
            // The cache is keyed by the pointer, not by the text, so `sql` must be a string
            // literal or otherwise stay unchanged at its address. A buffer reused for other SQL
            // would get the old statement. Two live Query objects for the same literal on one
            // connection would share one statement and disturb each other.
            auto &slot = connection.m_statements[sql];
            if (!slot && sqlite3_prepare_v2(connection.m_db, sql, -1, &slot, nullptr) != SQLITE_OK)
                connection.fail();
            m_statement = slot;
        }
        Query(const Query &) = delete;
        Query &operator=(const Query &) = delete;
        ~Query()
        {
            // The reset ends the statement, which otherwise could keep a read snapshot open on a
            // pooled connection. It leaves bindings in place, so they are cleared separately,
            // which also lets go of a large body. Declare a Query after its connection so that
            // this runs before the connection is given back.
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
        Query &bind(int index, std::int64_t value)
        {
            check(sqlite3_bind_int64(m_statement, index, value));
            return *this;
        }
        Query &bind(int index, const std::string &value)
        {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be gone by the time the
            // statement runs.
            check(sqlite3_bind_blob64(m_statement, index, value.data(), value.size(),
                                      SQLITE_TRANSIENT));
            return *this;
        }
        Query &bindText(int index, const std::string &value)
        {
            // Stores a value of type TEXT, where the string overload of bind() stores a BLOB;
            // SQLite does not treat the two as equal in comparisons.
            check(sqlite3_bind_text64(m_statement, index, value.data(), value.size(),
                                      SQLITE_TRANSIENT, SQLITE_UTF8));
            return *this;
        }
        // Steps once; true while a row is there.
        bool step()
        {
            const int rc = sqlite3_step(m_statement);
            if (rc == SQLITE_ROW)
                return true;
            if (rc != SQLITE_DONE)
                m_connection.fail();
            return false;
        }
        std::int64_t integer(int column) { return sqlite3_column_int64(m_statement, column); }
        std::string bytes(int column)
        {
            // SQLite returns a null pointer for NULL and for an empty blob alike, and both become
            // an empty string. The bytes are copied because the pointer is valid only until the
            // next step or reset.
            const void *data = sqlite3_column_blob(m_statement, column);
            const int size = sqlite3_column_bytes(m_statement, column);
            return data ? std::string(static_cast<const char *>(data), size) : std::string();
        }

    private:
        void check(int rc)
        {
            if (rc != SQLITE_OK)
                m_connection.fail();
        }
        SqliteConnection &m_connection;
        sqlite3_stmt *m_statement = nullptr;
    };

    sqlite3 *handle() const { return m_db; }

private:
    [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(m_db)); }

    sqlite3 *m_db = nullptr;
    std::map<const char *, sqlite3_stmt *> m_statements;
};

// Rolls back unless committed, so that a thrown error leaves nothing half written.
class Transaction {
public:
    explicit Transaction(SqliteConnection &connection) : m_connection(connection)
    {
        // IMMEDIATE takes the write lock at once, so two writers never deadlock on an upgrade.
        m_connection.execute("BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        // Calls SQLite directly and ignores the result, because execute() could throw and a
        // destructor must not.
        if (!m_done)
            sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        m_connection.execute("COMMIT");
        // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
        m_done = true;
    }

private:
    SqliteConnection &m_connection;
    bool m_done = false;
};

std::int64_t unixNow()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Watches the header of the WAL index ("FILE-shm"), which SQLite rewrites with every commit
// of any connection in any process: its frame count grows with each commit and its salts
// change whenever the log starts over. The header is kept twice; SQLite writes the second
// copy first, so two equal copies are a settled header. (The layout is part of SQLite's
// documented WAL file format.)
class WalHeaderWatch {
public:
    explicit WalHeaderWatch(std::string shmFile) : m_file(std::move(shmFile)) {}
    WalHeaderWatch(const WalHeaderWatch &) = delete;
    WalHeaderWatch &operator=(const WalHeaderWatch &) = delete;
    ~WalHeaderWatch()
    {
        if (m_map)
            munmap(m_map, kMapped);
    }

    // Returns the raw 48 header bytes, to be compared for equality only. Nothing comes back when
    // the index could not be mapped or a commit is being written at this moment, so callers must
    // cope without a stamp.
    std::optional<std::string> stamp()
    {
        const unsigned char *header = mapped();
        if (!header)
            return std::nullopt;
        char first[kHeaderBytes], second[kHeaderBytes];
        // Read in the opposite order to SQLite's writes, with the fence keeping the two copies in
        // sequence. A header changed in between then shows up as a difference instead of passing
        // for a settled one.
        std::memcpy(first, header, kHeaderBytes);
        std::atomic_thread_fence(std::memory_order_acquire);
        std::memcpy(second, header + kHeaderBytes, kHeaderBytes);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Offset of the byte that is zero until the index has been set up; two equal copies of an
        // empty header would otherwise pass as a stamp.
        constexpr std::size_t kIsInit = 12;
        if (std::memcmp(first, second, kHeaderBytes) != 0 || first[kIsInit] == 0)
            return std::nullopt;
        return std::string(first, kHeaderBytes);
    }

private:
    static constexpr std::size_t kHeaderBytes = 48;
    static constexpr std::size_t kMapped = 2 * kHeaderBytes;

    const unsigned char *mapped()
    {
        // Tried once per store, on the first stamp() call. A failure is remembered too: m_map
        // stays null and later calls return no stamp.
        std::call_once(m_once, [this] {
            const int fd = open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            struct stat info {};
            // A file shorter than 96 bytes cannot hold both copies of the header.
            if (fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= kMapped) {
                void *map = mmap(nullptr, kMapped, PROT_READ, MAP_SHARED, fd, 0);
                if (map != MAP_FAILED)
                    m_map = map;
            }
            close(fd);
        });
        return static_cast<const unsigned char *>(m_map);
    }

    const std::string m_file;
    std::once_flag m_once;
    void *m_map = nullptr;
};

class SqliteStore final : public Store {
public:
    SqliteStore(const std::string &file, std::size_t connections)
        : m_pool(connections, [file] { return std::make_unique<SqliteConnection>(file); }),
          m_wal(file + "-shm")
    {
        // Borrowing a connection here makes an unusable database fail at construction and puts the
        // WAL index in place. The transaction lets instances that start together create the schema
        // one after the other.
        auto connection = m_pool.acquire();
        Transaction transaction(*connection);
        connection->execute(kSchema);
        transaction.commit();
    }

    std::int64_t issueCode(const std::string &tokenHash) override
    {
        auto connection = m_pool.acquire();
        SqliteConnection::Query insert(
            *connection, "INSERT INTO share_codes (token_hash, issued_at) VALUES (?1, ?2) "
                         "RETURNING code");
        insert.bind(1, tokenHash).bind(2, unixNow());
        if (!insert.step())
            throw StoreError("SQLite: no code returned");
        // Read before stepping on, since the row's values are gone after the next step. The loop
        // then runs the statement to its end, so an error in finishing the insert is thrown before
        // the code is handed out.
        const std::int64_t code = insert.integer(0);
        while (insert.step()) {
        }
        return code;
    }

    // Checks the owner and writes under one write lock, so the code's row cannot change in
    // between. The early returns leave the transaction uncommitted, and its destructor ends it
    // with nothing written. The inner blocks reset each statement before COMMIT runs.
    PutResult putQuiz(std::int64_t code, const std::string &tokenHash,
                      const std::string &body) override
    {
        auto connection = m_pool.acquire();
        Transaction transaction(*connection);
        {
            SqliteConnection::Query owner(*connection,
                                          "SELECT token_hash FROM share_codes WHERE code = ?1");
            owner.bind(1, code);
            if (!owner.step())
                return PutResult::UnknownCode;
            if (!equalInConstantTime(owner.bytes(0), tokenHash))
                return PutResult::WrongToken;
        }
        {
            // A second upload under the same code replaces the body, so a code has at most one
            // quiz.
            SqliteConnection::Query put(
                *connection, "INSERT INTO quizzes (code, body, updated_at) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT (code) DO UPDATE SET body = excluded.body, updated_at = "
                             "excluded.updated_at");
            put.bind(1, code).bind(2, body).bind(3, unixNow());
            put.step();
        }
        transaction.commit();
        return PutResult::Stored;
    }

    // A code that was never issued and one without an upload yet both give nothing.
    std::optional<std::string> quiz(std::int64_t code) override
    {
        auto connection = m_pool.acquire();
        SqliteConnection::Query get(*connection, "SELECT body FROM quizzes WHERE code = ?1");
        get.bind(1, code);
        if (!get.step())
            return std::nullopt;
        return get.bytes(0);
    }

    std::optional<std::string> corrections() override
    {
        auto connection = m_pool.acquire();
        SqliteConnection::Query get(*connection, "SELECT body FROM corrections WHERE id = 1");
        if (!get.step())
            return std::nullopt;
        return get.bytes(0);
    }

    void setCorrections(const std::string &body) override
    {
        auto connection = m_pool.acquire();
        // The fixed id makes each call replace the single row. Without an explicit transaction the
        // statement commits by itself.
        SqliteConnection::Query put(
            *connection, "INSERT INTO corrections (id, body, updated_at) VALUES (1, ?1, ?2) "
                         "ON CONFLICT (id) DO UPDATE SET body = excluded.body, updated_at = "
                         "excluded.updated_at");
        put.bind(1, body).bind(2, unixNow());
        put.step();
    }

    std::int64_t addReport(const Report &report) override
    {
        auto connection = m_pool.acquire();
        SqliteConnection::Query insert(
            *connection, "INSERT INTO reports (kind, question, body, contact, created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id");
        insert.bindText(1, report.kind).bindText(2, report.question).bindText(3, report.text);
        insert.bindText(4, report.contact).bind(5, unixNow());
        if (!insert.step())
            throw StoreError("SQLite: no report id returned");
        const std::int64_t id = insert.integer(0);
        // Finishes the insert before the id is returned, as in issueCode().
        while (insert.step()) {
        }
        return id;
    }

    std::vector<Report> reports(std::int64_t since) override
    {
        auto connection = m_pool.acquire();
        // `since` is inclusive and in Unix seconds. The columns are listed in the order in which
        // the braces below fill Report, so the two must change together.
        SqliteConnection::Query get(*connection,
                                    "SELECT id, kind, question, body, contact, created_at "
                                    "FROM reports WHERE created_at >= ?1 ORDER BY id");
        get.bind(1, since);
        std::vector<Report> out;
        while (get.step())
            out.push_back({get.integer(0), get.bytes(1), get.bytes(2), get.bytes(3), get.bytes(4),
                           get.integer(5)});
        return out;
    }

    void ping() override
    {
        auto connection = m_pool.acquire();
        // Reads a real table, so the database file and its schema are touched. The count gives one
        // row even when the table is empty; a failure is thrown.
        SqliteConnection::Query query(*connection, "SELECT count(*) FROM corrections");
        query.step();
    }

    // Needs no connection, so it does not wait when the pool is busy.
    std::optional<std::string> commitStamp() override { return m_wal.stamp(); }

private:
    // The pool never closes an idle connection, so the WAL index stays in place as long as
    // the store lives and its header can be watched.
    ConnectionPool<SqliteConnection> m_pool;
    WalHeaderWatch m_wal;
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string &file, std::size_t connections)
{
    return std::make_unique<SqliteStore>(file, connections);
}

} // namespace vastelo::server
