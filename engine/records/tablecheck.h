// The per-table half of the structural check (`twl check`, the tests): on top
// of the page walk of file/check.h it verifies every table's records, key
// entries, memo chains and statistics as committed on disk.
#pragma once

#include "file/check.h"
#include "records/table.h"

#include <string>
#include <vector>

namespace twl {

struct TableSummary {
    std::string name;
    uint32_t tableId = 0;
    uint32_t records = 0;
    uint32_t keys = 0;
    uint32_t memos = 0;
    bool oem = false; // text keys found encoded as OEM text
};

struct TableCheckReport {
    CheckReport file;                // the page walk
    std::vector<std::string> faults; // the tables' faults
    std::vector<TableSummary> tables;
    bool ok() const { return file.ok() && faults.empty(); }
};

// Walks the committed file (commit or discard changes first).
TableCheckReport checkTables(EngineFile& f);

// Whether a table's text keys are stored as OEM text: decided by which
// encoding its stored key entries match (false when nothing tells).
bool detectOem(Tree& t, TableHandle& h);

} // namespace twl
