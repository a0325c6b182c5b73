#pragma once

#include "lib/context.h"
#include "lib/inputData.h"

#include <QObject>

#include <memory>

namespace vastelo {

/// The app shell: the start-up sequence, the first screen, the usage timer, the back-key
/// handler of the phones and the exit handler of the desktop build. Owned by the app; lives
/// for the whole run.
class Shell : public QObject {
    Q_OBJECT
public:
    explicit Shell(Context &ctx, QObject *parent = nullptr);

    /// Runs the start-up steps in order; the first screen opens 400 ms later.
    void start();
    /// The back key's release: the first matching rule acts; always consumed.
    bool onBackKey();
    /// The application-exit event of the desktop build.
    void onApplicationExit();
    QuestionUpdate &questionUpdate() { return *m_update; }

private:
    void computeInsets();
    void loadTheme();
    /// While the first screen waits: the fonts opened, and the returning start's book list
    /// built once unseen.
    void warmUpFirstScreen();
    void openFirstScreen();
    void prefetchBanks();

    Context &m_ctx;
    std::unique_ptr<QuestionUpdate> m_update;
    double m_startTime = 0;
};

}  // namespace vastelo
