#pragma once

#include "platform/clock.h"
#include "platform/display.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace platform {

class Composer;
class Stage;

/// One screen. The composer creates it from its registered factory the first time it is
/// entered after being removed, calls `create` once with an empty view group, and then the
/// show and hide phases on every visit. The view group and everything in it belong to the
/// scene and go when the scene is removed.
///
/// Timers started with `after` belong to the scene: they are cancelled when it has hidden
/// and when it is removed.
class Scene : public QObject {
    Q_OBJECT
public:
    ~Scene() override;

    virtual void create() {}
    virtual void willShow() {}
    virtual void didShow() {}
    virtual void willHide() {}
    virtual void didHide() {}
    virtual void destroy() {}

    Group *view() const { return m_view; }
    const QString &name() const { return m_name; }
    Composer &composer() const { return *m_composer; }
    Stage &stage() const;
    Clock &clock() const;
    /// A timer that dies with the scene's visit (see class comment).
    ClockId after(double ms, std::function<void()> fn, int iterations = 1);

protected:
    Scene() = default;

private:
    friend class Composer;
    Composer *m_composer = nullptr;
    Group *m_view = nullptr;
    QString m_name;
};

/// Scenes by name and the moves between them. Phases of `gotoScene(next)` run in this order:
/// the current scene's willHide, next's create (when it has no view), next's willShow, the
/// current scene's didHide, next's didShow. Scene changes carry no transition effect.
/// Owns the scenes; the stage must outlive it.
class Composer : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    explicit Composer(Stage &stage, QObject *parent = nullptr);
    ~Composer() override;

    Stage &stage() const { return m_stage; }
    /// Registers (or replaces) the factory of the scene `name`.
    void registerScene(const QString &name, Factory factory);
    bool isRegistered(const QString &name) const { return m_factories.count(name) > 0; }
    /// Goes to the scene `name`. Unknown names are logged and ignored; going to the current
    /// scene does nothing. A call made while a change is running is carried out after it.
    /// The name is taken by value: callers pass shared values (previousPage) that the scenes
    /// being entered overwrite while the change runs.
    void gotoScene(QString name);
    /// Destroys the scene `name` with its view. The current scene cannot be removed.
    void removeScene(QString name);
    /// Whether the scene exists (entered and not removed since).
    bool hasScene(const QString &name) const { return m_scenes.count(name) > 0; }
    Scene *scene(const QString &name) const;
    QString currentName() const { return m_current; }
    QString previousName() const { return m_previous; }

signals:
    void sceneChanged(const QString &current);

private:
    void doGoto(QString name);
    Stage &m_stage;
    std::map<QString, Factory> m_factories;
    std::map<QString, std::unique_ptr<Scene>> m_scenes;
    QString m_current, m_previous;
    bool m_changing = false;
    QStringList m_pending;
};

}  // namespace platform
