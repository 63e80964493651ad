// How lists draw their FORMAT columns and how a resizable window lays out its controls.
#include "runtime/testing/window_test.h"

#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>

using namespace vel;
using vel::testing::WindowTest;

namespace {

const WindowDesc* desc;
std::vector<Event> events;
std::function<void(Window&, const Event&)> onEvent;

QCoro::Task<> RECORDER() {
    Window w(*desc);
    while (auto e = co_await w.accept()) {
        events.push_back(e);
        if (onEvent) onEvent(w, e);
    }
}

void begin(const WindowDesc& d, std::function<void(Window&, const Event&)> hook = {}) {
    desc = &d;
    events.clear();
    onEvent = std::move(hook);
}

const WindowDesc indented{
    .title = "Indents",
    .at = {-1, -1, 300, 80},
    .controls = {{.number = 1,
                  .kind = ControlKind::List,
                  .at = {4, 4, 290, 70},
                  .format = "60L~A~60L(8)~B~60R~C~60R(8)~D~20L~E~"}},
};

// Leftmost and rightmost dark pixel of a row between two x positions (-1: none).
std::pair<int, int> ink(const QImage& img, int from, int to, int top, int bottom) {
    int left = -1, right = -1;
    for (int x = from; x < to; ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(img.pixel(x, y)) < 128) {
                if (left < 0) left = x;
                right = x;
                break;
            }
    return {left, right};
}

} // namespace

TEST_F(WindowTest, IndentedColumnsDrawTheirTextThatFarFromTheAlignedEdge) {
    begin(indented, [](Window& w, const Event& e) {
        if (e.code == EventCode::OpenWindow)
            w.setRows(1, {{"-", "-", "-", "-"}, {"WM", "WM", "WM", "WM"}});
    });
    h.open(RECORDER);
    auto* tree = h.w()->widget(1)->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const QImage img = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(tree->topLevelItem(1)); // not the selected row
    const int indent = DialogUnits(windowFont("MS Sans Serif", 8)).x(8);
    ASSERT_GT(indent, 4);
    QHeaderView* head = tree->header();
    auto cellInk = [&](int c) {
        const int from = head->sectionPosition(c), to = from + head->sectionSize(c);
        auto [l, r] = ink(img, from, to, row.top(), row.bottom());
        EXPECT_GE(l, 0) << "column " << c << " shows no text";
        return std::pair{l - from, to - 1 - r}; // distances to the cell's left and right edge
    };
    const auto a = cellInk(0), b = cellInk(1), c = cellInk(2), d = cellInk(3);
    EXPECT_NEAR(b.first - a.first, indent, 1);   // left-aligned: starts further in
    EXPECT_NEAR(d.second - c.second, indent, 1); // right-aligned: ends further from the right
}

namespace {
const WindowDesc resizable{
    .title = "Growing",
    .at = {-1, -1, 240, 150},
    .flags = WindowFlag::Resizable,
    .controls =
        {
            {.number = 1, .kind = ControlKind::PageList, .at = {4, 16, 170, 108}},
            {.number = 2, .kind = ControlKind::Button, .at = {184, 4, 50, 14}, .text = "&Select"},
            {.number = 3, .kind = ControlKind::Button, .at = {184, 130, 50, 14}, .text = "Close"},
            {.number = 4, .kind = ControlKind::Prompt, .at = {4, 132, 60, 10}, .text = "Under"},
            {.number = 5, .kind = ControlKind::Prompt, .at = {4, 4, 0, 0}, .text = "x"},
        },
};
// The program's page: exactly the rows that fit, filled again when that number changes.
void fillPage(Window& w, const Event& e) {
    if (e.code != EventCode::OpenWindow && e.code != EventCode::RowsVisibleChanged) return;
    std::vector<Row> page;
    for (int i = 1; i <= w.rowsVisible(1); ++i)
        page.push_back({QString("Client %1").arg(i)});
    w.setRows(1, page);
}
} // namespace

TEST_F(WindowTest, ResizingGrowsTheListMovesEdgeButtonsAndRefillsThePage) {
    begin(resizable, fillPage);
    h.open(RECORDER);
    const int rowsBefore = h.rows(1);
    ASSERT_EQ(rowsBefore, h.w()->rowsVisible(1));
    std::map<int, QRect> before;
    for (int n = 1; n <= 5; ++n)
        before[n] = h.geometry(n);
    h.resizeBy(120, 90);
    EXPECT_EQ(h.geometry(1), before[1].adjusted(0, 0, 120, 90)); // the list stretches
    EXPECT_EQ(h.geometry(2), before[2].translated(120, 0));      // right edge
    EXPECT_EQ(h.geometry(3), before[3].translated(120, 90));     // bottom right corner
    EXPECT_EQ(h.geometry(4), before[4].translated(0, 90));       // under the list
    EXPECT_EQ(h.geometry(5), before[5]);                         // the rest stays
    int reported = 0;
    for (const Event& e : events)
        if (e.code == EventCode::RowsVisibleChanged) {
            EXPECT_EQ(e.control, 1);
            reported = e.value;
        }
    EXPECT_GT(reported, rowsBefore);
    EXPECT_EQ(reported, h.w()->rowsVisible(1));
    EXPECT_EQ(h.rows(1), reported); // the program filled the larger page
}
