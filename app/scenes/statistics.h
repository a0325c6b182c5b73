#pragma once

#include "lib/context.h"
#include "lib/scoring.h"
#include "platform/composer.h"
#include "platform/widgets/tableview.h"

#include <QPointer>
#include <vector>

namespace vastelo {

/// The statistics screen `statistics`: the results recorded for the current book
/// (`select0`, `select1`), newest first, one row each with the set's name, the date and time,
/// the right and wrong answers and the share of right answers; "清除紀錄" clears the book's
/// record after a rounded alert. Reading and clearing "statistics.json" is lib/scoring's.
///
/// Ownership: the composer owns the scene; everything drawn lies in its view group and is
/// rebuilt on every visit. The rows are drawn by the table view from the results read when
/// the visit began.
class StatisticsScene : public platform::Scene {
    Q_OBJECT
public:
    explicit StatisticsScene(Context &ctx);

    void willShow() override;
    void didShow() override;

private:
    double r() const;
    void buildList();
    void drawRow(platform::TableRow &row);
    void buildClearButton();
    void clearRecord();

    Context &m_ctx;
    std::vector<StatisticsResult> m_results;
    QPointer<platform::TableView> m_list;
};

} // namespace vastelo
