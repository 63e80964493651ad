/*
 * Lays report bands out from current values and stacks them into pages of plain items. print()
 * compares the group values, then sends footers, headers and the detail band through queue(),
 * placeChain() and place(), which choose the page, to put(), which copies the items to their place
 * on it. A band is laid out when it is printed, so one that waits keeps the values of that moment.
 * startPage() and endPage() add what surrounds the bands and depend on the group states print()
 * sets before it queues a header. finish() must come last: it flushes what waits and resets the
 * report.
 */
#include "runtime/report/report.h"

#include "runtime/report/measure.h"
#include "runtime/window/picture_format.h"

#include <algorithm>
#include <cmath>

namespace vel::report {

QStringList PageModel::texts() const {
    QStringList out;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text) out << i.text;
    return out;
}

// put() recorded firstItem and itemCount as the band's slice of items; the test against
// items.size() stops a slice that runs past the end.
QStringList PageModel::bandTexts(const PlacedBand& band) const {
    QStringList out;
    for (int i = band.firstItem; i < band.firstItem + band.itemCount && i < int(items.size()); ++i)
        if (items[size_t(i)].kind == PageItem::Kind::Text) out << items[size_t(i)].text;
    return out;
}

std::vector<int> PageModel::bandNumbers() const {
    std::vector<int> out;
    for (const PlacedBand& b : bands)
        out.push_back(b.band);
    return out;
}

Report::Report(ReportDesc desc) : desc_(std::move(desc)), groups_(desc_.groups.size()) {}

const BandDesc* Report::band(int number) const {
    if (number == 0) return nullptr;
    for (const BandDesc& b : desc_.bands)
        if (b.number == number) return &b;
    return nullptr;
}

namespace {

QString shown(const ItemDesc& item) {
    if (!item.use.bound()) return item.text;
    return formatPicture(item.picture, item.use.get());
}

PageItem textItem(const ItemDesc& d, const QString& text, int y, int height) {
    PageItem p;
    p.kind = PageItem::Kind::Text;
    p.x = d.x;
    p.y = y;
    // An item without a width becomes as wide as its text, rounded up: 41.2 gives 42.
    p.w = d.w > 0 ? d.w : int(std::ceil(textWidth(d.font, text)));
    p.h = height;
    p.text = d.w > 0 ? fitted(d.font, text, d.w) : text;
    p.font = d.font;
    p.align = d.align;
    p.color = d.color;
    return p;
}

} // namespace

Report::Laid Report::layout(const BandDesc& b) const {
    Laid laid;
    laid.number = b.number;
    laid.height = b.height;
    for (const ItemDesc& d : b.items) {
        switch (d.kind) {
        case ItemDesc::Kind::Text:
        case ItemDesc::Kind::Value: {
            const QString t = shown(d);
            if (t.isEmpty()) break;
            laid.items.push_back(textItem(d, t, d.y, int(std::ceil(lineHeight(d.font)))));
            break;
        }
        case ItemDesc::Kind::TextBox: {
            // At least 1, because it divides the height below. A height of 40 with lines of 12
            // allows 3 lines; no height allows one.
            const int lh = std::max(1, int(std::ceil(lineHeight(d.font))));
            const int most = d.h > 0 ? std::max(1, d.h / lh) : 1;
            const QStringList lines = wrapped(d.font, shown(d), d.w, most);
            for (int i = 0; i < lines.size(); ++i)
                if (!lines[i].isEmpty())
                    laid.items.push_back(textItem(d, lines[i], d.y + i * lh, lh));
            // Blank lines make no item but count here: y 10 and 3 lines of 12 stretch a band of 30
            // to 46.
            laid.height = std::max(laid.height, d.y + int(lines.size()) * lh);
            break;
        }
        case ItemDesc::Kind::Line:
        case ItemDesc::Kind::Box: {
            PageItem p;
            p.kind = d.kind == ItemDesc::Kind::Line ? PageItem::Kind::Line : PageItem::Kind::Box;
            p.x = d.x, p.y = d.y, p.w = d.w, p.h = d.h;
            p.pen = d.pen;
            p.color = d.color;
            p.fill = d.fill;
            laid.items.push_back(p);
            break;
        }
        case ItemDesc::Kind::PageNumber: {
            // The page is not known yet, so an empty item holds the place and put() fills in the
            // number. The index is taken before the push_back, so it names that item.
            laid.pageNumbers.emplace_back(laid.items.size(), d.picture);
            laid.items.push_back(textItem(d, QString(), d.y, int(std::ceil(lineHeight(d.font)))));
            break;
        }
        }
    }
    return laid;
}

