/*
 * Holds the decisions the list and form windows share, apart from any window or file access: which
 * buttons are on, what a key or menu choice means, when closing must ask and how two edits of one
 * record are merged. takeRequest and giveResponse alone touch the global codes and bracket a
 * procedure's run; the rest work from their arguments.
 */
#include "core/lists/rules.h"

#include "core/request.h"

#include <algorithm>
#include <cstring>

namespace vel::lists {

// Clears the global codes so that a later call cannot pick up this request by mistake. The
// response starts as cancelled, so an early exit needs no special handling.
OwnCodes takeRequest() {
    OwnCodes own;
    own.request = RequestCode;
    own.response = RESPONSE_CANCELLED;
    RequestCode = 0;
    ResponseCode = 0;
    return own;
}

void giveResponse(const OwnCodes& own) {
    ResponseCode = own.response == 0 ? RESPONSE_CANCELLED : own.response;
}

ListButtons listButtons(const ListFeatures& f, int32_t request, bool empty) {
    ListButtons b;
    bool selecting = request == REQUEST_SELECT;
    b.selectVisible = selecting;
    b.selectEnabled = selecting && !empty;
    b.insert = true;
    bool offForSelect = selecting && f.changeDeleteOffWhenSelecting;
    b.change = f.change && !empty && !offForSelect;
    b.del = f.del && !empty && !offForSelect;
    return b;
}

std::vector<PopupItem> popupItems(const ListFeatures& f, int32_t request, bool empty,
                                  bool mnemonics) {
    ListButtons b = listButtons(f, request, empty);
    auto name = [&](const char* t) { return mnemonics ? std::string("&") + t : std::string(t); };
    std::vector<PopupItem> items;
    items.push_back({name("Insert"), b.insert});
    if (f.change) items.push_back({name("Change"), b.change});
    if (f.del) items.push_back({name("Delete"), b.del});
    items.push_back({"", false});
    items.push_back({name("Select"), b.selectEnabled});
    return items;
}

ListAction doubleClickAction(const ListFeatures& f, int32_t request) {
    if (request == REQUEST_SELECT) return ListAction::Select;
    return f.change ? ListAction::Change : ListAction::None;
}

// Must list the actions in the order popupItems does, without the separator. With delete but no
// change, 1 is Insert, 2 Delete and 3 Select; anything outside the list, such as 0, does nothing.
ListAction popupAction(const ListFeatures& f, int index) {
    std::vector<ListAction> order{ListAction::Insert};
    if (f.change) order.push_back(ListAction::Change);
    if (f.del) order.push_back(ListAction::Delete);
    order.push_back(ListAction::Select);
    if (index < 1 || index > static_cast<int>(order.size())) return ListAction::None;
    return order[static_cast<std::size_t>(index - 1)];
}

ListAction letterAction(const ListFeatures& f, char c, bool modifiers) {
    if (modifiers) return ListAction::None;
    switch (c) {
    case 'i':
        return ListAction::Insert;
    case 's':
        return ListAction::Select;
    case 'c':
        return f.change ? ListAction::Change : ListAction::None;
    case 'd':
        return f.del ? ListAction::Delete : ListAction::None;
    default:
        return ListAction::None;
    }
}

bool mustAskBeforeClose(int32_t request, const RecordCopy& now, const RecordCopy& entry) {
    if (request != REQUEST_INSERT && request != REQUEST_CHANGE) return false;
    return !(now == entry);
}

RecordCopy mergeChanges(const RecordCopy& base, const RecordCopy& mine, const RecordCopy& theirs,
                        const std::vector<FieldSpan>& fields) {
    RecordCopy out = theirs;
    out.image.resize(mine.image.size());
    for (const FieldSpan& f : fields) {
        // A field that does not fit in both images cannot be compared, so their value stands.
        if (f.offset + f.size > mine.image.size() || f.offset + f.size > base.image.size())
            continue;
        bool changed =
            std::memcmp(mine.image.data() + f.offset, base.image.data() + f.offset, f.size) != 0;
        if (changed) std::memcpy(out.image.data() + f.offset, mine.image.data() + f.offset, f.size);
    }
    out.memos.resize(mine.memos.size());
    for (std::size_t i = 0; i < mine.memos.size(); ++i) {
        // A memo that base does not have counts as changed.
        bool changed = i >= base.memos.size() || mine.memos[i] != base.memos[i];
        if (changed) out.memos[i] = mine.memos[i];
    }
    return out;
}

// Returns a view into image, so it must not outlive it. A field reaching past the end is cut:
// offset 10 and size 20 in a 16-byte image give 6 bytes, less trailing blanks and zero bytes.
std::string_view fieldText(const std::vector<uint8_t>& image, FieldSpan f) {
    if (f.offset >= image.size()) return {};
    std::size_t n = std::min(f.size, image.size() - f.offset);
    std::string_view v(reinterpret_cast<const char*>(image.data()) + f.offset, n);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
        v.remove_suffix(1);
    return v;
}

} // namespace vel::lists
