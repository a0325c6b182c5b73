#pragma once
// Stored quizzes kept in memory, so that downloads, by far the most frequent request, are
// answered on the I/O thread without a database round trip. Entries are valid only as long
// as the database's commit stamp (Store::commitStamp) is the one they were read under: any
// commit, by this server or another one on the same database, empties the cache. Bounded in
// bytes. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vastelo::server {

class QuizCache {
public:
    explicit QuizCache(std::size_t maxBytes = 16 * 1024 * 1024) : m_maxBytes(maxBytes) {}

    // The quiz of `code` if it was put under `stamp`. A different stamp empties the cache.
    std::shared_ptr<const std::string> get(std::int64_t code, const std::string &stamp);

    // Keeps `body` as the quiz of `code`, read from the database after `stamp` was taken.
    // Ignored when the cache has moved on to another stamp meanwhile, or when it is full.
    void put(std::int64_t code, const std::string &stamp, std::string body);

private:
    void resetTo(const std::string &stamp);

    const std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::string m_stamp;
    std::size_t m_bytes = 0;
    std::unordered_map<std::int64_t, std::shared_ptr<const std::string>> m_quizzes;
};

} // namespace vastelo::server
