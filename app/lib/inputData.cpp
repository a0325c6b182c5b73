#include "lib/inputData.h"

#include "bank/bankCheck.h"
#include "bank/bankPack.h"
#include "lib/bankDecode.h"
#include "lib/store.h"
#include "lib/textSearch.h"
#include "platform/clock.h"
#include "platform/network.h"
#include "platform/stage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QResource>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcInputData, "vastelo.inputData")

namespace vastelo {
namespace inputData {

const QString kCustomCategory = QStringLiteral("自訂題庫");
const QString kEntranceCategory = QStringLiteral("四技二專統測");

namespace {
const QString kLevelC = QStringLiteral("丙級檢定題庫");
const QString kLevelB = QStringLiteral("乙級檢定題庫");
const QString kHotelRooms = QStringLiteral("旅館客房服務");
const QString kDeleted = QStringLiteral("本題刪題");
const QString kCommon1 = QStringLiteral("common1");
const QString kCommon2 = QStringLiteral("common2");

QJsonArray loadArray(const QString &resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcInputData) << "missing bank" << resource;
        return {};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (!doc.isArray()) {
        qCWarning(lcInputData) << "broken bank" << resource << err.errorString();
        return {};
    }
    return doc.array();
}
} // namespace

// The bank table and the paper keys are the bank library's, which the bank check and the
// makers' bank tool read too.
const std::vector<TradeBank> &tradeBanks()
{
    static const std::vector<TradeBank> banks = [] {
        std::vector<TradeBank> b;
        for (const bankcheck::TradeBook &t : bankcheck::kTradeBooks)
            b.push_back({QString::fromUtf8(t.category), QString::fromUtf8(t.book),
                         QString::fromUtf8(t.prefix)});
        return b;
    }();
    return banks;
}

const QStringList &entranceKeys()
{
    static const QStringList keys = bankcheck::entranceKeys();
    return keys;
}

namespace {

const QString kPackName = QStringLiteral("banks.pack");

// The banks are read-only resources: each is decoded on first use and kept for the run, until
// the folder they are read from changes.
struct BankStore {
    QString folder = QStringLiteral(":/banks");
    std::map<QString, std::vector<Question>> decoded;
    int generation = 0; ///< changes with the folder, so that assembled books are redone
    const BankPack *pack = nullptr; ///< the folder's compact form, if it has one
    bool packLooked = false;
};

BankStore &bankStore()
{
    static BankStore store;
    return store;
}

// A pack's bytes with its view. Records decoded from a pack point into its bytes, and a screen
// may hold such records as long as it likes, so every pack opened stays for the run; a folder
// opened again with the same bytes uses the copy it had.
struct OpenPack {
    QByteArray bytes;
    std::unique_ptr<BankPack> pack;
};

const BankPack *openPack(const QString &folder)
{
    static std::vector<std::unique_ptr<OpenPack>> opened;
    QByteArray bytes;
    const QString path = folder + QLatin1Char('/') + kPackName;
    // The embedded pack is read where it lies in the binary. Its texts need an even address,
    // which its place among the other resources does not always give: then it is copied.
    const QResource resource(path);
    if (folder.startsWith(QLatin1Char(':')) && resource.isValid() &&
        resource.compressionAlgorithm() == QResource::NoCompression) {
        const auto *data = reinterpret_cast<const char *>(resource.data());
        const qsizetype size = qsizetype(resource.size());
        const bool even = reinterpret_cast<quintptr>(data) % alignof(char16_t) == 0;
        bytes = even ? QByteArray::fromRawData(data, size) : QByteArray(data, size);
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        bytes = f.readAll();
    }
    for (const std::unique_ptr<OpenPack> &o : opened) {
        if (o->bytes == bytes)
            return o->pack.get();
    }
    auto o = std::make_unique<OpenPack>();
    o->bytes = std::move(bytes);
    o->pack = BankPack::open(o->bytes);
    if (!o->pack) {
        qCWarning(lcInputData) << "broken bank pack" << path << "; the banks' texts are read";
        return nullptr;
    }
    return opened.emplace_back(std::move(o))->pack.get();
}

const BankPack *currentPack()
{
    BankStore &b = bankStore();
    if (!b.packLooked) {
        b.pack = openPack(b.folder);
        b.packLooked = true;
    }
    return b.pack;
}

} // namespace

void setBankFolder(const QString &folder)
{
    BankStore &b = bankStore();
    b.folder = folder.isEmpty() ? QStringLiteral(":/banks") : folder;
    b.decoded.clear();
    // Opened here rather than at the first bank, as the embedded pack is there from the start.
    b.pack = openPack(b.folder);
    b.packLooked = true;
    ++b.generation;
}

const std::vector<Question> &bank(const QString &name)
{
    std::map<QString, std::vector<Question>> &decoded = bankStore().decoded;
    if (const auto it = decoded.find(name); it != decoded.end())
        return it->second;
    std::vector<Question> questions;
    // A bank in the folder's pack comes from it; any other is read from its JSON text.
    if (const BankPack *pack = currentPack(); pack && pack->contains(name)) {
        if (std::optional<std::vector<Question>> d = pack->decode(name))
            questions = std::move(*d);
        else
            qCWarning(lcInputData) << "broken bank in the pack" << name;
        return decoded.emplace(name, std::move(questions)).first->second;
    }
    const QString resource = QStringLiteral("%1/%2.json").arg(bankStore().folder, name);
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcInputData) << "missing bank" << resource;
    } else if (std::optional<std::vector<Question>> d = decodeBank(f.readAll())) {
        questions = std::move(*d);
    } else {
        qCWarning(lcInputData) << "broken bank" << resource;
    }
    return decoded.emplace(name, std::move(questions)).first->second;
}

