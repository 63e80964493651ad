// Steps shared by the integrity routines of every file. Internal to app/core/ri.
#pragma once

#include "core/ri/ri.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::ri::detail {

// A field of a record buffer as the steps compare and set it.
struct Field {
    std::size_t offset;
    std::size_t size;
    bool text;   // blank-padded text; otherwise a LONG
    bool nocase; // compared as the key through which it is found
};

std::string fieldValue(const FileBlock& f, Field field);
void setFieldValue(FileBlock& f, Field field, std::string_view value);
bool sameValue(Field field, std::string_view a, std::string_view b);

// The message a routine shows once its transaction is rolled back (so that no
// other station waits while the user reads it).
struct Warning {
    int number = 0;
    std::string a1, a2;
    int error = 0; // the last error code the message reports
};

// One run of a routine: failures collect here, then framing ends it.
struct Run {
    std::optional<Warning> warning;
    RiResult result;
    bool fail(int error, Warning w) {
        result.code = 1;
        result.error = error;
        w.error = error;
        warning = std::move(w);
        return false;
    }
    bool failQuietly(int error) {
        result.code = 1;
        result.error = error;
        return false;
    }
};

// Record numbers of every record of `ref` whose field equals `value`, found
// through `key` from the first entry at or after it. Read errors: message 35.
bool collect(Run& run, FileBlock& ref, TwlKeyDesc& key, Field field, std::string_view value,
             std::vector<int32_t>& out);
// Give each of those records the new value / delete each (messages 15, 17).
bool rewrite(Run& run, FileBlock& ref, Field field, const std::vector<int32_t>& numbers,
             std::string_view value);
bool removeAll(Run& run, FileBlock& ref, const std::vector<int32_t>& numbers);

// Read the stored record again and compare it with what the form read.
// Error 89 (message 15) when another station changed it; recordGone (error
// 35, message 37) when another station deleted it.
bool checkUnchanged(Run& run, EditedRecord& rec);
// Fails the run as "deleted by another station".
bool recordGone(Run& run);

// The file's label ("CLIENT").
const char* label(const FileBlock& f);
// Field offsets and sizes of a file, for merging.
std::vector<lists::FieldSpan> fieldSpans(const FileBlock& f);

// Begin, run the body, commit or roll back, then show the warning.
using Body = std::function<bool(Run&, EditedRecord&)>;
QCoro::Task<RiResult> framed(EditedRecord& rec, std::vector<FileBlock*> files,
                             const char* operation, Body body);

} // namespace vel::ri::detail
