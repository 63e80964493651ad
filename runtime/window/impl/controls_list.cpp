// Lists with FORMAT columns, and page-loaded lists whose scrolling the program does.
#include "runtime/window/impl/controls_p.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

namespace vel::detail {
namespace {

// Draws what a FORMAT column asks for beyond the text: the indent (left-aligned text starts
// that far in, right-aligned text ends that far from the right) and the right border ('|').
class ColumnDelegate : public QStyledItemDelegate {
public:
    // Both pointers are borrowed: the columns belong to the ListControl and are read at each
    // paint, so they must outlive the delegate. du may be null, and indents are then ignored.
    ColumnDelegate(const std::vector<ListColumn>* cols, const DialogUnits* du, QObject* parent)
        : QStyledItemDelegate(parent), cols_(cols), du_(du) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const size_t c = size_t(i.column());
        const ListColumn* col = c < cols_->size() ? &(*cols_)[c] : nullptr;
        const int indent = col && du_ ? du_->x(col->indent) : 0;
        const Qt::Alignment h = col ? (col->align & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
        // Without an indent, or with centred text, which has no side to indent from, the standard
        // painting will do.
        if (indent <= 0 || h == Qt::AlignHCenter) {
            QStyledItemDelegate::paint(p, o, i);
        } else {
            // The cell's background and selection over its whole width, the text indented.
            QStyleOptionViewItem opt = o;
            // Fills in the cell's text, font and colours from the model; a cell's own text colour
            // arrives in the palette, from which the pen is taken below.
            initStyleOption(&opt, i);
            const QString text = opt.text;
            // With the text removed the style draws only the background and selection; the text
            // follows in its own rectangle.
            opt.text.clear();
            QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
            p->save();
            p->setFont(opt.font);
            const QRect r = textRect(opt, style, indent, h);
            const bool selected = opt.state & QStyle::State_Selected;
            const QPalette::ColorGroup cg =
                !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                     : QPalette::Inactive;
            p->setPen(opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
            // The text is shortened to the width left after the indent, so it stays within the
            // cell.
            p->drawText(r, int(h | Qt::AlignVCenter),
                        opt.fontMetrics.elidedText(text, opt.textElideMode, r.width()));
            p->restore();
        }
        // Drawn last in both cases, so the selection does not paint over it.
        if (col && col->rightBorder) {
            p->save();
            p->setPen(o.palette.color(QPalette::Mid));
            p->drawLine(o.rect.topRight(), o.rect.bottomRight());
            p->restore();
        }
    }

private:
    // With a cell from 0 to 99, a margin of 3 and an indent of 10, left-aligned text starts at 13
    // and right-aligned text ends at 86. The min and max stop a large indent at the opposite edge,
    // so the rectangle never turns inside out.
    static QRect textRect(const QStyleOptionViewItem& o, QStyle* style, int indent,
                          Qt::Alignment h) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
        QRect r = o.rect.adjusted(margin, 0, -margin, 0);
        if (h == Qt::AlignLeft)
            r.setLeft(std::min(r.right(), r.left() + indent));
        else
            r.setRight(std::max(r.left(), r.right() - indent));
        return r;
    }
    const std::vector<ListColumn>* cols_;
    const DialogUnits* du_;
};

// An ordinary list holds all its rows and lets the tree scroll them. A page list holds one page:
// arrows at its edges, page keys, the wheel and the separate scroll bar only post events, and the
// program answers with setRows() and setThumb(). Rows and columns count from 1 in the methods,
// with 0 for no highlighted row.
class ListControl : public Control {
public:
    using Control::Control;
    QWidget* frame = nullptr; // holds the tree (and a page list's scroll bar)
    QTreeWidget* tree = nullptr;
    QScrollBar* bar = nullptr;
    std::vector<ListColumn> cols;
    // The position the program last set, 0 to 100. The bar is put back to it after each user
    // action.
    int thumb_ = 0;
    bool quiet = false; // programmatic selection: no events
    // Wheel movement not yet amounting to a whole notch, carried over to the next wheel event.
    int wheelRest = 0;
    QObject* keys = nullptr;
    ~ListControl() override { delete keys; } // before the widgets go: it reads this control

    bool paged() const { return desc.kind == ControlKind::PageList; }
    // Used both as the height given to each row and to work out rowsVisible(); the two must agree,
    // or the program would load pages of the wrong length.
    int rowHeight() const { return QFontMetrics(tree->font()).height() + 4; }

