#pragma once

#include "platform/composer.h"

namespace vastelo {

/// A scene that stands in for a screen not yet built: a top bar with a title and a line of
/// text, so every route of the app leads somewhere visible.
class PlaceholderScene : public platform::Scene {
    Q_OBJECT
public:
    PlaceholderScene(QString title, QString message);
    void create() override;

private:
    QString m_title, m_message;
};

}  // namespace vastelo
