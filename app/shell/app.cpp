#include "shell/app.h"

#include "lib/store.h"
#include "platform/native/native.h"
#include "platform/network.h"
#include "scenes/UI_setting1.h"
#include "scenes/achievement.h"
#include "scenes/addQuestion.h"
#include "scenes/cardGame.h"
#include "scenes/covermenu.h"
#include "scenes/forms.h"
#include "scenes/gameover.h"
#include "scenes/level0.h"
#include "scenes/level1.h"
#include "scenes/moreApp.h"
#include "scenes/quiz.h"
#include "scenes/setting.h"
#include "scenes/statistics.h"
#include "shell/shell.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcApp, "vastelo.app")

namespace vastelo {

void App::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
        m_store->settle();
}

App::App(AppOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_documentsDir = m_options.documentsDir;
    if (m_documentsDir.isEmpty())
        m_documentsDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(m_documentsDir))
        qCWarning(lcApp) << "cannot create the documents directory" << m_documentsDir;
    m_clock = std::make_unique<platform::Clock>(m_options.clockMode);
    m_store = std::make_unique<Store>(m_documentsDir);
    m_network = std::make_unique<platform::Network>(*m_clock);
    platform::StageOptions so;
    so.windowSize = m_options.windowSize;
    so.profile = m_options.profile;
    so.insets = m_options.insets;
    so.showWindow = m_options.showWindow;
    m_stage = std::make_unique<platform::Stage>(*m_clock, so);
    m_native = std::make_unique<platform::Native>(
        m_stage->overlayHost(), *m_clock,
        [stage = m_stage.get()](const QRectF &r) { return stage->contentToHost(r); });
    // A write that cannot be made durable (full disk, read-only folder) is told once per run,
    // not once per write: the next answers would fail the same way.
    m_store->setFailureHandler([this](const QString &) {
        if (m_storeFailureTold)
            return;
        m_storeFailureTold = true;
        m_native->showAlert(QStringLiteral("無法儲存"),
                            QStringLiteral("儲存空間不足，無法儲存作答紀錄"),
                            {QStringLiteral("確定")});
    });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                &App::applicationStateChanged);
    platform::StoreSettings stores;
    stores.androidPage = m_options.settings.androidStorePage;
    stores.iosPage = m_options.settings.iosStorePage;
    stores.useIosStore = m_options.profile == platform::Profile::Ios;
    m_native->setStoreSettings(stores);
    m_composer = std::make_unique<platform::Composer>(*m_stage);
    m_context = std::make_unique<Context>(Context{m_globals, *m_store, *m_stage, *m_composer,
                                                  *m_clock, *m_native, *m_network,
                                                  m_options.settings});
    m_shell = std::make_unique<Shell>(*m_context);
}

App::~App()
{
    // Scenes go before what they draw on and use; the clock last.
    m_shell.reset();
    m_composer.reset();
    m_native.reset();
    m_stage.reset();
    m_network.reset();
    m_store.reset();
    m_clock.reset();
}

void App::registerScenes()
{
    auto reg = [this](const char *name, platform::Composer::Factory f) {
        m_composer->registerScene(QString::fromLatin1(name), std::move(f));
    };
    // One line per screen.
    reg("covermenu", [this] { return makeCoverMenuScene(*m_context); });
    reg("level0", [this] { return makeLevel0Scene(*m_context); });
    reg("level1", [this] { return makeLevel1Scene(*m_context); });
    reg("quiz", [this] { return std::make_unique<QuizScene>(*m_context); });
    reg("gameover", [this] { return std::make_unique<GameoverScene>(*m_context); });
    reg("statistics", [this] { return std::make_unique<StatisticsScene>(*m_context); });
    reg("addQuestion", [this] { return makeAddQuestionScene(*m_context); });
    reg("forms", [this] { return std::make_unique<FormsScene>(*m_context); });
    reg("setting", [this] { return std::make_unique<SettingScene>(*m_context); });
    reg("UI_setting1", [this] { return std::make_unique<UISetting1Scene>(*m_context); });
    reg("achievement", [this] { return std::make_unique<AchievementScene>(*m_context); });
    reg("cardGame", [this] { return std::make_unique<CardGameScene>(*m_context); });
    reg("moreApp", [this] { return std::make_unique<MoreAppScene>(*m_context); });
}

void App::start()
{
    // Every screen lays itself out for the shape the window has now; later resizes keep it.
    m_stage->lockAspect();
    registerScenes();
    m_shell->start();
}

}  // namespace vastelo
