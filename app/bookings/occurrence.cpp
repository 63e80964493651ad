/*
 * Keeps the lists of occurrences and resources in order and free of unwanted repeats. The binary
 * searches rely on that order, so a list changed by other means must be sorted first.
 */
#include "bookings/occurrence.h"

#include "runtime/text.h"

#include <algorithm>

namespace vel::bookings {

std::size_t insertSorted(OccurrenceList& list, const Occurrence& o) {
    auto at = std::upper_bound(list.begin(), list.end(), o);
    at = list.insert(at, o);
    // Positions count from 1, which leaves 0 free for findOccurrence to mean not found.
    return static_cast<std::size_t>(at - list.begin()) + 1;
}

std::size_t findOccurrence(const OccurrenceList& list, const Occurrence& o) {
    auto at = std::lower_bound(list.begin(), list.end(), o);
    if (at == list.end() || *at != o) return 0;
    return static_cast<std::size_t>(at - list.begin()) + 1;
}

void removeDuplicates(OccurrenceList& list) {
    std::sort(list.begin(), list.end());
    // Only neighbours are compared, so the sort must come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

ResourceAdd addResource(ResourceList& list, const std::string& code, int32_t act,
                        std::string* twin) {
    const std::string clipped(rt::clip(code));
    if (rt::isBlank(clipped)) return ResourceAdd::Blank;
    const std::string upper = rt::upper(clipped);
    for (const ResourceEntry& e : list) {
        // Codes clash only within the same booking. With "ROOM1" listed, adding "Room1" gives
        // CaseTwin and hands back "ROOM1"; adding "ROOM1" again gives AlreadyListed.
        if (e.act != act || rt::upper(e.code) != upper) continue;
        if (e.code == clipped) return ResourceAdd::AlreadyListed;
        if (twin) *twin = e.code;
        return ResourceAdd::CaseTwin;
    }
    ResourceEntry e{clipped, act};
    list.insert(std::upper_bound(list.begin(), list.end(), e), e);
    return ResourceAdd::Added;
}

bool removeResource(ResourceList& list, const std::string& code, int32_t act) {
    // The match is exact, letter case included, so a case twin is not removed.
    ResourceEntry e{std::string(rt::clip(code)), act};
    auto at = std::find(list.begin(), list.end(), e);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

std::vector<std::string> resourceCodes(const ResourceList& list, int32_t act) {
    std::vector<std::string> out;
    for (const ResourceEntry& e : list)
        if (e.act == act) out.push_back(e.code);
    return out;
}

} // namespace vel::bookings
