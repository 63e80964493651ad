// REPORTPREVIEW and its jump window.
#include "reports/reportpreview.h"

#include "core/request.h"
#include "reports/previewstate.h"
#include "runtime/report/paint.h"
#include "runtime/window/window.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace vel {

namespace reports {

namespace {

ControlDesc item(int number, const QString& text, const QString& status, int key = 0) {
    return {
        .number = number, .kind = ControlKind::Item, .text = text, .status = status, .key = key};
}

// A page's place: a frame, the page's picture and the area that takes its clicks.
void pagePlace(std::vector<ControlDesc>& c, int first, int x) {
    // The three controls of a place take consecutive numbers: frame, image, area. This matches the
    // order in PreviewControl, and draw() relies on it when it hides or shows first to first + 2
    // as one range.
    const Rect at{x, 2, 136, 176};
    // The frame is drawn around the page in the page's picture, where the page really is.
    c.push_back({.number = first,
                 .kind = ControlKind::Box,
                 .at = at,
                 .flags = ControlFlag::Hidden,
                 .fg = Qt::transparent});
    c.push_back(
        {.number = first + 1, .kind = ControlKind::Image, .at = at, .flags = ControlFlag::Hidden});
    c.push_back({.number = first + 2,
                 .kind = ControlKind::Region,
                 .at = at,
                 .flags = ControlFlag::Hidden,
                 .tip = QStringLiteral("Zoom in on this page")});
}

// Which page an image control shows, kept on its widget for tests to read.
void markShown(Window& w, int control, int page) {
    // Without a widget nothing is recorded, and previewPageShown() then answers 0.
    if (QWidget* widget = w.widget(control)) widget->setProperty("velPage", page);
}

} // namespace

WindowDesc previewWindow() {
    WindowDesc d;
    d.name = QStringLiteral("REPORTPREVIEW$PREVIEWWINDOW");
    d.title = QStringLiteral("Print Preview");
    d.at = {-1, -1, 300, 180};
    d.help = QStringLiteral("~PRINTPREVIEW");
    // draw() fills zones 2, 3 and 4 from the preview state.
    d.statusZones = {-1, 30, 60, 90};
    d.controls = {
        item(PV_CANCEL, QStringLiteral("&Cancel!"),
             QStringLiteral("Cancel the printing of this report"), Qt::Key_Escape),
        item(PV_PRINT, QStringLiteral("&Print!"), QStringLiteral("Print this report")),
        item(PV_ZOOM, QStringLiteral("&Zoom In!"),
             QStringLiteral("Zoom in on a page of this report")),
        item(PV_PREVIOUS, QStringLiteral("&Previous Page!"),
             QStringLiteral("View the previous page(s) of this report"), Qt::Key_PageUp),
        item(PV_NEXT, QStringLiteral("&Next Page!"),
             QStringLiteral("View the next page(s) of this report"), Qt::Key_PageDown),
        item(PV_JUMP, QStringLiteral("&Jump!"),
             QStringLiteral("Jump to a selected page of the report")),
        item(PV_FACING, QStringLiteral("&Facing Pages!"),
             QStringLiteral("View the report two pages at a time")),
    };
    // Left and right share the 300 unit width, from 9 to 145 and from 155 to 291. The single place
    // overlaps both, so draw() never shows it together with them.
    pagePlace(d.controls, PV_LEFT_FRAME, 9);
    pagePlace(d.controls, PV_RIGHT_FRAME, 155);
    pagePlace(d.controls, PV_SINGLE_FRAME, 84);
    // The zoomed page covers the whole client area. Its VScroll flag goes with the QScrollArea
    // that showPage() looks for when it picks the zoomed rendering.
    d.controls.push_back({.number = PV_ZOOM_IMAGE,
                          .kind = ControlKind::Image,
                          .at = {0, 0, 300, 180},
                          .flags = ControlFlag::Hidden | ControlFlag::VScroll});
    return d;
}

// The description is incomplete by itself: the range 1 to 1 is a placeholder, and the spin box has
// no variable yet. askPage() supplies both.
WindowDesc jumpWindow() {
    WindowDesc d;
    d.name = QStringLiteral("REPORTPREVIEW$JUMPWINDOW");
    d.title = QStringLiteral("Jump to a Report Page");
    d.at = {-1, -1, 150, 18};
    d.help = QStringLiteral("~PRINTPREVIEW");
    d.flags = WindowFlag::Centered;
    d.controls = {
        {.number = JUMP_PROMPT,
         .kind = ControlKind::Prompt,
         .at = {4, 4},
         .text = QStringLiteral("Page:")},
        {.number = JUMP_PAGE,
         .kind = ControlKind::Spin,
         .at = {28, 3, 40, 12},
         .picture = QStringLiteral("@n5"),
         .status = QStringLiteral("Select a page of the report"),
         .low = 1,
         .high = 1,
         .step = 1},
        {.number = JUMP_OK,
         .kind = ControlKind::Button,
         .at = {74, 4, 32, 10},
         .text = QStringLiteral("OK"),
         .flags = ControlFlag::Default,
         .status = QStringLiteral("Jump to the selected page")},
        {.number = JUMP_CANCEL,
         .kind = ControlKind::Button,
         .at = {111, 4, 32, 10},
         .text = QStringLiteral("Cancel"),
         .flags = ControlFlag::Cancel,
         .status = QStringLiteral("Cancel this selection")},
    };
    return d;
}

// A property that was never set also converts to 0, so a missing widget and an image not yet drawn
// give the same answer.
int previewPageShown(Window& preview, int imageControl) {
    QWidget* widget = preview.widget(imageControl);
    return widget ? widget->property("velPage").toInt() : 0;
}

namespace {

// The jump window: the chosen page, or 0 when cancelled.
QCoro::Task<int> askPage(int pages, int start) {
    // Declared before the window, so it is destroyed after it and the pointer in the binding stays
    // valid for the window's whole life.
    qint32 page = start;
    WindowDesc d = jumpWindow();
    for (ControlDesc& c : d.controls)
        if (c.number == JUMP_PAGE) c.use = Binding(&page);
    Window w(d);
    int chosen = 0;
    // Closing does not leave the loop directly; control returns to accept(), whose empty result
    // ends it.
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) {
            // The number of pages is known only at run time, so the real range replaces the
            // placeholder before the window is displayed.
            w.setRange(JUMP_PAGE, 1, pages, 1);
            w.display();
            w.select(JUMP_PAGE);
        }
        if (e.code != EventCode::Accepted) continue;
        if (e.control == JUMP_OK) {
            // A failed validation keeps the window open for another try.
            if (w.validateAll() != 0) continue;
            // The range is checked again here, because 0 is what the caller takes as no jump: with
            // 12 pages, 12 is returned but 13 becomes 0.
            chosen = page >= 1 && page <= pages ? page : 0;
            w.close();
        }
        if (e.control == JUMP_CANCEL) w.close();
    }
    co_return chosen;
}

