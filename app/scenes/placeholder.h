#pragma once

#include "lib/context.h"
#include "platform/composer.h"

namespace vastelo {

/// Stands in for a screen that is not built yet: the top bar with the screen's title and a
/// line saying so, so that every route of the app leads somewhere visible.
class PlaceholderScene : public platform::Scene {
    Q_OBJECT
public:
    PlaceholderScene(Context &ctx, QString title);
    void create() override;

private:
    Context &m_ctx;
    QString m_title;
};

}  // namespace vastelo
