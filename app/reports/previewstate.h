// previewstate.h: what the print preview shows, as a state and its commands.
//
// State: N pages (N >= 1), the current page, the mode (single page, zoomed, facing
// pages) and whether facing mode was on when the user zoomed in.
//
//   command        single                      facing                       zoomed
//   Previous       current - 1                 current - 2                  current - 1
//   Next           current + 1                 current + 2                  current + 1
//   Zoom           -> zoomed                   -> zoomed (current kept      -> facing or single,
//                                              within 1..N)                 as before zooming
//   Facing         -> facing (even current     -> single (current beyond    (disabled)
//                  moves up one)               N: the left page)
//   Click left     -                           current = left, zoom         -
//   Click right    -                           zoom                         -
//   Click single   zoom                        -                            -
//   Jump p         current = p                 current = p (made odd)       current = p
//
// Facing pages are a book: odd pages on the right. In facing mode the current page is
// always odd and shown on the right, the page before it on the left; page 0 on the left
// or a right page beyond N leaves that place empty. Previous is disabled on the first
// page or pair, Next on the last. A one-page report never offers facing pages.
#pragma once

#include <QString>

namespace vel::reports {

class PreviewState {
public:
    enum class Mode { Single, Zoomed, Facing };

    explicit PreviewState(int pages);

    void previous();
    void next();
    void zoom();         // in or out
    void facing();       // facing pages on or off
    void clickLeft();    // the left page of a pair
    void clickRight();   // the right page of a pair
    void clickSingle();  // the single page
    void jump(int page); // 1..N; anything else is ignored

    int pages() const { return n_; }
    int current() const { return current_; }
    Mode mode() const { return mode_; }
    // Facing mode: the pages shown left and right, 0 for an empty place.
    int leftPage() const;
    int rightPage() const;
    // The page the jump window starts at.
    int jumpStart() const;

    bool previousEnabled() const;
    bool nextEnabled() const;
    bool facingEnabled() const;

    QString zoomText() const; // "&Zoom In!" / "&Zoom Out!"
    QString zoomStatus() const;
    QString facingText() const; // "&Facing Pages!" / "&Single Pages!"
    QString facingStatus() const;
    QString zone2() const; // "ZOOM" or blank
    QString zone3() const; // "Single Page" / "Facing Pages"
    QString zone4() const; // "Page 2 of 5", "Pages 2 and 3 of 5"

private:
    void makeOdd();
    int n_;
    int current_ = 1;
    Mode mode_ = Mode::Single;
    bool facingBeforeZoom_ = false;
};

} // namespace vel::reports
