/*
 * Carries out the tool's commands: reading a paper into a bank, checking banks, turning the
 * difference of two banks into an override map, and printing answer keys. Each command splits its
 * arguments with parse, tests their number before it opens a file, loads its inputs whole into
 * memory, and hands the real work to readPaper, bankcheck, proofreading or overrides. The helpers
 * that read and write files put their own message in err, so a caller that gets nothing back only
 * has to return an exit status. Import and diff gather their problems in a list and write output
 * only when that list is empty.
 */
#include "commands.h"

#include "bank/bankCheck.h"
#include "bank/bankFormat.h"
#include "bank/overrides.h"
#include "bank/proofreading.h"
#include "paper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <optional>

namespace bank {

using namespace vastelo;

// The text is a raw string literal, so its line breaks and indentation print exactly as typed
// here. It holds Chinese characters, hence the decoding with fromUtf8.
QString usage()
{
    return QString::fromUtf8(R"(usage: vastelo-bank COMMAND ...

  import PAPER --chapter-code CODE [--title TITLE] -o BANK.json [--rows ROWS.json]
      Reads an official question paper (a PDF, or its plain text with pages separated by
      form feeds) into a bank. "工作項目 NN：TITLE" starts the chapter CODE_NN; a paper
      without headings is the one chapter CODE (titled TITLE). Each question becomes a
      record with N = its chapter code + "_" + its number. --rows writes the category
      table's rows of the trade's book: its chapters, then the common subjects.

  check BANK.json... [--catalog TABLE]... [--pictures DIR]... [--minimum N]
        [--figures-from N] [--mute dontShowProblem.json]
  check --embedded
      Runs every bank rule and the desktop proofreading checks: one line a fault (its
      rule in brackets) or a note ("承上題" questions, to confirm), then a summary.
      TABLE is a category table or a folder of table fragments, merged in file-name
      order; without it the banks are checked against the app's own table. A chapter
      needs 10 questions (20 in the common subjects, 25 in an entrance paper), or N. The
      answer-letter spread and the longest-option share are judged in banks of at least
      20 single-answer questions, or of --figures-from N. --mute skips the questions
      whose keys (chapter code, "_", N) the file lists. --embedded checks the app's own
      banks, table and pictures.

  diff OLD NEW -o corrections.json
      The question override map that turns OLD into NEW (two banks, or two folders of
      banks paired by file name), for `vastelo-server corrections`.

  answers BANK.json...
      The answer key of every chapter, as the desktop build shows it.

Exit status: 0 done, 1 faults found (nothing written), 2 bad usage or unreadable input.
)");
}

namespace {

// The arguments of one command: positional ones in order, options by name.
struct Args {
    QStringList positional;
    // An option may be repeated, so each name keeps its values in the order given. A flag is
    // stored with one empty string, which is enough for contains() to find it.
    QMap<QString, QStringList> options;
    // Gives the first value of a repeated option and an empty string for an absent one. Where
    // absence matters, as with --mute, callers ask options.contains() instead.
    QString value(const QString &name) const { return options.value(name).value(0); }
};

// Splits `args` by the options a command knows (`valued`: options that take a value, `flags`:
// options that do not); nothing, with the message written, on anything else.
std::optional<Args> parse(const QString &command, const QStringList &args,
                          const QStringList &valued, const QStringList &flags, QTextStream &err)
{
    Args result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A lone "-" is a positional argument. Whatever else begins with a dash has to be an
        // option the command knows, or parsing stops.
        if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            result.positional << a;
        } else if (flags.contains(a)) {
            result.options[a] << QString();
        } else if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                err << "vastelo-bank " << command << ": " << a << " needs a value\n";
                return std::nullopt;
            }
            // Stepping the index here consumes the value, so it is taken as it stands even when it
            // begins with a dash: "--title -x" stores "-x" and does not look it up as an option.
            result.options[a] << args.at(++i);
        } else {
            err << "vastelo-bank " << command << ": unknown option " << a
                << " (see vastelo-bank --help)\n";
            return std::nullopt;
        }
    }
    return result;
}

