#include "lib/moreApps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vastelo::moreApps {

const QString &listJson()
{
    static const QString text = QStringLiteral(R"json([
  {"A": "單字卡片", "iOS": "id1000000011", "Android": "app.vastelo.words",
   "D": "英文單字與片語的記憶卡，依遺忘曲線安排複習"},
  {"A": "考試倒數", "iOS": "id1000000012", "Android": "app.vastelo.countdown",
   "D": "檢定與統測的倒數計時，排好每天的讀書進度"},
  {"A": "Vastelo題庫", "iOS": "id1000000000", "Android": "app.vastelo.quiz",
   "D": "丙級、乙級檢定與四技二專統測的選擇題練習"},
  {"A": "公式筆記", "iOS": "id1000000013", "Android": "app.vastelo.formulas",
   "D": "電學、機械與化學常用公式，附單位換算"}
])json");
    return text;
}

std::vector<App> decode(const QString &json)
{
    std::vector<App> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        auto text = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
        out.push_back(App{text("A"), text("iOS"), text("Android"), text("D")});
    }
    return out;
}

std::vector<App> withoutOwn(std::vector<App> apps, const QString &ownPackage)
{
    // From the last record to the first, so that removing never skips a neighbour.
    for (std::size_t i = apps.size(); i-- > 0;) {
        if (apps[i].Android == ownPackage)
            apps.erase(apps.begin() + long(i));
    }
    return apps;
}

QString iconPicture(const App &app)
{
    return QStringLiteral(":/moreApp/") + app.A + QStringLiteral(".png");
}

} // namespace vastelo::moreApps
