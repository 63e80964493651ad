// Tab sheets, group boxes, boxes, lines, images and progress bars.
#include "runtime/window/impl/controls_p.h"

#include "runtime/window/icons.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

namespace vel::detail {
namespace {

// Tabs are numbered from 1 here and from 0 in Qt, with 0 for no tab. The pages are added by the
// Tab controls, which reach into tabs and quiet directly. A change of tab always refreshes the
// window's states, but posts an event only when quiet is off.
class Sheet : public Control {
public:
    using Control::Control;
    QTabWidget* tabs = nullptr;
    // Set around changes made by the program, so that currentChanged posts no NewSelection for
    // them.
    bool quiet = false;
    void build() override {
        tabs = new QTabWidget(canvas());
        widget = tabs;
        tag(tabs);
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int) {
            win.refreshStates();
            if (!quiet) post(EventCode::NewSelection, choice(), QString::number(choice()));
        });
        place();
        // Puts the sheet behind its siblings on the canvas, so that it does not cover them.
        tabs->lower();
    }
    int choice() const override { return tabs->currentIndex() + 1; }
    void selectRow(int row) override {
        quiet = true;
        tabs->setCurrentIndex(row - 1);
        quiet = false;
        // choice() is read back because Qt ignores an index it does not have: with three tabs and
        // the second in front, selectRow(9) stores 2.
        apply(QString::number(choice())); // the sheet's variable follows the tab shown
        // currentChanged does not fire when the tab was already in front, so the states are
        // refreshed here as well.
        win.refreshStates();
    }
    // Only a numeric variable picks the tab, and a value below 1 leaves the sheet as it is.
    void display() override {
        if (desc.use.bound() && desc.use.numeric()) {
            const int tab = int(toInteger(desc.use.get()));
            if (tab >= 1 && tab != choice()) selectRow(tab);
        }
    }
    QString snapshot() const override { return QString::number(choice()); }
    // The text is a tab number. For "2" a numeric variable gets 2, another one the caption of the
    // second tab without its mnemonic mark.
    bool apply(const QString& s) override {
        if (desc.use.bound()) {
            if (desc.use.numeric())
                desc.use.set(qint64(s.toInt()));
            else
                desc.use.set(withoutMnemonic(tabs->tabText(s.toInt() - 1)));
        }
        return true;
    }
    QString shownText() const override {
        return withoutMnemonic(tabs->tabText(tabs->currentIndex()));
    }
    QStringList items() const override {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << withoutMnemonic(tabs->tabText(i));
        return out;
    }
    // Unlike selectRow(), this leaves quiet off, so a change of tab posts its event as a click
    // would. Choosing the tab already in front posts nothing.
    bool userChoose(int row) override {
        if (row < 1 || row > tabs->count()) return false;
        tabs->setCurrentIndex(row - 1);
        return true;
    }
};