// An empty file gives an empty byte array, which still counts as read, so callers must test the
// optional and not the length of the bytes.
std::optional<QByteArray> readFile(const QString &path, QTextStream &err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err << path << ": cannot be read: " << f.errorString() << "\n";
        return std::nullopt;
    }
    return f.readAll();
}

// Replaces `path` with `data` only when every step succeeded.
bool writeFile(const QString &path, const QByteArray &data, QTextStream &err)
{
    // QSaveFile writes to a temporary file and puts it in place of `path` on commit(). Returning
    // before that drops the temporary file and leaves an existing file at `path` as it was.
    QSaveFile f(path);
    // The order matters: each step runs only if the one before it succeeded, and commit() comes
    // last. A write of fewer bytes than asked counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush() ||
        !f.commit()) {
        err << path << ": cannot be written: " << f.errorString() << "\n";
        return false;
    }
    return true;
}

// A bank file read as records; nothing, with the message written, when it is no bank.
std::optional<overrides::BankRecords> readBank(const QString &path, QTextStream &err)
{
    const std::optional<QByteArray> text = readFile(path, err);
    if (!text)
        return std::nullopt;
    // parseArray reports into this list and not into err, so its messages are passed on below when
    // it returns nothing.
    std::vector<bankcheck::Fault> faults;
    const std::optional<QJsonArray> array = bankcheck::parseArray(path, *text, faults);
    if (!array) {
        for (const bankcheck::Fault &f : faults)
            err << f.message << "\n";
        return std::nullopt;
    }
    // Later steps call toObject() on each record, which turns a number or a string into an empty
    // object without complaint. Such a record is refused here instead, counted from 1 in the
    // message: index 0 is record 1.
    for (qsizetype i = 0; i < array->size(); ++i)
        if (!array->at(i).isObject()) {
            err << path << ": record " << i + 1 << " is not an object\n";
            return std::nullopt;
        }
    // The paper key is worked out from the path, not from the records, so renaming a bank file can
    // change how its questions are identified.
    return overrides::BankRecords{path, *array, bankformat::paperKeyOf(path)};
}

} // namespace

// ---- import ------------------------------------------------------------------------------

namespace {

// Finds the entry whose prefix equals the whole code, or null when there is none. The loop
// variable must stay a reference: the address returned has to be that of the table's own entry,
// not of a copy that ends with the loop.
const bankcheck::TradeBook *tradeBookOf(const QString &code)
{
    for (const bankcheck::TradeBook &t : bankcheck::kTradeBooks)
        if (code == QLatin1String(t.prefix))
            return &t;
    return nullptr;
}

// The category table's rows of the paper's book: its chapters ("1.TITLE"), then the
// common-subject chapters as the app's table titles them, the food-hygiene ones left out of
// the hotel-room book as they are in the app.
QByteArray bookRows(const bankcheck::TradeBook &book, const Paper &paper, const QString &title)
{
    QJsonArray rows;
    const QString category = QString::fromUtf8(book.category);
    // Chapter number 0 marks a paper without headings, whose single chapter has no title of its
    // own and takes the one given on the command line. A chapter 3 titled T becomes "3.T".
    for (const PaperChapter &c : paper.chapters) {
        const QString name =
            c.number > 0 ? QStringLiteral("%1.%2").arg(c.number).arg(c.title) : title;
        // The book's name goes into "C" of the first row only; rows is still empty when that row
        // is built. The rows after it leave "C" empty and so belong to the book named above them.
        rows.append(QJsonObject{{"A", name},
                                {"B", category},
                                {"C", rows.isEmpty() ? QString::fromUtf8(book.book) : QString()},
                                {"P", c.code}});
    }
    QFile table(QStringLiteral(":/banks/level0ccc.json"));
    // If the table cannot be opened, the array is empty and the result holds the paper's own
    // chapters alone.
    const QJsonArray app = table.open(QIODevice::ReadOnly)
                               ? QJsonDocument::fromJson(table.readAll()).array()
                               : QJsonArray();
    const bool hotel = QString::fromUtf8(book.book) == QStringLiteral("旅館客房服務") &&
                       category == QStringLiteral("丙級檢定題庫");
    // The app's table names a book only on the row where it starts, so the last name seen is
    // carried down to the rows with an empty "C".
    QString bookOfRow;
    for (const QJsonValue &value : app) {
        const QJsonObject row = value.toObject();
        if (!row.value("C").toString().isEmpty())
            bookOfRow = row.value("C").toString();
        const QString p = row.value("P").toString();
        // Skips rows of other books, and for the hotel-room book also those whose code starts with
        // "90010_".
        if (bookOfRow != QStringLiteral("共同科目") || (hotel && p.startsWith("90010_")))
            continue;
        // "C" is left empty so that the row stays under the paper's book, and "B" takes the
        // paper's category in place of the one in the app's row.
        rows.append(QJsonObject{{"A", row.value("A")}, {"B", category}, {"C", ""}, {"P", p}});
    }
    return bankformat::writeBank(rows);
}

} // namespace

