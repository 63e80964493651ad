// The print preview's commands, driven through its menu, keys, page clicks and jump
// window, as a table of steps over a five-page, a four-page and a one-page report.
#include "core/request.h"
#include "qstring_print.h"
#include "reports/reportpreview.h"
#include "runtime/report/report.h"
#include "runtime/testing/window_test.h"

#include <QWidget>
#include <functional>

using namespace vel;
using namespace vel::reports;
using vel::testing::WindowTest;

namespace {

// The preview's input is a global because h.open starts PREVIEWTEST with no arguments.
// ThePlaceShowsThePagePainted empties a page here while the preview is open, so it relies on the
// preview painting from this vector and not from an earlier copy.
std::vector<report::PageModel> previewPages;
// Stays empty until the preview has returned, so comparing it with Print or Cancel also fails when
// the window never ended.
std::optional<PreviewAnswer> answered;

QCoro::Task<> PREVIEWTEST() {
    answered = co_await REPORTPREVIEW(previewPages);
}

// Pages are numbered from 1, and each carries its own words, so pictures of two pages differ.
std::vector<report::PageModel> pagesNamed(int n) {
    std::vector<report::PageModel> out;
    for (int i = 1; i <= n; ++i) {
        report::PageModel p;
        p.number = i;
        report::PageItem t;
        t.text = QString("Page %1").arg(i);
        t.x = 1000, t.y = 1000, t.w = 3000, t.h = 300;
        p.items.push_back(t);
        out.push_back(p);
    }
    return out;
}

// What the preview shows after a step.
struct Shown {
    // Status zones 2 to 4: "ZOOM" or nothing, the viewing mode, and the page or pair on show.
    QString zone2, zone3, zone4;
    int left, right, single, zoomed; // pages in each place, 0 hidden
    bool previous, next, facing;     // menu items enabled
    // Lets one EXPECT_EQ compare all ten fields, so a step also catches a change in something it
    // did not mean to touch.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown.
// A failed step prints in nearly the form of the table's rows, with the booleans as 1 and 0.
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{\"" << s.zone2.toStdString() << "\", \"" << s.zone3.toStdString() << "\", \""
        << s.zone4.toStdString() << "\", " << s.left << ", " << s.right << ", " << s.single << ", "
        << s.zoomed << ", " << s.previous << ", " << s.next << ", " << s.facing << "}";
}

// Steps are not independent: each acts on the state the one before it left, so inserting or moving
// one changes what later rows must expect.
struct Step {
    const char* what;
    std::function<void()> act;
    Shown shown;
};

} // namespace

class PreviewTest : public WindowTest {
protected:
    void TearDown() override {
        previewPages.clear();
        answered.reset();
        WindowTest::TearDown();
    }
    // The pages must be in place before h.open, as PREVIEWTEST hands them over when it starts.
    // Resetting the answer keeps a second opening in the same test from passing on the first one's
    // result. A failed ASSERT leaves only this helper, not the test that called it.
    void openWith(int pages) {
        previewPages = pagesNamed(pages);
        answered.reset();
        h.open(PREVIEWTEST);
        ASSERT_NE(h.window("Print Preview"), nullptr);
    }
    Shown shown() {
        Window& w = *h.window("Print Preview");
        // A hidden place counts as 0 whatever page it last held, so the table checks both which
        // places are visible and what they show.
        auto page = [&](int image) { return h.visible(image) ? previewPageShown(w, image) : 0; };
        return {h.status(2),          h.status(3),
                h.status(4),          page(PV_LEFT_IMAGE),
                page(PV_RIGHT_IMAGE), page(PV_SINGLE_IMAGE),
                page(PV_ZOOM_IMAGE),  h.enabled(PV_PREVIOUS),
                h.enabled(PV_NEXT),   h.enabled(PV_FACING)};
    }
    void jumpTo(const QString& page) {
        h.click(PV_JUMP);
        ASSERT_NE(h.window("Jump to a Report Page"), nullptr);
        h.type(JUMP_PAGE, page);
        h.click(JUMP_OK);
        EXPECT_EQ(h.window("Jump to a Report Page"), nullptr);
    }
    // A mismatch does not stop the run, so the first failure named by `what` is the one to look
    // at; later ones may only follow from it.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(shown(), s.shown) << s.what;
        }
    }
};

