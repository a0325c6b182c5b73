#pragma once

#include "platform/widgets/scrollview.h"

#include <QVariant>
#include <vector>

namespace platform {

/// One row of a table view. `view` exists only while the row is drawn.
struct TableRow {
    int index = 0; ///< 0-based position in the table
    double height = 40;
    Color rowColor{1, 1, 1, 1}, rowColorOver{0.85, 0.85, 0.85, 1};
    Color lineColor{0.9, 0.9, 0.9, 1};
    QVariant params;
    Group *view = nullptr;
    Rect *background = nullptr;
};

enum class RowPhase { Press, Release, Tap, Cancelled };

struct RowTouchEvent {
    RowPhase phase = RowPhase::Press;
    TableRow *row = nullptr;
    TouchEvent touch;
};

struct TableViewOptions {
    ScrollViewOptions scroll;
    /// Draws a row into row.view (sized row width x row.height, origin at the row's top left).
    std::function<void(TableRow &row)> onRowRender;
    std::function<void(const RowTouchEvent &)> onRowTouch;
    bool noLines = false;
    /// Rows further than this many view heights outside the window are taken down.
    double keepMargin = 1;
};

/// A scrolling list whose rows are drawn as they come into view (and taken down when far out
/// of it), so a list of thousands of rows costs only what is on screen. A row touched and
/// released in place reports Press and Release; a drag of more than 10 units scrolls the
/// list and cancels the row. Owns its rows.
class TableView : public ScrollView {
    Q_OBJECT
public:
    TableView(Group *parent, TableViewOptions options);

    void insertRow(TableRow row);
    void deleteAllRows();
    int numRows() const { return int(m_rows.size()); }
    TableRow *row(int index);
    /// Number of rows currently drawn.
    int renderedRowCount() const;
    /// Scrolls so that row `index` is at the top, over `ms` milliseconds.
    void scrollToIndex(int index, double ms);
    /// Redraws the rows in view.
    void reloadData();
    double rowTop(int index) const;

protected:
    void contentMoved() override;

private:
    void updateRows();
    void renderRow(TableRow &r);
    void takeDown(TableRow &r);
    bool handleRowTouch(TableRow *r, const TouchEvent &e);

    TableViewOptions m_options;
    std::vector<std::unique_ptr<TableRow>> m_rows;
    std::vector<double> m_tops;
    std::vector<int> m_drawn; ///< indices of the rows that have a view, in no order
    double m_total = 0;
    TableRow *m_pressedRow = nullptr;
    int m_generation = 0;
};

} // namespace platform
