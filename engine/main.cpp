// qorsim: the calculation engine program, started by the workbench as
//   qorsim PROJECTFILE "$" "$$"
// and by a person also as qorsim --help or qorsim --version.
#include <malloc.h>

#include <string>
#include <vector>

#include "engine/run.h"

#ifdef QORSIM_STATIC_LINK
#include <pwd.h>

#include <cerrno>

// Linked with the C library whole, its password lookup would load the shared name-service
// libraries at run time. The engine never needs it (it names its files from the project's
// folder; only a configuration folder without HOME would ask): the lookup finds nothing.
// KEEP-UNUSED: the linker's --wrap=getpwuid_r reaches it, never a call by name.
extern "C" int __wrap_getpwuid_r(uid_t, passwd*, char*, size_t, passwd** result) {
    *result = nullptr;
    return ENOENT;
}
#endif

int main(int argc, char** argv) {
    // The C library raises the size from which it maps a block of its own to that of each
    // mapped block freed: after the project's reading lets its large arrays go, the arrays
    // the run keeps then come from the heap's top, which holds on to the pages the reading
    // used. A fixed size keeps every large array mapped, and given back whole when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    qorsim::GiveBackPagesAfterReading(true);
    std::vector<std::string> args(argv, argv + argc);
    return qorsim::RunProgram(args);
}
