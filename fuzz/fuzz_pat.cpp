// The patterns file (PAT), opened as a project opens it.
#include "files/pat_file.h"
#include "files/project.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "snapshots.h"

using namespace pelmo;

namespace {
bool Open() {
    // Set on each call, not once by the caller: CheckSaveAndReopen resets the application object
    // before it calls this again.
    AppObject().Files().PATfile = "F.PAT";
    OpenPatFile();
    return PatFileLoaded;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.PAT", fuzz::Text(data, size));
    if (!Open()) return 0;
    fuzz::CheckConsistent("after reading");
    // A file taken with a message is checked for consistency only, since the save and reopen must
    // start from a model read in silence.
    if (fuzz::MessagesShown() != 0) return 0;
    fuzz::CheckSaveAndReopen({{"F.PAT"},
                              [] { return fuzz::PatternSnapshot() + fuzz::PatternValues(); },
                              [] { return WritePatFile(); },
                              [] { return Open() && fuzz::MessagesShown() == 0; }});
    return 0;
}
