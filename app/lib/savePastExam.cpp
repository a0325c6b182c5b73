#include "lib/savePastExam.h"

#include "lib/saveProgress.h"
#include "lib/store.h"

#include <QJsonValue>
#include <algorithm>

namespace vastelo::savePastExam {

bool isHeart(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1;
}

bool hasHeart(const QJsonObject &table, const QString &N)
{
    return isHeart(table.value(N));
}

bool toggle(Store &store, const QString &N)
{
    QJsonObject table = questionTable::load(store, kFileName);
    const bool set = !table.contains(N);
    if (set)
        table.insert(N, 1);
    else
        table.remove(N);
    store.saveJsonTable(QJsonValue(table), kFileName);
    return set;
}

void setHeart(Store &store, const QString &N)
{
    QJsonObject table = questionTable::load(store, kFileName);
    table.insert(N, 1);
    store.saveJsonTable(QJsonValue(table), kFileName);
}

int countHearts(const QJsonObject &table, const std::vector<Question> &questions)
{
    return int(std::count_if(questions.begin(), questions.end(),
                             [&](const Question &q) { return hasHeart(table, q.N); }));
}

} // namespace vastelo::savePastExam
