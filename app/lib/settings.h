#pragma once

#include "lib/context.h"

#include <QString>

namespace vastelo {

/// Reads the build's settings from a JSON object file over the defaults of AppSettings. Keys:
/// "contentServer", "iosAppId", "androidPackage", "formsUrl", "quizReportUrl",
/// "androidStorePage", "iosStorePage", "examAnswerSite" (each a text; missing keys keep their defaults).
/// Returns false and says why in `error` when the file cannot be read, is not a JSON object,
/// holds a value that is not a text, or an address that is not http(s); `settings` is then
/// left unchanged.
bool loadSettings(const QString &file, AppSettings &settings, QString *error);

}  // namespace vastelo
