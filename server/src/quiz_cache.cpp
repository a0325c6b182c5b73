#include "quiz_cache.h"

namespace vastelo::server {

void QuizCache::resetTo(const std::string &stamp)
{
    m_stamp = stamp;
    m_quizzes.clear();
    m_bytes = 0;
}

std::shared_ptr<const std::string> QuizCache::get(std::int64_t code, const std::string &stamp)
{
    std::lock_guard lock(m_mutex);
    if (stamp != m_stamp) {
        resetTo(stamp);
        return nullptr;
    }
    const auto found = m_quizzes.find(code);
    return found == m_quizzes.end() ? nullptr : found->second;
}

void QuizCache::put(std::int64_t code, const std::string &stamp, std::string body)
{
    std::lock_guard lock(m_mutex);
    if (stamp != m_stamp) {
        // Only a cache still under an older stamp may move on to this one; a newer stamp
        // cannot be told from an older one, so when in doubt nothing is kept.
        if (!m_quizzes.empty())
            return;
        resetTo(stamp);
    }
    if (m_bytes + body.size() > m_maxBytes || m_quizzes.count(code))
        return;
    m_bytes += body.size();
    m_quizzes.emplace(code, std::make_shared<const std::string>(std::move(body)));
}

} // namespace vastelo::server
