/*
 * Keeps the page and mode of a print preview and derives its button states and texts from them.
 * Commands change current_ and mode_ and do nothing when they do not apply, so a caller need not
 * check first. In facing mode current_ is odd and may be n_ + 1, when the last page stands alone
 * on the left; commands that leave that mode bring it back within the report.
 */
#include "reports/previewstate.h"

#include <algorithm>

namespace vel::reports {

// A report of no pages counts as one, so current_ = 1 is valid from the start.
PreviewState::PreviewState(int pages) : n_(std::max(1, pages)) {}

void PreviewState::makeOdd() {
    // Moves up, never down, so the page stays in view as the left one of its pair. On page 4 of 4
    // this gives 5.
    if (current_ % 2 == 0) ++current_;
}

void PreviewState::previous() {
    if (!previousEnabled()) return;
    current_ = std::max(1, current_ - (mode_ == Mode::Facing ? 2 : 1));
}

void PreviewState::next() {
    if (!nextEnabled()) return;
    // Steps of two keep the number odd. In facing mode it may pass the end: from 3 of 4 it goes to
    // 5, which shows page 4 alone, and nextEnabled is then false.
    current_ += mode_ == Mode::Facing ? 2 : 1;
    if (mode_ != Mode::Facing) current_ = std::min(current_, n_);
}

void PreviewState::zoom() {
    if (mode_ == Mode::Zoomed) {
        mode_ = facingBeforeZoom_ ? Mode::Facing : Mode::Single;
        // Pages turn one at a time while zoomed, so the number may be even by now: page 2 becomes
        // 3, which shows 2 and 3.
        if (mode_ == Mode::Facing) makeOdd();
        return;
    }
    facingBeforeZoom_ = mode_ == Mode::Facing;
    // The right place of the last pair may be empty: the zoomed page stays in the report.
    current_ = std::min(current_, n_);
    mode_ = Mode::Zoomed;
}

void PreviewState::facing() {
    if (!facingEnabled()) return;
    if (mode_ == Mode::Single) {
        makeOdd();
        mode_ = Mode::Facing;
    } else {
        if (current_ > n_) current_ = n_;
        mode_ = Mode::Single;
    }
}

void PreviewState::clickLeft() {
    if (mode_ != Mode::Facing || leftPage() == 0) return;
    // An even current_ is allowed here only because zoom leaves facing mode at once. Zooming out
    // makes it odd again and returns to the same pair.
    current_ = leftPage();
    zoom();
}

void PreviewState::clickRight() {
    if (mode_ != Mode::Facing || rightPage() == 0) return;
    zoom();
}

void PreviewState::clickSingle() {
    if (mode_ != Mode::Single) return;
    zoom();
}

void PreviewState::jump(int page) {
    if (page < 1 || page > n_) return;
    current_ = page;
    // The page asked for stays visible: a jump to 4 sets 5, with 4 on the left.
    if (mode_ == Mode::Facing) makeOdd();
}

int PreviewState::leftPage() const {
    return mode_ == Mode::Facing && current_ - 1 >= 1 ? current_ - 1 : 0;
}

int PreviewState::rightPage() const {
    return mode_ == Mode::Facing && current_ <= n_ ? current_ : 0;
}

int PreviewState::jumpStart() const {
    // Page 5 of 4 stands for an empty right place, so the jump starts at 4.
    return current_ > n_ ? current_ - 1 : current_;
}

bool PreviewState::previousEnabled() const {
    return current_ > 1;
}

bool PreviewState::nextEnabled() const {
    return current_ < n_;
}

bool PreviewState::facingEnabled() const {
    return n_ > 1 && mode_ != Mode::Zoomed;
}

QString PreviewState::zoomText() const {
    return mode_ == Mode::Zoomed ? QStringLiteral("&Zoom Out!") : QStringLiteral("&Zoom In!");
}

QString PreviewState::zoomStatus() const {
    if (mode_ != Mode::Zoomed) return QStringLiteral("Zoom in on a page of this report");
    return facingBeforeZoom_ ? QStringLiteral("Zoom out to facing page mode")
                             : QStringLiteral("Zoom out to full page mode");
}

QString PreviewState::facingText() const {
    return mode_ == Mode::Facing ? QStringLiteral("&Single Pages!")
                                 : QStringLiteral("&Facing Pages!");
}

QString PreviewState::facingStatus() const {
    return mode_ == Mode::Facing ? QStringLiteral("View the report one page at a time")
                                 : QStringLiteral("View the report two pages at a time");
}

QString PreviewState::zone2() const {
    return mode_ == Mode::Zoomed ? QStringLiteral("ZOOM") : QString();
}

QString PreviewState::zone3() const {
    return mode_ == Mode::Facing ? QStringLiteral("Facing Pages") : QStringLiteral("Single Page");
}

QString PreviewState::zone4() const {
    const QString of = QStringLiteral(" of ") + QString::number(n_);
    if (mode_ != Mode::Facing) return QStringLiteral("Page ") + QString::number(current_) + of;
    // At least one side is filled. The first pair has only a right page and reads "Page 1 of 4";
    // the last pair of four pages has only a left one and reads "Page 4 of 4".
    const int l = leftPage(), r = rightPage();
    if (l && r)
        return QStringLiteral("Pages ") + QString::number(l) + QStringLiteral(" and ") +
               QString::number(r) + of;
    return QStringLiteral("Page ") + QString::number(l ? l : r) + of;
}

} // namespace vel::reports
