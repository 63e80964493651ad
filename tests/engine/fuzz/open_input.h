// One fuzz input: the bytes of an engine file. It is opened (recovery
// included), checked, and every table in it is read through its stored
// definition as twl reads it: in record order and along every key to its end,
// both ways, memos included. Corrupt input must end in an error code or the
// engine's fatal stop (which the fuzz host turns into an exception), never in
// undefined behaviour or a walk without end. Shared by the libFuzzer target
// and the replay tests.
#pragma once

#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"
#include "keys/position.h"
#include "records/store.h"
#include "records/storefile.h"
#include "records/table.h"
#include "records/tablecheck.h"
#include "sharing/tableops.h"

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

enum Outcome {
    kRead = 0,    // opened and read to the end
    kRefused = 1, // an error code: the file, or a table's definition, was refused
    kStopped = 2, // the engine's fatal stop
    kEndless = 3, // a walk went on past every entry the file holds: a hang
};

// Reads from the position set by `start` in direction `dir` until the engine
// says there is nothing more; more steps than `bound` is a walk without end.
template <class Start>
inline Outcome walk(twl::TableHandle& h, Start start, int dir, uint64_t bound) {
    using namespace twl;
    if (!start()) return kRefused;
    for (uint64_t n = 0;; ++n) {
        if (n > bound) return kEndless;
        const Status s = posRead(h, dir);
        if (s.code == TWL_ENORECORD) return kRead;
        if (!s) return kRefused;
    }
}

inline Outcome openInput(const uint8_t* data, size_t size) {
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
        if (!openStoreFile("/fuzz/input.TWL", TWL_SHARE_DENY_NONE, "", &f)) return kRefused;
    } catch (const Stop&) {
        return kStopped;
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
    Outcome worst = kRead;
    try {
        EngineFile& ef = *engineFileOf(f);
        // No walk can return more records than the file has entries.
        const uint64_t bound = checkTables(ef).file.entries + 1;
        std::string at(1, char(TR_TABLENAME));
        Entry e;
        for (uint64_t tables = 0; f->next(at, &e) && !e.key().empty() &&
                                  uint8_t(e.key()[0]) == TR_TABLENAME;
             ++tables) {
            if (tables > bound) return kEndless;
            at = std::string(e.key());
            const uint32_t tid = recNoFrom(e.data());
            Definition def;
            if (!readDefinition(*f, tid, &def)) {
                worst = kRefused;
                continue;
            }
            OwnedHandle oh;
            handleFromDefinition(def, &oh);
            TableHandle& h = *oh.h;
            h.file = f;
            h.tableId = tid;
            struct Forget {
                TableHandle& h;
                ~Forget() {
                    share::releaseAllOf(h);
                    h.file = nullptr;
                }
            } forget{h};
            Outcome o = kRead;
            for (int dir : {1, -1}) {
                if (o != kRead) break;
                o = walk(h, [&] { return posSetFileStart(h).ok(); }, dir, bound);
                for (Key& k : h.keys) {
                    if (o != kRead) break;
                    if (k.dynamic() || k.comps.empty()) continue;
                    o = walk(h, [&] { return posSetKeyStart(h, k).ok(); }, dir, bound);
                }
            }
            if (o == kEndless) return o;
            if (o != kRead) worst = kRefused;
        }
    } catch (const Stop&) {
        return kStopped;
    }
    return worst;
}

} // namespace twlfuzz
