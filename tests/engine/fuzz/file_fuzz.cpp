// libFuzzer target: any bytes as an engine file. Opening, checking, walking
// and changing it must end in an error code or the engine's fatal stop.
// Build: cmake -DVEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ ...; run file_fuzz.
#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"

#include <stdexcept>

namespace {

struct Stop : std::exception {};
[[noreturn]] void stop(void*, int, const char*) {
    throw Stop();
}

void install() {
    static bool done = false;
    if (done) return;
    TwlHost h = *twl_default_host();
    h.fatal = stop;
    twl_set_host(&h);
    done = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace twl;
    install();
    // The raw coders first.
    Bytes out;
    rleDecompress(ByteSpan(data, size), size * 2 + 16, &out);
    ParsedPage page;
    if (size >= kUnit)
        parsePageImage(ByteSpan(data, size / kUnit * kUnit)
                           .first(std::min<size_t>(size / kUnit * kUnit, kMaxImage)),
                       &page);

    auto store = MemStore::make();
    store->bytes.assign(data, data + size);
    EngineFile* f = nullptr;
    if (!EngineFile::open(store->open(), {}, &f).ok()) return 0;
    try {
        // Walks to the end both ways; more steps than the file has entries
        // is a walk without end (a hang): trapped, so that the input is kept.
        const uint64_t bound = checkFile(*f).entries + 1;
        Cursor c(*f);
        uint64_t n = 0;
        for (bool ok = c.first(); ok; ok = c.next())
            if (++n > bound) __builtin_trap();
        n = 0;
        for (bool ok = c.last(); ok; ok = c.previous())
            if (++n > bound) __builtin_trap();
        for (int i = 0; i < 20; ++i) {
            const uint8_t k[2] = {uint8_t('k'), uint8_t(i)};
            btreeInsert(*f, ByteSpan(k, 2), ByteSpan(data, std::min<size_t>(size, 300)));
        }
        f->commit();
    } catch (const Stop&) {
    }
    delete f;
    return 0;
}
