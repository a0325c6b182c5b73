#pragma once

#include "lib/context.h"
#include "lib/myQuiz.h"
#include "platform/composer.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace platform {
class Group;
class ScrollView;
class TextInput;
} // namespace platform

namespace vastelo {

/// The question editor `addQuestion`: one question of one of the user's quizzes at a time, the
/// six field tabs (grey while empty, tinted once filled), the question as it will be asked with
/// the check mark on its answer, "上一題" and "下一題", the text panel with its native
/// multi-line box, the answer panel and the retitling panel.
///
/// The quiz in edit and the question in view travel in the shared values `addQuestionPath`,
/// `quizArray` and `nowNum`; every change is saved at once and the editor is then built again
/// from them. The rules are myQuiz's; this class draws and routes touches. Everything it draws
/// belongs to its view.
class AddQuestionScene : public platform::Scene {
    Q_OBJECT
public:
    explicit AddQuestionScene(Context &ctx);

    void create() override;
    void willShow() override;
    void didShow() override;
    void willHide() override;

    /// Builds the editor again from the shared values, as leaving and entering would.
    void reload();

    /// What the last build showed (tests look at it).
    const myQuiz::EditorState &state() const { return m_state; }

private:
    // Building and moving (addQuestion.cpp).
    void build();
    QString title();
    void drawTopBar();
    void drawBottomBar();
    void previous();
    void next();
    void goBack();
    bool overlayOpen() const;

    // The question as it will be asked (addQuestionView.cpp).
    void drawTabs();
    void drawQuestion();
    double labelSize();

    // Panels (addQuestionPanels.cpp).
    void openTextPanel(QChar field, const QString &label);
    void openAnswerPanel();
    void openRetitle();
    void closeInput();

    Context &m_ctx;
    platform::Group *m_root = nullptr; ///< everything of one build; replaced on reload
    myQuiz::EditorState m_state;
    double m_contentTop = 0, m_contentBottom = 480;
    QPointer<platform::TextInput> m_input; ///< the open panel's native input
};

/// The factory the app registers for "addQuestion".
std::unique_ptr<platform::Scene> makeAddQuestionScene(Context &ctx);

} // namespace vastelo
