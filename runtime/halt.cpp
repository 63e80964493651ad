/*
 * Ends the program with a closing text through one replaceable hook, kept in a function-local
 * static so that it exists at first use.
 */
#include "runtime/halt.h"

#include <cstdio>
#include <cstdlib>

namespace vel::rt {
namespace {
HaltHook& hook() {
    static HaltHook h;
    return h;
}
} // namespace

void halt(const std::string& text) {
    if (hook())
        hook()(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    // Reached when the hook returns, so a hook need not end the program itself.
    std::exit(1);
}

HaltHook setHaltHook(HaltHook h) {
    HaltHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

HaltThrower::HaltThrower()
    : previous_(setHaltHook([](const std::string& text) { throw Halted(text); })) {}

HaltThrower::~HaltThrower() {
    setHaltHook(std::move(previous_));
}

} // namespace vel::rt
