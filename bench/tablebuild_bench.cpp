// Building a chapter list of 500 rows, beside one of 50: rows inserted one by one as the
// list does, those in view drawn as a chapter row is (a label fitted to the row, its figures
// and a separator). The list must cost what it draws plus a little per row: 500 rows may take
// at most ten times what 50 take, and the 500 rows are to be built within half a frame.

#include "harness/harness.h"
#include "lib/chapterList.h"
#include "paired.h"
#include "platform/widgets/tableview.h"

#include <QApplication>

using namespace platform;

namespace {

constexpr double kFrameMs = 1000.0 / 60;

void renderRow(TableRow &row)
{
    Group *v = row.view;
    const double h = row.height;
    auto *line = new Line(v, 0, h - 0.5, 320, h - 0.5);
    line->setStrokeColor(Color::grey(0.88));
    line->setStrokeWidth(0.8);
    auto *label = new Text(v, QStringLiteral("第%1章 食品安全衛生與營養").arg(row.index), 18,
                           h / 2, TextOptions{Font::Sans, 17 * 0.88, 0, TextAlign::Left});
    label->setAnchor(0, 0.5);
    label->setFontSize(vastelo::chapterList::fitRowLabel(17, true, [label](double s) {
        label->setFontSize(s);
        return label->width();
    }));
    auto *figure = new Text(v, QStringLiteral("%1%").arg(row.index % 101), 300, h / 2,
                            TextOptions{Font::Sans, 14, 0, TextAlign::Right});
    figure->setAnchor(1, 0.5);
}

// Builds a list of `rows` rows on the stage and takes it down again.
void build(Group *root, int rows)
{
    TableViewOptions o;
    o.scroll.top = 64;
    o.scroll.width = 320;
    o.scroll.height = 380;
    o.noLines = true;
    o.onRowRender = renderRow;
    auto *list = new TableView(root, o);
    for (int i = 0; i < rows; ++i) {
        TableRow row;
        row.height = 49;
        list->insertRow(row);
    }
    delete list;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vastelo::test::Harness h(vastelo::test::Harness::emptyStage());
    Group *root = h.stage().root();
    const bench::PairedResult r =
        bench::paired([&] { build(root, 500); }, [&] { build(root, 50); }, 21, 5);
    bench::print("chapter list build", "500 rows", "50 rows", r);
    std::printf("500 rows: %.2f ms, %.2f of a frame (goal: under half a frame)\n", r.aMedian,
                r.aMedian / kFrameMs);
    bench::printRatio(r.ratioMedian, 10);
    return 0;
}