TEST_F(PreviewTest, FivePages) {
    openWith(5);
    // While the preview is open the code already reads cancelled; the test ends by checking that
    // Print turns it into completed.
    EXPECT_EQ(ResponseCode, RESPONSE_CANCELLED);
    EXPECT_EQ(h.text(PV_FACING), "Facing Pages!");
    // Facing pages pair as in a book: page 1 alone on the right, then 2 and 3, then 4 and 5.
    // Leaving a pair by the Zoom or Single Pages item gives its right page, so 4 and 5 lead to 5,
    // while a click on a page zooms that very page. Zooming in on 4 and out again does not alter
    // this: single pages still shows 5. Facing is disabled while zoomed.
    const std::vector<Step> steps{
        {"open", [] {}, {"", "Single Page", "Page 1 of 5", 0, 0, 1, 0, false, true, true}},
        {"next",
         [&] { h.click(PV_NEXT); },
         {"", "Single Page", "Page 2 of 5", 0, 0, 2, 0, true, true, true}},
        {"facing from page 2",
         [&] { h.click(PV_FACING); },
         {"", "Facing Pages", "Pages 2 and 3 of 5", 2, 3, 0, 0, true, true, true}},
        {"previous pair",
         [&] { h.click(PV_PREVIOUS); },
         {"", "Facing Pages", "Page 1 of 5", 0, 1, 0, 0, false, true, true}},
        {"next pair",
         [&] { h.click(PV_NEXT); },
         {"", "Facing Pages", "Pages 2 and 3 of 5", 2, 3, 0, 0, true, true, true}},
        {"Page Down",
         [&] { h.press(Qt::Key_PageDown); },
         {"", "Facing Pages", "Pages 4 and 5 of 5", 4, 5, 0, 0, true, false, true}},
        {"zoom in",
         [&] { h.click(PV_ZOOM); },
         {"ZOOM", "Single Page", "Page 5 of 5", 0, 0, 0, 5, true, false, false}},
        {"zoom out",
         [&] { h.click(PV_ZOOM); },
         {"", "Facing Pages", "Pages 4 and 5 of 5", 4, 5, 0, 0, true, false, true}},
        {"click the left page",
         [&] { h.click(PV_LEFT_AREA); },
         {"ZOOM", "Single Page", "Page 4 of 5", 0, 0, 0, 4, true, true, false}},
        {"zoom out to the same pair",
         [&] { h.click(PV_ZOOM); },
         {"", "Facing Pages", "Pages 4 and 5 of 5", 4, 5, 0, 0, true, false, true}},
        {"single pages",
         [&] { h.click(PV_FACING); },
         {"", "Single Page", "Page 5 of 5", 0, 0, 5, 0, true, false, true}},
        {"jump to 2",
         [&] { jumpTo("2"); },
         {"", "Single Page", "Page 2 of 5", 0, 0, 2, 0, true, true, true}},
        {"Page Up",
         [&] { h.press(Qt::Key_PageUp); },
         {"", "Single Page", "Page 1 of 5", 0, 0, 1, 0, false, true, true}},
        {"Alt+N",
         [&] { h.press((Qt::AltModifier | Qt::Key_N).toCombined()); },
         {"", "Single Page", "Page 2 of 5", 0, 0, 2, 0, true, true, true}},
        {"Alt+Z",
         [&] { h.press((Qt::AltModifier | Qt::Key_Z).toCombined()); },
         {"ZOOM", "Single Page", "Page 2 of 5", 0, 0, 0, 2, true, true, false}},
        {"Alt+Z",
         [&] { h.press((Qt::AltModifier | Qt::Key_Z).toCombined()); },
         {"", "Single Page", "Page 2 of 5", 0, 0, 2, 0, true, true, true}},
        {"Page Up",
         [&] { h.press(Qt::Key_PageUp); },
         {"", "Single Page", "Page 1 of 5", 0, 0, 1, 0, false, true, true}},
        {"click the single page",
         [&] { h.click(PV_SINGLE_AREA); },
         {"ZOOM", "Single Page", "Page 1 of 5", 0, 0, 0, 1, false, true, false}},
        {"next while zoomed",
         [&] { h.click(PV_NEXT); },
         {"ZOOM", "Single Page", "Page 2 of 5", 0, 0, 0, 2, true, true, false}},
        {"zoom out to the single page",
         [&] { h.click(PV_ZOOM); },
         {"", "Single Page", "Page 2 of 5", 0, 0, 2, 0, true, true, true}},
    };
    run(steps);
    // The menu item texts and their status texts follow the mode.
    Window& w = *h.window("Print Preview");
    // The table ended on single page 2, so this shows 2 and 3, and the click on the right page
    // zooms 3. Going back to single pages stays on 3, which the check after the cancelled jump
    // depends on.
    h.click(PV_FACING);
    EXPECT_EQ(h.text(PV_FACING), "Single Pages!");
    EXPECT_EQ(w.statusText(PV_FACING), "View the report one page at a time");
    h.click(PV_RIGHT_AREA);
    EXPECT_EQ(h.text(PV_ZOOM), "Zoom Out!");
    // The text names the mode that zooming out returns to, so it is checked once from facing pages
    // and once from a single page.
    EXPECT_EQ(w.statusText(PV_ZOOM), "Zoom out to facing page mode");
    h.click(PV_ZOOM);
    h.click(PV_FACING);
    h.click(PV_ZOOM);
    EXPECT_EQ(w.statusText(PV_ZOOM), "Zoom out to full page mode");
    h.click(PV_ZOOM);
    EXPECT_EQ(h.text(PV_ZOOM), "Zoom In!");
    EXPECT_EQ(w.statusText(PV_ZOOM), "Zoom in on a page of this report");
    EXPECT_EQ(h.text(PV_FACING), "Facing Pages!");
    EXPECT_EQ(w.statusText(PV_FACING), "View the report two pages at a time");

    // Jump cancelled changes nothing; a page outside 1..5 is refused by the spin box.
    h.click(PV_JUMP);
    h.click(JUMP_CANCEL);
    EXPECT_EQ(h.status(4), "Page 3 of 5");
    h.click(PV_PRINT);
    EXPECT_EQ(answered, PreviewAnswer::Print);
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
}

