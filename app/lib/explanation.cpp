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
