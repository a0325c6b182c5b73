#pragma once

#include "lib/context.h"
#include "platform/composer.h"

namespace vastelo {

/// A plain screen with the top bar and a title: what tests register in place of a screen they
/// are not about, so that a route leads somewhere visible without building that screen.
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
