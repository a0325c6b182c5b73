#pragma once

#include "lib/context.h"
#include "lib/moreApps.h"
#include "platform/composer.h"

#include <vector>

namespace vastelo {

/// The further-apps screen `moreApp` ("更多工具"): one row per app of ours (lib/moreApps), this
/// app left out; a tap asks whether to open the app store and, on "YES", opens the app's page.
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit.
class MoreAppScene : public platform::Scene {
    Q_OBJECT
public:
    explicit MoreAppScene(Context &ctx);

    void willShow() override;
    void didShow() override;

private:
    void drawRow(platform::Group *content, const moreApps::App &app, double top);

    Context &m_ctx;
    std::vector<moreApps::App> m_apps;
};

} // namespace vastelo
