#pragma once
// Work that a destructor does and that may fail -- a file put back, a hook called, a message
// shown -- run so that nothing thrown leaves the destructor (which would end the program).
// A failure is told through the teller the program installs (the main window tells it as a
// failed step of the program); without one, on the standard error.
#include <exception>
#include <functional>
#include <string>

namespace pelmo {

// Tells a failure met at the end of a scope; never throws.
void TellEndFault(const char* reason) noexcept;
// The teller (nullptr: the standard error alone).
void SetEndFaultTeller(std::function<void(const std::string& reason)> teller);

// Runs `work`; what it throws is told, not passed on.
template <class Work>
void AtEnd(Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        TellEndFault(e.what());
    } catch (...) {
        TellEndFault("");
    }
}

}  // namespace pelmo
