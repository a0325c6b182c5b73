#include "lib/myQuiz.h"

#include "lib/chapterList.h"
#include "lib/store.h"

#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMyQuiz, "vastelo.myQuiz")

namespace vastelo::myQuiz {

namespace cl = chapterList;

std::optional<QuizEntry> QuizEntry::fromJson(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const std::optional<double> id = parseNumber(jsonText(o.value(QStringLiteral("id"))));
    if (!id || *id != std::floor(*id) || std::abs(*id) > 9e15)
        return std::nullopt;
    QuizEntry e;
    e.id = qint64(*id);
    e.title = jsonText(o.value(QStringLiteral("title")));
    const QJsonValue code = o.value(QStringLiteral("code"));
    if (!code.isUndefined() && !code.isNull())
        e.code = jsonText(code);
    const QJsonValue token = o.value(QStringLiteral("token"));
    if (token.isString())
        e.token = token.toString();
    e.m_rest = o;
    return e;
}

QJsonObject QuizEntry::toJson() const
{
    QJsonObject o = m_rest;
    // An id stored as text keeps its form; a new entry gets a number.
    if (!(o.value(QStringLiteral("id")).isString() &&
          o.value(QStringLiteral("id")).toString() == idText()))
        o.insert(QStringLiteral("id"), double(id));
    o.insert(QStringLiteral("title"), title);
    if (code)
        o.insert(QStringLiteral("code"), *code);
    else
        o.remove(QStringLiteral("code"));
    if (token)
        o.insert(QStringLiteral("token"), *token);
    else
        o.remove(QStringLiteral("token"));
    return o;
}

std::vector<QuizEntry> loadList(Store &store)
{
    std::vector<QuizEntry> list;
    const std::optional<QJsonValue> file = store.loadJsonTable(cl::kMadeListFile);
    if (!file || !file->isArray())
        return list;
    for (const QJsonValue &v : file->toArray()) {
        if (std::optional<QuizEntry> e = QuizEntry::fromJson(v))
            list.push_back(std::move(*e));
        else
            qCWarning(lcMyQuiz) << "an entry of" << cl::kMadeListFile << "is no quiz entry";
    }
    return list;
}

void saveList(Store &store, const std::vector<QuizEntry> &list)
{
    QJsonArray a;
    for (const QuizEntry &e : list)
        a.append(e.toJson());
    store.saveJsonTable(QJsonValue(a), cl::kMadeListFile);
}

QuizEntry *findEntry(std::vector<QuizEntry> &list, const QString &id)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [&id](const QuizEntry &e) { return e.idText() == id; });
    return it == list.end() ? nullptr : &*it;
}

QString quizFile(const QString &id)
{
    return cl::quizFile(cl::kMadeBook, id);
}

std::optional<std::vector<Question>> loadQuiz(Store &store, const QString &id)
{
    const std::optional<QJsonValue> file = store.loadJsonTable(quizFile(id));
    if (!file || !file->isArray() || file->toArray().isEmpty())
        return std::nullopt;
    std::vector<Question> quiz;
    for (const QJsonValue &v : file->toArray())
        quiz.push_back(Question::fromJson(v.toObject()));
    return quiz;
}

void saveQuiz(Store &store, const QString &id, const std::vector<Question> &quiz)
{
    QJsonArray a;
    for (const Question &q : quiz)
        a.append(q.toJson());
    store.saveJsonTable(QJsonValue(a), quizFile(id));
}

qint64 newQuizId(const std::vector<QuizEntry> &list, qint64 now,
                 const std::function<bool(qint64)> &fileExists)
{
    auto taken = [&](qint64 candidate) {
        return std::any_of(list.begin(), list.end(),
                           [candidate](const QuizEntry &e) { return e.id == candidate; }) ||
               (fileExists && fileExists(candidate));
    };
    qint64 id = now;
    while (taken(id))
        ++id;
    return id;
}

Question emptyQuestion(const QString &id, int position)
{
    const QJsonObject o{{"N", id + u'_' + QString::number(position)},
                        {"Q", ""},
                        {"A", ""},
                        {"B", ""},
                        {"C", ""},
                        {"D", ""},
                        {"R", ""}};
    return Question::fromJson(o);
}

bool isAnswerable(const Question &q)
{
    return !q.A.isEmpty() && !q.B.isEmpty() && !q.C.isEmpty() && !q.D.isEmpty() && !q.R.isEmpty();
}

