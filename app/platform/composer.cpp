#include "platform/composer.h"

#include "platform/stage.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcComposer, "vastelo.composer")

namespace platform {

Scene::~Scene() = default;

Stage &Scene::stage() const
{
    return m_composer->stage();
}

Clock &Scene::clock() const
{
    return m_composer->stage().clock();
}

ClockId Scene::after(double ms, std::function<void()> fn, int iterations)
{
    return clock().after(ms, std::move(fn), iterations, this);
}

Composer::Composer(Stage &stage, QObject *parent) : QObject(parent), m_stage(stage) {}

Composer::~Composer()
{
    for (auto &[name, scene] : m_scenes) {
        m_stage.clock().cancelAll(scene.get());
        delete scene->m_view;
    }
    m_scenes.clear();
}

void Composer::registerScene(const QString &name, Factory factory)
{
    m_factories[name] = std::move(factory);
}

Scene *Composer::scene(const QString &name) const
{
    auto it = m_scenes.find(name);
    return it == m_scenes.end() ? nullptr : it->second.get();
}

void Composer::gotoScene(QString name)
{
    if (m_changing) {
        m_pending.push_back(name);
        return;
    }
    m_changing = true;
    doGoto(name);
    while (!m_pending.isEmpty())
        doGoto(m_pending.takeFirst());
    m_changing = false;
}

void Composer::doGoto(QString name)
{
    if (name == m_current)
        return;
    auto factory = m_factories.find(name);
    if (factory == m_factories.end()) {
        qCWarning(lcComposer) << "no scene named" << name;
        return;
    }
    Scene *old = scene(m_current);
    if (old)
        old->willHide();

    Scene *next = scene(name);
    if (!next) {
        std::unique_ptr<Scene> made = factory->second();
        if (!made) {
            qCWarning(lcComposer) << "scene" << name << "could not be made";
            return;
        }
        made->m_composer = this;
        made->m_name = name;
        next = made.get();
        m_scenes[name] = std::move(made);
    }
    if (!next->m_view) {
        next->m_view = new Group(m_stage.root());
        next->m_view->setObjectName(name);
        next->create();
    }
    next->m_view->setVisible(true);
    next->m_view->toFront();
    m_stage.raiseOverlayLayer();  // prompts that outlive scene changes stay on top
    next->willShow();

    if (old) {
        old->m_view->setVisible(false);
        old->didHide();
        m_stage.clock().cancelAll(old);
    }
    m_previous = m_current;
    m_current = name;
    next->didShow();
    emit sceneChanged(m_current);
}

void Composer::removeScene(QString name)
{
    if (name == m_current && !name.isEmpty()) {
        qCWarning(lcComposer) << "the current scene" << name << "cannot be removed";
        return;
    }
    auto it = m_scenes.find(name);
    if (it == m_scenes.end())
        return;
    std::unique_ptr<Scene> s = std::move(it->second);
    m_scenes.erase(it);
    s->destroy();
    m_stage.clock().cancelAll(s.get());
    // The scene may be removed from inside one of its own listeners (a release that went to
    // another scene), so its objects leave the stage now and are freed by the event loop.
    if (s->m_view)
        s->m_view->removeSelf();
    s->m_view = nullptr;
    s.release()->deleteLater();
}

}  // namespace platform
