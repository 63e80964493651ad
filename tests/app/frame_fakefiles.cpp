/*
 * Answers the runtime's file operations from memory. The constructor registers the static entry
 * under the engine's driver name; a driver call carries no object, so entry reaches the living
 * FakeFiles through the active pointer and hands over to handle. There the call is logged, then
 * either takes the next scripted code or runs on the file's own state, and the outcome goes to the
 * runtime as its error code. Only one FakeFiles should live at a time, because a second takes over
 * the pointer and either destructor clears it.
 */
#include "frame_fakefiles.h"

#include "runtime/files.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vel::testing {

namespace {
FakeFiles* active = nullptr;

// Makes names comparable without regard to case or trailing blanks: "Abc  " becomes "ABC".
std::string upperText(const uint8_t* p, size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

FakeFiles::FakeFiles() {
    active = this;
    rt::registerDriver(rt::kEngineDriverName, &FakeFiles::entry);
}

FakeFiles::~FakeFiles() {
    active = nullptr;
    rt::installEngine();
}

// Replaces whatever was left of an earlier script for the same file and operation. A scripted call
// skips the operation itself, even with code 0: a scripted Open does not mark the file open.
void FakeFiles::fail(const std::string& file, int op, std::deque<int> codes) {
    script_[{file, op}] = std::move(codes);
}

// The reference stays valid as other files are added, since a map does not move its elements.
std::vector<FakeFiles::Record>& FakeFiles::records(const std::string& file) {
    existing_[file] = true;
    return files_[file].records;
}

bool FakeFiles::exists(const std::string& file) const {
    auto it = existing_.find(file);
    return it != existing_.end() && it->second;
}

std::vector<FakeFiles::Call> FakeFiles::callsOf(int op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

int32_t FakeFiles::entry(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText*) {
    return active ? active->handle(op, fb, args) : 0;
}

int32_t FakeFiles::handle(uint16_t op, FileBlock* fb, const TwlArg* args) {
    // The name is taken by its length, without counting on a closing null.
    std::string name(fb->name, fb->nameLen);
    calls.push_back({op, name});
    int code = 0;
    bool scripted = false;
    if (auto it = script_.find({name, op}); it != script_.end() && !it->second.empty()) {
        code = it->second.front();
        it->second.pop_front();
        scripted = true;
    }
    FileState& f = files_[name];
    int32_t result = 0;
    if (!scripted) {
        switch (op) {
        case TWL_Open:
            if (!exists(name))
                code = TWL_ENOTFOUND;
            else if (f.open)
                code = TWL_EISOPEN;
            else
                f.open = true;
            break;
        case TWL_Create:
            existing_[name] = true;
            f.records.clear();
            break;
        case TWL_Close:
            f.open = false;
            break;
        case TWL_RecordCount:
            result = static_cast<int32_t>(f.records.size());
            break;
        case TWL_Add:
            f.records.emplace_back(fb->record, fb->record + fb->recordLength);
            break;
        case TWL_SetFileStart:
            f.cursor = 0;
            break;
        case TWL_Next:
            // At the end the record buffer is left untouched. Records a test puts in itself must
            // be at least recordLength bytes long, as that many are copied.
            if (f.cursor < f.records.size()) {
                std::memcpy(fb->record, f.records[f.cursor].data(), fb->recordLength);
                ++f.cursor;
            } else {
                code = TWL_ENORECORD;
            }
            break;
        case TWL_Delete:
            // The cursor stands one past the record Next returned last. With A, B, C and two calls
            // of Next it is 2; Delete steps back to 1, erases B, and the following Next returns C.
            if (f.cursor == 0)
                code = TWL_ENORECORD;
            else
                f.records.erase(f.records.begin() + static_cast<long>(--f.cursor));
            break;
        case TWL_GetByKey: {
            // Enough for the tests: the key's first component is the record's first field.
            const TwlKeyDesc* key = args ? args[0].key : nullptr;
            size_t width = key && key->componentCount ? 10 : 0;
            code = TWL_ENOTFOUNDREC;
            for (const Record& r : f.records)
                if (width && upperText(r.data(), width) == upperText(fb->record, width)) {
                    std::memcpy(fb->record, r.data(), fb->recordLength);
                    code = 0;
                    break;
                }
            break;
        }
        default:
            break;
        }
    }
    // Reached on success too, so code 0 replaces the error of an earlier call.
    if (code == 90) // a driver's own failure, with its own code and text
        rt::setDriverError(fb, "77 ", "Driver says no   ");
    else
        rt::setError(code, fb);
    return result;
}

} // namespace vel::testing
