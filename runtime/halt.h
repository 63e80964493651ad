// Halting the program with a closing text. The window runtime replaces the
// hook with one that shows the text in a window; tests install a hook that
// throws (HaltThrower) and catch Halted.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace vel::rt {

// Shows `text` (through the hook), then ends the program with status 1.
// Returns only by an exception that the hook throws.
[[noreturn]] void halt(const std::string& text);

// The hook is given the closing text. Empty: print it to stderr.
using HaltHook = std::function<void(const std::string& text)>;
// Installs a hook and returns the one it replaces.
HaltHook setHaltHook(HaltHook hook);

struct Halted : std::runtime_error {
    explicit Halted(const std::string& text) : std::runtime_error(text) {}
};

// While alive, halt() throws Halted instead of ending the program.
class HaltThrower {
public:
    HaltThrower();
    ~HaltThrower();
    HaltThrower(const HaltThrower&) = delete;
    HaltThrower& operator=(const HaltThrower&) = delete;

private:
    HaltHook previous_;
};

} // namespace vel::rt
