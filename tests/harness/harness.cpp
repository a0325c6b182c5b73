#include "harness/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>

namespace vastelo::test {

using namespace platform;

namespace {
constexpr double kStepMs = 16;

bool shown(DisplayObject *o)
{
    for (DisplayObject *p = o; p; p = p->parentGroup()) {
        if (!p->isVisible() || p->isRemoved() || p->alpha() <= 0)
            return false;
    }
    return true;
}
}  // namespace

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options options) : m_options(std::move(options))
{
    boot();
}

Harness::~Harness()
{
    m_app.reset();
}

void Harness::boot()
{
    m_dir.setPath(m_options.documentsDir.isEmpty() ? m_docs.path() : m_options.documentsDir);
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
    o.settings.contentServer = m_options.contentServer;
    m_app = std::make_unique<App>(o);
    m_app->clock().setWallTime(m_options.wallTime);
    m_app->clock().seed(1);
    // The system browser, the stores and ending the process are outside a test: record only.
    m_app->native().setBrowserHook([](const QUrl &) {});
    m_app->native().setStoreHook([](const StoreRequest &) {});
    m_app->native().setExitHook([] {});
    if (m_options.beforeStart)
        m_options.beforeStart(*m_app);
    if (m_options.start)
        m_app->start();
}

QVector<DisplayObject *> Harness::findAll(const QString &key)
{
    QVector<DisplayObject *> out;
    std::function<void(DisplayObject *)> walk = [&](DisplayObject *o) {
        if (auto *g = qobject_cast<Group *>(o)) {
            const QVector<DisplayObject *> kids = g->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                walk(*it);
        }
        if ((o->text() == key || o->objectName() == key) && shown(o))
            out.push_back(o);
    };
    walk(stage().root());
    return out;
}

DisplayObject *Harness::find(const QString &key)
{
    const QVector<DisplayObject *> all = findAll(key);
    return all.isEmpty() ? nullptr : all.front();
}

QStringList Harness::visibleTexts()
{
    QStringList out;
    std::function<void(DisplayObject *)> walk = [&](DisplayObject *o) {
        if (auto *g = qobject_cast<Group *>(o)) {
            const QVector<DisplayObject *> kids = g->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                walk(*it);
        } else if (!o->text().isEmpty() && shown(o)) {
            out << o->text();
        }
    };
    walk(stage().root());
    return out;
}

bool Harness::tap(const QString &key)
{
    DisplayObject *o = find(key);
    if (!o)
        return false;
    tapAt(o->contentBounds().center());
    return true;
}

void Harness::tapAt(QPointF p)
{
    press(p);
    advance(50);
    release(p);
    advance(kStepMs);
}

void Harness::press(QPointF p)
{
    // An open native alert or the activity indicator keeps the finger off the content.
    if (native().blocksTouches())
        return;
    stage().touchBegan(p);
}

void Harness::moveTo(QPointF p)
{
    stage().touchMoved(p);
}

void Harness::release(QPointF p)
{
    stage().touchEnded(p);
}

void Harness::drag(QPointF from, QPointF to, int steps, double ms)
{
    press(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advance(ms / steps);
        moveTo(from + (to - from) * (double(i) / steps));
    }
    release(to);
    advance(kStepMs);
}

bool Harness::waitUntil(const std::function<bool()> &done, int maxMs)
{
    QElapsedTimer t;
    t.start();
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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Harness::screenshot(const QString &name)
{
    const QString dir = QStringLiteral(VASTELO_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    advance(kStepMs);
    stage().grab().save(path);
    return path;
}

}  // namespace vastelo::test
