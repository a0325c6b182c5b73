#include "lib/saveProgress.h"

#include "lib/store.h"

#include <QJsonValue>
#include <algorithm>

namespace vastelo {

namespace questionTable {

QJsonObject load(Store &store, const QString &fileName)
{
    const std::optional<QJsonValue> table = store.loadJsonTable(fileName, JsonKind::Object);
    if (!table || !table->isObject())
        return {};
    return table->toObject();
}

void removeQuestions(Store &store, const QString &fileName, const std::vector<Question> &questions)
{
    QJsonObject table = load(store, fileName);
    for (const Question &q : questions)
        table.remove(q.N);
    store.saveJsonTable(QJsonValue(table), fileName);
}

} // namespace questionTable

namespace saveProgress {

int starsOf(const QJsonObject &table, const QString &N)
{
    return starsOfValue(table.value(N));
}

int applyChange(QJsonObject &table, const QString &N, double change)
{
    if (change == 0)
        return 0;
    if (!table.contains(N)) {
        if (change < 0)
            return 0;
        table.insert(N, 1);
        return 1;
    }
    const int stars = starsOf(table, N);
    if (change < 0) {
        table.remove(N);
        return -stars;
    }
    if (stars >= kMaxStars)
        return 0;
    // Callers only ever pass +1; a larger change is added as it is.
    table.insert(N, stars + int(change));
    return 1;
}

StarRow add(Store &store, const QString &N, std::optional<double> change)
{
    StarRow row;
    if (!change || *change == 0) {
        row.stars = starsOf(questionTable::load(store, kFileName), N);
        return row;
    }
    row.grow = *change > 0;
    // The rule runs on the question's entry alone, so that the store rewrites only that entry
    // of a table of thousands.
    store.updateJsonEntry(kFileName, N, [&](const std::optional<QJsonValue> &entry) {
        QJsonObject one;
        if (entry)
            one.insert(N, *entry);
        row.change = applyChange(one, N, *change);
        row.stars = starsOf(one, N);
        const auto it = one.constFind(N);
        return it == one.constEnd() ? std::nullopt : std::optional(it.value());
    });
    return row;
}

bool withinStarLimit(const QJsonObject &table, const QString &N, int limit)
{
    if (limit == 0)
        return !table.contains(N);
    return starsOf(table, N) <= limit;
}

int starsOfValue(const QJsonValue &value)
{
    return value.toInt(0);
}

int sumStars(const QJsonObject &table, const std::vector<Question> &questions)
{
    int sum = 0;
    for (const Question &q : questions)
        sum += starsOf(table, q.N);
    return sum;
}

int maxStars(const std::vector<Question> &questions)
{
    return kMaxStars * int(questions.size());
}

int countWithinStarLimit(const QJsonObject &table, const std::vector<Question> &questions,
                         int limit)
{
    return int(std::count_if(questions.begin(), questions.end(), [&](const Question &q) {
        return withinStarLimit(table, q.N, limit);
    }));
}

} // namespace saveProgress
} // namespace vastelo
