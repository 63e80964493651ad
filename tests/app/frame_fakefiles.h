// A file driver for the frame's tests: keeps each file's records in memory,
// records every call, and fails the calls a test scripts. Registered in place
// of the engine while a FakeFiles lives.
#pragma once

#include "twl/tarnwell.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vel::testing {

class FakeFiles {
public:
    struct Call {
        int op;
        std::string file;
        bool operator==(const Call&) const = default;
    };
    using Record = std::vector<uint8_t>;

    FakeFiles();  // registers itself as the TARNWELL driver
    ~FakeFiles(); // puts the real engine back

    // The next calls of `op` on `file` fail with these codes, one each (0: succeeds).
    void fail(const std::string& file, int op, std::deque<int> codes);
    // Records the file holds (as if it existed with them).
    std::vector<Record>& records(const std::string& file);
    bool exists(const std::string& file) const;
    void addExisting(const std::string& file) { existing_[file] = true; }

    std::vector<Call> calls;
    std::vector<Call> callsOf(int op) const;

private:
    static int32_t entry(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut);
    int32_t handle(uint16_t op, FileBlock* fb, const TwlArg* args);

    struct FileState {
        std::vector<Record> records;
        size_t cursor = 0; // next record Next returns
        bool open = false;
    };
    std::map<std::string, FileState> files_;
    std::map<std::string, bool> existing_;
    std::map<std::pair<std::string, int>, std::deque<int>> script_;
};

} // namespace vel::testing
