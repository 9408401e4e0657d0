#pragma once
// One step of a drawing pass. A pass skips a step that fails and goes on with the next, so
// that the picture is finished. What drawing may meet is skipped without a word: the
// results file failing under it (a run-time error of the file) and a number too large to
// draw. Anything else is a fault of the program: it is logged to stderr and counted, so
// that the tests see it (the window tests fail when the count is not 0 at their end).
#include <cstdint>
#include <exception>
#include <string>

namespace pelmo {

// True for what a drawing step may meet: a RunTimeError other than 9 (an index out of
// range), std::overflow_error.
bool ExpectedDrawFailure(const std::exception& e);
// Where a drawing step stands in the code. (The compilers' builtins, since the fuzz build's
// clang has no std::source_location.)
struct DrawSite {
    const char* file;
    int line;
};
// Logs and counts a fault met while drawing.
void NoteDrawFault(const std::exception& e, const DrawSite& where);
// Faults met since the last reset, and the last one as "file:line: what".
int64_t DrawFaultCount();
std::string LastDrawFault();
void ResetDrawFaults();

// Runs f; false when it failed.
template <class F>
bool DrawStep(F&& f, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        if (!ExpectedDrawFailure(e)) NoteDrawFault(e, DrawSite{file, line});
        return false;
    }
}

}  // namespace pelmo
