/*
 * Builds the HTML pages of the two forms and turns what they submit into a checked Report. Both
 * directions share formValue: formPage uses it to prefill the question from the address,
 * reportOfForm to read the posted fields. Data from outside is decoded first, then checked as
 * UTF-8, and only after that measured or cut. Escaping comes last, just before text enters a page.
 * The functions keep no state between calls, and failures come back as an empty optional with
 * messages in the output arguments.
 */
#include "forms.h"

#include "json.h"

namespace vastelo::server {
namespace {

// Gives 0 to 15 for a hex digit of either case, so 'b' and 'B' are both 11, and -1 otherwise,
// which percentDecoded takes as a broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: in "a%4" the '%' is at 1 and 1 + 2 reaches the
            // size 3, so decoding fails instead of reading past the end.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%E5" gives 14 * 16 + 5 = 229. The result may be any byte, even NUL or half a
            // character, so callers check the UTF-8 themselves.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string cutToBytes(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // text[end] is the first byte dropped. If it is a continuation byte (10xxxxxx), the cut would
    // fall inside a character, so it moves back to that character's lead byte. With a limit of 200
    // and a three-byte character at 199 to 201, 199 bytes remain.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

constexpr const char *kStyle = R"(<style>
  :root { color-scheme: light dark; }
  body { font-family: "Noto Sans CJK TC", "PingFang TC", sans-serif; margin: 0;
         padding: 16px; max-width: 560px; margin-inline: auto; font-size: 17px;
         line-height: 1.5; background: Canvas; color: CanvasText; }
  h1 { font-size: 22px; margin: 8px 0 16px; }
  label { display: block; margin: 14px 0 6px; font-weight: bold; }
  input, textarea { box-sizing: border-box; width: 100%; font: inherit; padding: 10px;
                    border: 1px solid #8a8a8a; border-radius: 8px; }
  textarea { min-height: 9em; resize: vertical; }
  button { margin-top: 20px; width: 100%; padding: 12px; font: inherit; font-weight: bold;
           color: #fff; background: #2f6fd0; border: 0; border-radius: 8px; }
  p.note { color: #777; font-size: 14px; }
</style>)";

// Both arguments go into the page as they are, so text from outside must be escaped by the caller.
std::string page(const std::string &title, const std::string &content)
{
    return "<!DOCTYPE html>\n<html lang=\"zh-Hant-TW\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title + "</title>\n" + kStyle + "\n</head>\n<body>\n" + content + "</body>\n</html>\n";
}

const char *titleOf(FormKind kind)
{
    return kind == FormKind::Report ? "問題回報" : "意見回饋";
}

// A field of the submission, decoded and checked; empty when absent.
bool field(std::string_view body, std::string_view name, std::size_t limit, std::string &out,
           std::string &reason)
{
    // Broken percent escapes also end up as an empty field here, since formValue returns nothing
    // for them.
    const auto value = formValue(body, name);
    out = value.value_or("");
    if (!isValidUtf8(out)) {
        reason = std::string(name) + " is not UTF-8";
        return false;
    }
    // Counts decoded bytes, not characters or the encoded length; a value of exactly `limit` bytes
    // passes.
    if (out.size() > limit) {
        reason = std::string(name) + " has " + std::to_string(out.size()) + " bytes, more than " +
                 std::to_string(limit);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> formValue(std::string_view encoded, std::string_view name)
{
    while (!encoded.empty()) {
        const auto amp = encoded.find('&');
        const std::string_view pair = encoded.substr(0, amp);
        // After the last pair the rest becomes empty, which ends the loop.
        encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
        const auto equals = pair.find('=');
        const auto key = percentDecoded(pair.substr(0, equals));
        // A key that cannot be decoded is skipped, so one damaged pair does not hide the others.
        if (!key || *key != name)
            continue;
        if (equals == std::string_view::npos)
            return std::string();
        // Splitting at the first '=' keeps later ones in the value: "a=b=c" gives "b=c". The first
        // matching key decides, even if its value fails to decode; later duplicates are not tried.
        return percentDecoded(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again. UTF-8
    // multi-byte characters pass through unchanged, as their bytes never equal these ASCII
    // characters.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string formPage(FormKind kind, std::string_view query)
{
    // Without an action attribute the browser posts to the page's own address.
    std::string content = std::string("<h1>") + titleOf(kind) + "</h1>\n<form method=\"post\">\n";
    if (kind == FormKind::Report) {
        std::string question = formValue(query, kReportQueryKey).value_or("");
        // A prefill that is not UTF-8 is dropped whole, because cutToBytes finds character
        // boundaries only in valid text. The cut comes before the escaping, which could otherwise
        // leave half an entity.
        if (!isValidUtf8(question))
            question.clear();
        question = cutToBytes(std::move(question), kMaxReportQuestionBytes);
        // maxlength counts UTF-16 units, which take at most three UTF-8 bytes each: 1300 make up
        // to 3900, within kMaxReportTextBytes.
        content += "<label for=\"question\">題目編號</label>\n"
                   "<input id=\"question\" name=\"question\" maxlength=\"200\" value=\"" +
                   htmlEscaped(question) +
                   "\">\n"
                   "<label for=\"text\">哪裡有問題？</label>\n"
                   "<textarea id=\"text\" name=\"text\" maxlength=\"1300\" required "
                   "placeholder=\"例如：答案應為 B，因為…\"></textarea>\n";
    } else {
        content += "<label for=\"text\">您的意見</label>\n"
                   "<textarea id=\"text\" name=\"text\" maxlength=\"1300\" required "
                   "placeholder=\"歡迎告訴我們任何想法\"></textarea>\n";
    }
    content += "<label for=\"contact\">聯絡方式（選填）</label>\n"
               "<input id=\"contact\" name=\"contact\" maxlength=\"60\" "
               "placeholder=\"電子郵件\">\n"
               "<button type=\"submit\">送出</button>\n</form>\n"
               "<p class=\"note\">我們只用您留下的聯絡方式回覆這則" +
               std::string(kind == FormKind::Report ? "回報" : "意見") + "。</p>\n";
    return page(titleOf(kind), content);
}

std::optional<Report> reportOfForm(FormKind kind, std::string_view body, std::string &problem,
                                   std::string &reason)
{
    Report report;
    report.kind = kind == FormKind::Report ? "report" : "feedback";
    // Stops at the first field that fails, so `reason` names that one. Feedback skips the
    // question, which stays as Report initialises it.
    const bool ok = (kind == FormKind::Feedback ||
                     field(body, "question", kMaxReportQuestionBytes, report.question, reason)) &&
                    field(body, "text", kMaxReportTextBytes, report.text, reason) &&
                    field(body, "contact", kMaxReportContactBytes, report.contact, reason);
    if (!ok) {
        problem = "內容太長或格式不正確，請縮短後再送出。";
        return std::nullopt;
    }
    // A missing text field arrives here as an empty string and is refused like one of only blanks.
    // Text that passes is kept untrimmed.
    if (report.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        reason = "no text";
        problem = kind == FormKind::Report ? "請寫下題目哪裡有問題。" : "請寫下您的意見。";
        return std::nullopt;
    }
    return report;
}

std::string submittedPage(FormKind kind, const std::string &problem)
{
    // An empty `problem` is the sign of success, so a failed submission must pass a message to
    // avoid being thanked.
    if (problem.empty())
        return page(titleOf(kind), std::string("<h1>") + titleOf(kind) + "</h1>\n<p>" +
                                       (kind == FormKind::Report ? "已收到您的回報，謝謝！"
                                                                 : "已收到您的意見，謝謝！") +
                                       "</p>\n");
    return page(titleOf(kind), std::string("<h1>") + titleOf(kind) + "</h1>\n<p>" +
                                   htmlEscaped(problem) +
                                   "</p>\n<p>請返回上一頁修改後再送出。</p>\n");
}

} // namespace vastelo::server
