#pragma once
// multipart/form-data as the app's uploads send it: parts with a name, an optional file name
// and their content, read from a body already held in memory. The parts refer into the body.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastelo::server {

struct FormPart {
    std::string name;
    std::string fileName; // empty when the part is not a file
    std::string_view content;
};

// The parts of `body` sent with the Content-Type `contentType`. Nothing, with the reason in
// `error`, when the type is not multipart/form-data with a boundary, when the frame is
// broken, or when there are more than `maxParts` parts. `body` must outlive the parts.
std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body, std::string &error,
                                                    std::size_t maxParts = 8);

// The value of parameter `name` in a header value such as
// `form-data; name="myfile"; filename="1.json"` (quotes removed), or nothing.
std::optional<std::string> headerParameter(std::string_view value, std::string_view name);

} // namespace vastelo::server
