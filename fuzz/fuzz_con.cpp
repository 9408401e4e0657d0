// The polylines file (CON).
#include "files/con_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "snapshots.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.CON", fuzz::Text(data, size));
    AppObject().Files().CONfile = "F.CON";
    // An exception from the first read counts as a refusal of the input. Its return code is not
    // looked at here, while the reopening below must return 0, and an exception there is not
    // caught by this block.
    try {
        ReadConFile();
    } catch (const std::exception&) {
        return 0;
    }
    fuzz::CheckConsistent("after reading");
    if (fuzz::MessagesShown() != 0) return 0;
    fuzz::CheckSaveAndReopen({{"F.CON"},
                              [] { return fuzz::ContourSnapshot() + fuzz::ContourValues(); },
                              [] { return WriteConFile(); },
                              [] {
                                  AppObject().Files().CONfile = "F.CON";
                                  return ReadConFile() == 0 && fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
