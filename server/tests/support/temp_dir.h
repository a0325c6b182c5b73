#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes. Unique per object, so tests may run in parallel.

#include <filesystem>
#include <string>

namespace vastelo::server::testing {

class TempDir {
public:
    explicit TempDir(const std::string &prefix = "vastelo-server-test");
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    ~TempDir();

    const std::filesystem::path &path() const { return m_path; }
    std::string file(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace vastelo::server::testing
