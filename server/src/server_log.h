#pragma once
// The server's log: one line per event on standard error, with a UTC time stamp. Lines from
// several threads never interleave. Callers never pass secrets (tokens, connection strings).

#include <string_view>

namespace vastelo::server {

void logLine(std::string_view message);

} // namespace vastelo::server
