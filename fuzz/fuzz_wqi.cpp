// The water-quality file (WQI) of the sample network, opened as a project opens it.
#include "files/project.h"
#include "files/wqi_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "snapshots.h"

using namespace pelmo;

namespace {
bool Open() {
    // Loaded on each call, since the reset before a reopen leaves no network for the water-quality
    // data to refer to. It writes only the BASE files, so the saved F.WQI stays as it is.
    fuzz::LoadBaseNetwork();
    AppObject().Files().WQIfile = "F.WQI";
    OpenWqiFile();
    return WqiFileLoaded;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.WQI", fuzz::Text(data, size));
    if (!Open()) return 0;
    fuzz::CheckConsistent("after reading");
    // Input that drew a message stops here, because the reopen below passes only when it is
    // silent.
    if (fuzz::MessagesShown() != 0) return 0;
    fuzz::CheckSaveAndReopen({{"F.WQI"},
                              [] { return fuzz::QualitySnapshot() + fuzz::QualityValues(); },
                              [] { return WriteWqiFile(); },
                              [] { return Open() && fuzz::MessagesShown() == 0; }});
    return 0;
}
