#pragma once

#include "lib/context.h"
#include "lib/question.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class Store;

/// Sharing the user's quizzes through the content server: the upload of a quiz under its
/// share code and the download of a quiz by code into "我下載的試題".
///
/// The flows talk to the user through native alerts, the rounded confirm and the activity
/// indicator, and report the one outcome their caller acts on (the chapter list reloads) through
/// a callback. Callbacks may run after the screen that started them is gone: callers guard what
/// they capture.
namespace vastelo::uploadQuiz {

inline const QString kLastUploadKey = QStringLiteral("lastUploadQuizTime");
inline const QByteArray kOwnerTokenHeader = QByteArrayLiteral("X-Owner-Token");

constexpr int kMinAnswerable = 10;
constexpr int kThrottleSeconds = 30;
constexpr double kDownloadTimeoutMs = 8000;

/// The server's paths under the base address.
QUrl countUrl(const QUrl &base);
QUrl uploadUrl(const QUrl &base);
QUrl downloadUrl(const QUrl &base, const QString &code);

/// Seconds to wait before the next upload, when the last one (`last`, Unix seconds) lies 30
/// seconds or less from `now` in either direction; nothing when an upload may go now.
std::optional<int> throttleWait(qint64 now, qint64 last);

/// A share code as the user may enter it: at least one character, only the digits 0 to 9.
bool isShareCode(const QString &text);

/// The code in a reply of the counter: its text when it reads as a number greater than 1 with
/// nothing but digits; nothing otherwise.
std::optional<QString> parseCountReply(const QByteArray &body);

/// The questions of a downloaded quiz: strict JSON holding a non-empty list of question
/// records (objects whose known fields are texts, with at least one of them). Nothing for
/// anything else ("Not Found", an error page, an empty list).
std::optional<std::vector<Question>> decodeSharedQuiz(const QByteArray &bytes);

/// Gives each question the id code + "_" + its position from 1.
void relabel(std::vector<Question> &quiz, const QString &code);

/// A shared quiz's title: the first question's fileName, or "未命名的試題".
QString sharedTitle(const std::vector<Question> &quiz);

/// Lists the downloaded quiz `code` under `title` in "downloadedList.json": the entry with
/// this code keeps its place and takes the title, or a new entry is appended. A list file that
/// holds anything but a list is left alone and nothing is listed (returns false).
bool recordDownload(Store &store, const QString &code, const QString &title);

/// "上傳試題" for quiz `id`: refuses a quiz with fewer than 10 answerable questions, obtains a
/// share code and owner token from the counter when the quiz's entry has none (or has a code
/// from before tokens, without one), then calls upload(). `uploaded` runs after a successful
/// upload.
void shareQuiz(Context &ctx, const QString &id, std::function<void()> uploaded);

/// Uploads quiz `id` under `code` after the 30-second throttle and the rounded confirm, with
/// the entry's owner token. `uploaded` runs after the server stored it.
void upload(Context &ctx, const QString &id, const QString &code, std::function<void()> uploaded);

/// Downloads the quiz shared under `code` (digits only; anything else does nothing). Only a
/// reply that decodes as a quiz replaces "downloadedQuiz_" + code + ".json" and is listed;
/// every failure leaves the local copy and the list as they were. `listed` runs after a
/// successful download.
void downloadQuiz(Context &ctx, const QString &code, std::function<void()> listed);

} // namespace vastelo::uploadQuiz
