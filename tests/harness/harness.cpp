/*
 * Builds the app on a virtual clock, with a Driver attached to its stage and native layer, and
 * passes a test's touches and lookups on to that driver. Back key, typing and alert buttons go
 * straight to the native layer and then move the clock one step so that the app can react. boot()
 * fixes the order: documents first, then the app, driver, clock and hooks, and the start last.
 */
#include "harness/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace vastelo::test {

using namespace platform;

namespace {
// Virtual milliseconds, not real ones.
constexpr double kStepMs = 16;
} // namespace

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options options) : m_options(std::move(options))
{
    boot();
}

Harness::~Harness()
{
    // The driver was given the app's stage and native layer, so it goes first.
    m_driver.reset();
    m_app.reset();
}

void Harness::boot()
{
    m_dir.setPath(m_options.documentsDir.isEmpty() ? m_docs.path() : m_options.documentsDir);
    // Written before the app exists, so that it finds them at start. A file of the same name in a
    // reused directory is overwritten.
    for (const auto &[name, content] : m_options.files) {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    AppOptions o;
    o.documentsDir = m_dir.path();
    o.profile = m_options.profile;
    o.clockMode = Clock::Mode::Virtual;
    o.showWindow = true;
    o.windowSize = m_options.windowSize;
    o.insets = m_options.insets;
    o.settings.contentServer = m_options.contentServer;
    if (!m_options.formsUrl.isEmpty())
        o.settings.formsUrl = m_options.formsUrl;
    m_app = std::make_unique<App>(o);
    m_driver = std::make_unique<platform::Driver>(m_app->stage(), m_app->native());
    // Time and random seed are set before the start, so that runs repeat.
    m_app->clock().setWallTime(m_options.wallTime);
    m_app->clock().seed(1);
    // The system browser, the stores and ending the process are outside a test: record only.
    m_app->native().setBrowserHook([](const QUrl &) {});
    m_app->native().setStoreHook([](const StoreRequest &) {});
    m_app->native().setExitHook([] {});
    // Comes after the default hooks, so a test's own setup has the last word.
    if (m_options.beforeStart)
        m_options.beforeStart(*m_app);
    if (m_options.start)
        m_app->start();
}

QVector<DisplayObject *> Harness::findAll(const QString &key)
{
    return m_driver->findAll(key);
}

DisplayObject *Harness::find(const QString &key)
{
    return m_driver->find(key);
}

QStringList Harness::visibleTexts()
{
    return m_driver->visibleTexts();
}

bool Harness::tap(const QString &key)
{
    return m_driver->tap(key);
}

void Harness::tapAt(QPointF p)
{
    m_driver->tapAt(p);
}

void Harness::press(QPointF p)
{
    m_driver->press(p);
}

void Harness::moveTo(QPointF p)
{
    m_driver->moveTo(p);
}

void Harness::release(QPointF p)
{
    m_driver->release(p);
}

void Harness::drag(QPointF from, QPointF to, int steps, double ms)
{
    m_driver->drag(from, to, steps, ms);
}

bool Harness::waitUntil(const std::function<bool()> &done, int maxMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // maxMs at 0. This loop does not move the virtual clock.
    while (!done()) {
        if (t.elapsed() > maxMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool Harness::pressBack()
{
    const bool consumed = native().pressBackKey();
    advance(kStepMs);
    return consumed;
}

bool Harness::type(const QString &text)
{
    const bool ok = native().typeText(text);
    advance(kStepMs);
    return ok;
}

bool Harness::pressAlertButton(const QString &label)
{
    const QList<AlertInfo> open = alerts();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        const int index = int(it->buttons.indexOf(label));
        if (index >= 0) {
            // The native layer numbers buttons from 1, so the first label, at index 0, is pressed
            // as 1.
            const bool ok = native().pressAlertButton(it->id, index + 1);
            advance(kStepMs);
            return ok;
        }
    }
    return false;
}

QByteArray Harness::readDocument(const QString &name) const
{
    QFile f(m_dir.filePath(name));
    // A missing file and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Harness::screenshot(const QString &name)
{
    const QString dir = QStringLiteral(VASTELO_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // One step lets pending changes reach the stage before it is grabbed.
    advance(kStepMs);
    stage().grab().save(path);
    return path;
}

} // namespace vastelo::test
