/*
 * Splits a multipart/form-data body held in memory into parts whose content stays a view into that
 * body. parseMultipart takes the boundary from the Content-Type through headerParameter, finds the
 * first delimiter, then walks from delimiter to delimiter and reads each part's name and file name
 * with headerParameter again. Leaving that walk by break means a broken frame; the one successful
 * return is at the closing delimiter.
 */
#include "multipart.h"

#include <algorithm>
#include <cctype>

namespace vastelo::server {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which bytes above
               // 0x7F become where char is signed; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> headerParameter(std::string_view value, std::string_view name)
{
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = value.substr(at + 1);
        const auto equals = rest.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = trimmed(rest.substr(0, equals));
        rest = rest.substr(equals + 1);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        std::string parsed;
        std::size_t used = 0;
        if (!rest.empty() && rest.front() == '"') {
            const auto close = rest.find('"', 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            parsed = std::string(rest.substr(1, close - 1));
            used = close + 1;
        } else {
            // With no further ";" find gives npos, which min turns into the whole remaining
            // length.
            used = std::min(rest.find(';'), rest.size());
            parsed = std::string(trimmed(rest.substr(0, used)));
        }
        if (equalsIgnoringCase(key, name))
            return parsed;
        const auto next = rest.find(';', used);
        if (next == std::string_view::npos)
            return std::nullopt;
        // rest is still a view into value, so the pointer difference is an offset in value. For
        // `form-data; name="a"; filename="1.json"` the first round starts at the ";" at 9, rest
        // ends up starting at 16, next is 3, and the second round starts at the ";" at 19.
        at = static_cast<std::size_t>(rest.data() + next - value.data());
    }
    return std::nullopt;
}

std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body, std::string &error,
                                                    std::size_t maxParts)
{
    const std::string_view type = trimmed(contentType.substr(0, contentType.find(';')));
    const auto boundary = headerParameter(contentType, "boundary");
    if (!equalsIgnoringCase(type, "multipart/form-data") || !boundary || boundary->empty() ||
        boundary->size() > 200) {
        error = "not multipart form data";
        return std::nullopt;
    }
    const std::string delimiter = "--" + *boundary;
    std::size_t pos = body.find(delimiter);
    if (pos != 0 && pos != std::string_view::npos) {
        // A preamble must end with a line break before the first delimiter.
        pos = body.find("\r\n" + delimiter);
        if (pos != std::string_view::npos)
            pos += 2;
    }
    if (pos == std::string_view::npos) {
        error = "multipart body without its boundary";
        return std::nullopt;
    }
    std::vector<FormPart> parts;
    pos += delimiter.size();
    // At the top of each round pos is just past a delimiter, so "--" must follow for the end, or a
    // line break for another part.
    for (;;) {
        if (body.substr(pos, 2) == "--")
            return parts; // the closing delimiter
        if (body.substr(pos, 2) != "\r\n")
            break;
        pos += 2;
        // Checked only once another part has begun: with a maxParts of 8, eight parts and the
        // closing delimiter pass, and a ninth is refused.
        if (parts.size() == maxParts) {
            error = "more than " + std::to_string(maxParts) + " parts";
            return std::nullopt;
        }
        const auto headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos)
            break;
        FormPart part;
        bool disposition = false;
        for (std::string_view headers = body.substr(pos, headersEnd - pos); !headers.empty();) {
            const auto eol = std::min(headers.find("\r\n"), headers.size());
            const std::string_view line = headers.substr(0, eol);
            // The last header line has no line break of its own, since headersEnd points at it, so
            // the step is capped at what is left.
            headers.remove_prefix(std::min(eol + 2, headers.size()));
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            if (!equalsIgnoringCase(trimmed(line.substr(0, colon)), "Content-Disposition"))
                continue;
            const std::string_view value = line.substr(colon + 1);
            disposition = true;
            part.name = headerParameter(value, "name").value_or("");
            part.fileName = headerParameter(value, "filename").value_or("");
        }
        if (!disposition) {
            error = "a part without Content-Disposition";
            return std::nullopt;
        }
        const std::size_t contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the frame: "hi\r\n--b--" with boundary b
        // gives the content "hi". Empty content still needs that line break, and next then equals
        // contentStart.
        const auto next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string_view::npos)
            break;
        part.content = body.substr(contentStart, next - contentStart);
        parts.push_back(std::move(part));
        pos = next + 2 + delimiter.size();
    }
    error = "broken multipart body";
    return std::nullopt;
}

} // namespace vastelo::server
