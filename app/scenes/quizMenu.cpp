#include "scenes/quizMenu.h"

#include "lib/myQuiz.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "scenes/cardPanel.h"

#include <QPointer>

namespace vastelo {

using namespace platform;

namespace {
constexpr double kButtonWidth = 120, kButtonHeight = 30;
}

void openQuizMenu(Context &ctx, Group *parent, const QString &id,
                  const std::optional<QString> &code, QuizMenuActions actions)
{
    const Globals &g = ctx.g;
    const double r = ctx.stage.metrics().aspectFactor;
    auto *menu = new Group(parent);
    menu->setObjectName(QStringLiteral("quizMenu"));
    QPointer<Group> guarded(menu);
    auto close = [guarded] {
        if (guarded)
            guarded->removeSelf();
    };
    auto *layer = new Rect(menu, 160, 240, 320, 480);
    layer->setFillColor({0, 0, 0, 0.6});
    layer->setHitTestable(true);
    layer->setObjectName(QStringLiteral("quizMenuLayer"));
    layer->onTouch([close](const TouchEvent &e) {
        if (e.phase == TouchPhase::Ended)
            close();
        return true;
    });

    auto add = [&](int index, const QString &label, std::function<void()> then) {
        ButtonOptions o = panelButton(g, label, kButtonWidth, kButtonHeight * r,
                                      TextOptions{Font::Sans, 12, 0, TextAlign::Center}, true);
        o.onRelease = [then](const TouchEvent &) { then(); };
        const double y = g.topBgY0 + g.topBgY + (70 + index * 45) * r;
        new Button(menu, 160, y, o);
        return y;
    };
    add(0, QStringLiteral("修改試題"), [close, edit = actions.edit] {
        close();
        if (edit)
            edit();
    });
    add(1, QStringLiteral("上傳試題"), [close, upload = actions.upload] {
        close();
        if (upload)
            upload();
    });
    const double lastY =
        add(2, QStringLiteral("刪除試題"), [&ctx, close, id, removed = actions.removed] {
            close();
            ctx.native.showAlert(QStringLiteral("提示"), QStringLiteral("是否要刪除此試題?"),
                                 {QStringLiteral("NO"), QStringLiteral("YES")},
                                 [&ctx, id, removed](int button) {
                                     if (button != 2)
                                         return;
                                     myQuiz::deleteQuiz(ctx.store, id);
                                     if (removed)
                                         removed();
                                 });
        });
    if (code && !code->isEmpty()) {
        auto *line = new Text(menu, QStringLiteral("試題代碼 : ") + *code, 160,
                              lastY + kButtonHeight * r / 2 + 22,
                              TextOptions{Font::Sans, 13, 0, TextAlign::Center});
        line->setColor(Color::grey(1));
        line->setObjectName(QStringLiteral("quizMenuCode"));
    }
}

} // namespace vastelo
