#include "file_support.h"

namespace twl::test {

namespace {
[[noreturn]] void throwingFatal(void*, int code, const char* text) {
    throw FatalStop(code, text);
}
} // namespace

void installThrowingHost() {
    static bool done = false;
    if (done) return;
    TwlHost h = *twl_default_host();
    h.fatal = throwingFatal;
    twl_set_host(&h);
    done = true;
}

EngineFile* openMem(const std::shared_ptr<MemStore>& s, OpenOptions opt) {
    installThrowingHost();
    EngineFile* f = nullptr;
    Status st = EngineFile::open(s->open(), opt, &f);
    EXPECT_TRUE(st.ok()) << "open: " << st.code;
    return f;
}

void abandon(EngineFile*& f) {
    // A killed process writes nothing more: stop the store, then drop the object.
    delete f;
    f = nullptr;
}

} // namespace twl::test