bool isComplete(const Question &q)
{
    return !q.Q.isEmpty() && isAnswerable(q);
}

int answerableCount(const std::vector<Question> &quiz)
{
    return int(std::count_if(quiz.begin(), quiz.end(), isAnswerable));
}

int utf8Bytes(const QString &text)
{
    return int(text.toUtf8().size());
}

EditorState openEditor(Store &store, const std::optional<QString> &path,
                       std::vector<Question> quizArray, std::optional<int> nowNum, qint64 now)
{
    std::vector<QuizEntry> list = loadList(store);
    const double count = store.readKeyNumber(kCountKey).value_or(0);
    EditorState s;
    if (path) {
        s.id = *path;
    } else {
        const QString dir = store.documentsDir();
        s.id = QString::number(newQuizId(list, now, [&dir](qint64 id) {
            return QFile::exists(dir + u'/' + quizFile(QString::number(id)));
        }));
    }
    if (quizArray.empty()) {
        if (std::optional<std::vector<Question>> file = loadQuiz(store, s.id))
            quizArray = std::move(*file);
    }
    if (!quizArray.empty()) {
        s.quiz = std::move(quizArray);
        s.nowNum = std::clamp(nowNum.value_or(int(s.quiz.size())), 1, int(s.quiz.size()));
        return s;
    }
    // A new quiz: its counter and its entry are one action.
    StoreAction action(store);
    store.writeKeyFile(kCountKey, count + 1);
    bool numeric = false;
    const qint64 id = s.id.toLongLong(&numeric);
    if (numeric && !findEntry(list, s.id)) {
        QuizEntry e;
        e.id = id;
        e.title = kUntitled;
        list.push_back(e);
        saveList(store, list);
    }
    s.quiz = {emptyQuestion(s.id, 1)};
    s.nowNum = 1;
    return s;
}

NextStep nextStep(const std::vector<Question> &quiz, int nowNum)
{
    if (nowNum >= kMaxQuestions)
        return NextStep::AtLimit;
    if (nowNum < 1 || nowNum > int(quiz.size()) || !isComplete(quiz[std::size_t(nowNum - 1)]))
        return NextStep::Incomplete;
    return NextStep::Move;
}

int moveNext(std::vector<Question> &quiz, const QString &id, int nowNum)
{
    const int next = nowNum + 1;
    while (int(quiz.size()) < next)
        quiz.push_back(emptyQuestion(id, int(quiz.size()) + 1));
    return next;
}

std::optional<QString> fieldTooLong(const QString &text)
{
    const int bytes = utf8Bytes(text);
    if (bytes <= kMaxFieldBytes)
        return std::nullopt;
    return QStringLiteral("超過字元上限") + QString::number(bytes) + QStringLiteral("/600");
}

void setField(Store &store, const QString &id, std::vector<Question> &quiz, int nowNum,
              QChar field, const QString &text)
{
    if (nowNum < 1 || nowNum > int(quiz.size()))
        return;
    Question &q = quiz[std::size_t(nowNum - 1)];
    switch (field.unicode()) {
    case 'Q':
        q.Q = text;
        break;
    case 'A':
        q.A = text;
        break;
    case 'B':
        q.B = text;
        break;
    case 'C':
        q.C = text;
        break;
    case 'D':
        q.D = text;
        break;
    default:
        return;
    }
    saveQuiz(store, id, quiz);
}

void setAnswer(Store &store, const QString &id, std::vector<Question> &quiz, int nowNum,
               QChar letter)
{
    if (nowNum < 1 || nowNum > int(quiz.size()) || letter < u'A' || letter > u'D')
        return;
    quiz[std::size_t(nowNum - 1)].R = QString(letter);
    saveQuiz(store, id, quiz);
}

void retitle(Store &store, const QString &id, std::vector<Question> &quiz, const QString &title)
{
    StoreAction action(store);
    std::vector<QuizEntry> list = loadList(store);
    if (QuizEntry *e = findEntry(list, id)) {
        e->title = title;
        saveList(store, list);
    }
    if (!quiz.empty()) {
        quiz.front().fileName = title;
        saveQuiz(store, id, quiz);
    }
}

void deleteQuiz(Store &store, const QString &id)
{
    cl::deleteCustomQuiz(store, cl::kMadeBook, id);
}

} // namespace vastelo::myQuiz
