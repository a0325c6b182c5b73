#include "scenes/codeEntry.h"

#include "lib/uploadQuiz.h"
#include "scenes/cardPanel.h"

namespace vastelo {

void openCodeEntry(Context &ctx, platform::Group *parent, std::function<void()> listed)
{
    openPromptPanel(ctx, parent, QStringLiteral("codeEntry"), QStringLiteral("請輸入試題代碼"),
                    [&ctx, listed](const QString &text) {
                        if (!uploadQuiz::isShareCode(text))
                            return false;
                        uploadQuiz::downloadQuiz(ctx, text, listed);
                        return true;
                    });
}

} // namespace vastelo
