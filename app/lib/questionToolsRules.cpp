#include "lib/questionToolsRules.h"

#include "lib/urlEncode.h"

#include <QJsonValue>

namespace vastelo::questionTools {

namespace {

const QString kCustomCategory = QStringLiteral("自訂題庫");
const QString kSearchPage = QStringLiteral("https://www.google.com.tw/search?q=");

} // namespace

QSizeF fitPicture(QSizeF natural, const PictureBox &box, double aspectFactor)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return {};
    double w = natural.width() / box.divisor;
    double h = natural.height() / box.divisor;
    if (w > box.width) {
        h *= box.width / w;
        w = box.width;
    } else if (h > box.height) {
        w *= box.height / h;
        h = box.height;
    }
    return {w, h * aspectFactor};
}

PicturePlace placePicture(double y, double shownHeight, bool first, double r)
{
    const double top = first ? y + 8 * r : y;
    return {top, top + shownHeight + 8 * r};
}

OptionPicturePlace placeOptionPicture(double pictureHeight, double rowTop, double rowHeight,
                                      bool hasText, double r)
{
    if (hasText)
        return {rowTop + rowHeight, rowHeight + pictureHeight + 10 * r};
    const double top = rowTop + 10 * r;
    if (pictureHeight > rowHeight * 2 / 3)
        return {top, 10 * r + pictureHeight + 8 * r};
    return {rowTop + (rowHeight - pictureHeight) / 2, rowHeight};
}

QString reportText(const QString &number, const QString &dataVersion)
{
    const QString version = dataVersion.isEmpty() ? QStringLiteral("1.0") : dataVersion;
    return number + QLatin1Char('(') + version + QLatin1Char(')');
}

QUrl reportAddress(const QString &form, const QString &number, const QString &dataVersion)
{
    return QUrl(form + urlEncode(reportText(number, dataVersion)));
}

QUrl searchAddress(const QString &questionText)
{
    return QUrl(kSearchPage + urlEncode(questionText));
}

QUrl examAnswerAddress(const QString &site, const QString &questionText)
{
    const QString base = site.endsWith(QLatin1Char('/')) ? site : site + QLatin1Char('/');
    return QUrl(base + QStringLiteral("search.php?q=") + urlEncode(questionText) +
                QStringLiteral("&type=item"));
}

double historyButtonAlpha(bool possible)
{
    return possible ? 1.0 : 0.3;
}

ToolButtons toolButtons(const Question &q, const QString &category, bool desktop)
{
    ToolButtons t;
    t.search = !q.Q.isEmpty();
    t.report = !desktop && category != kCustomCategory;
    t.editor = desktop;
    return t;
}

QString questionNumberText(const QString &number, const QString &bankVersion)
{
    if (bankVersion.isEmpty())
        return number;
    return number + QLatin1Char('(') + bankVersion + QLatin1Char(')');
}

std::optional<QString> detailText(const QJsonObject &file, const QString &number)
{
    const QJsonValue link = file.value(number).toObject().value(QStringLiteral("Link"));
    if (!link.isString())
        return std::nullopt;
    return link.toString();
}

QJsonObject withDetailText(QJsonObject file, const QString &number, const QString &text)
{
    if (text.isEmpty())
        file.remove(number);
    else
        file.insert(number, QJsonObject{{QStringLiteral("Link"), text}});
    return file;
}

} // namespace vastelo::questionTools