void showPage(Window& w, int control, const std::vector<report::PageModel>& pages, int page) {
    // Marked before the range check, so the property holds the page asked for even when the
    // picture is then cleared.
    markShown(w, control, page);
    QWidget* widget = w.widget(control);
    if (!widget || page < 1 || page > int(pages.size())) {
        w.setImage(control, QImage());
        return;
    }
    const report::PageModel& model = pages[size_t(page - 1)];
    const qreal dpr = widget->devicePixelRatioF();
    // The widget's type decides the rendering: a scroll area is the zoomed page, anything else a
    // place for a whole sheet.
    if (auto* scroller = qobject_cast<QScrollArea*>(widget)) {
        // Zoomed: as wide as the window, as tall as the page is then.
        const int width = scroller->width() - scroller->verticalScrollBar()->sizeHint().width();
        // The height of 1 << 20 is in effect no limit, so the width alone sets the scale. The
        // scroll bar's width was taken off first to keep it from covering the page.
        w.setImage(control, report::renderPage(model, QSize(width, 1 << 20), dpr));
        return;
    }
    // A sheet of paper with its edge and a shadow, as large as the place allows.
    const QSize room = widget->size();
    // The 4 units kept free hold the edge line and the shadow. A sheet 196 wide in a room of 200
    // starts at 1 and ends at 197, and its shadow, moved by 3, ends exactly at 200.
    const QSize sheet = report::fittedSize(model, room - QSize(4, 4));
    // The image has device pixels, while the ratio set next lets the painting below use the
    // widget's logical units.
    QImage image(room * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    if (!sheet.isEmpty()) {
        QPainter p(&image);
        const QRectF paper(QPointF((room.width() - 4 - sheet.width()) / 2.0 + 1, 1), sheet);
        // The shadow comes first because the page has to lie over it.
        p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70));
        report::paintPage(p, model, paper);
        p.setPen(QColor(110, 110, 110));
        // Half a unit outwards puts the one unit line just outside the paper, where it covers none
        // of the page.
        p.drawRect(paper.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    w.setImage(control, image);
}

// Brings every control in line with the state, whatever was shown before, so callers change the
// state first and then call this once.
void draw(Window& w, const PreviewState& s, const std::vector<report::PageModel>& pages) {
    using Mode = PreviewState::Mode;
    const bool facing = s.mode() == Mode::Facing, single = s.mode() == Mode::Single;
    const bool zoomed = s.mode() == Mode::Zoomed;
    // Hiding goes with disabling the click area and resetting the mark to 0, so a place out of use
    // reports no page.
    auto place = [&](int first, bool on, int page) {
        if (on) {
            w.unhide(first, first + 2);
            w.enable(first + 2);
            showPage(w, first + 1, pages, page);
        } else {
            w.hide(first, first + 2);
            w.disable(first + 2);
            markShown(w, first + 1, 0);
        }
    };
    // A page number of 0 means that side is empty, and its place stays hidden although the mode is
    // facing.
    place(PV_LEFT_FRAME, facing && s.leftPage() > 0, s.leftPage());
    place(PV_RIGHT_FRAME, facing && s.rightPage() > 0, s.rightPage());
    place(PV_SINGLE_FRAME, single, s.current());
    if (zoomed) {
        w.unhide(PV_ZOOM_IMAGE);
        showPage(w, PV_ZOOM_IMAGE, pages, s.current());
    } else {
        w.hide(PV_ZOOM_IMAGE);
        markShown(w, PV_ZOOM_IMAGE, 0);
    }
    w.setText(PV_ZOOM, s.zoomText());
    w.setStatusText(PV_ZOOM, s.zoomStatus());
    w.setText(PV_FACING, s.facingText());
    w.setStatusText(PV_FACING, s.facingStatus());
    if (s.facingEnabled())
        w.enable(PV_FACING);
    else
        w.disable(PV_FACING);
    if (s.previousEnabled())
        w.enable(PV_PREVIOUS);
    else
        w.disable(PV_PREVIOUS);
    if (s.nextEnabled())
        w.enable(PV_NEXT);
    else
        w.disable(PV_NEXT);
    w.setStatus(2, s.zone2());
    w.setStatus(3, s.zone3());
    w.setStatus(4, s.zone4());
}

} // namespace
} // namespace reports

