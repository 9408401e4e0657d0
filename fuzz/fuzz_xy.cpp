// The coordinates file alone (its writer writes the network's nodes: the basic-data target
// saves and reopens it).
#include "files/xy_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.XY", fuzz::Text(data, size));
    AppObject().Files().XYfile = "F.XY";
    if (!ReadXYFile()) return 0;
    fuzz::CheckConsistent("after reading");
    if (CoordRecordCount < 0 || (CoordRecordCount > 0 && CoordRecords.UBound() < CoordRecordCount))
        fuzz::Fail("the coordinate count exceeds the records read");
    return 0;
}
