#include "bank_generator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <random>

namespace bench {

namespace {

// Words of the trades the banks cover; questions and options are drawn from them.
const QStringList kWords =
    QStringLiteral(
        "食品 衛生 安全 微生物 細菌 黴菌 酵母 溫度 濕度 冷藏 冷凍 解凍 加熱 殺菌 滅菌 保存 "
        "包裝 標示 添加物 防腐劑 色素 香料 麵粉 砂糖 奶油 雞蛋 牛奶 鮮奶油 巧克力 酥油 "
        "烘焙 發酵 攪拌 整形 烤箱 蒸籠 油炸 燉煮 汆燙 刀工 砧板 餐具 廚房 倉庫 驗收 "
        "餐飲 服務 顧客 訂位 菜單 酒水 咖啡 茶葉 調酒 杯具 托盤 桌巾 客房 櫃檯 旅館 "
        "營養 蛋白質 脂肪 醣類 維生素 礦物質 膳食纖維 熱量 水分 酸鹼值 鹽分 糖度 "
        "檢驗 分析 樣品 試劑 滴定 濃度 重量 體積 光譜 層析 標準品 誤差 法規 主管機關 "
        "中毒 過敏 污染 清潔 消毒 洗手 口罩 工作服 病媒 蟑螂 老鼠 廢棄物 排水 通風")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);

const QStringList kStems = {
    QStringLiteral("下列何者"),       QStringLiteral("依我國規定，"), QStringLiteral("有關"),
    QStringLiteral("一般而言，"),     QStringLiteral("為確保品質，"), QStringLiteral("製作時"),
    QStringLiteral("在作業場所中，"), QStringLiteral("顧客要求時，"),
};
const QStringList kJoins = {
    QStringLiteral("的"), QStringLiteral("與"), QStringLiteral("及"), QStringLiteral("在"),
    QStringLiteral("對"), QStringLiteral("使"), QStringLiteral("應"), QStringLiteral("以"),
};
const QStringList kEnds = {
    QStringLiteral("最正確？"), QStringLiteral("為何？"), QStringLiteral("是指："),
    QStringLiteral("錯誤的是"), QStringLiteral("應為"),   QStringLiteral("何者不宜？"),
};
const QString kLetters = QStringLiteral("ABCDEF");

// Draws with mt19937 and plain modulo, so the output is the same with every library.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : m_rng(seed) {}
    int below(int n) { return static_cast<int>(m_rng() % static_cast<std::uint32_t>(n)); }
    bool percent(int p) { return below(100) < p; }
    const QString &pick(const QStringList &list) { return list[below(list.size())]; }

    QString phrase(int minWords, int maxWords)
    {
        QString s;
        const int n = minWords + below(maxWords - minWords + 1);
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                s += pick(kJoins);
            s += pick(kWords);
        }
        if (percent(15))
            s += QStringLiteral("%1°C").arg(below(200) - 40);
        return s;
    }

    QString question()
    {
        QString q = pick(kStems) + phrase(3, 8);
        if (percent(30))
            q += QStringLiteral("，") + phrase(2, 5);
        return q + pick(kEnds);
    }

    QString explanation()
    {
        QString s;
        const int options = 1 + below(4);
        for (int i = 0; i < options; ++i)
            s += QStringLiteral("(%1)").arg(kLetters[i]) + phrase(4, 10) + QStringLiteral("。\n");
        return s.chopped(1);
    }

private:
    std::mt19937 m_rng;
};

enum class Kind { Trade, Entrance };