void Report::print(int number) {
    const BandDesc* b = band(number);
    if (!b) return;
    ++details_;
    // The outermost group whose value changed breaks, and every group inside it.
    size_t broke = groups_.size();
    for (size_t i = 0; i < groups_.size(); ++i) {
        const Value v = desc_.groups[i].by.get();
        // A group without a last value has not begun, so the first print() breaks from the
        // outermost group.
        if (!groups_[i].last || *groups_[i].last != v) {
            broke = i;
            break;
        }
    }
    if (broke < groups_.size()) {
        // Innermost first: if group 1 of 0 to 2 changed, the footers go 2, 1 and the headers below
        // 1, 2. last still holds the old value, so a page begun by a footer treats its group as
        // going on.
        for (size_t j = groups_.size(); j-- > broke;)
            if (groups_[j].last)
                if (const BandDesc* f = band(desc_.groups[j].footer)) queue(layout(*f));
        for (size_t j = broke; j < groups_.size(); ++j) {
            groups_[j].last = desc_.groups[j].by.get();
            // Cleared before the header is queued, so that a page begun for this header does not
            // print the group's continued band above it; place() sets it again.
            groups_[j].headerPlaced = false;
            if (const BandDesc* h = band(desc_.groups[j].header)) {
                Laid laid = layout(*h);
                laid.group = int(j);
                queue(std::move(laid));
            } else {
                groups_[j].headerPlaced = true;
            }
        }
    }
    queue(layout(*b));
}

void Report::pageBreak() {
    breakPending_ = true;
}

void Report::queue(Laid laid) {
    const BandDesc* b = band(laid.number);
    const unsigned flags = b ? b->flags : 0;
    if (flags & BandFlag::PageBefore) breakPending_ = true;
    waiting_.push_back(std::move(laid));
    // The band waits to be placed together with the next one, so a heading is not left alone at
    // the foot of a page.
    if (flags & BandFlag::WithNext) return;
    placeChain(waiting_);
    waiting_.clear();
    if (flags & BandFlag::PageAfter) breakPending_ = true;
}

void Report::placeChain(std::vector<Laid>& chain) {
    if (chain.empty()) return;
    // startPage() clears breakPending_, so a break asked for before the first band leaves no empty
    // page.
    if (!open_) startPage();
    int total = 0;
    for (const Laid& l : chain)
        total += l.height;
    const int bottom = desc_.area.y + desc_.area.h;
    // The chain moves as a whole: with the bottom at 700 and the cursor at 650, bands of 30 and 40
    // would reach 720 and go to a new page.
    if (breakPending_ || (cursor_ + total > bottom && cursor_ > contentTop_)) {
        endPage();
        startPage();
    }
    for (Laid& l : chain)
        place(l);
}

void Report::place(Laid& laid) {
    if (!open_) startPage();
    const int bottom = desc_.area.y + desc_.area.h;
    // Checked again for each band, because a chain taller than a page has to be split. The
    // contentTop_ test keeps a band that is too tall from leaving an empty page before it.
    if (cursor_ + laid.height > bottom && cursor_ > contentTop_) {
        endPage();
        startPage();
    }
    put(laid, desc_.area.x, cursor_, page_);
    cursor_ += laid.height;
    if (laid.group >= 0) groups_[size_t(laid.group)].headerPlaced = true;
}

void Report::put(const Laid& laid, int x, int y, PageModel& page) {
    const size_t first = page.items.size();
    page.bands.push_back({laid.number, y, laid.height, int(first), int(laid.items.size())});
    for (const PageItem& i : laid.items) {
        PageItem p = i;
        p.x += x;
        p.y += y;
        page.items.push_back(std::move(p));
    }
    for (const auto& [index, picture] : laid.pageNumbers) {
        // The index counts within the band: item 2 of a band whose items start at 10 is item 12 of
        // the page.
        PageItem& p = page.items[first + index];
        const QString n = formatPicture(picture, Value(qint64(page.number)));
        p.text = fitted(p.font, n, p.w);
    }
}

