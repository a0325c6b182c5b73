/*
 * Creates a uniquely named directory with mkdtemp, which replaces the X's in place, and deletes it
 * recursively.
 */
#include "temp_dir.h"

#include <stdexcept>
#include <stdlib.h>
#include <system_error>

namespace vastelo::server::testing {

TempDir::TempDir(const std::string &prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload is used so that a failed removal does not throw from the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace vastelo::server::testing
