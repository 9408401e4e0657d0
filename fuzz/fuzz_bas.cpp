// The basic-data file with its coordinates file (input: BAS, a zero byte, XY).
#include "files/bas_file.h"
#include "files/xy_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "snapshots.h"

using namespace pelmo;

namespace {
// Needed before the first read and again before the reopening, which both go by these names.
void Name() {
    AppObject().Files().BASfile = "F.BAS";
    AppObject().Files().XYfile = "F.XY";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = fuzz::Parts(data, size, 2);
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.BAS", parts[0]);
    fuzz::WriteProjectFile("F.XY", parts[1]);
    Name();
    const int32_t r = ReadBasFile("F.BAS");
    // A network read without coordinates still has to be consistent, though it goes no further
    // than that check.
    if (r != kBasReadOk && r != kBasReadNoCoordinates) return 0;
    fuzz::CheckConsistent("after reading");
    if (r != kBasReadOk || fuzz::MessagesShown() != 0) return 0;
    // The snapshot takes in the values as well as the network, and both files must be written for
    // the save to count. The reopening has to read fully and without a message.
    fuzz::CheckSaveAndReopen({{"F.BAS", "F.XY"},
                              [] { return fuzz::NetworkSnapshot() + fuzz::NetworkValues(); },
                              [] { return WriteBasFile() && WriteXYFile(); },
                              [] {
                                  Name();
                                  return ReadBasFile("F.BAS") == kBasReadOk && fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
