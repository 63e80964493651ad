/*
 * Pairs each source file with its export file and a function that converts one record between
 * them. The fill functions take no arguments: they work on the files' global record buffers, so
 * the caller must have read a source record first and appends the target after the call. Each one
 * clears the target buffer before filling it, so nothing of the previous record is carried over.
 */
#include "maintenance/exportmap.h"

#include "core/dict/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"

#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

namespace vel::maintenance {

namespace {

using namespace dict;

// A booking number as the export holds it: decimal, left-justified, blank-padded.
template <size_t N> void number(char (&field)[N], int32_t n) {
    // Room for the longest value, -2147483648 with its 11 characters. No terminator is written, so
    // the length is passed on explicitly.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    rt::assign(field, std::string_view(digits, static_cast<size_t>(end - digits)));
}
template <size_t N, size_t M> void copy(char (&to)[N], const char (&from)[M]) {
    // A width changed on one side alone stops the build here, instead of letting memcpy run past
    // the shorter field.
    static_assert(N == M, "export fields have their source's width");
    std::memcpy(to, from, N);
}
// A time in T3 ("08:00AM"); no time set stays blank rather than reading as midnight.
// Bookings use few distinct times: each is formatted once.
template <size_t N> void time(char (&field)[N], int32_t t) {
    // Kept between calls and between exports, one cache for each field width.
    static std::unordered_map<int32_t, std::string> shown;
    auto it = shown.find(t);
    if (it == shown.end()) {
        // Bounds the memory when a file holds very many different times. Emptied before the
        // insertion, so the iterator taken from it stays valid.
        if (shown.size() > 100000) shown.clear();
        it = shown.emplace(t, rt::toAnsi(rt::formatPicture("T3B", t))).first;
    }
    rt::assign(field, it->second);
}

void activity() {
    ACT1.clear();
    number(ACT1.ACTNUMBER, ACT.ACTNUMBER);
    copy(ACT1.NAME, ACT.NAME);
    copy(ACT1.CLIENT, ACT.CLIENT);
    copy(ACT1.GROUP, ACT.GROUP);
}

void dates() {
    DAT1.clear();
    number(DAT1.ACTNUMBER, DAT.ACTNUMBER);
    DAT1.DATE = DAT.DATE(); // the driver writes the calendar date
    time(DAT1.TIME, DAT.TIME);
    time(DAT1.ENDTIME, DAT.ENDTIME);
}

void resources() {
    RES1.clear();
    copy(RES1.RESOURCE, RES.RESOURCE);
    copy(RES1.NAME, RES.NAME);
}

void groups() {
    GRO1.clear();
    copy(GRO1.GROUP, GRO.GROUP);
}

void members() {
    GRP1.clear();
    copy(GRP1.GROUP, GRP.GROUP);
    copy(GRP1.RESOURCES, GRP.RESOURCES);
}

void clients() {
    CLI1.clear();
    copy(CLI1.CLIENT, CLI.CLIENT);
    copy(CLI1.CONTACT, CLI.CONTACT);
    copy(CLI1.PHONE, CLI.PHONE);
    copy(CLI1.FAX, CLI.FAX);
}

void booked() {
    RAC1.clear();
    number(RAC1.ACTNUMBER, RAC.ACTNUMBER);
    copy(RAC1.RESOURCE, RAC.RESOURCE);
}

// Source, target and fill function of a row must belong together, as nothing checks it. The order
// matters to the export's report: when a step fails, that file and those after it are listed as
// not exported.
const ExportStep kSteps[] = {
    {"Exporting Activity", &ACTIVITY, &ACTIVDB, &activity},
    {"Exporting Dates", &DATES, &DATESDBF, &dates},
    {"Exporting Resources", &RESOURCES, &RESOURCESDBF, &resources},
    {"Exporting Group", &GROUP, &GROUPDBF, &groups},
    {"Exporting Group Resource", &GROUPRESOURCES, &GRPRESDBF, &members},
    {"Exporting Client", &CLIENT, &CLIENTDB, &clients},
    {"Exporting Resource Activity", &RESACT, &RESACTDB, &booked},
};

} // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const ExportStep> exportSteps() {
    return kSteps;
}

} // namespace vel::maintenance