    void build() override {
        frame = new QWidget(canvas());
        widget = frame;
        tag(frame);
        tree = new QTreeWidget(frame);
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        tree->setAllColumnsShowFocus(true);
        tree->setItemsExpandable(false);
        tree->setSelectionMode((desc.flags & ControlFlag::Multi)
                                   ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        tree->setHorizontalScrollBarPolicy(
            (desc.flags & ControlFlag::HScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // A page list hides the tree's own bar, which would know only the rows of the current
        // page.
        tree->setVerticalScrollBarPolicy(paged() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        // Focus given to the frame, which is the control's widget, goes on to the tree.
        frame->setFocusProxy(tree);
        // Must come before the delegate and the headings, which use the columns. Without a format
        // there is one column with the control's own width and picture.
        cols = parseListFormat(desc.format);
        if (cols.empty())
            cols.push_back(
                ListColumn{desc.at.w, Qt::AlignLeft, 0, {}, Qt::AlignLeft, desc.picture, false});
        tree->setColumnCount(int(cols.size()));
        tree->setItemDelegate(new ColumnDelegate(&cols, win.du ? &*win.du : nullptr, tree));
        QStringList headings;
        bool anyHeading = false;
        for (const ListColumn& c : cols) {
            headings << c.heading;
            anyHeading |= !c.heading.isEmpty();
        }
        tree->setHeaderLabels(headings);
        tree->header()->setVisible(anyHeading);
        tree->header()->setStretchLastSection(true);
        tree->header()->setSectionsMovable(false);
        for (int i = 0; i < int(cols.size()); ++i)
            if (QTreeWidgetItem* h = tree->headerItem())
                h->setTextAlignment(i, cols[i].headingAlign | Qt::AlignVCenter);
        if (paged()) {
            bar = new QScrollBar(Qt::Vertical, frame);
            // The bar runs over a fixed scale, not over the rows, because the list holds only the
            // current page.
            bar->setRange(0, 100);
            bar->setPageStep(10);
            bar->setSingleStep(1);
            tag(bar);
            QObject::connect(bar, &QScrollBar::actionTriggered, bar,
                             [this](int a) { barAction(a); });
            QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
                // The position is read at release; posting it during the drag would ask the
                // program for a page at each movement.
                post(EventCode::ScrollDrag, bar->sliderPosition());
                restoreThumb();
            });
        }
        // The filter sits on both widgets because key presses arrive at the tree and wheel events
        // at its viewport.
        keys = new Keys(this);
        tree->installEventFilter(keys);
        tree->viewport()->installEventFilter(keys);
        QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this] {
            if (quiet) return;
            post(EventCode::NewSelection, choice(), QString::number(choice()));
        });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                         [this] { gesture(MouseLeft2); });
        QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [this](const QPoint& p) {
            if (QTreeWidgetItem* it = tree->itemAt(p)) {
                // Moving the highlight would post NewSelection through currentItemChanged. The
                // signal is blocked and the event posted by hand, so it comes exactly once, even
                // when the row was already highlighted, and before the right-click itself.
                QSignalBlocker b(tree);
                tree->setCurrentItem(it);
                post(EventCode::NewSelection, choice(), QString::number(choice()));
            }
            gesture(MouseRight);
        });
        place();
    }

    // An alert set for this control or under number 0 turns the gesture into an AlertKey event,
    // which takes the place of Accepted. Without an alert a double click posts Accepted and a
    // right click posts nothing.
    void gesture(int key) {
        auto alerted = [&](int n) {
            auto it = win.alerts.find(n);
            return it != win.alerts.end() &&
                   std::find(it->second.begin(), it->second.end(), key) != it->second.end();
        };
        if (alerted(desc.number) || alerted(0))
            win.post({{EventCode::AlertKey, desc.number, key}, std::nullopt});
        else if (key == MouseLeft2)
            win.post({{EventCode::Accepted, desc.number, key}, std::nullopt});
    }