// A page of a Sheet. The sheet is looked up through desc.parent at each call, not stored. If the
// parent is not a Sheet, build() makes no widget, which is why the other methods test both the
// sheet and the widget.
class Tab : public Control {
public:
    using Control::Control;
    Sheet* sheet() const { return dynamic_cast<Sheet*>(win.control(desc.parent)); }
    void build() override {
        // The sheet must be built before its tabs, because its QTabWidget is used here.
        Sheet* s = sheet();
        if (!s) return;
        auto* page = new QWidget;
        widget = page;
        tag(page);
        // The first page added becomes the current one and fires currentChanged; quiet keeps that
        // from looking like a user's choice.
        s->quiet = true;
        s->tabs->addTab(page, desc.text);
        s->quiet = false;
    }
    // Counts from 1, with 0 for a tab that has no sheet or page; the calls into Qt subtract 1
    // again.
    int tabIndex() const override {
        Sheet* s = sheet();
        return s && widget ? s->tabs->indexOf(widget) + 1 : 0;
    }
    // This hides the entry in the tab bar. Whether the page itself is showing is up to QTabWidget,
    // which shows the current page only.
    void setVisibleState(bool visible) override {
        if (Sheet* s = sheet(); s && widget) s->tabs->setTabVisible(tabIndex() - 1, visible);
    }
    void setEnabledState(bool enabled) override {
        if (Sheet* s = sheet(); s && widget) s->tabs->setTabEnabled(tabIndex() - 1, enabled);
    }
    // QTabWidget sizes its pages, so a tab has no geometry of its own.
    void place() override {}
    bool userClick() override {
        Sheet* s = sheet();
        return s && s->userChoose(tabIndex());
    }
    // Asks about the tab in the bar, not the page, so a tab behind another one still counts as on
    // screen.
    bool onScreen() const override {
        Sheet* s = sheet();
        return s && widget && s->tabs->isVisible() && s->tabs->isTabVisible(tabIndex() - 1);
    }
    bool usable() const override {
        Sheet* s = sheet();
        return s && widget && s->tabs->isEnabled() && s->tabs->isTabEnabled(tabIndex() - 1);
    }
    QString shownText() const override { return withoutMnemonic(desc.text); }
    void setCaption(const QString& text) override {
        // Stored even without a sheet, since shownText() reads the caption from here.
        desc.text = text;
        if (Sheet* s = sheet(); s && widget) s->tabs->setTabText(tabIndex() - 1, text);
    }
};

class Group : public Control {
public:
    using Control::Control;
    void build() override {
        auto* g = new QGroupBox(desc.text, canvas());
        widget = g;
        tag(g);
        place();
        // Keeps the box behind the controls it surrounds, which may be its siblings on the same
        // canvas.
        g->lower();
    }
    QString shownText() const override { return static_cast<QGroupBox*>(widget.data())->title(); }
    void setCaption(const QString& t) override {
        static_cast<QGroupBox*>(widget.data())->setTitle(t);
    }
};

// Boxes and lines paint themselves in the description's colours.
class Shape : public QWidget {
public:
    Shape(Control* c, QWidget* parent) : QWidget(parent), c_(c) {
        // Clicks go through to whatever lies beneath the shape.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor fg =
            c_->desc.fg.isValid() ? c_->desc.fg : palette().color(QPalette::WindowText);
        if (c_->desc.kind == ControlKind::Line) {
            p.setPen(QPen(fg, 1));
            const Rect& a = c_->desc.at;
            // The signs of the size tell which way the line slopes. With a negative width and a
            // positive height it runs from the top right corner to the bottom left.
            const int x1 = a.w < 0 ? width() - 1 : 0, y1 = a.h < 0 ? height() - 1 : 0;
            p.drawLine(x1, y1, a.w < 0 ? 0 : width() - 1, a.h < 0 ? 0 : height() - 1);
            return;
        }
        if (c_->desc.bg.isValid()) p.fillRect(rect(), c_->desc.bg);
        p.setPen(fg);
        // A one pixel pen draws one pixel past the right and bottom of the rectangle given;
        // without the -1 those two sides would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    Control* c_;
};

// Boxes use the common layout of Control::place(); lines need their own, because their width and
// height may be zero or negative.
class ShapeControl : public Control {
public:
    using Control::Control;
    void build() override {
        widget = new Shape(this, canvas());
        tag(widget);
        place();
    }
    void place() override {
        if (!widget || !win.du) return;
        const Rect& a = desc.at;
        if (desc.kind == ControlKind::Line) {
            // A line of width 0 is vertical, of height 0 horizontal; it still needs a pixel.
            const int w = std::max(1, std::abs(win.du->x(a.w)) + 1);
            // Both end pixels count, so a height of 40 pixels needs a widget 41 high.
            const int h = std::max(1, std::abs(win.du->y(a.h)) + 1);
            int x = win.du->x(a.x), y = win.du->y(a.y);
            // With a negative size the given point is the far end. For x = 100 and a width of -40
            // pixels, w is 41 and x becomes 60, so the line covers 60 to 100.
            if (a.w < 0) x -= w - 1;
            if (a.h < 0) y -= h - 1;
            widget->setGeometry(win.anchored(*this, QRect(x, y, w, h)));
            return;
        }
        Control::place();
    }
    // Shape reads its colours from desc whenever it paints, so a repaint is enough.
    void applyColors() override {
        if (widget) widget->update();
    }
};

// An image scaled into its rectangle, keeping its proportions (report pages, pictures).
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents); // a region under or over it takes clicks
    }
    QImage image;
    void paintEvent(QPaintEvent*) override {
        if (image.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // An image of 200 by 100 in a widget of 100 by 100 is drawn 100 by 50, starting 25 pixels
        // down.
        const QSize s = image.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s),
                    image);
    }
};

