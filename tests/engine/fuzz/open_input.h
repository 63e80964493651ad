// One fuzz input: the bytes of an engine file. It is opened (recovery
// included), checked, and every table in it is read record by record through
// the stored definitions. Corrupt input must end in an error code or the
// engine's fatal stop (which the fuzz host turns into an exception), never
// in undefined behaviour. Shared by the libFuzzer target and the replay test.
#pragma once

#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"
#include "records/store.h"
#include "records/storefile.h"
#include "records/table.h"
#include "records/tablecheck.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace twlfuzz {

struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void installFuzzHost() {
    TwlHost h{};
    h.size = sizeof h;
    h.fatal = [](void*, int, const char* text) { throw Stop(text); };
    twl_set_host(&h);
}

// 0 opened and read, 1 refused with an error code, 2 stopped by the engine.
inline int openInput(const uint8_t* data, size_t size) {
    using namespace twl;
    auto store = MemStore::make("/fuzz/input.TWL");
    store->bytes.assign(data, data + size);
    store->settle();
    setFileOpener([&](const std::string&, const OpenOptions& o, EngineFile** out) {
        return EngineFile::open(store->open(), o, out);
    });
    struct Reset {
        ~Reset() { setFileOpener(nullptr); }
    } reset;
    StoreFile* f = nullptr;
    try {
        if (!openStoreFile("/fuzz/input.TWL", TWL_SHARE_DENY_NONE, "", &f)) return 1;
    } catch (const Stop&) {
        return 2;
    }
    struct Release {
        StoreFile* f;
        ~Release() {
            try {
                f->discardChanges();
                releaseStoreFile(f);
            } catch (const Stop&) {
            }
        }
    } release{f};
    try {
        EngineFile& ef = *engineFileOf(f);
        (void)checkTables(ef);
        // Every table through its stored definition, as twl reads it.
        std::string at(1, char(TR_TABLENAME));
        Entry e;
        int tables = 0;
        while (f->next(at, &e) && !e.key().empty() && uint8_t(e.key()[0]) == TR_TABLENAME &&
               ++tables < 64) {
            at = std::string(e.key());
            const uint32_t tid = recNoFrom(e.data());
            Definition def;
            if (!readDefinition(*f, tid, &def)) continue;
            OwnedHandle oh;
            handleFromDefinition(def, &oh);
            TableHandle& h = *oh.h;
            h.file = f;
            h.tableId = tid;
            const std::string prefix = kindPrefix(tid, TR_DATA);
            std::string rat = prefix;
            Entry r;
            for (int n = 0; f->next(rat, &r) && sameKind(r.key(), prefix) && n < 4096; ++n) {
                rat = std::string(r.key());
                if (r.data().size() == h.recordLength) toApp(h, r.data(), h.record);
            }
            h.file = nullptr;
        }
    } catch (const Stop&) {
        return 2;
    }
    return 0;
}

} // namespace twlfuzz