    void barAction(int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            post(EventCode::ScrollDown);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            post(EventCode::ScrollUp);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            post(EventCode::PageDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            post(EventCode::PageUp);
            break;
        case QAbstractSlider::SliderToMinimum:
            post(EventCode::ScrollTop);
            break;
        case QAbstractSlider::SliderToMaximum:
            post(EventCode::ScrollBottom);
            break;
        default:
            return; // a drag is reported when the thumb is released
        }
        restoreThumb();
    }
    // The bar never moves by itself: the program sets the thumb after it has moved the page.
    void restoreThumb() {
        // The slider applies its new position after actionTriggered returns, so setting the value
        // at once would be overwritten; the zero timer runs after that. A thumb the user is
        // holding is left alone. With bar as the context, the call is dropped if the bar is
        // destroyed first.
        QTimer::singleShot(0, bar, [this] {
            if (!bar->isSliderDown()) bar->setValue(thumb_);
        });
    }

    // Returning true keeps an event from the tree, returning false lets the tree handle it.
    struct Keys : QObject {
        ListControl* l;
        explicit Keys(ListControl* x) : QObject(x->tree), l(x) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Wheel && l->paged()) {
                auto* w = static_cast<QWheelEvent*>(e);
                // A notch is 120 units, and fine wheels send less at a time. Three events of 50
                // add up to 150: the third posts one ScrollUp and leaves 30.
                l->wheelRest += w->angleDelta().y();
                while (l->wheelRest >= 120) {
                    l->post(EventCode::ScrollUp);
                    l->wheelRest -= 120;
                }
                while (l->wheelRest <= -120) {
                    l->post(EventCode::ScrollDown);
                    l->wheelRest += 120;
                }
                // Swallowed even when no full notch was reached, or the tree would scroll by
                // itself.
                return true;
            }
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            // Typed characters belong to the program (locators, incremental search), not to
            // the list's own type-ahead.
            const QString t = k->text();
            // Shift is allowed, since it belongs to typing capitals. Ctrl and Alt combinations are
            // not typed text.
            const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (plain && ((t.size() == 1 && t[0].isPrint()) || k->key() == Qt::Key_Backspace)) {
                // The event carries the key with its modifiers and the character code, so a
                // capital A arrives with 65. Backspace is always sent as 8.
                l->win.post({{EventCode::AlertKey, l->desc.number,
                              QKeyCombination(k->modifiers(), Qt::Key(k->key())).toCombined(),
                              k->key() == Qt::Key_Backspace ? 8 : int(t[0].unicode())},
                             std::nullopt});
                return true;
            }
            // Ctrl+Space toggles the highlighted row's mark. Qt's own handling would go on to
            // search for the key's (empty) text and mark the next row as well.
            if (k->key() == Qt::Key_Space && (k->modifiers() & Qt::ControlModifier) && l->multi()) {
                if (QTreeWidgetItem* it = l->tree->currentItem()) it->setSelected(!it->isSelected());
                return true;
            }
            // An ordinary list leaves the movement keys to the tree.
            if (!l->paged()) return false;
            const int row = l->choice();
            switch (k->key()) {
            case Qt::Key_Up:
                // Within the page the tree moves the highlight. On row 1, or with no row
                // highlighted, the program is asked to scroll.
                if (row > 1) return false;
                l->post(EventCode::ScrollUp);
                return true;
            case Qt::Key_Down:
                // On a page of 10 rows, Down on row 4 is left to the tree and on row 10 posts
                // ScrollDown. An empty page has row 0 and posts too.
                if (row < l->rowCount() && row > 0) return false;
                l->post(EventCode::ScrollDown);
                return true;
            // Page keys, Home and End go to the program from any row, because what they lead to
            // may lie outside the loaded page.
            case Qt::Key_PageUp:
                l->post(EventCode::PageUp);
                return true;
            case Qt::Key_PageDown:
                l->post(EventCode::PageDown);
                return true;
            case Qt::Key_Home:
                l->post(EventCode::ScrollTop);
                return true;
            case Qt::Key_End:
                l->post(EventCode::ScrollBottom);
                return true;
            default:
                return false;
            }
        }
    };

    void place() override {
        Control::place();
        if (!frame || !win.du) return;
        const int bw = bar ? bar->sizeHint().width() : 0;
        // The bar takes its preferred width at the right: a frame 200 wide with a bar of 16 leaves
        // 184 for the tree.
        tree->setGeometry(0, 0, frame->width() - bw, frame->height());
        if (bar) bar->setGeometry(frame->width() - bw, 0, bw, frame->height());
        // The last column is left out because the header stretches it over the remaining space.
        for (int i = 0; i + 1 < int(cols.size()); ++i)
            tree->setColumnWidth(i, win.du->x(cols[i].width));
    }
    // The tree takes over the font of the frame, and rowHeight() is measured from the tree's font.
    void applyFont() override {
        Control::applyFont();
        if (tree && widget) tree->setFont(widget->font());
    }
    // A colour that is not set leaves the palette's present one in place.
    void applyColors() override {
        if (!tree) return;
        QPalette p = tree->palette();
        if (desc.fg.isValid()) p.setColor(QPalette::Text, desc.fg);
        if (desc.bg.isValid()) p.setColor(QPalette::Base, desc.bg);
        tree->setPalette(p);
    }
    QWidget* focusWidget() const override { return tree; }

    bool multi() const { return desc.flags & ControlFlag::Multi; }
    // Whether the list shows exactly these rows already (texts and colours).
    bool shows(const std::vector<Row>& rows) const {
        // A different number of rows settles it without comparing cells.
        if (int(rows.size()) != tree->topLevelItemCount()) return false;
        for (int i = 0; i < int(rows.size()); ++i) {
            QTreeWidgetItem* it = tree->topLevelItem(i);
            const Row& r = rows[size_t(i)];
            for (int c = 0; c < int(cols.size()); ++c) {
                // A row may have fewer cells than there are columns; the missing ones compare as
                // empty and uncoloured, as setRows() leaves them.
                const Cell none;
                const Cell& cell = c < int(r.size()) ? r[size_t(c)] : none;
                if (it->text(c) != cell.text) return false;
                const QBrush fg = it->foreground(c), bg = it->background(c);
                // A cell without a colour matches only an item whose brush was never set, so
                // removing a colour counts as a change.
                if ((cell.fg.isValid() ? fg != QBrush(cell.fg) : fg.style() != Qt::NoBrush) ||
                    (cell.bg.isValid() ? bg != QBrush(cell.bg) : bg.style() != Qt::NoBrush))
                    return false;
            }
        }
        return true;
    }

    void setRows(std::vector<Row> rows) override {
        // The program shows the same page again after every move of the highlight: rows that
        // are already there stay as they are, with the rows the user marked and the anchor
        // that Shift extends from.
        if (shows(rows)) return;
        // Read before clear(), after which no row is highlighted.
        const int keep = choice();
        // Clearing and refilling move the highlight, which must not look like a choice by the
        // user.
        quiet = true;
        tree->clear();
        QList<QTreeWidgetItem*> items;
        for (const Row& r : rows) {
            auto* it = new QTreeWidgetItem;
            // Cells beyond the last column are dropped, and columns without a cell stay empty.
            for (int c = 0; c < int(r.size()) && c < int(cols.size()); ++c) {
                it->setText(c, r[c].text);
                it->setTextAlignment(c, cols[c].align | Qt::AlignVCenter);
                if (r[c].fg.isValid()) it->setForeground(c, r[c].fg);
                if (r[c].bg.isValid()) it->setBackground(c, r[c].bg);
            }
            it->setSizeHint(0, QSize(0, rowHeight()));
            items << it;
        }
        tree->addTopLevelItems(items);
        // The highlight stays on its row number where it can: row 8 on a page that now has 5 rows
        // becomes row 5, and with no highlight before, row 1 is taken. An empty page keeps none.
        if (!items.isEmpty()) selectRow(std::clamp(keep, 1, int(items.size())));
        quiet = false;
    }
    int rowCount() const override { return tree->topLevelItemCount(); }
    // A row outside the list gives an empty text.
    QString cell(int row, int column) const override {
        QTreeWidgetItem* it = tree->topLevelItem(row - 1);
        return it ? it->text(column - 1) : QString();
    }
    // Counts the rows that fit, not the rows loaded. In a frame 200 high with a border of 1, a
    // header of 20 and rows of 17, 178 pixels remain and 10 rows fit. With HScroll the bar's
    // height is taken off even while it is hidden, so the count does not change when the bar
    // appears.
    int rowsVisible() const override {
        if (!win.du) return 0;
        int h = frame->height() - 2 * tree->frameWidth();
        if (!tree->header()->isHidden()) h -= tree->header()->sizeHint().height();
        if (desc.flags & ControlFlag::HScroll)
            h -= tree->horizontalScrollBar()->sizeHint().height();
        return std::max(1, h / rowHeight());
    }
    int choice() const override {
        QTreeWidgetItem* it = tree->currentItem();
        return it ? tree->indexOfTopLevelItem(it) + 1 : 0;
    }
    void selectRow(int row) override {
        // The former value is kept because setRows() calls this with quiet already on, and it must
        // still be on afterwards.
        const bool was = quiet;
        quiet = true;
        QTreeWidgetItem* it = tree->topLevelItem(row - 1);
        if (it && multi() && it == tree->currentItem()) {
            // Already the highlighted row: choosing it again must not drop the other marks.
        } else if (it) {
            tree->setCurrentItem(it);
            tree->scrollToItem(it);
        } else {
            // A row that does not exist, such as 0, removes the highlight and all marks.
            tree->setCurrentItem(nullptr);
            tree->clearSelection();
        }
        quiet = was;
    }
    void display() override {
        if (desc.use.bound() && desc.use.numeric()) {
            const int row = int(toInteger(desc.use.get()));
            // Selecting only when the row differs avoids scrolling the list back to a row already
            // highlighted.
            if (row != choice()) selectRow(row);
        }
        if (bar) bar->setValue(thumb_);
    }
    QString snapshot() const override { return QString::number(choice()); }
    bool apply(const QString& s) override {
        if (desc.use.bound() && desc.use.numeric()) desc.use.set(qint64(s.toInt()));
        return true;
    }
    void setThumb(int pos) override {
        // Stored even when there is no bar, so thumb() gives back the limited value for an
        // ordinary list too.
        thumb_ = std::clamp(pos, 0, 100);
        if (bar) bar->setValue(thumb_);
    }
    int thumb() const override { return thumb_; }
    // Row numbers in list order, whatever the order in which the rows were marked.
    std::vector<int> marked() const override {
        std::vector<int> out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isSelected()) out.push_back(i + 1);
        return out;
    }
    const std::vector<ListColumn>* columns() const override { return &cols; }
    // quiet stays off, so moving to another row posts NewSelection as a click would; choosing the
    // highlighted row again posts nothing.
    bool userChoose(int row) override {
        QTreeWidgetItem* it = tree->topLevelItem(row - 1);
        if (!it) return false;
        tree->setFocus(Qt::MouseFocusReason);
        tree->setCurrentItem(it);
        return true;
    }
    bool userDoubleClick(int row) override {
        if (!userChoose(row)) return false;
        // Runs the handler connected in build(), so gesture() decides between AlertKey and
        // Accepted, after any NewSelection from userChoose().
        emit tree->itemDoubleClicked(tree->topLevelItem(row - 1), 0);
        return true;
    }
    bool userRightClick(int row) override {
        // For a row of 0 or less the click lands near the top left corner, and the handler finds
        // out which row, if any, lies there.
        QPoint at(2, 2);
        if (row > 0) {
            QTreeWidgetItem* it = tree->topLevelItem(row - 1);
            if (!it) return false;
            at = tree->visualItemRect(it).center();
        }
        tree->setFocus(Qt::MouseFocusReason);
        emit tree->customContextMenuRequested(at);
        return true;
    }
    // Replaces the marks there were. Numbers without a row are skipped, and the highlight is not
    // moved.
    bool userMark(const std::vector<int>& rows) override {
        tree->clearSelection();
        for (int r : rows)
            if (QTreeWidgetItem* it = tree->topLevelItem(r - 1)) it->setSelected(true);
        return true;
    }
    bool userWheel(int notches) override {
        const QPoint at = tree->viewport()->rect().center();
        // A real wheel event is sent, so it passes through the filter. In a page list 2 notches
        // make 240 units and post ScrollUp twice; negative notches scroll down.
        QWheelEvent e(at, tree->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tree->viewport(), &e);
        return true;
    }
    bool userDrag(int position) override {
        if (!bar) return false;
        // Pressing first keeps restoreThumb() from moving the thumb, and letting go emits
        // sliderReleased, whose handler posts ScrollDrag with the new position.
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
        return true;
    }
    // The first column of the highlighted row, or an empty text when there is none.
    QString shownText() const override { return cell(choice(), 1); }
};

} // namespace

std::unique_ptr<Control> makeListControl(WindowImpl& w, const ControlDesc& d) {
    return std::make_unique<ListControl>(w, d);
}

} // namespace vel::detail
