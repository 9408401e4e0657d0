/*
 * Passes a failure's reason to the installed teller, or to the standard error when there is none
 * or the teller itself throws.
 */
#include "platform/end_guard.h"

#include <cstdio>
#include <utility>

namespace pelmo {

namespace {
// Held inside a function so that it is constructed at first use, even during static
// initialization.
std::function<void(const std::string&)>& Teller() {
    static std::function<void(const std::string&)> teller;
    return teller;
}
}  // namespace

void SetEndFaultTeller(std::function<void(const std::string& reason)> teller) {
    Teller() = std::move(teller);
}

void TellEndFault(const char* reason) noexcept {
    try {
        if (Teller()) return Teller()(reason);
    } catch (...) {
        // The standard error has it.
    }
    std::fprintf(stderr, "pelmo: a step at the end of a task failed: %s\n", reason);
}

}  // namespace pelmo