TEST_F(PreviewTest, FourPagesNeverShowAPageAfterTheLast) {
    openWith(4);
    // An even page count leaves the last pair without a right page: 4 stands on the left and the
    // right place is hidden. Zoom and single pages must then take 4, not the right-hand number 5.
    const std::vector<Step> steps{
        {"facing",
         [&] { h.click(PV_FACING); },
         {"", "Facing Pages", "Page 1 of 4", 0, 1, 0, 0, false, true, true}},
        {"next pair",
         [&] { h.click(PV_NEXT); },
         {"", "Facing Pages", "Pages 2 and 3 of 4", 2, 3, 0, 0, true, true, true}},
        {"last pair: page 4 alone on the left",
         [&] { h.click(PV_NEXT); },
         {"", "Facing Pages", "Page 4 of 4", 4, 0, 0, 0, true, false, true}},
        {"zoom in shows page 4, not 5",
         [&] { h.click(PV_ZOOM); },
         {"ZOOM", "Single Page", "Page 4 of 4", 0, 0, 0, 4, true, false, false}},
        {"zoom out",
         [&] { h.click(PV_ZOOM); },
         {"", "Facing Pages", "Page 4 of 4", 4, 0, 0, 0, true, false, true}},
        {"jump starts at page 4 and goes to 1",
         [&] {
             h.click(PV_JUMP);
             // The jump window opens with the current page filled in, here the lone left page.
             EXPECT_EQ(h.text(JUMP_PAGE), "4");
             h.type(JUMP_PAGE, "1");
             h.click(JUMP_OK);
         },
         {"", "Facing Pages", "Page 1 of 4", 0, 1, 0, 0, false, true, true}},
        {"single pages from the last pair",
         [&] {
             // From page 1 the two steps go to 2 and 3, then to 4 alone; only the state after the
             // last click is compared.
             h.click(PV_NEXT);
             h.click(PV_NEXT);
             h.click(PV_FACING);
         },
         {"", "Single Page", "Page 4 of 4", 0, 0, 4, 0, true, false, true}},
    };
    run(steps);
    h.click(PV_JUMP);
    h.type(JUMP_PAGE, "9"); // out of range: refused, the page stays
    EXPECT_GT(h.beeps(), 0);
    h.click(JUMP_CANCEL);
    EXPECT_EQ(h.status(4), "Page 4 of 4");
}

