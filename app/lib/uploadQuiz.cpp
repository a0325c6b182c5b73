#include "lib/uploadQuiz.h"

#include "lib/alert.h"
#include "lib/chapterList.h"
#include "lib/myQuiz.h"
#include "lib/store.h"
#include "platform/clock.h"
#include "platform/native/native.h"
#include "platform/network.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcUploadQuiz, "vastelo.uploadQuiz")

namespace vastelo::uploadQuiz {

using namespace platform;
namespace cl = chapterList;

namespace {

const QString kTitle = QStringLiteral("提示");
const QString kOk = QStringLiteral("OK");
const QString kConnectionFailed = QStringLiteral("連線失敗，請稍後在試。");
const QString kNotFound = QStringLiteral("找不到此試題");
const QString kUploadFailed = QStringLiteral("上傳失敗，請稍後在試。");

void notify(Context &ctx, const QString &message, const QString &title = kTitle)
{
    ctx.native.showAlert(title, message, {kOk});
}

QUrl resolve(const QUrl &base, const QString &path)
{
    QUrl b = base;
    if (!b.path().endsWith(u'/'))
        b.setPath(b.path() + u'/');
    return b.resolved(QUrl(path));
}

/// Asks the counter for a new code and owner token for quiz `id` and stores them in its entry.
/// `then` runs once they are stored; a failed request or an unusable reply ends the upload
/// without a word.
void requestCode(Context &ctx, const QString &id, std::function<void()> then)
{
    ctx.native.setActivityIndicator(true);
    ctx.network.get(HttpRequest(countUrl(ctx.settings.contentServer)),
                    [&ctx, id, then](const HttpResponse &r) {
                        ctx.native.setActivityIndicator(false);
                        if (!r.isSuccess()) {
                            qCWarning(lcUploadQuiz) << "no share code:" << r.errorText << r.status;
                            return;
                        }
                        const std::optional<QString> code = parseCountReply(r.body);
                        if (!code) {
                            qCWarning(lcUploadQuiz) << "the counter's reply is no share code";
                            return;
                        }
                        std::vector<myQuiz::QuizEntry> list = myQuiz::loadList(ctx.store);
                        if (myQuiz::QuizEntry *e = myQuiz::findEntry(list, id)) {
                            e->code = *code;
                            const QByteArray token = r.header(kOwnerTokenHeader);
                            if (token.isEmpty())
                                e->token.reset();
                            else
                                e->token = QString::fromLatin1(token);
                            myQuiz::saveList(ctx.store, list);
                        }
                        then();
                    });
}

/// Step 3 of the upload: the entry as stored now decides.
void uploadWithStoredCode(Context &ctx, const QString &id, std::function<void()> uploaded)
{
    std::vector<myQuiz::QuizEntry> list = myQuiz::loadList(ctx.store);
    const myQuiz::QuizEntry *e = myQuiz::findEntry(list, id);
    if (!e || !e->code || e->code->isEmpty()) {
        notify(ctx, QStringLiteral("請稍後再試。"));
        return;
    }
    upload(ctx, id, *e->code, std::move(uploaded));
}

QByteArray readDocument(Store &store, const QString &name)
{
    QFile f(store.documentsDir() + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isTextOrAbsent(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isString();
}

} // namespace

QUrl countUrl(const QUrl &base)
{
    return resolve(base, QStringLiteral("apps/quiz/count.php"));
}

QUrl uploadUrl(const QUrl &base)
{
    return resolve(base, QStringLiteral("apps/quiz/uploadQuiz.php"));
}

QUrl downloadUrl(const QUrl &base, const QString &code)
{
    return resolve(base,
                   QStringLiteral("apps/quiz/uploadedQuiz/") + code + QStringLiteral(".json"));
}

std::optional<int> throttleWait(qint64 now, qint64 last)
{
    const qint64 apart = std::llabs(now - last);
    if (apart > kThrottleSeconds)
        return std::nullopt;
    return int(kThrottleSeconds - apart);
}

bool isShareCode(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<QString> parseCountReply(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (!isShareCode(text))
        return std::nullopt;
    const std::optional<double> n = parseNumber(text);
    if (!n || *n <= 1)
        return std::nullopt;
    return text;
}

std::optional<std::vector<Question>> decodeSharedQuiz(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return std::nullopt;
    std::vector<Question> quiz;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        bool known = false;
        for (const char *key : {"Q", "A", "B", "C", "D", "R", "fileName"}) {
            if (!isTextOrAbsent(o, key))
                return std::nullopt;
            known = known || o.contains(QLatin1String(key));
        }
        if (!known)
            return std::nullopt;
        quiz.push_back(Question::fromJson(o));
    }
    return quiz;
}

void relabel(std::vector<Question> &quiz, const QString &code)
{
    for (std::size_t i = 0; i < quiz.size(); ++i)
        quiz[i].N = code + u'_' + QString::number(i + 1);
}

QString sharedTitle(const std::vector<Question> &quiz)
{
    if (quiz.empty() || !quiz.front().fileName || quiz.front().fileName->isEmpty())
        return myQuiz::kUntitled;
    return *quiz.front().fileName;
}

bool recordDownload(Store &store, const QString &code, const QString &title)
{
    const std::optional<QJsonValue> file = store.loadJsonTable(cl::kDownloadedListFile);
    if (file && !file->isArray()) {
        qCWarning(lcUploadQuiz) << cl::kDownloadedListFile << "holds no list; it is left alone";
        return false;
    }
    QJsonArray list = file ? file->toArray() : QJsonArray();
    bool found = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject entry = list.at(i).toObject();
        if (cl::entryKey(cl::kDownloadedBook, entry) != code)
            continue;
        entry.insert(QStringLiteral("fileName"), title);
        list.replace(i, entry);
        found = true;
        break;
    }
    if (!found)
        list.append(QJsonObject{{"code", code}, {"fileName", title}});
    store.saveJsonTable(QJsonValue(list), cl::kDownloadedListFile);
    return true;
}

void shareQuiz(Context &ctx, const QString &id, std::function<void()> uploaded)
{
    const std::vector<Question> quiz =
        myQuiz::loadQuiz(ctx.store, id).value_or(std::vector<Question>());
    const int count = myQuiz::answerableCount(quiz);
    if (count < kMinAnswerable) {
        notify(ctx, QStringLiteral("目前題數 : ") + QString::number(count) +
                        QStringLiteral("\n需要有10題以上才可以上傳"));
        return;
    }
    std::vector<myQuiz::QuizEntry> list = myQuiz::loadList(ctx.store);
    const myQuiz::QuizEntry *e = myQuiz::findEntry(list, id);
    // A code without its owner token was handed out before tokens existed: the server will
    // never take an upload for it, so the quiz gets a new code with a token.
    if (e && e->code && !e->code->isEmpty() && e->token && !e->token->isEmpty()) {
        uploadWithStoredCode(ctx, id, std::move(uploaded));
        return;
    }
    requestCode(ctx, id, [&ctx, id, uploaded] { uploadWithStoredCode(ctx, id, uploaded); });
}

void upload(Context &ctx, const QString &id, const QString &code, std::function<void()> uploaded)
{
    const qint64 now = ctx.clock.unixTime();
    const qint64 last = qint64(ctx.store.readKeyNumber(kLastUploadKey).value_or(0));
    if (const std::optional<int> wait = throttleWait(now, last)) {
        notify(ctx, QStringLiteral("請") + QString::number(*wait) + QStringLiteral("秒後再試"));
        return;
    }
    roundedAlert(
        ctx, kTitle, QStringLiteral("是否要上傳資料"), nullptr, [&ctx, id, code, uploaded] {
            ctx.native.setActivityIndicator(true);
            MultipartFile file;
            file.fieldName = QStringLiteral("myfile");
            file.fileName = code + QStringLiteral(".json");
            file.contentType = QByteArrayLiteral("application/json");
            file.content = readDocument(ctx.store, myQuiz::quizFile(id));

            HttpHeaders headers{{"Customer-Header", "Custom Header Value"}};
            std::vector<myQuiz::QuizEntry> list = myQuiz::loadList(ctx.store);
            if (const myQuiz::QuizEntry *e = myQuiz::findEntry(list, id); e && e->token)
                headers.append({kOwnerTokenHeader, e->token->toLatin1()});

            ctx.store.writeKeyFile(kLastUploadKey, double(ctx.clock.unixTime()));
            ctx.network.post(HttpRequest(uploadUrl(ctx.settings.contentServer), headers), file,
                             [&ctx, uploaded](const HttpResponse &r) {
                                 ctx.native.setActivityIndicator(false);
                                 if (!r.isSuccess() || r.body.trimmed() == "Error") {
                                     qCWarning(lcUploadQuiz)
                                         << "upload failed:" << r.errorText << r.status << r.body;
                                     notify(ctx, kUploadFailed);
                                     return;
                                 }
                                 notify(ctx, QStringLiteral("上傳成功。"));
                                 if (uploaded)
                                     uploaded();
                             });
        });
}

void downloadQuiz(Context &ctx, const QString &code, std::function<void()> listed)
{
    if (!isShareCode(code))
        return;
    // The reply goes to a file of its own; the stored copy is replaced only by a quiz.
    auto part = std::make_shared<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/vastelo-download-XXXXXX"));
    if (!part->open()) {
        qCWarning(lcUploadQuiz) << "no temporary file for the download";
        notify(ctx, kConnectionFailed);
        return;
    }
    part->close();
    ctx.native.setActivityIndicator(true);
    HttpRequest request(downloadUrl(ctx.settings.contentServer, code),
                        {{"Cache-Control", "no-cache"}}, kDownloadTimeoutMs);
    ctx.network.download(
        request, part->fileName(), [&ctx, code, listed, part](const HttpResponse &r) {
            ctx.native.setActivityIndicator(false);
            if (r.isError) {
                qCWarning(lcUploadQuiz) << "download of" << code << "failed:" << r.errorText;
                notify(ctx, kConnectionFailed);
                return;
            }
            QByteArray bytes;
            QFile body(part->fileName()); // the download put a new file at this name
            if (r.isSuccess() && body.open(QIODevice::ReadOnly))
                bytes = body.readAll();
            std::optional<std::vector<Question>> quiz = decodeSharedQuiz(bytes);
            if (!quiz) {
                qCInfo(lcUploadQuiz) << "no quiz under" << code << "status" << r.status;
                notify(ctx, kNotFound);
                return;
            }
            relabel(*quiz, code);
            const QString title = sharedTitle(*quiz);
            QJsonArray a;
            for (const Question &q : *quiz)
                a.append(q.toJson());
            {
                // The copy and its list entry reach the disk together.
                StoreAction action(ctx.store);
                if (!recordDownload(ctx.store, code, title)) {
                    notify(ctx, kNotFound);
                    return;
                }
                ctx.store.saveJsonTable(QJsonValue(a), cl::quizFile(cl::kDownloadedBook, code));
            }
            notify(ctx, QStringLiteral("下載成功。"), title);
            if (listed)
                listed();
        });
}

} // namespace vastelo::uploadQuiz