int runImport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed =
        parse("import", args, {"--chapter-code", "--title", "-o", "--rows"}, {}, err);
    if (!parsed)
        return kUsage;
    const QString code = parsed->value("--chapter-code"), output = parsed->value("-o");
    // Exactly one paper is read per run. The code and the output path have no default, and an
    // empty value counts as missing.
    if (parsed->positional.size() != 1 || code.isEmpty() || output.isEmpty()) {
        err << "usage: vastelo-bank import PAPER --chapter-code CODE [--title TITLE] "
               "-o BANK.json [--rows ROWS.json]\n";
        return kUsage;
    }
    const QString rowsPath = parsed->value("--rows");
    const bankcheck::TradeBook *book = tradeBookOf(code);
    // This test is what lets bookRows dereference `book` further down: past this point a rows path
    // implies a book that was found.
    if (!rowsPath.isEmpty() && !book) {
        err << "vastelo-bank import: --rows needs a trade's chapter code; " << code
            << " is none of the bank table's\n";
        return kUsage;
    }
    static const QRegularExpression codeForm(QStringLiteral("^[0-9A-Za-z_]+$"));
    // The code becomes the front part of every chapter code and question id, joined to numbers
    // with "_", so other characters are turned away before the paper is read.
    if (!codeForm.match(code).hasMatch()) {
        err << "vastelo-bank import: chapter code \"" << code
            << "\" may hold only letters, digits and \"_\"\n";
        return kUsage;
    }
    const QString paperPath = parsed->positional.first();
    const std::optional<QByteArray> bytes = readFile(paperPath, err);
    if (!bytes)
        return kUsage;
    QStringList pages;
    // The kind of paper is told by its first bytes and not by the file's extension, so a PDF under
    // another name is still read as one.
    if (bytes->startsWith("%PDF-")) {
        QString problem;
        const std::optional<QStringList> read = pdfPages(paperPath, problem);
        if (!read) {
            err << paperPath << ": " << problem << "\n";
            return kUsage;
        }
        pages = *read;
    } else {
        const QString text = QString::fromUtf8(*bytes);
        // fromUtf8 puts U+FFFD where bytes are not valid UTF-8, so finding one means the text did
        // not decode. A text that really contains that character is refused as well.
        if (text.contains(QChar::ReplacementCharacter)) {
            err << paperPath << ": neither a PDF nor UTF-8 text\n";
            return kUsage;
        }
        pages = splitPages(text);
    }

    // From here on a PDF and a plain text are treated alike, as one string per page.
    const Paper paper = readPaper(pages, code);
    // All problems are printed, not just the first, so a paper can be corrected in one pass.
    // Question number 0 means the problem belongs to no question, and the number is then left out.
    for (const PaperProblem &p : paper.problems) {
        err << paperPath << ": page " << p.page << ", line " << p.line << ": ";
        if (p.question > 0)
            err << "question " << p.question << ": ";
        err << p.message << "\n";
    }
    // One problem is enough to stop the import. The records read so far are dropped, because a
    // bank with gaps would look complete to whoever used it next.
    if (!paper.problems.empty()) {
        err << paperPath << ": " << paper.problems.size() << " problems; no bank written\n";
        return kFaults;
    }
    const QString title = parsed->value("--title");
    // The bank is written before the rows, each in its own step, so a failure on the rows file
    // leaves the new bank in place.
    if (!writeFile(output, bankformat::writeBank(paper.records), err))
        return kUsage;
    if (!rowsPath.isEmpty() && !writeFile(rowsPath, bookRows(*book, paper, title), err))
        return kUsage;
    for (const PaperChapter &c : paper.chapters)
        out << c.code << "  " << (c.title.isEmpty() ? title : c.title) << ": " << c.questions
            << " questions\n";
    out << output << ": " << paper.records.size() << " questions in " << paper.chapters.size()
        << (paper.chapters.size() == 1 ? " chapter\n" : " chapters\n");
    return kOk;
}