TEST_F(PreviewTest, OnePageHasNoFacingPagesAndEscapeCancels) {
    openWith(1);
    // With one page, facing must stay disabled after zooming out too, unlike in the five-page
    // report, where zooming out enables it again.
    run({{"open", [] {}, {"", "Single Page", "Page 1 of 1", 0, 0, 1, 0, false, false, false}},
         {"zoom in",
          [&] { h.click(PV_ZOOM); },
          {"ZOOM", "Single Page", "Page 1 of 1", 0, 0, 0, 1, false, false, false}},
         {"zoom out: still no facing pages",
          [&] { h.click(PV_ZOOM); },
          {"", "Single Page", "Page 1 of 1", 0, 0, 1, 0, false, false, false}}});
    h.press(Qt::Key_Escape);
    EXPECT_EQ(h.window("Print Preview"), nullptr);
    EXPECT_EQ(answered, PreviewAnswer::Cancel);
    EXPECT_EQ(ResponseCode, RESPONSE_CANCELLED);
}

TEST_F(PreviewTest, ClosingTheWindowOrCancelCountsAsCancel) {
    openWith(2);
    h.closeBox();
    EXPECT_EQ(h.window("Print Preview"), nullptr);
    EXPECT_EQ(answered, PreviewAnswer::Cancel);
    // Opening again clears the first answer, so the Cancel item has to produce its own.
    openWith(2);
    h.click(PV_CANCEL);
    EXPECT_EQ(answered, PreviewAnswer::Cancel);
    EXPECT_EQ(ResponseCode, RESPONSE_CANCELLED);
}

TEST_F(PreviewTest, ThePlaceShowsThePagePainted) {
    openWith(3);
    // Done before page 3 is first shown, so its picture can serve as the blank reference.
    previewPages[2].items.clear(); // page 3 is blank paper
    QWidget* image = h.window("Print Preview")->widget(PV_SINGLE_IMAGE);
    ASSERT_NE(image, nullptr);
    // Counts everything darker than near-white in the grabbed widget, including whatever is drawn
    // around the words. That is why pages are compared with the blank one and not with zero.
    auto ink = [](const QImage& i) {
        int n = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                n += qGray(i.pixel(x, y)) < 250;
        return n;
    };
    // previewPageShown only gives a number; grabbing the widget checks what is really painted. The
    // same widget is grabbed after each move, so the pictures can be compared directly.
    const QImage first = image->grab().toImage();
    h.click(PV_NEXT);
    const QImage second = image->grab().toImage();
    EXPECT_EQ(previewPageShown(*h.window("Print Preview"), PV_SINGLE_IMAGE), 2);
    h.click(PV_NEXT);
    const QImage blank = image->grab().toImage();
    // Each page's own words are drawn on its paper: more ink than on blank paper, and
    // not the same picture for two pages.
    EXPECT_GT(ink(first), ink(blank));
    EXPECT_GT(ink(second), ink(blank));
    EXPECT_NE(first, second);
}

TEST_F(PreviewTest, AltPPressesTheFirstItemOfThatLetter) {
    openWith(3);
    // The preview opens on page 1, where Previous is disabled, and this key must end it with the
    // Print answer.
    h.press((Qt::AltModifier | Qt::Key_P).toCombined());
    h.settle();
    EXPECT_EQ(answered, PreviewAnswer::Print);
}
