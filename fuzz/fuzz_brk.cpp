// The reliability selection (BRK) of the sample network, opened as a project opens it.
#include "files/brk_file.h"
#include "files/project.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "snapshots.h"

using namespace pelmo;

namespace {
// Loads the sample network anew on each call, so the reopening starts from the same network as the
// first read. BrkFileLoaded is what tells success.
bool Open() {
    fuzz::LoadBaseNetwork();
    AppObject().Files().BRKfile = "F.BRK";
    OpenBrkFile();
    return BrkFileLoaded;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.BRK", fuzz::Text(data, size));
    if (!Open()) return 0;
    fuzz::CheckConsistent("after reading");
    if (fuzz::MessagesShown() != 0) return 0;
    // Reached only when the first opening showed no message; the reopening through Open is held to
    // the same.
    fuzz::CheckSaveAndReopen({{"F.BRK"},
                              [] { return fuzz::ReliabilitySnapshot(); },
                              [] { return WriteBrkFile(); },
                              [] { return Open() && fuzz::MessagesShown() == 0; }});
    return 0;
}
