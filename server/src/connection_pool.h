#pragma once
// A bounded pool of database connections, handed out one per request. Connections are made
// on demand up to the bound; a caller that finds all of them in use waits for one.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vastelo::server {

template <class Connection> class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(std::size_t limit, Factory factory)
        : m_limit(limit == 0 ? 1 : limit), m_factory(std::move(factory))
    {}

    // Gives the connection back when it goes out of scope, unless `discard()` was called
    // (after a failure that may have left the connection unusable).
    class Lease {
    public:
        Lease(ConnectionPool &pool, std::unique_ptr<Connection> connection, bool reused)
            : m_pool(pool), m_connection(std::move(connection)), m_reused(reused)
        {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { m_pool.giveBack(std::move(m_connection)); }
        Connection &operator*() const { return *m_connection; }
        Connection *operator->() const { return m_connection.get(); }
        void discard() { m_connection.reset(); }
        // True when the connection had been used before and waited in the pool.
        bool reused() const { return m_reused; }

    private:
        ConnectionPool &m_pool;
        std::unique_ptr<Connection> m_connection;
        bool m_reused;
    };

    Lease acquire()
    {
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [&] { return !m_idle.empty() || m_open < m_limit; });
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(connection), true);
        }
        ++m_open;
        lock.unlock();
        try {
            return Lease(*this, m_factory(), false);
        } catch (...) {
            giveBack(nullptr);
            throw;
        }
    }

private:
    void giveBack(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard lock(m_mutex);
            if (connection)
                m_idle.push_back(std::move(connection));
            else
                --m_open;
        }
        m_available.notify_one();
    }

    const std::size_t m_limit;
    const Factory m_factory;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::size_t m_open = 0;
};

} // namespace vastelo::server