void Report::startPage() {
    page_ = PageModel{};
    page_.number = int(pages_.size()) + 1;
    page_.width = desc_.paperWidth;
    page_.height = desc_.paperHeight;
    open_ = true;
    breakPending_ = false;
    // The header has its own position and does not move the cursor.
    if (!desc_.header.items.empty()) {
        const Laid h = layout(desc_.header);
        put(h, desc_.header.at.x, desc_.header.at.y, page_);
    }
    cursor_ = desc_.area.y;
    contentTop_ = cursor_;
    // A page that goes on with a group says so first.
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (!groups_[g].last || !groups_[g].headerPlaced) continue;
        if (const BandDesc* c = band(desc_.groups[g].continued)) {
            const Laid laid = layout(*c);
            put(laid, desc_.area.x, cursor_, page_);
            cursor_ += laid.height;
        }
    }
    // Continued bands do not count as content, so a page that holds nothing else is not ended for
    // a band that does not fit below them.
    contentTop_ = cursor_;
}

void Report::endPage() {
    if (!open_) return;
    if (!desc_.footer.items.empty()) {
        const Laid f = layout(desc_.footer);
        put(f, desc_.footer.at.x, desc_.footer.at.y, page_);
    }
    pages_.push_back(std::move(page_));
    page_ = PageModel{};
    open_ = false;
}

std::vector<PageModel> Report::finish() {
    if (!waiting_.empty()) {
        placeChain(waiting_);
        waiting_.clear();
    }
    // Inner groups close first. placeChain() is called directly, since queue() would leave a
    // WithNext footer waiting for a band that no longer comes.
    for (size_t j = groups_.size(); j-- > 0;)
        if (groups_[j].last)
            if (const BandDesc* f = band(desc_.groups[j].footer)) {
                Laid laid = layout(*f);
                std::vector<Laid> one;
                one.push_back(std::move(laid));
                placeChain(one);
            }
    if (!open_) startPage();
    endPage();
    std::vector<PageModel> out = std::move(pages_);
    pages_.clear();
    // Without last values the next report begins its groups anew, even if its first values equal
    // the final ones of this report.
    groups_.assign(desc_.groups.size(), GroupState{});
    details_ = 0;
    breakPending_ = false;
    return out;
}

// ---- building items ----------------------------------------------------------------------

ItemDesc text(int x, int y, const QString& t, Font font, int w, Align a) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::Text;
    d.x = x, d.y = y, d.w = w;
    d.text = t;
    d.font = std::move(font);
    d.align = a;
    return d;
}

// The value is read when layout() runs, not here, so each print() shows what is current then.
ItemDesc value(int x, int y, int w, const QString& picture, Binding use, Font font, Align a) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::Value;
    d.x = x, d.y = y, d.w = w;
    d.picture = picture;
    d.use = std::move(use);
    d.font = std::move(font);
    d.align = a;
    return d;
}

ItemDesc textBox(int x, int y, int w, int h, Binding use, Font font) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::TextBox;
    d.x = x, d.y = y, d.w = w, d.h = h;
    d.use = std::move(use);
    d.font = std::move(font);
    return d;
}

ItemDesc line(int x, int y, int w, int h, int pen, QColor color) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::Line;
    d.x = x, d.y = y, d.w = w, d.h = h;
    d.pen = pen;
    d.color = color;
    return d;
}

ItemDesc box(int x, int y, int w, int h, int pen, QColor color, QColor fill) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::Box;
    d.x = x, d.y = y, d.w = w, d.h = h;
    d.pen = pen;
    d.color = color;
    d.fill = fill;
    return d;
}

ItemDesc pageNumber(int x, int y, int w, const QString& picture, Font font, Align a) {
    ItemDesc d;
    d.kind = ItemDesc::Kind::PageNumber;
    d.x = x, d.y = y, d.w = w;
    d.picture = picture;
    d.font = std::move(font);
    d.align = a;
    return d;
}

Font arial(double points, bool bold) {
    Font f;
    f.points = points;
    f.bold = bold;
    return f;
}

} // namespace vel::report
