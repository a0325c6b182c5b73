/*
 * Packs named banks of questions into one block of bytes and reads them back. encode() turns each
 * JSON record into a Question, replaces its texts with indices into a shared table, and writes the
 * sections where layoutOf() puts them. open() computes the same layout from the header, checks
 * sizes, spans and bank ranges, and keeps pointers into the caller's bytes. decode() finds a bank
 * by name and checks each record's indices before text() and keptFields(), which check nothing
 * themselves, turn them into fields. Both directions share the structs and field tables below.
 */
#include "bank/bankPack.h"

#include <QHash>
#include <QJsonDocument>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <string>

namespace vastelo {

// The pack is written and read in the machine's own order; every platform the app ships on is
// little-endian, and a pack is made on the machine that builds the app.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the bank pack is little-endian");

namespace {

constexpr char kMagic[4] = {'V', 'Q', 'B', 'P'};
// open() refuses a pack with another number, so this has to change whenever the sections, the
// structs or the field order do.
constexpr quint32 kVersion = 1;

struct Header {
    char magic[4];
    quint32 version, banks, records, texts, kept, units, keptBytes;
};

// `name` is a text index; the bank's records are the `count` entries from `first` on, so a bank of
// 3 after one of 5 has first 5 and count 3.
struct BankEntry {
    quint32 name, first, count, reserved;
};

// Record order of the text fields: the ones a record always has, then the optional ones.
constexpr int kRequiredCount = 8;
constexpr int kTextFields = 18;
// The position k here is the position in RecordEntry::text for encode() and decode() alike; moving
// a field changes what the indices in a written pack mean.
QString Question::*const kRequired[kRequiredCount] = {
    &Question::Q, &Question::A, &Question::B, &Question::C,
    &Question::D, &Question::R, &Question::Z, &Question::N,
};
std::optional<QString> Question::*const kOptional[kTextFields - kRequiredCount] = {
    &Question::E,       &Question::F,  &Question::QQ, &Question::RR,   &Question::Link,
    &Question::subject, &Question::EN, &Question::Y,  &Question::From, &Question::fileName,
};
// The JSON names of the text fields, in the same order.
const QString kTextKeys[kTextFields] = {
    QStringLiteral("Q"),    QStringLiteral("A"),        QStringLiteral("B"),  QStringLiteral("C"),
    QStringLiteral("D"),    QStringLiteral("R"),        QStringLiteral("Z"),  QStringLiteral("N"),
    QStringLiteral("E"),    QStringLiteral("F"),        QStringLiteral("QQ"), QStringLiteral("RR"),
    QStringLiteral("Link"), QStringLiteral("科目"),     QStringLiteral("EN"), QStringLiteral("Y"),
    QStringLiteral("From"), QStringLiteral("fileName"),
};

// The 18 indices, `kept` and `hasSE` fill 80 bytes, so SE falls on a multiple of 8 and an entry
// takes 88 without padding. `hasSE` tells an SE of 0 from none.
struct RecordEntry {
    quint32 text[kTextFields]; ///< 0 absent, 1 the empty text
    quint32 kept;              ///< 0 none
    quint32 hasSE;
    double SE;
};

struct Span {
    quint32 offset, length;
};

constexpr quint64 align8(quint64 n)
{
    return (n + 7) & ~quint64(7);
}

// Where each section starts, from the counts of the header; `total` is the pack's size.
struct Layout {
    quint64 banks, records, texts, kept, units, keptJson, total;
};

// Each start is the end of the section before it, rounded up. With 3 banks and 2 records, the
// banks start at 32, the records at 32 + 3 * 16 = 80 and the texts at 80 + 2 * 88 = 256. Counts
// are widened to 64 bits before multiplying, so large ones cannot wrap.
Layout layoutOf(const Header &h)
{
    Layout l;
    l.banks = align8(sizeof(Header));
    l.records = align8(l.banks + quint64(h.banks) * sizeof(BankEntry));
    l.texts = align8(l.records + quint64(h.records) * sizeof(RecordEntry));
    l.kept = align8(l.texts + quint64(h.texts) * sizeof(Span));
    l.units = align8(l.kept + quint64(h.kept) * sizeof(Span));
    l.keptJson = align8(l.units + quint64(h.units) * sizeof(char16_t));
    l.total = align8(l.keptJson + h.keptBytes);
    return l;
}

// Copies the value out instead of casting the pointer, since open() only makes sure of 2-byte
// alignment. The index is the caller's to check.
template <class T> T entry(const char *section, quint64 index)
{
    T t;
    std::memcpy(&t, section + index * sizeof(T), sizeof(T));
    return t;
}

template <class T> void put(QByteArray &out, quint64 at, const T &value)
{
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// The fields of a record that its typed fields cannot give back in toJson(): unknown fields,
// a text field written as anything but text, an empty Z (which toJson() leaves out unless the
// record had it), and an SE that is not a number.
QJsonObject keptFieldsOf(const QJsonObject &o)
{
    QJsonObject kept;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        const bool textField =
            std::find(std::begin(kTextKeys), std::end(kTextKeys), key) != std::end(kTextKeys);
        // A number in a text field, such as an N of 12, is kept: the text table holds only "12",
        // and toJson() needs the old value to write a number again.
        if (textField && v.isString() && !(key == QLatin1String("Z") && v.toString().isEmpty()))
            continue;
        // An SE written as text, such as "1.50", is kept too, so that toJson() can give back that
        // text.
        if (key == QLatin1String("SE") && v.isDouble())
            continue;
        kept.insert(key, v);
    }
    return kept;
}

// Whether each span ends within `limit`. The sum is taken in 64 bits; in 32, a high offset plus a
// length could wrap to a small number and pass.
bool spansFit(const char *section, quint32 count, quint64 limit)
{
    for (quint32 i = 0; i < count; ++i) {
        const Span s = entry<Span>(section, i);
        if (quint64(s.offset) + s.length > limit)
            return false;
    }
    return true;
}

} // namespace

QByteArray BankPack::encode(const std::vector<std::pair<QString, QJsonArray>> &banks)
{
    std::vector<const std::pair<QString, QJsonArray> *> sorted;
    for (const auto &b : banks)
        sorted.push_back(&b);
    std::sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->first < b->first; });

    std::u16string units;
    // Indices 0 and 1 are reserved for the absent and the empty text, so the first text stored
    // gets index 2.
    std::vector<Span> texts{{0, 0}, {0, 0}};
    QHash<QString, quint32> textIndex;
    // Gives the index of a text, storing it on first sight; the same text in another field, record
    // or bank name gets the same index.
    auto intern = [&](const QString &s) -> quint32 {
        if (s.isEmpty())
            return 1;
        if (const auto it = textIndex.constFind(s); it != textIndex.constEnd())
            return *it;
        texts.push_back({quint32(units.size()), quint32(s.size())});
        units.append(reinterpret_cast<const char16_t *>(s.utf16()), std::size_t(s.size()));
        return textIndex[s] = quint32(texts.size() - 1);
    };
    QByteArray keptJson;
    std::vector<Span> kept{{0, 0}};
    QHash<QByteArray, quint32> keptIndex;

    std::vector<BankEntry> bankEntries;
    std::vector<RecordEntry> records;
    for (const auto *b : sorted) {
        BankEntry be{intern(b->first), quint32(records.size()), 0, 0};
        for (const QJsonValue &v : b->second) {
            if (!v.isObject())
                continue;
            const QJsonObject o = v.toObject();
            const Question q = Question::fromJson(o);
            RecordEntry e{};
            for (int k = 0; k < kRequiredCount; ++k)
                e.text[k] = intern(q.*kRequired[k]);
            for (int k = kRequiredCount; k < kTextFields; ++k) {
                const std::optional<QString> &field = q.*kOptional[k - kRequiredCount];
                // A field that is present but empty gets 1, an absent one 0, so decode() can tell
                // them apart.
                e.text[k] = field ? intern(*field) : 0;
            }
            const QJsonObject rest = keptFieldsOf(o);
            if (!rest.isEmpty()) {
                // QJsonObject holds its keys sorted, so records with equal leftover fields give
                // equal bytes here and share one entry.
                const QByteArray json = QJsonDocument(rest).toJson(QJsonDocument::Compact);
                auto it = keptIndex.constFind(json);
                if (it == keptIndex.constEnd()) {
                    kept.push_back({quint32(keptJson.size()), quint32(json.size())});
                    keptJson += json;
                    it = keptIndex.insert(json, quint32(kept.size() - 1));
                }
                e.kept = *it;
            }
            e.hasSE = q.SE.has_value();
            e.SE = q.SE.value_or(0);
            records.push_back(e);
        }
        // Counted from what was stored, not from the array's size, because elements that are not
        // objects were skipped.
        be.count = quint32(records.size()) - be.first;
        bankEntries.push_back(be);
    }

    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.banks = quint32(bankEntries.size());
    h.records = quint32(records.size());
    h.texts = quint32(texts.size());
    h.kept = quint32(kept.size());
    h.units = quint32(units.size());
    h.keptBytes = quint32(keptJson.size());
    const Layout l = layoutOf(h);
    QByteArray out(qsizetype(l.total), '\0');
    put(out, 0, h);
    for (std::size_t i = 0; i < bankEntries.size(); ++i)
        put(out, l.banks + i * sizeof(BankEntry), bankEntries[i]);
    for (std::size_t i = 0; i < records.size(); ++i)
        put(out, l.records + i * sizeof(RecordEntry), records[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
        put(out, l.texts + i * sizeof(Span), texts[i]);
    for (std::size_t i = 0; i < kept.size(); ++i)
        put(out, l.kept + i * sizeof(Span), kept[i]);
    std::memcpy(out.data() + l.units, units.data(), units.size() * sizeof(char16_t));
    std::memcpy(out.data() + l.keptJson, keptJson.constData(), std::size_t(keptJson.size()));
    return out;
}

BankPack::BankPack(QByteArrayView bytes) : m_bytes(bytes) {}

std::unique_ptr<BankPack> BankPack::open(QByteArrayView bytes)
{
    Header h;
    // The UTF-16 table is read in place as QChar, so its address must be even; its offset is a
    // multiple of 8, which leaves the start of the bytes to check.
    if (quint64(bytes.size()) < sizeof h || reinterpret_cast<quintptr>(bytes.data()) % 2 != 0)
        return nullptr;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion)
        return nullptr;
    const Layout l = layoutOf(h);
    // The size must match the counts exactly, so a pack cut short or with bytes after it is
    // refused, as is one without the reserved entries.
    if (l.total != quint64(bytes.size()) || h.texts < 2 || h.kept < 1)
        return nullptr;
    std::unique_ptr<BankPack> p(new BankPack(bytes));
    const char *base = bytes.data();
    p->m_banks = base + l.banks;
    p->m_records = base + l.records;
    p->m_texts = base + l.texts;
    p->m_kept = base + l.kept;
    p->m_units = reinterpret_cast<const QChar *>(base + l.units);
    p->m_keptJson = base + l.keptJson;
    p->m_bankCount = h.banks;
    p->m_recordCount = h.records;
    p->m_textCount = h.texts;
    p->m_keptCount = h.kept;
    if (!spansFit(p->m_texts, h.texts, h.units) || !spansFit(p->m_kept, h.kept, h.keptBytes))
        return nullptr;
    for (quint32 b = 0; b < h.banks; ++b) {
        const BankEntry e = entry<BankEntry>(p->m_banks, b);
        // `first` is compared before the subtraction, which would otherwise wrap below zero. An
        // empty bank whose `first` equals the record count passes.
        if (e.name >= h.texts || e.first > h.records || e.count > h.records - e.first)
            return nullptr;
    }
    // Sized once here, so the references keptFields() returns stay valid while the pack lives.
    p->m_keptObjects.resize(h.kept);
    return p;
}

