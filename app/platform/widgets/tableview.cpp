#include "platform/widgets/tableview.h"

#include "platform/stage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kRowHandOff = 10;
}

TableView::TableView(Group *parent, TableViewOptions options)
    : ScrollView(parent, options.scroll), m_options(std::move(options))
{
}

void TableView::insertRow(TableRow row)
{
    row.index = int(m_rows.size());
    row.view = nullptr;
    row.background = nullptr;
    m_tops.push_back(m_total);
    m_total += row.height;
    m_rows.push_back(std::make_unique<TableRow>(std::move(row)));
    setScrollHeight(m_total);
    updateRows();
}

void TableView::deleteAllRows()
{
    for (auto &r : m_rows)
        delete r->view;
    m_rows.clear();
    m_tops.clear();
    m_total = 0;
    m_pressedRow = nullptr;
    ++m_generation;
    setScrollHeight(0);
    setContentPosition(0);
}

TableRow *TableView::row(int index)
{
    return index >= 0 && index < numRows() ? m_rows[size_t(index)].get() : nullptr;
}

int TableView::renderedRowCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const auto &r) { return r->view; }));
}

double TableView::rowTop(int index) const
{
    return index >= 0 && index < int(m_tops.size()) ? m_tops[size_t(index)] : 0;
}

void TableView::scrollToIndex(int index, double ms)
{
    scrollToPosition(-rowTop(index), ms);
}

void TableView::reloadData()
{
    for (auto &r : m_rows) {
        if (r->view) {
            delete r->view;
            r->view = nullptr;
            r->background = nullptr;
        }
    }
    updateRows();
}

void TableView::contentMoved()
{
    updateRows();
}

void TableView::updateRows()
{
    const double pos = -contentPosition();
    const double h = viewHeight();
    const double keep = h * m_options.keepMargin;
    for (auto &r : m_rows) {
        const double top = m_tops[size_t(r->index)], bottom = top + r->height;
        const bool inView = bottom > pos && top < pos + h;
        const bool far = bottom < pos - keep || top > pos + h + keep;
        if (inView && !r->view)
            renderRow(*r);
        else if (far && r->view && r.get() != m_pressedRow) {
            delete r->view;
            r->view = nullptr;
            r->background = nullptr;
        }
    }
}

void TableView::renderRow(TableRow &r)
{
    auto *g = new Group(content());
    g->setPosition(0, m_tops[size_t(r.index)]);
    r.view = g;
    r.background = new Rect(g, viewWidth() / 2, r.height / 2, viewWidth(), r.height);
    r.background->setFillColor(r.rowColor);
    r.background->setHitTestable(true);
    if (!m_options.noLines) {
        auto *line = new Line(g, 0, r.height - 0.5, viewWidth(), r.height - 0.5);
        line->setStrokeColor(r.lineColor);
        line->setStrokeWidth(1);
    }
    TableRow *rp = &r;
    g->onTouch([this, rp](const TouchEvent &e) { return handleRowTouch(rp, e); });
    if (m_options.onRowRender)
        m_options.onRowRender(r);
}

bool TableView::handleRowTouch(TableRow *r, const TouchEvent &e)
{
    auto report = [&](RowPhase phase) {
        if (m_options.onRowTouch)
            m_options.onRowTouch(RowTouchEvent{phase, r, e});
    };
    auto highlight = [r](bool on) {
        if (r->background)
            r->background->setFillColor(on ? r->rowColorOver : r->rowColor);
    };
    switch (e.phase) {
    case TouchPhase::Began:
        stage()->setFocus(r->view);
        m_pressedRow = r;
        highlight(true);
        report(RowPhase::Press);
        return true;
    case TouchPhase::Moved:
        if (m_pressedRow != r)
            return false;
        if (std::hypot(e.x - e.xStart, e.y - e.yStart) > kRowHandOff) {
            takeFocus(e);  // sends the row Cancelled
        }
        return true;
    case TouchPhase::Ended: {
        if (m_pressedRow != r)
            return false;
        m_pressedRow = nullptr;
        highlight(false);
        stage()->setFocus(nullptr);
        const bool inside = r->view && r->view->hitTest(QPointF(e.x, e.y));
        if (inside) {
            const int generation = m_generation;
            report(RowPhase::Release);
            if (generation != m_generation)
                return true;  // the listener rebuilt the table; `r` is gone
            if (std::hypot(e.x - e.xStart, e.y - e.yStart) <= kRowHandOff)
                report(RowPhase::Tap);
            if (generation != m_generation)
                return true;
        }
        updateRows();
        return true;
    }
    case TouchPhase::Cancelled:
        if (m_pressedRow == r)
            m_pressedRow = nullptr;
        highlight(false);
        report(RowPhase::Cancelled);
        return true;
    }
    return false;
}

}  // namespace platform
