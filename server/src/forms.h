#pragma once
// The question-report form and the feedback form that the app opens in its web view: our own
// small pages (Traditional Chinese, laid out for a phone), and the checks of what they send.

#include "store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vastelo::server {

// Bounds of what a form may carry, in UTF-8 bytes.
constexpr std::size_t kMaxReportQuestionBytes = 200;
constexpr std::size_t kMaxReportTextBytes = 4000;
constexpr std::size_t kMaxReportContactBytes = 200;
// The largest form body read: every field at its bound, percent-encoded, with room to spare.
constexpr std::size_t kMaxFormBodyBytes = 32 * 1024;

enum class FormKind { Report, Feedback };

// The query key of the report form's address that fills its question field. The app appends
// the question id and bank version to an address that ends with "?" + this key + "=".
inline constexpr const char *kReportQueryKey = "entry.question";

// The form page. For the report form, the value of kReportQueryKey in `query` (the page
// address's query, percent-encoded) fills the question field; it is decoded, cut to its bound
// and escaped.
std::string formPage(FormKind kind, std::string_view query);

// Reads a submitted form (application/x-www-form-urlencoded) into a report. Nothing, with a
// message for the user in `problem` (Traditional Chinese) and one for the log in `reason`,
// when a field is missing, too long or not UTF-8.
std::optional<Report> reportOfForm(FormKind kind, std::string_view body, std::string &problem,
                                   std::string &reason);

// The page that answers a submission: thanks, or `problem` with a way back.
std::string submittedPage(FormKind kind, const std::string &problem = "");

// The value of `name` in an application/x-www-form-urlencoded text, decoded ("+" is a
// space); nothing when absent or when its percent escapes are broken.
std::optional<std::string> formValue(std::string_view encoded, std::string_view name);

// Escapes text for HTML element content and attribute values.
std::string htmlEscaped(std::string_view text);

} // namespace vastelo::server