// ---- check -------------------------------------------------------------------------------

namespace {

// Decodes the whole picture rather than testing that the file exists, so a damaged image counts as
// unreadable. runCheck passes this function to the bank rules through Options.
bool decodes(const QString &path)
{
    const QImage image(path);
    return !image.isNull() && image.width() > 0;
}

// The desktop proofreading checks over every record of the input, as the chapter list runs
// them: keys "P_N" in `muted` are skipped. Notices go to `notes`, faults to `faults`.
void proofread(const bankcheck::Input &input, const QSet<QString> &muted,
               std::vector<bankcheck::Fault> &faults, std::vector<bankcheck::Fault> &notes)
{
    for (auto it = input.banks.begin(); it != input.banks.end(); ++it) {
        // Parse messages are collected only to be thrown away: check() has already been given the
        // same input, and printing them here would show each one twice.
        std::vector<bankcheck::Fault> ignored;
        const std::optional<QJsonArray> array = bankcheck::parseArray(it.key(), *it, ignored);
        if (!array)
            continue; // the bank rules report it
        const QString paperKey = bankformat::paperKeyOf(it.key());
        for (const QJsonValue &value : *array) {
            const QJsonObject record = value.toObject();
            const Question q = Question::fromJson(record);
            const QString id = bankformat::questionId(record, paperKey);
            // The part before "_" is the bank's paper key if it has one, otherwise the record's
            // own Z. With no paper key, Z "X_1" and id "5", the key is "X_1_5", and that is the
            // string a mute file has to list.
            const QString key = (paperKey.isEmpty() ? q.Z : paperKey) + QLatin1Char('_') + id;
            if (muted.contains(key))
                continue;
            // One question may give several results. Each goes to one of the two lists, and its
            // rule gets the prefix "desktop-", which keeps these apart from the bank rules in the
            // summary by rule.
            for (const proofreading::ProofFault &f : proofreading::checkQuestion(q))
                (f.notice ? notes : faults)
                    .push_back({QStringLiteral("desktop-") + f.rule,
                                QStringLiteral("%1: question %2 (key %3): \"%4\"")
                                    .arg(it.key(), id, key, f.message)});
        }
    }
}

} // namespace

int runCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed =
        parse("check", args, {"--catalog", "--pictures", "--mute", "--minimum", "--figures-from"},
              {"--embedded"}, err);
    if (!parsed)
        return kUsage;
    const bool embedded = parsed->options.contains("--embedded");
    // Exactly one of the two forms must be used. The comparison is true, and the usage is printed,
    // both when --embedded comes with bank names and when neither is given.
    if (embedded == !parsed->positional.isEmpty()) {
        err << "usage: vastelo-bank check BANK.json... [--catalog TABLE.json]... "
               "[--pictures DIR]... [--mute FILE]\n       vastelo-bank check --embedded\n";
        return kUsage;
    }
    bankcheck::Options options;
    options.pictureReadable = decodes;
    for (const char *name : {"--minimum", "--figures-from"}) {
        const QString option = QString::fromLatin1(name);
        if (!parsed->options.contains(option))
            continue;
        bool ok = false;
        // toInt gives 0 for text that is no number, and 0 itself is accepted, so `ok` is needed to
        // tell the two apart.
        const int n = parsed->value(option).toInt(&ok);
        if (!ok || n < 0) {
            err << "vastelo-bank check: " << option << " takes a number of questions\n";
            return kUsage;
        }
        // A given minimum replaces all three limits at once: ordinary chapters, common subjects
        // and entrance papers then need the same number.
        if (option == QLatin1String("--minimum"))
            options.minPerChapter = options.minPerCommonChapter = options.minPerEntrancePaper = n;
        else
            options.minForFigures = n;
    }
    bankcheck::Input input;
    if (embedded) {
        input = bankcheck::readFolders({":/banks"}, {":/dataImage"});
    } else {
        // These two settings tell the rules that the input is a selection of banks. The embedded
        // form leaves both at their defaults.
        options.complete = false;
        options.givenBanksOnly = true;
        input = bankcheck::readFolders({}, parsed->options.value("--pictures"));
        for (const QString &path : parsed->positional) {
            const QString name = QFileInfo(path).fileName();
            // Banks are keyed by file name without the folder, so a/x.json and b/x.json would
            // collide and the second would replace the first. The run stops instead.
            if (input.banks.contains(name)) {
                err << "vastelo-bank check: two banks named " << name << "\n";
                return kUsage;
            }
            const std::optional<QByteArray> text = readFile(path, err);
            if (!text)
                return kUsage;
            input.banks.insert(name, *text);
        }
        // The category table: the fragments given, merged in order, or the app's own.
        // A folder stands for its fragments in file-name order, as the build merges them.
        QStringList catalogs;
        // The app's own table is used only when --catalog is absent, since value() returns its
        // second argument just in that case. One given table therefore replaces the app's table
        // and is not added to it.
        for (const QString &path : parsed->options.value("--catalog", {":/banks/level0ccc.json"}))
            if (QFileInfo(path).isDir())
                for (const QString &name :
                     QDir(path).entryList({"*.json"}, QDir::Files, QDir::Name))
                    catalogs << QDir(path).filePath(name);
            else
                catalogs << path;
        // Fragments are joined by plain appending. Their order counts, because a row with an empty
        // "C" belongs to the book named in a row above it.
        QJsonArray rows;
        for (const QString &path : catalogs) {
            const std::optional<QByteArray> text = readFile(path, err);
            if (!text)
                return kUsage;
            std::vector<bankcheck::Fault> faults;
            const std::optional<QJsonArray> part = bankcheck::parseArray(path, *text, faults);
            if (!part) {
                for (const bankcheck::Fault &f : faults)
                    err << f.message << "\n";
                return kUsage;
            }
            for (const QJsonValue &row : *part)
                rows.append(row);
        }
        // A single table keeps its own file name for the messages. A merged one has no file of its
        // own and goes under the name of the app's table.
        input.tableName = catalogs.size() == 1 ? QFileInfo(catalogs.first()).fileName()
                                               : QStringLiteral("level0ccc.json");
        input.table = QJsonDocument(rows).toJson(QJsonDocument::Indented);
    }

    QSet<QString> muted;
    if (parsed->options.contains("--mute")) {
        const std::optional<QByteArray> text = readFile(parsed->value("--mute"), err);
        if (!text)
            return kUsage;
        // A mute file that is not a JSON array gives an empty list, and then no question is
        // skipped.
        for (const QJsonValue &key : QJsonDocument::fromJson(*text).array())
            muted.insert(key.toString());
    }

    const bankcheck::Report report = bankcheck::check(input, options);
    // The report's faults are copied so that the proofreading faults can be added behind them.
    // Notes are kept in a separate list because they do not affect the exit status.
    std::vector<bankcheck::Fault> faults = report.faults, notes;
    proofread(input, muted, faults, notes);

    // QMap keeps its keys sorted, so the summary lists the rules alphabetically whatever order the
    // faults came in.
    QMap<QString, int> byRule;
    for (const bankcheck::Fault &f : faults) {
        out << "[" << f.rule << "] " << f.message << "\n";
        ++byRule[f.rule];
    }
    for (const bankcheck::Fault &f : notes)
        out << "[note " << f.rule << "] " << f.message << "\n";
    int questions = 0;
    // The report mixes several counters in one map; those whose name starts with "questions " are
    // added up for the total.
    for (auto it = report.counts.begin(); it != report.counts.end(); ++it)
        if (it.key().startsWith(QLatin1String("questions ")))
            questions += it.value();
    out << input.banks.size() << (input.banks.size() == 1 ? " bank, " : " banks, ") << questions
        << " questions: ";
    if (faults.empty())
        out << "no faults";
    else
        out << faults.size() << (faults.size() == 1 ? " fault" : " faults");
    if (!notes.empty())
        out << ", " << notes.size() << (notes.size() == 1 ? " note" : " notes");
    out << "\n";
    // Tests the faults alone: a run with notes and no faults still ends with kOk.
    if (faults.empty())
        return kOk;
    for (auto it = byRule.begin(); it != byRule.end(); ++it)
        out << "  " << it.key() << ": " << it.value() << "\n";
    return kFaults;
}

