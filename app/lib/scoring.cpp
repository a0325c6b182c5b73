#include "lib/scoring.h"

#include "lib/store.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcScoring, "vastelo.scoring")

namespace vastelo {

namespace {

const QString kStatisticsFile = QStringLiteral("statistics.json");

/// The table of "statistics.json"; an empty object when it is missing or holds no object.
QJsonObject loadStatistics(Store &store)
{
    const std::optional<QJsonValue> v = store.loadJsonTable(kStatisticsFile, JsonKind::Object);
    if (!v)
        return {};
    if (!v->isObject()) {
        qCWarning(lcScoring) << kStatisticsFile << "holds no object; starting an empty table";
        return {};
    }
    return v->toObject();
}

} // namespace

int rightShare(int rightNum, int wrongNum)
{
    return int(std::ceil(100.0 * rightNum / (rightNum + wrongNum + 0.001)));
}

QString praise(int score)
{
    if (score >= 100)
        return QStringLiteral("太棒了！");
    if (score >= 85)
        return QStringLiteral("不錯喔！");
    return QStringLiteral("繼續加油！");
}

QString timeTakenText(qint64 nowSeconds, qint64 quizStartTime)
{
    const qint64 taken = std::max<qint64>(nowSeconds - quizStartTime, 0);
    return QStringLiteral("%1:%2").arg(taken / 60).arg(taken % 60, 2, 10, QLatin1Char('0'));
}

QString statisticsTimeText(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString statisticsKey(const QString &select0, const QString &select1)
{
    return select0 + QLatin1Char('_') + select1;
}

StatisticsResult StatisticsResult::fromJson(const QJsonObject &o)
{
    StatisticsResult s;
    s.n = o.value("n").toString();
    s.w = o.value("w").toInt();
    s.r = o.value("r").toInt();
    s.t = o.value("t").toString();
    return s;
}

QJsonObject StatisticsResult::toJson() const
{
    return QJsonObject{{"n", n}, {"w", w}, {"r", r}, {"t", t}};
}

bool recordResult(Store &store, const QString &select0, const QString &select1,
                  const QString &select2, int rightNum, int wrongNum, const QDateTime &now)
{
    if (rightNum + wrongNum <= 0)
        return false;
    QJsonObject table = loadStatistics(store);
    const QString key = statisticsKey(select0, select1);
    QJsonArray results = table.value(key).toArray();
    const StatisticsResult result{select2, wrongNum, rightNum, statisticsTimeText(now)};
    results.prepend(result.toJson());
    while (results.size() > kStatisticsKept)
        results.removeLast();
    table.insert(key, results);
    store.saveJsonTable(QJsonValue(table), kStatisticsFile);
    return true;
}

std::vector<StatisticsResult> loadResults(Store &store, const QString &select0,
                                          const QString &select1)
{
    std::vector<StatisticsResult> out;
    for (const QJsonValue &v :
         loadStatistics(store).value(statisticsKey(select0, select1)).toArray())
        if (v.isObject())
            out.push_back(StatisticsResult::fromJson(v.toObject()));
    return out;
}

void clearResults(Store &store, const QString &select0, const QString &select1)
{
    QJsonObject table = loadStatistics(store);
    table.remove(statisticsKey(select0, select1));
    store.saveJsonTable(QJsonValue(table), kStatisticsFile);
}

} // namespace vastelo
