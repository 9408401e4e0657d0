#include "map/draw_faults.h"

#include <cstdio>
#include <stdexcept>

#include "model/run_errors.h"

namespace pelmo {

namespace {
int64_t faults = 0;
std::string lastFault;
}  // namespace

bool ExpectedDrawFailure(const std::exception& e) {
    if (const auto* r = dynamic_cast<const RunTimeError*>(&e)) return r->Number() != 9;
    return dynamic_cast<const std::overflow_error*>(&e) != nullptr;
}

void NoteDrawFault(const std::exception& e, const DrawSite& where) {
    ++faults;
    std::string file = where.file;
    if (const auto slash = file.find_last_of('/'); slash != std::string::npos) file.erase(0, slash + 1);
    lastFault = file + ":" + std::to_string(where.line) + ": " + e.what();
    std::fprintf(stderr, "drawing fault at %s\n", lastFault.c_str());
}

// KEEP-UNUSED: tests check that drawing raised no fault.
int64_t DrawFaultCount() {
    return faults;
}

// KEEP-UNUSED: tests name the last drawing fault when one was raised.
std::string LastDrawFault() {
    return lastFault;
}

// KEEP-UNUSED: test fixtures start each test without drawing faults.
void ResetDrawFaults() {
    faults = 0;
    lastFault.clear();
}

}  // namespace pelmo