QCoro::Task<PreviewAnswer> REPORTPREVIEW(const std::vector<report::PageModel>& pages) {
    using namespace reports;
    // Set before anything can return, so an empty report, Cancel and any other way of closing all
    // leave the cancelled code. Only Print changes it.
    ResponseCode = RESPONSE_CANCELLED;
    if (pages.empty()) co_return PreviewAnswer::Cancel;
    PreviewState state(int(pages.size()));
    PreviewAnswer answer = PreviewAnswer::Cancel;
    Window w(previewWindow());
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) {
            draw(w, state, pages);
            continue;
        }
        if (e.code != EventCode::Accepted) continue;
        // In this switch, break leads to the redraw at the end of the loop, while continue goes
        // straight back to accept() without one.
        switch (e.control) {
        case PV_CANCEL:
            w.close();
            continue;
        case PV_PRINT:
            answer = PreviewAnswer::Print;
            ResponseCode = RESPONSE_COMPLETED;
            w.close();
            continue;
        case PV_ZOOM:
            state.zoom();
            break;
        case PV_PREVIOUS:
            state.previous();
            break;
        case PV_NEXT:
            state.next();
            break;
        case PV_FACING:
            state.facing();
            break;
        case PV_LEFT_AREA:
            state.clickLeft();
            break;
        case PV_RIGHT_AREA:
            state.clickRight();
            break;
        case PV_SINGLE_AREA:
            state.clickSingle();
            break;
        case PV_JUMP: {
            // The preview's own loop waits here until the jump window is answered, so the state
            // cannot change in between.
            const int page = co_await askPage(state.pages(), state.jumpStart());
            // A cancelled jump leaves the state as it was; the redraw that follows shows the same
            // page again.
            if (page) state.jump(page);
            break;
        }
        default:
            continue;
        }
        draw(w, state, pages);
    }
    co_return answer;
}

} // namespace vel
