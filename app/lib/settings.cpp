#include "lib/settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vastelo {

namespace {
bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") ||
                             url.scheme() == QLatin1String("https")) && !url.host().isEmpty();
}
}  // namespace

bool loadSettings(const QString &file, AppSettings &settings, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(file));
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &perr);
    if (!doc.isObject())
        return fail(QStringLiteral("%1 is not a JSON object (%2)").arg(file, perr.errorString()));
    const QJsonObject o = doc.object();

    AppSettings s = settings;
    struct Field { const char *key; QString *value; bool address; };
    QString server = s.contentServer.toString();
    const Field fields[] = {
        {"contentServer", &server, true},
        {"iosAppId", &s.iosAppId, false},
        {"androidPackage", &s.androidPackage, false},
        {"formsUrl", &s.formsUrl, true},
        {"quizReportUrl", &s.quizReportUrl, true},
        {"androidStorePage", &s.androidStorePage, true},
        {"iosStorePage", &s.iosStorePage, true},
        {"examAnswerSite", &s.examAnswerSite, true},
    };
    for (const Field &fd : fields) {
        const QString key = QString::fromLatin1(fd.key);
        if (!o.contains(key))
            continue;
        if (!o.value(key).isString())
            return fail(QStringLiteral("%1: \"%2\" must be a text").arg(file, key));
        const QString v = o.value(key).toString();
        if (fd.address && !isWebAddress(QString(v).replace(QLatin1String("%1"), QLatin1String("x"))))
            return fail(QStringLiteral("%1: \"%2\" is not an http(s) address").arg(file, key));
        *fd.value = v;
    }
    if (!server.endsWith(QLatin1Char('/')))
        server += QLatin1Char('/');  // paths are resolved below the base address
    s.contentServer = QUrl(server);
    settings = s;
    return true;
}

}  // namespace vastelo
