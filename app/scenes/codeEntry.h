#pragma once

#include "lib/context.h"

#include <functional>

namespace platform {
class Group;
}

namespace vastelo {

/// The code entry panel of "我下載的試題": "請輸入試題代碼" with a one-line field and "送出".
/// A code of digits only starts the download (uploadQuiz::downloadQuiz) and closes the panel;
/// anything else does nothing. `listed` runs once a download was listed. Made in and owned by
/// `parent`.
void openCodeEntry(Context &ctx, platform::Group *parent, std::function<void()> listed);

} // namespace vastelo
