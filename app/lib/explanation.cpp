#include "lib/explanation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace vastelo {

Q_LOGGING_CATEGORY(lcExplanation, "vastelo.explanation")

namespace {

const QStringList kPictureExtensions{QStringLiteral(".png"), QStringLiteral(".PNG"),
                                     QStringLiteral(".jpg")};

QString withoutExtension(const QString &name)
{
    for (const QString &ext : kPictureExtensions) {
        if (name.endsWith(ext))
            return name.chopped(ext.size());
    }
    return name;
}

QString inParentheses(QChar letter)
{
    return QLatin1Char('(') + letter + QLatin1Char(')');
}

QChar displayLetter(qsizetype position)
{
    return QChar(u'A' + char16_t(position));
}

} // namespace

QString pictureName(const QString &number, PictureKind kind, QChar optionLetter)
{
    switch (kind) {
    case PictureKind::Question:
        return number + QStringLiteral("_Q");
    case PictureKind::Main:
        return number;
    case PictureKind::Option:
        return number + QLatin1Char('_') + optionLetter;
    case PictureKind::Explanation:
        return number + QStringLiteral("_DDD");
    }
    return number;
}

SharedPictures parseSharedPictures(const QByteArray &json)
{
    SharedPictures table;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcExplanation) << "shared-picture table does not decode:" << error.errorString();
        return table;
    }
    const QJsonValue names = doc.object().value(QStringLiteral("nameArray"));
    const QJsonObject entries = names.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->isString())
            table.insert(it.key(), it->toString());
    }
    return table;
}

SharedPictures loadSharedPictures()
{
    QFile file(kSharedPictureTable);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcExplanation) << "no shared-picture table at" << kSharedPictureTable;
        return {};
    }
    return parseSharedPictures(file.readAll());
}

QStringList pictureCandidates(const QString &name, PictureKind kind, bool desktop,
                              const SharedPictures &shared)
{
    const QString base = withoutExtension(name);
    QStringList folders{kPictureFolder};
    if (desktop && kind != PictureKind::Explanation)
        folders.append(kNewPictureFolder);
    QStringList candidates;
    for (const QString &folder : folders) {
        for (const QString &ext : kPictureExtensions)
            candidates.append(folder + base + ext);
    }
    const bool sharable = kind == PictureKind::Question || kind == PictureKind::Main;
    if (const auto it = shared.constFind(base); sharable && it != shared.constEnd())
        candidates.append(kPictureFolder + *it);
    return candidates;
}

std::optional<QString> findPicture(const QString &name, PictureKind kind, bool desktop,
                                   const SharedPictures &shared, const FileExists &exists)
{
    for (const QString &path : pictureCandidates(name, kind, desktop, shared)) {
        if (exists(path))
            return path;
    }
    return std::nullopt;
}

bool hasExplanation(const Question &q, const FileExists &exists)
{
    if (!q.Link.value_or(QString()).isEmpty())
        return true;
    return exists(kPictureFolder + pictureName(q.N, PictureKind::Explanation) +
                  QStringLiteral(".PNG"));
}

bool isLinkOnlyExplanation(const QString &link)
{
    return link.contains(QStringLiteral("http"));
}

QString rewriteOptionLetters(const QString &text, const std::vector<int> &optionOrder)
{
    // Every rewrite first goes into a form that no rewrite looks for, "(#YYY)", so that
    // "(C)" -> "(A)" cannot be followed by "(A)" -> "(B)".
    auto temporary = [](QChar y) { return QStringLiteral("(#") + QString(3, y) + u')'; };
    QString s = text;
    for (std::size_t p = 0; p < optionOrder.size(); ++p) {
        const int index = optionOrder[p];
        if (index < 1 || index > 26)
            continue;
        const QChar recordLetter = displayLetter(index - 1);
        s.replace(inParentheses(recordLetter), temporary(displayLetter(qsizetype(p))));
    }
    for (std::size_t p = 0; p < optionOrder.size(); ++p) {
        const QChar y = displayLetter(qsizetype(p));
        s.replace(temporary(y), inParentheses(y));
    }
    return s;
}

QString reorderOptionLines(const QString &text, int optionCount)
{
    QString s = text;
    QString pieces;
    qsizetype insertAt = -1;
    for (int i = 0; i < optionCount && i < 26; ++i) {
        const qsizetype start = s.indexOf(inParentheses(displayLetter(i)));
        if (start < 0)
            continue;
        const qsizetype lineEnd = s.indexOf(QLatin1Char('\n'), start);
        if (lineEnd < 0) {
            pieces += s.mid(start) + QLatin1Char('\n');
            s.truncate(start);
        } else {
            pieces += s.mid(start, lineEnd - start + 1);
            s.remove(start, lineEnd - start + 1);
        }
        insertAt = start;
    }
    if (insertAt >= 0)
        s.insert(insertAt, pieces);
    return s;
}

bool numberHidesLogo(const QString &number)
{
    for (int n = 111; n <= 120; ++n) {
        if (number.contains(QString::number(n)))
            return true;
    }
    return false;
}

ExplanationView explanationView(const Question &q, const std::vector<int> &optionOrder,
                                bool desktop, const SharedPictures &shared,
                                const FileExists &exists)
{
    const QString link = q.Link.value_or(QString());
    ExplanationView view;
    if (isLinkOnlyExplanation(link))
        return view;
    view.logo = !link.contains(kNoLogo) && !numberHidesLogo(q.N);
    const QString picture = pictureName(q.N, PictureKind::Explanation);
    if (const auto path =
            findPicture(picture, PictureKind::Explanation, desktop, shared, exists)) {
        view.kind = ExplanationView::Kind::Picture;
        view.picture = *path;
        return view;
    }
    QString text = link;
    text.remove(kNoLogo);
    if (!optionOrder.empty()) {
        text = rewriteOptionLetters(text, optionOrder);
        text = reorderOptionLines(text, int(optionOrder.size()));
    }
    view.kind = ExplanationView::Kind::Text;
    view.text = text;
    return view;
}

} // namespace vastelo
