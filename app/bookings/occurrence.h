// One occurrence of a booking (a DATES record while the booking form is open)
// and the sorted list the form keeps of them. Pure values: no files, no clock.
#pragma once

#include "runtime/datetime.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vel::bookings {

using rt::Date;
using rt::Time;

struct Occurrence {
    int32_t act = 0; // booking number
    Date date = 0;
    Time start = 0; // as stored: a start chosen in the form carries kStartOffset
    Time end = 0;
    auto operator<=>(const Occurrence&) const = default;
};

// Always sorted by (booking number, date, start, end); every insert keeps the order.
using OccurrenceList = std::vector<Occurrence>;

// Inserts in sorted place (after equal entries); returns the 1-based position.
std::size_t insertSorted(OccurrenceList& list, const Occurrence& o);
// 1-based position of the entry equal to o, 0 when none.
std::size_t findOccurrence(const OccurrenceList& list, const Occurrence& o);
// The same occurrence twice is one occurrence: removes repeated equal entries.
void removeDuplicates(OccurrenceList& list);

// A resource booked for the booking: one RESACT record once saved.
struct ResourceEntry {
    std::string code; // RES:RESOURCE without trailing blanks
    int32_t act = 0;
    auto operator<=>(const ResourceEntry&) const = default;
};
// Sorted by (code, booking number).
using ResourceList = std::vector<ResourceEntry>;

// How a resource list takes a resource code.
enum class ResourceAdd {
    Added,
    AlreadyListed, // the same code with this booking number
    CaseTwin,      // another code that differs only in letter case (the keys ignore case)
    Blank,
};
ResourceAdd addResource(ResourceList& list, const std::string& code, int32_t act,
                        std::string* twin = nullptr);
// Removes the entry of that code and number; false when it is not listed.
bool removeResource(ResourceList& list, const std::string& code, int32_t act);
// The codes of one booking number, in list order.
std::vector<std::string> resourceCodes(const ResourceList& list, int32_t act);

} // namespace vel::bookings
