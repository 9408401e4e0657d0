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

int64_t DrawFaultCount() {
    return faults;
}

std::string LastDrawFault() {
    return lastFault;
}

void ResetDrawFaults() {
    faults = 0;
    lastFault.clear();
}

}  // namespace pelmo
