#include "content_server.h"

#include "forms.h"
#include "multipart.h"
#include "owner_token.h"
#include "quiz_check.h"
#include "server_log.h"

#include <algorithm>

namespace vastelo::server {
namespace {

// What each I/O thread keeps of whole download replies, beside the shared quiz cache.
constexpr std::size_t kThreadReplyBytes = 2 * 1024 * 1024;

HttpResponse json(std::string body)
{
    HttpResponse response;
    response.contentType = kJsonType;
    response.body = std::move(body);
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

HttpResponse text(std::string body, int status = 200)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

HttpResponse tooMany(const RateLimiter &limit, const char *what)
{
    HttpResponse response = HttpResponse::refusal(
        429, "Error", "rate limit", std::string("too many ") + what + " from this client");
    response.headers.emplace_back("Retry-After", std::to_string(limit.retryAfterSeconds()));
    return response;
}

// Applies a single byte range ("bytes=A-B", "bytes=A-" or "bytes=-N") to a whole reply.
// Anything else in the header is ignored and the whole body sent, as HTTP allows; a range
// that starts past the end gets 416.
void applyRange(const std::string &range, HttpResponse &response)
{
    if (range.empty() || response.status != 200 || !range.starts_with("bytes="))
        return;
    const std::string spec = range.substr(6);
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return;
    const std::string first = spec.substr(0, dash), last = spec.substr(dash + 1);
    const auto number = [](const std::string &digits) -> std::optional<std::size_t> {
        if (digits.empty() || digits.size() > 15 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return static_cast<std::size_t>(std::stoull(digits));
    };
    const std::size_t size = response.body.size();
    std::size_t from = 0, to = 0;
    if (first.empty()) {
        const auto suffix = number(last);
        if (!suffix || *suffix == 0)
            return;
        from = size - std::min(size, *suffix);
        to = size;
    } else {
        const auto start = number(first);
        const auto end = last.empty() ? std::optional<std::size_t>(SIZE_MAX - 1) : number(last);
        if (!start || !end || *end < *start)
            return;
        from = *start;
        to = std::min(size, *end + 1);
    }
    if (from >= size) {
        response = HttpResponse::refusal(416, "", "range", "range past the end");
        response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(to - 1) + "/" +
                                                       std::to_string(size));
    response.body = response.body.substr(from, to - from);
}

std::string joined(const std::vector<std::string> &methods)
{
    std::string out;
    for (const auto &method : methods)
        out += (out.empty() ? "" : ", ") + method;
    return out;
}

} // namespace

ContentServer::ContentServer(const Options &options, Store &store)
    : m_options(options),
      m_store(store), m_routes{{Path::Count, {"GET"}, 0},
                               {Path::Upload, {"POST"}, kMaxUploadBytes},
                               {Path::Download, {"GET"}, 0},
                               {Path::Corrections, {"GET"}, 0},
                               {Path::Health, {"GET"}, 0},
                               {Path::Report, {"GET", "POST"}, kMaxFormBodyBytes},
                               {Path::Feedback, {"GET", "POST"}, kMaxFormBodyBytes}},
      m_countLimit(options.countPerMinute), m_uploadLimit(options.uploadPerMinute),
      m_reportLimit(options.reportsPerMinute), m_http(options, *this),
      m_threadReplies(m_http.ioThreads())
{}

const ContentServer::Route *ContentServer::routeOf(const std::string &path,
                                                   std::string *code) const
{
    const std::string &base = m_options.basePath;
    if (!path.starts_with(base))
        return nullptr;
    const std::string_view rest = std::string_view(path).substr(base.size());
    const auto route = [&](Path which) { return &m_routes[static_cast<std::size_t>(which)]; };
    if (rest == "apps/quiz/count.php")
        return route(Path::Count);
    if (rest == "apps/quiz/uploadQuiz.php")
        return route(Path::Upload);
    if (rest == "apps/quiz/Vastelo/question.json")
        return route(Path::Corrections);
    if (rest == "health")
        return route(Path::Health);
    if (rest == "forms/report.html")
        return route(Path::Report);
    if (rest == "forms/feedback.html")
        return route(Path::Feedback);
    constexpr std::string_view kQuizzes = "apps/quiz/uploadedQuiz/", kSuffix = ".json";
    if (rest.starts_with(kQuizzes) && rest.ends_with(kSuffix) &&
        rest.size() > kQuizzes.size() + kSuffix.size()) {
        const std::string_view name =
            rest.substr(kQuizzes.size(), rest.size() - kQuizzes.size() - kSuffix.size());
        if (name.find('/') != std::string_view::npos)
            return nullptr;
        if (code)
            *code = std::string(name);
        return route(Path::Download);
    }
    return nullptr;
}

Admission ContentServer::admit(const HttpRequest &request)
{
    Admission admission;
    const Route *route = routeOf(request.path);
    if (!route) {
        admission.reply = HttpResponse::refusal(404, "Not Found", "no such path", "no such path");
        return admission;
    }
    if (std::find(route->methods.begin(), route->methods.end(), request.method) ==
        route->methods.end()) {
        HttpResponse refusal =
            HttpResponse::refusal(405, "Error", "method", "method not allowed on this path");
        refusal.headers.emplace_back("Allow", joined(route->methods));
        admission.reply = std::move(refusal);
        return admission;
    }
    // Rate limits are taken before the body is read, so that a refused client costs nothing.
    if (route->path == Path::Upload && !m_uploadLimit.allow(request.client))
        admission.reply = tooMany(m_uploadLimit, "uploads");
    else if (route->path == Path::Count && !m_countLimit.allow(request.client))
        admission.reply = tooMany(m_countLimit, "new codes");
    else if ((route->path == Path::Report || route->path == Path::Feedback) &&
             request.method == "POST" && !m_reportLimit.allow(request.client))
        admission.reply = tooMany(m_reportLimit, "reports");
    else if (route->path == Path::Download)
        cachedDownload(request, admission);
    admission.maxBody = request.method == "POST" ? route->maxBody : 0;
    return admission;
}

HttpResponse ContentServer::serve(const HttpRequest &request)
{
    std::string code;
    const Route *route = routeOf(request.path, &code);
    if (!route)
        return HttpResponse::refusal(404, "Not Found", "no such path", "no such path");
    try {
        switch (route->path) {
        case Path::Count:
            return count(request);
        case Path::Upload:
            return upload(request);
        case Path::Download:
            return download(request, code);
        case Path::Corrections:
            return corrections(request);
        case Path::Health:
            return health();
        case Path::Report:
        case Path::Feedback:
            return form(request, route->path);
        }
    } catch (const StoreError &error) {
        return HttpResponse::refusal(503, "Error", "database",
                                     std::string("database unavailable: ") + error.what());
    }
    return HttpResponse::refusal(404, "Not Found", "no such path", "no such path");
}

HttpResponse ContentServer::count(const HttpRequest &)
{
    const std::string token = newOwnerToken();
    const std::int64_t code = m_store.issueCode(sha256Hex(token));
    HttpResponse response = text(std::to_string(code));
    response.headers.emplace_back(kOwnerTokenHeader, token);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

HttpResponse ContentServer::upload(const HttpRequest &request)
{
    const auto bad = [](std::string reason) {
        return HttpResponse::refusal(400, "Error", "bad upload", std::move(reason));
    };
    std::string error;
    const auto parts = parseMultipart(request.contentType, request.body, error);
    if (!parts)
        return bad(error);
    if (parts->size() != 1 || (*parts)[0].name != "myfile")
        return bad("not exactly one part, named myfile");
    const FormPart &file = (*parts)[0];
    const auto code = shareCodeOfFileName(file.fileName);
    if (!code)
        return bad("file name is not a share code + .json");
    const std::string codeText = std::to_string(*code);
    if (request.ownerToken.empty())
        return HttpResponse::refusal(403, "Error", "owner token",
                                     "no owner token for code " + codeText);
    if (auto problem = quizProblem(file.content))
        return bad("quiz for code " + codeText + ": " + *problem);
    switch (m_store.putQuiz(*code, sha256Hex(request.ownerToken), std::string(file.content))) {
    case PutResult::UnknownCode:
        return HttpResponse::refusal(403, "Error", "owner token",
                                     "code " + codeText + " never issued");
    case PutResult::WrongToken:
        return HttpResponse::refusal(403, "Error", "owner token",
                                     "wrong owner token for code " + codeText);
    case PutResult::Stored:
        break;
    }
    logLine("stored quiz " + codeText + " (" + std::to_string(file.content.size()) +
            " bytes) from " + request.client);
    return text("OK");
}

void ContentServer::cachedDownload(const HttpRequest &request, Admission &admission)
{
    std::string name;
    routeOf(request.path, &name);
    const auto code = parseShareCode(name);
    const auto stamp = m_store.commitStamp();
    if (!code || !stamp)
        return;
    if (!request.keepAlive || !request.range.empty() ||
        request.ioThread >= m_threadReplies.size()) {
        const auto quiz = m_quizzes.get(*code, *stamp);
        if (!quiz)
            return;
        HttpResponse response = json(*quiz);
        applyRange(request.range, response);
        admission.reply = std::move(response);
        return;
    }
    ThreadReplies &mine = m_threadReplies[request.ioThread];
    if (mine.stamp != *stamp) {
        mine.stamp = *stamp;
        mine.wires.clear();
        mine.bytes = 0;
    }
    if (const auto found = mine.wires.find(*code); found != mine.wires.end()) {
        admission.wire = found->second;
        return;
    }
    const auto quiz = m_quizzes.get(*code, *stamp);
    if (!quiz)
        return;
    // Each thread makes its own copy, so that no reference count is shared between threads.
    auto wire = std::make_shared<const std::string>(wireReply(json(*quiz)));
    if (mine.bytes + wire->size() <= kThreadReplyBytes) {
        mine.bytes += wire->size();
        mine.wires.emplace(*code, wire);
    }
    admission.wire = std::move(wire);
}

HttpResponse ContentServer::download(const HttpRequest &request, const std::string &name)
{
    const auto code = parseShareCode(name);
    if (!code)
        return HttpResponse::refusal(404, "Not Found", "no quiz", "not a share code");
    // Taken before the read: the quiz is kept only if nothing was committed since.
    const auto stamp = m_store.commitStamp();
    auto quiz = m_store.quiz(*code);
    if (!quiz)
        return HttpResponse::refusal(404, "Not Found", "no quiz",
                                     "no quiz under code " + std::to_string(*code));
    if (stamp)
        m_quizzes.put(*code, *stamp, *quiz);
    HttpResponse response = json(std::move(*quiz));
    applyRange(request.range, response);
    return response;
}

HttpResponse ContentServer::corrections(const HttpRequest &request)
{
    // Until the makers set a map, an empty one: the app stores whatever it downloads as its
    // override map, and an empty map changes no question.
    HttpResponse response = json(m_store.corrections().value_or("{}"));
    applyRange(request.range, response);
    return response;
}

HttpResponse ContentServer::health()
{
    m_store.ping();
    HttpResponse response = text("OK");
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

HttpResponse ContentServer::form(const HttpRequest &request, Path path)
{
    const FormKind kind = path == Path::Report ? FormKind::Report : FormKind::Feedback;
    HttpResponse response;
    response.contentType = kHtmlType;
    response.headers.emplace_back("Cache-Control", "no-store");
    // Our pages need no script, frame or outside resource: say so to the browser.
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; style-src 'unsafe-inline'; "
                                  "form-action 'self'; frame-ancestors 'none'");
    if (request.method == "GET") {
        response.body = formPage(kind, request.query);
        return response;
    }
    std::string problem, reason;
    const auto report = reportOfForm(kind, request.body, problem, reason);
    if (!report) {
        response.status = 400;
        response.kind = "bad form";
        response.reason = "form: " + reason;
        response.body = submittedPage(kind, problem);
        return response;
    }
    const std::int64_t id = m_store.addReport(*report);
    logLine("stored " + report->kind + " " + std::to_string(id) + " from " + request.client);
    response.body = submittedPage(kind);
    return response;
}

} // namespace vastelo::server
