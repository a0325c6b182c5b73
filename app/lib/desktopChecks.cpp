#include "lib/desktopChecks.h"

#include "bank/proofreading.h"
#include "lib/store.h"

#include <QJsonArray>

namespace vastelo::desktopChecks {

QString questionKey(const QString &P, const QString &N)
{
    return P + QLatin1Char('_') + N;
}

std::vector<CheckAlert> bookAlerts(const std::vector<ChapterList> &chapters,
                                   const QSet<QString> &muted)
{
    std::vector<CheckAlert> alerts;
    for (const auto &[P, questions] : chapters) {
        if (!questions)
            continue;
        for (const Question &q : *questions) {
            const QString key = questionKey(P, q.N);
            if (muted.contains(key))
                continue;
            for (const proofreading::ProofFault &f : proofreading::checkQuestion(q))
                alerts.push_back({key, f.message});
        }
    }
    return alerts;
}

QStringList loadMuted(Store &store)
{
    QStringList keys;
    const std::optional<QJsonValue> file = store.loadJsonTable(kMuteFile, JsonKind::Array);
    if (!file || !file->isArray())
        return keys;
    for (const QJsonValue &v : file->toArray()) {
        if (v.isString())
            keys << v.toString();
    }
    return keys;
}

void mute(Store &store, const QString &key)
{
    QStringList keys = loadMuted(store);
    if (keys.contains(key))
        return;
    keys << key;
    store.saveJsonTable(QJsonValue(QJsonArray::fromStringList(keys)), kMuteFile);
}

} // namespace vastelo::desktopChecks
