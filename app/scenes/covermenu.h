#pragma once

#include "lib/context.h"
#include "platform/composer.h"

#include <QPointer>
#include <memory>

namespace platform {
class Group;
class TableView;
struct TableRow;
struct RowTouchEvent;
} // namespace platform

namespace vastelo {

/// The category menu `covermenu`: one row per exam family of `input_titleText`, the stored
/// choice (key `select0`) highlighted; picking a row stores it and opens the book list. It
/// is the first screen until a category has been chosen, and is reached later from the book
/// list's category button.
///
/// Ownership: the composer owns the scene; everything drawn lies in a page group inside the
/// scene's view, made anew on every visit.
class CoverMenuScene : public platform::Scene {
    Q_OBJECT
public:
    explicit CoverMenuScene(Context &ctx);

    void create() override;
    void willShow() override;
    void didShow() override;

    /// The list of categories, while shown (tests).
    platform::TableView *table() const { return m_table; }

private:
    void renderRow(platform::TableRow &row);
    void onRowTouch(const platform::RowTouchEvent &e);
    void pick(const QString &title);

    Context &m_ctx;
    QPointer<platform::Group> m_page;
    QPointer<platform::TableView> m_table;
    int m_storedRow = -1;
    bool m_picked = false;
};

/// The scene factory that the app registers under "covermenu".
std::unique_ptr<platform::Scene> makeCoverMenuScene(Context &ctx);

} // namespace vastelo
