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
{}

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
    for (int i : m_drawn)
        delete m_rows[size_t(i)]->view;
    m_drawn.clear();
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
    return int(m_drawn.size());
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
    for (int i : m_drawn)
        takeDown(*m_rows[size_t(i)]);
    m_drawn.clear();
    updateRows();
}

void TableView::takeDown(TableRow &r)
{
    delete r.view;
    r.view = nullptr;
    r.background = nullptr;
}

void TableView::contentMoved()
{
    updateRows();
}

// Only the rows near the window are looked at: the ones in view are found by binary search
// over the row tops, and the ones to take down are among the drawn rows. So inserting n rows
// one by one, and scrolling, cost what is drawn, not what the table holds.
void TableView::updateRows()
{
    const double pos = -contentPosition();
    const double h = viewHeight();
    const double keep = h * m_options.keepMargin;
    auto bottomOf = [this](std::size_t i) { return m_tops[i] + m_rows[i]->height; };

    // Rows whose bottom is below the window's top and whose top is above its bottom. Row
    // bottoms never decrease (heights are not negative), nor do tops.
    std::size_t first = 0, count = m_rows.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (bottomOf(first + half) > pos) {
            count = half;
        } else {
            first += half + 1;
            count -= half + 1;
        }
    }
    const auto end =
        std::size_t(std::lower_bound(m_tops.begin(), m_tops.end(), pos + h) - m_tops.begin());

    std::erase_if(m_drawn, [&](int i) {
        TableRow &r = *m_rows[size_t(i)];
        const double top = m_tops[size_t(i)], bottom = top + r.height;
        const bool far = bottom < pos - keep || top > pos + h + keep;
        if (!far || &r == m_pressedRow)
            return false;
        takeDown(r);
        return true;
    });
    for (std::size_t i = first; i < end; ++i) {
        TableRow &r = *m_rows[i];
        if (!r.view && bottomOf(i) > pos) {
            renderRow(r);
            m_drawn.push_back(int(i));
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
            takeFocus(e); // sends the row Cancelled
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
                return true; // the listener rebuilt the table; `r` is gone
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

} // namespace platform