// ---- diff --------------------------------------------------------------------------------

int runDiff(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = parse("diff", args, {"-o"}, {}, err);
    if (!parsed)
        return kUsage;
    const QString output = parsed->value("-o");
    if (parsed->positional.size() != 2 || output.isEmpty()) {
        err << "usage: vastelo-bank diff OLD NEW -o corrections.json\n";
        return kUsage;
    }
    const QString before = parsed->positional.at(0), after = parsed->positional.at(1);
    // The pairs of banks to compare.
    QList<QPair<QString, QString>> pairs;
    // A path that does not exist counts as no folder. Two such paths therefore pass the test below
    // as a pair of files, and readBank reports them.
    const bool dirs = QFileInfo(before).isDir();
    if (dirs != QFileInfo(after).isDir()) {
        err << "vastelo-bank diff: OLD and NEW must both be banks or both be folders\n";
        return kUsage;
    }
    if (dirs) {
        const auto banks = [](const QString &dir) {
            QStringList names = QDir(dir).entryList({"*.json"}, QDir::Files, QDir::Name);
            // The category table lies in the same folder as the banks but holds no questions, so
            // it is taken out before the names are paired.
            names.removeAll(QStringLiteral("level0ccc.json"));
            return names;
        };
        const QStringList oldNames = banks(before), newNames = banks(after);
        // An override map works on questions of existing banks, so both folders must hold the same
        // file names. A bank found on one side only ends the run before any records are compared.
        for (const QString &name : oldNames) {
            if (!newNames.contains(name)) {
                err << after << ": has no " << name << "; remove its questions in the bank "
                    << "instead of the file\n";
                return kFaults;
            }
            pairs.append({QDir(before).filePath(name), QDir(after).filePath(name)});
        }
        for (const QString &name : newNames)
            if (!oldNames.contains(name)) {
                err << after << ": " << name << " is a new bank; an override cannot add one\n";
                return kFaults;
            }
    } else {
        pairs.append({before, after});
    }

    QJsonObject map;
    QStringList problems;
    int changed = 0, removed = 0;
    for (const auto &[oldPath, newPath] : pairs) {
        // Both banks are read before either result is tested, so if both are unreadable, both
        // messages appear.
        const auto a = readBank(oldPath, err), b = readBank(newPath, err);
        if (!a || !b)
            return kUsage;
        // A copy is needed because the key is changed. The paper key comes from the file name, and
        // without this step a renamed file could give its questions other ids and make unchanged
        // ones look different.
        overrides::BankRecords renamed = *b;
        renamed.paperKey = a->paperKey; // the ids are the old bank's
        const overrides::Diff d = overrides::diff(*a, renamed);
        problems += d.problems;
        for (auto it = d.map.begin(); it != d.map.end(); ++it) {
            // All pairs share one map keyed by question id, so an id that occurs in two banks
            // would have its first entry overwritten. It is recorded as a problem, which keeps the
            // map from being written.
            if (map.contains(it.key()))
                problems << QStringLiteral("%1: question %2 is in another bank too")
                                .arg(newPath, it.key());
            map.insert(it.key(), it.value());
            // An entry whose "R" is "#" removes its question; the others are counted as changes.
            const bool gone = it.value().toObject().value("R").toString() == QLatin1String("#");
            ++(gone ? removed : changed);
        }
        // The map must do what it says: applied by the app's own code it gives NEW.
        if (d.problems.isEmpty()) {
            const std::vector<Question> got = overrides::applyMap(*a, d.map);
            // NEW goes through applyMap with an empty map so that both sides have passed through
            // the same conversion to Question before they are compared.
            const std::vector<Question> want = overrides::applyMap(renamed, {});
            bool same = got.size() == want.size();
            // Questions are compared by position, so a different order counts as a difference.
            // `same` starts as the size test and ends the loop at once when false, which keeps
            // want[i] within its range.
            for (std::size_t i = 0; same && i < got.size(); ++i)
                same = overrides::sameRecord(got[i], want[i]);
            if (!same)
                problems << newPath + QStringLiteral(": the override map does not give this "
                                                     "bank exactly");
        }
    }
    for (const QString &p : problems)
        err << p << "\n";
    // Problems from all pairs are printed together, and a single one keeps the whole map from
    // being written, including the parts that came from other banks.
    if (!problems.isEmpty()) {
        err << problems.size() << " changes an override map cannot carry; nothing written\n";
        return kFaults;
    }
    if (!writeFile(output, QJsonDocument(map).toJson(QJsonDocument::Indented), err))
        return kUsage;
    out << output << ": " << changed << " questions changed, " << removed << " removed\n";
    return kOk;
}

