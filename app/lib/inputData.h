#pragma once

#include "lib/context.h"
#include "lib/question.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

namespace vastelo {

/// The chapters' question lists of the selected book: chapter code -> questions in bank order.
using QuestionsByChapter = std::map<QString, std::vector<Question>>;

namespace inputData {

/// A trade bank of the build: which category and book it belongs to, and its chapter prefix
/// (which is also its file name under "banks/").
struct TradeBank {
    QString category, book, prefix;
};

/// The trade banks in table order.
const std::vector<TradeBank> &tradeBanks();
/// The 28 entrance-exam papers' fixed keys (also their file names under "banks/").
const QStringList &entranceKeys();
extern const QString kCustomCategory;   ///< "自訂題庫"
extern const QString kEntranceCategory; ///< "四技二專統測"

/// Sets the profile values in `g` and resets the two quiz settings (see the module's notes in
/// inputData.cpp for the order).
void mainInfo(Globals &g, Store &store, const AppSettings &settings);

/// The questions of the book `g.select1` in category `g.select0`: its trade bank (if any)
/// without deleted questions, the common banks, and every entrance-exam paper under its key,
/// with the identifiers of the papers that the category table `g.input_level0ccc` names
/// prefixed by that key. Each call gives a list of its own.
QuestionsByChapter examinationQuestions(const Globals &g);

/// What examinationQuestions() gives of the book's own chapters (the records of `g.ccc` in
/// the book), without the copy: the entrance-exam papers that are no chapter of the book are
/// left out. Shared and unchanged until the next call for another book, chapter table or
/// category table. The banks are decoded once per run.
const QuestionsByChapter &bookQuestions(const Globals &g);

/// One embedded bank ("banks/<name>.json"), decoded on first use and kept for the run; empty
/// when missing or broken.
const std::vector<Question> &bank(const QString &name);
/// Whether bank(name) was decoded already in this run (from the current folder).
bool isDecoded(const QString &name);
/// A copy of bank(name).
std::vector<Question> loadBank(const QString &name);
/// Reads the banks from `folder` ("<folder>/<name>.json") from now on, forgetting those
/// decoded so far; empty for the embedded banks, which the app always reads. For programs
/// that measure or check other bank sets.
void setBankFolder(const QString &folder);

} // namespace inputData

/// The question-update download: started once when the profile module is first used, at most
/// every three days (every 10 s on the desktop build), from the content server's
/// "apps/quiz/Vastelo/question.json" into "downloadedQuestions.json". `lastDownloadTime` is
/// written only when a complete, successful reply has replaced the file.
class QuestionUpdate : public QObject {
    Q_OBJECT
public:
    QuestionUpdate(Context &ctx, QObject *parent = nullptr);
    /// Starts the download when it is due; returns whether it started.
    bool startIfDue();
    bool isRunning() const { return m_running; }

    /// Whether a download is due at `now` after the last one at `last` (seconds).
    static bool isDue(qint64 now, std::optional<double> last, bool desktop);

signals:
    void finished(bool replaced);

private:
    Context &m_ctx;
    bool m_running = false;
};

} // namespace vastelo
