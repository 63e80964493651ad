// MemTree: an ordered map of key parts, for the private trees of dynamic
// indexes (and the memory stand-in of an engine file).
#include "records/store.h"

namespace twl {

bool MemTree::exact(std::string_view key, Entry* out) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    out->bytes = it->first + it->second;
    out->keyLen = uint32_t(it->first.size());
    return true;
}

bool MemTree::next(std::string_view key, Entry* out) {
    auto it = map_.upper_bound(key);
    if (it == map_.end()) return false;
    out->bytes = it->first + it->second;
    out->keyLen = uint32_t(it->first.size());
    return true;
}

bool MemTree::prev(std::string_view key, Entry* out) {
    auto it = map_.lower_bound(key);
    if (it == map_.begin()) return false;
    --it;
    if (it->first.empty()) return false; // the minimum entry
    out->bytes = it->first + it->second;
    out->keyLen = uint32_t(it->first.size());
    return true;
}

void MemTree::insert(std::string_view key, std::string_view data) {
    auto [it, fresh] = map_.emplace(std::string(key), std::string(data));
    (void)it;
    TWL_CHECK(fresh);
}

bool MemTree::erase(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    return true;
}

} // namespace twl
