// The pump and hydrant library (PHF).
#include "files/phf_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "snapshots.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.PHF", fuzz::Text(data, size));
    AppObject().Files().PHFfile = "F.PHF";
    // A refused file ends the run here; refusing is a valid outcome, so nothing is reported.
    if (!ReadPhfFile()) return 0;
    fuzz::CheckConsistent("after reading");
    if (fuzz::MessagesShown() != 0) return 0;
    fuzz::CheckSaveAndReopen({{"F.PHF"},
                              [] { return fuzz::LibrarySnapshot() + fuzz::LibraryValues(); },
                              [] { return WritePhfFile(); },
                              [] {
                                  // The name set before the first read is gone by now, because the
                                  // model and application object are reset between the save and
                                  // this reopen.
                                  AppObject().Files().PHFfile = "F.PHF";
                                  return ReadPhfFile() && fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