// Without scroll flags the view is the control's widget and the image is fitted into it. With
// either flag a scroll area is the widget, and setImage() resizes the view inside it to the image.
class Image : public Control {
public:
    using Control::Control;
    ImageWidget* view = nullptr;
    QScrollArea* scroller = nullptr; // with HScroll / VScroll: the image at its own size
    void build() override {
        if (desc.flags & (ControlFlag::HScroll | ControlFlag::VScroll)) {
            scroller = new QScrollArea(canvas());
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            scroller->setHorizontalScrollBarPolicy(
                desc.flags & ControlFlag::HScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            scroller->setVerticalScrollBarPolicy(
                desc.flags & ControlFlag::VScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            // No parent is given because setWidget() hands the view to the scroll area, which then
            // owns it.
            view = new ImageWidget(nullptr);
            scroller->setWidget(view);
            widget = scroller;
            tag(scroller);
            tag(view);
        } else {
            view = new ImageWidget(canvas());
            widget = view;
            tag(view);
        }
        place();
        // Comes after place() because setIcon() renders the icon at the view's current size.
        if (!desc.icon.isEmpty()) setIcon(desc.icon);
    }
    void setIcon(const QString& name) override {
        desc.icon = name;
        const QIcon icon = iconNamed(name);
        view->image = icon.isNull() ? QImage() : icon.pixmap(view->size()).toImage();
        view->update();
    }
    void setImage(const QImage& img) override {
        view->image = img;
        // The size is in logical pixels: an image of 400 by 200 with a device pixel ratio of 2
        // gets a view of 200 by 100.
        if (scroller) view->resize(img.isNull() ? QSize() : img.deviceIndependentSize().toSize());
        view->update();
    }
};

class Progress : public Control {
public:
    using Control::Control;
    QProgressBar* bar = nullptr;
    void build() override {
        bar = new QProgressBar(canvas());
        widget = bar;
        tag(bar);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        place();
    }
    void display() override {
        if (desc.use.bound()) setProgress(int(toInteger(desc.use.get())));
    }
    // The bar is a percentage: 130 shows as 100 and -5 as 0.
    void setProgress(int p) override { bar->setValue(std::clamp(p, 0, 100)); }
    // Gives the percentage shown, not a row number as in the list controls.
    int choice() const override { return bar->value(); }
    QString shownText() const override { return QString::number(bar->value()); }
};

} // namespace

std::unique_ptr<Control> makeLayoutControl(WindowImpl& w, const ControlDesc& d) {
    switch (d.kind) {
    case ControlKind::Sheet:
        return std::make_unique<Sheet>(w, d);
    case ControlKind::Tab:
        return std::make_unique<Tab>(w, d);
    case ControlKind::Group:
        return std::make_unique<Group>(w, d);
    case ControlKind::Image:
        return std::make_unique<Image>(w, d);
    case ControlKind::Progress:
        return std::make_unique<Progress>(w, d);
    // Lines and every kind not named above become a ShapeControl.
    default:
        return std::make_unique<ShapeControl>(w, d);
    }
}

} // namespace vel::detail
