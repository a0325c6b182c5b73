#pragma once

#include "lib/settings.h"
#include "platform/stage.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace vastelo {

/// What the tour is given: where its screenshots go and how the device looks.
struct TourOptions {
    QString screenshotsDir;
    platform::Profile profile = platform::Profile::Android;
    QSize windowSize{640, 960};
    AppSettings settings;
};

/// What a tour did: the screenshots saved, in order, and the first step that failed (empty
/// when every step reached its screen).
struct TourResult {
    QStringList saved;
    QString failure;
};

/// Walks the main road of the app by itself: the real app on a scratch documents folder of
/// its own (removed afterwards), driven by touches on the virtual clock, so a walk takes well
/// under a second of work. It picks a category, a book and a chapter, answers one question
/// right and one wrong, opens the explanation, ends on the results, opens the statistics and
/// the hearts panel and comes back, and saves one numbered screenshot at each step: first in
/// light mode, then the same walk in dark mode. Each step checks that it reached the screen
/// it names; a step that does not stops the walk of that mode.
TourResult runTour(const TourOptions &options);

} // namespace vastelo