bool isDecoded(const QString &name)
{
    return bankStore().decoded.count(name) > 0;
}

std::vector<Question> loadBank(const QString &name)
{
    return bank(name);
}

// mainInfo, in order: the menu mode and titles; the category table decoded; book titles filled
// down; the two quiz settings reset; the start colour; Title copied from A; the settings.
void mainInfo(Globals &g, Store &store, const AppSettings &settings)
{
    g.categoryMenuMode = true;
    g.input_titleText = {kLevelC, kLevelB, kEntranceCategory};
    g.input_appTitle = QStringLiteral("Vastelo題庫");

    g.input_level0ccc.clear();
    for (const QJsonValue &v : loadArray(QStringLiteral(":/banks/level0ccc.json"))) {
        if (v.isObject())
            g.input_level0ccc.push_back(CategoryRecord::fromJson(v.toObject()));
    }
    for (size_t i = 1; i < g.input_level0ccc.size(); ++i) {
        if (g.input_level0ccc[i].C.isEmpty())
            g.input_level0ccc[i].C = g.input_level0ccc[i - 1].C;
    }

    store.writeKeyFile(QStringLiteral("setting_selectRange"), 0);
    store.writeKeyFile(QStringLiteral("setting_random_answer"), 0);

    g.input_startColor = {89 / 255.0, 157 / 255.0, 222 / 255.0, 1};
    for (CategoryRecord &r : g.input_level0ccc)
        r.Title = r.A;

    g.input_iOSAppId = settings.iosAppId;
    g.input_androidAppPackageName = settings.androidPackage;
    g.input_forms = settings.formsUrl;
    g.input_quizReport = settings.quizReportUrl;
    g.statisticsLastWord = QString();
    g.noAdd_N = true;
    g.dataVersion = QStringLiteral("1.5");
}

namespace {

// The entrance-exam papers that the category table names, in table order: their serials get
// the paper's key in front.
std::vector<QString> entrancePapers(const Globals &g)
{
    std::vector<QString> papers;
    for (const CategoryRecord &r : g.input_level0ccc) {
        if (r.B == kEntranceCategory)
            papers.push_back(r.P);
    }
    return papers;
}

// The book's questions; the entrance-exam papers all, or only those in `onlyPapers`.
QuestionsByChapter assembleBook(const Globals &g, const std::vector<QString> &papers,
                                const QStringList *onlyPapers = nullptr)
{
    QuestionsByChapter map;
    auto add = [&map](const std::vector<Question> &questions) {
        // A bank holds its chapters one after the other: each run of one chapter's questions
        // goes to its list at once, which is made large enough for it first.
        for (auto run = questions.begin(); run != questions.end();) {
            const auto end = std::find_if(run, questions.end(),
                                          [&](const Question &q) { return q.Z != run->Z; });
            std::vector<Question> &chapter = map[run->Z];
            chapter.reserve(chapter.size() + std::size_t(end - run));
            for (auto q = run; q != end; ++q) {
                if (!containsText(q->Q, kDeleted))
                    chapter.push_back(*q);
            }
            run = end;
        }
    };
    for (const TradeBank &b : tradeBanks()) {
        if (b.category == g.select0 && b.book == g.select1) {
            add(bank(b.prefix));
            break;
        }
    }
    if (g.select1 != kHotelRooms)
        add(bank(kCommon1));
    add(bank(kCommon2));

    for (const QString &key : entranceKeys()) {
        if (!onlyPapers || onlyPapers->contains(key))
            map[key] = bank(key);
    }

    // Entrance-exam serials become key + "_" + serial, once per record of the family; the
    // decoded banks are never changed, so a second assembly never sees a prefixed identifier.
    for (const QString &P : papers) {
        auto it = map.find(P);
        if (it == map.end())
            continue;
        for (Question &q : it->second)
            q.N = P + QLatin1Char('_') + q.N;
    }
    return map;
}

} // namespace