QString BankPack::text(quint32 index) const
{
    if (index <= 1)
        return QString();
    const Span s = entry<Span>(m_texts, index);
    return QString::fromRawData(m_units + s.offset, qsizetype(s.length));
}

const QJsonObject &BankPack::keptFields(quint32 index) const
{
    std::optional<QJsonObject> &o = m_keptObjects[index];
    if (!o) {
        const Span s = entry<Span>(m_kept, index);
        const QByteArray json = QByteArray::fromRawData(m_keptJson + s.offset, s.length);
        o = QJsonDocument::fromJson(json).object();
    }
    return *o;
}

int BankPack::bankIndex(const QString &name) const
{
    for (quint32 b = 0; b < m_bankCount; ++b) {
        if (text(entry<BankEntry>(m_banks, b).name) == name)
            return int(b);
    }
    return -1;
}

QStringList BankPack::names() const
{
    QStringList out;
    for (quint32 b = 0; b < m_bankCount; ++b)
        out << text(entry<BankEntry>(m_banks, b).name);
    return out;
}

bool BankPack::contains(const QString &name) const
{
    return bankIndex(name) >= 0;
}

// An unknown name gives nothing, while a bank without records gives an empty vector. One index out
// of range gives up the whole bank.
std::optional<std::vector<Question>> BankPack::decode(const QString &name) const
{
    const int b = bankIndex(name);
    if (b < 0)
        return std::nullopt;
    const BankEntry be = entry<BankEntry>(m_banks, quint32(b));
    std::vector<Question> out(be.count);
    for (quint32 i = 0; i < be.count; ++i) {
        const RecordEntry e = entry<RecordEntry>(m_records, be.first + i);
        if (e.kept >= m_keptCount)
            return std::nullopt;
        for (quint32 t : e.text) {
            if (t >= m_textCount)
                return std::nullopt;
        }
        Question &q = out[i];
        for (int k = 0; k < kRequiredCount; ++k)
            q.*kRequired[k] = text(e.text[k]);
        for (int k = kRequiredCount; k < kTextFields; ++k) {
            // Index 0 leaves the optional unset; index 1 sets it to an empty text.
            if (e.text[k])
                q.*kOptional[k - kRequiredCount] = text(e.text[k]);
        }
        if (e.hasSE)
            q.SE = e.SE;
        if (e.kept)
            q.setExtraFields(keptFields(e.kept));
    }
    return out;
}

} // namespace vastelo
