#include "shell/app.h"

#include "scenes/placeholder.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcApp, "vastelo.app")

namespace vastelo {

App::App(AppOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    m_documentsDir = m_options.documentsDir;
    if (m_documentsDir.isEmpty())
        m_documentsDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(m_documentsDir))
        qCWarning(lcApp) << "cannot create the documents directory" << m_documentsDir;
    m_clock = std::make_unique<platform::Clock>(m_options.clockMode);
    platform::StageOptions so;
    so.windowSize = m_options.windowSize;
    so.profile = m_options.profile;
    so.showWindow = m_options.showWindow;
    m_stage = std::make_unique<platform::Stage>(*m_clock, so);
    m_composer = std::make_unique<platform::Composer>(*m_stage);
}

App::~App()
{
    // Scenes go before the stage that draws them, the stage before the clock.
    m_composer.reset();
    m_stage.reset();
    m_clock.reset();
}

void App::start()
{
    m_composer->registerScene(QStringLiteral("covermenu"), [] {
        return std::make_unique<PlaceholderScene>(QStringLiteral("Vastelo題庫"),
                                                  QStringLiteral("請選擇題庫類別"));
    });
    m_composer->gotoScene(QStringLiteral("covermenu"));
}

}  // namespace vastelo