const QuestionsByChapter &bookQuestions(const Globals &g)
{
    // The last book asked for is kept: the chapter list is entered again and again for one
    // book, while keeping every book would hold the entrance-exam papers once per book.
    struct Kept {
        QString select0, select1;
        std::vector<QString> papers;
        QStringList chapters;
        int generation = 0;
        QuestionsByChapter questions;
    };
    static std::optional<Kept> kept;
    std::vector<QString> papers = entrancePapers(g);
    // The entrance-exam papers that are chapters of this book; the others are left out.
    QStringList chapters;
    for (const CategoryRecord &r : g.ccc) {
        if (r.B == g.select0 && r.C == g.select1)
            chapters << r.P;
    }
    const int generation = bankStore().generation;
    if (!kept || kept->select0 != g.select0 || kept->select1 != g.select1 ||
        kept->papers != papers || kept->chapters != chapters || kept->generation != generation) {
        kept.reset();
        QuestionsByChapter questions = assembleBook(g, papers, &chapters);
        kept = Kept{g.select0,           g.select1,  std::move(papers),
                    std::move(chapters), generation, std::move(questions)};
    }
    return kept->questions;
}

QuestionsByChapter examinationQuestions(const Globals &g)
{
    return assembleBook(g, entrancePapers(g));
}

} // namespace inputData

// ---------------------------------------------------------------------------------------------

namespace {
constexpr double kPhoneInterval = 259200; // three days, in seconds
constexpr double kDesktopInterval = 10;
constexpr double kDownloadTimeoutMs = 30000;
const QString kDownloadFile = QStringLiteral("downloadedQuestions.json");
} // namespace

QuestionUpdate::QuestionUpdate(Context &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

bool QuestionUpdate::isDue(qint64 now, std::optional<double> last, bool desktop)
{
    const double diff = std::abs(double(now) - last.value_or(0));
    return diff > (desktop ? kDesktopInterval : kPhoneInterval);
}

bool QuestionUpdate::startIfDue()
{
    if (m_running)
        return false;
    const bool desktop = m_ctx.stage.profile() == platform::Profile::Win;
    // Reading creates the key with "0" when it was never written.
    m_ctx.store.readKeyFile(QStringLiteral("lastDownloadTime"));
    const auto last = m_ctx.store.readKeyNumber(QStringLiteral("lastDownloadTime"));
    if (!isDue(m_ctx.clock.unixTime(), last, desktop))
        return false;
    const QUrl url = m_ctx.settings.contentServer.resolved(
        QUrl(QStringLiteral("apps/quiz/Vastelo/question.json")));
    m_running = true;
    const platform::HttpRequest request(url, {}, kDownloadTimeoutMs, this);
    const QString file = m_ctx.store.documentsDir() + QLatin1Char('/') + kDownloadFile;
    // The download replaces the file without the store: no replay may bring back an older one.
    m_ctx.store.releaseFile(kDownloadFile);
    // The download replaces the file only with a complete reply of a success status, so an
    // error page never takes the place of good corrections.
    m_ctx.network.download(request, file, [this](const platform::HttpResponse &r) {
        m_running = false;
        const bool ok = r.isSuccess();
        if (ok)
            m_ctx.store.writeKeyFile(QStringLiteral("lastDownloadTime"),
                                     double(m_ctx.clock.unixTime()));
        else
            qCInfo(lcInputData) << "question update not taken:" << r.status << r.errorText;
        emit finished(ok);
    });
    return true;
}

} // namespace vastelo