// ---- answers -----------------------------------------------------------------------------

int runAnswers(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto parsed = parse("answers", args, {}, {}, err);
    if (!parsed)
        return kUsage;
    if (parsed->positional.isEmpty()) {
        err << "usage: vastelo-bank answers BANK.json...\n";
        return kUsage;
    }
    for (const QString &path : parsed->positional) {
        const auto bank = readBank(path, err);
        if (!bank)
            return kUsage;
        // The chapters' lists as the chapter list forms them: in bank order, a trade or
        // common bank without its deleted questions, a paper as its one chapter.
        QStringList order;
        // QMap sorts by key, which would lose the order of the bank, so `order` remembers each
        // chapter when it is first met.
        QMap<QString, std::vector<Question>> chapters;
        for (const QJsonValue &value : bank->records) {
            const Question q = Question::fromJson(value.toObject());
            // Only banks without a paper key leave out questions carrying this deletion mark; in a
            // paper they stay in the list and keep their place in the key.
            if (bank->paperKey.isEmpty() && q.Q.contains(QStringLiteral("本題刪題")))
                continue;
            const QString chapter = bank->paperKey.isEmpty() ? q.Z : bank->paperKey;
            if (!chapters.contains(chapter))
                order << chapter;
            chapters[chapter].push_back(q);
        }
        for (const QString &chapter : order)
            out << chapter << "\n" << proofreading::answerKey(chapters[chapter]) << "\n\n";
    }
    return kOk;
}

} // namespace bank
