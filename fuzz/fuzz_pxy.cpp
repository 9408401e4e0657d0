// The PXY polylines file of the coordinates file.
#include "files/xy_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "snapshots.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.PXY", fuzz::Text(data, size));
    // ReadPxyFile takes no name, so the coordinates file's name leads it to F.PXY. No F.XY is
    // written here.
    AppObject().Files().XYfile = "F.XY";
    try {
        ReadPxyFile();
    } catch (const std::exception&) {
        return 0;  // reported by the open that called it
    }
    fuzz::CheckConsistent("after reading");
    if (fuzz::MessagesShown() != 0) return 0;
    fuzz::CheckSaveAndReopen({{"F.PXY"},
                              [] { return fuzz::PolylineSnapshot() + fuzz::PolylineValues(); },
                              [] { return WritePxyFile(); },
                              [] {
                                  AppObject().Files().XYfile = "F.XY";
                                  // Not guarded as the first read is: once the input was read in
                                  // silence, an exception from the file just saved must end the
                                  // run as a failure.
                                  ReadPxyFile();
                                  return fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
