#pragma once

#include "lib/context.h"
#include "platform/composer.h"
#include "platform/display.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace platform {
class ScrollView;
} // namespace platform

namespace vastelo {

/// The book list `level0`, the home screen of the chosen category: a header with the
/// category's title, the category and settings buttons, and one card per book with its share
/// of stars, the book opened last marked by a border. Releasing a card opens its chapter list.
/// Every build counts a visit and asks for a rating at fixed visit counts; the scroll position
/// is kept in `level0YYYYY` between visits.
///
/// Ownership: the composer owns the scene; everything drawn lies in a page group inside the
/// scene's view, made anew on every visit. The cards lie in the scroll view's content.
class Level0Scene : public platform::Scene {
    Q_OBJECT
public:
    explicit Level0Scene(Context &ctx);

    void create() override;
    void willShow() override;
    void didShow() override;
    void willHide() override;

    /// Builds the list of the stored category once where nobody sees it, draws it and drops
    /// it, so that the first visit finds its pictures decoded and its fonts, glyphs and text
    /// measures made: most of what a first build takes. Sets no shared value, writes nothing
    /// that a visit would not, and leaves nothing on the stage.
    static void warmUp(Context &ctx);

    /// The scrolling area of the cards, while shown (tests).
    platform::ScrollView *scrollView() const { return m_scroll; }

private:
    double r() const;
    /// The stored category and its books: `select0`, `ccc`, `bookList` and the row size.
    void chooseBooks();
    void buildHeader();
    void buildCards();
    void countVisit();
    /// Desktop build: on the first screen of the run, a resume record with a book and a
    /// chapter row goes on to the chapter list, which continues it.
    void resumeOnDesktop(bool firstScreen);
    bool onCardTouch(platform::RoundedRect *target, int index, const platform::TouchEvent &e);
    void openBook(int index);

    Context &m_ctx;
    QPointer<platform::Group> m_page;
    QPointer<platform::ScrollView> m_scroll;
    std::vector<CategoryRecord> m_books;
    bool m_opening = false;
};

/// The scene factory that the app registers under "level0".
std::unique_ptr<platform::Scene> makeLevel0Scene(Context &ctx);

} // namespace vastelo