QJsonObject record(Draw &d, Kind kind, const QString &chapter, int serial)
{
    QJsonObject r;
    r.insert(QStringLiteral("Q"), d.question());
    const int options = d.percent(5) ? 5 + d.below(2) : 4;
    for (int i = 0; i < options; ++i) {
        const bool empty = kind == Kind::Entrance && i >= 2 && d.percent(3);
        r.insert(QString(kLetters[i]), empty ? QString() : d.phrase(1, 3));
    }
    QString answer(kLetters[d.below(options)]);
    if (d.percent(4))
        answer = kLetters.left(2 + d.below(options - 1));
    else if (d.percent(1))
        answer = QStringLiteral("#");
    r.insert(QStringLiteral("R"), answer);
    if (kind == Kind::Trade) {
        r.insert(QStringLiteral("Z"), chapter);
        r.insert(QStringLiteral("N"), chapter + QLatin1Char('_') + QString::number(serial));
    } else {
        r.insert(QStringLiteral("N"), serial);
        if (d.percent(50))
            r.insert(QStringLiteral("科目"), d.pick(kWords) + d.pick(kWords));
    }
    if (d.percent(5))
        r.insert(QStringLiteral("QQ"), d.phrase(20, 40) + QStringLiteral("。"));
    if (d.percent(3))
        r.insert(QStringLiteral("RR"), d.phrase(3, 8));
    if (d.percent(kind == Kind::Trade ? 30 : 25))
        r.insert(QStringLiteral("Link"), d.explanation());
    if (d.percent(2))
        r.insert(QStringLiteral("SE"), d.below(51));
    return r;
}

// Size of a record inside an array: compact, or indented one level deeper than on its own
// (one more level per line) as the banks are laid out.
qsizetype recordBytes(const QJsonObject &r, QJsonDocument::JsonFormat format)
{
    const QByteArray text = QJsonDocument(r).toJson(format);
    if (format == QJsonDocument::Compact)
        return text.size() + 1;
    return text.size() + 4 * text.count('\n') + 2;
}

// Records spread over `chapters` chapters of `prefix` until the text reaches `bytes`.
QJsonArray records(Draw &d, Kind kind, const QString &prefix, int chapters, qsizetype bytes,
                   QJsonDocument::JsonFormat format = QJsonDocument::Indented)
{
    QJsonArray list;
    qsizetype size = 4;
    const qsizetype perChapter = qMax<qsizetype>(1, bytes / chapters);
    for (int serial = 1; size < bytes; ++serial) {
        const int chapter = qMin<qsizetype>(chapters, 1 + size / perChapter);
        const QString code = prefix + QLatin1Char('_') + QString::number(chapter);
        const QJsonObject r = record(d, kind, code, serial);
        size += recordBytes(r, format);
        list.append(r);
    }
    return list;
}

SyntheticBank bank(QString key, const QJsonArray &list)
{
    return {std::move(key), QJsonDocument(list).toJson(QJsonDocument::Indented),
            static_cast<int>(list.size())};
}

} // namespace

std::vector<SyntheticBank> generateBanks(int scale, std::uint32_t seed)
{
    Draw d(seed);
    const qsizetype kib = 1024 * qMax(1, scale);
    std::vector<SyntheticBank> banks;
    banks.push_back(bank(QStringLiteral("07700"), records(d, Kind::Trade, "07700", 8, 320 * kib)));
    banks.push_back(bank(QStringLiteral("90010"), records(d, Kind::Trade, "90010", 4, 120 * kib)));
    banks.push_back(bank(QStringLiteral("90006"), records(d, Kind::Trade, "90006", 3, 80 * kib)));

    const struct {
        const char *family;
        int firstYear;
    } papers[] = {{"catering4y1", 105}, {"catering4y2", 105}, {"food4y1", 107}, {"food4y2", 107}};
    for (const auto &p : papers) {
        for (int year = p.firstYear; year <= 112; ++year) {
            const QString key = QStringLiteral("%1_%2").arg(QLatin1String(p.family)).arg(year);
            banks.push_back(bank(key, records(d, Kind::Entrance, key, 1, 18 * kib)));
        }
    }
    return banks;
}

QJsonArray generateTradeTable(qsizetype bytes, std::uint32_t seed)
{
    Draw d(seed);
    return records(d, Kind::Trade, QStringLiteral("07700"), 8, bytes, QJsonDocument::Compact);
}

qsizetype totalBytes(const std::vector<SyntheticBank> &banks)
{
    qsizetype sum = 0;
    for (const SyntheticBank &b : banks)
        sum += b.json.size();
    return sum;
}

} // namespace bench
