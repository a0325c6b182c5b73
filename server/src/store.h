#pragma once
// The server's storage: share codes with the hashes of their owner tokens, the stored quizzes
// and the served override map. Two engines stand behind this one interface, SQLite (one file,
// the default) and PostgreSQL (shared by several server instances). Both behave the same.
//
// Every operation may be called from any thread at the same time. Failures of the database
// are thrown as StoreError; nothing is half written when one is thrown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vastelo::server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PutResult { Stored, UnknownCode, WrongToken };

// A question report or a piece of feedback sent through the server's forms.
struct Report {
    std::int64_t id = 0;        // given by the store, in the order of arrival
    std::string kind;           // "report" (about one question) or "feedback"
    std::string question;       // the question id and bank version; empty for feedback
    std::string text;           // what the user wrote
    std::string contact;        // how to reach the user, if they said; may be empty
    std::int64_t createdAt = 0; // seconds since the Unix epoch, set by the store
};

class Store {
public:
    virtual ~Store() = default;

    // Issues the next share code (greater than 1, never issued before by any instance that
    // shares this database) and records the hash of its owner token.
    virtual std::int64_t issueCode(const std::string &tokenHash) = 0;

    // In one transaction: checks that `code` was issued with `tokenHash` and stores `body` as
    // its quiz, replacing an earlier one. Nothing is written unless the result is Stored.
    virtual PutResult putQuiz(std::int64_t code, const std::string &tokenHash,
                              const std::string &body) = 0;

    // The stored quiz of `code`, byte for byte as it was uploaded.
    virtual std::optional<std::string> quiz(std::int64_t code) = 0;

    // The served override map, or nothing when the makers have not set one.
    virtual std::optional<std::string> corrections() = 0;
    virtual void setCorrections(const std::string &body) = 0;

    // Stores `report` (its id and time are the store's) and returns its id.
    virtual std::int64_t addReport(const Report &report) = 0;

    // The reports created at `since` (seconds since the Unix epoch) or later, oldest first.
    virtual std::vector<Report> reports(std::int64_t since) = 0;

    // Throws unless the database answers.
    virtual void ping() = 0;

    // A value that changes whenever anyone (any connection, any process) commits to the
    // database, read without a query. Nothing when the engine cannot tell or the value is
    // being changed at this very moment; a caller must then go to the database. Lets a
    // server keep what it read for as long as the value stays the same.
    virtual std::optional<std::string> commitStamp() { return std::nullopt; }
};

// Opens the store that `database` names: "sqlite:FILE", or a PostgreSQL connection URI
// ("postgresql://..." or "postgres://..."); an empty text means the SQLite file
// "vastelo.sqlite" in `dataDir`, which is created when missing. Creates the tables when they
// are missing. `connections` bounds the connections held open at once.
std::unique_ptr<Store> openStore(const std::string &database, const std::string &dataDir,
                                 std::size_t connections);

// A description of the engine for the log, without any secret of the connection string.
std::string describeDatabase(const std::string &database, const std::string &dataDir);

} // namespace vastelo::server
