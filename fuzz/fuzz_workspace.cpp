// The workspace file (.wci / .wco) beside a map macro file.
#include "fuzz_support.h"
#include "map/workspace_file.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Text(data, size);
    Workspace ws;
    int32_t error = 0;
    if (ParseWorkspaceFile(bytes, 40, 60, ws, error) != WorkspaceRead::Read) return 0;
    // Any version read writes as version 4 and reads back to the same bytes (compared as
    // bytes: a placement may hold a NaN).
    const std::string written = WorkspaceFileBytes(ws);
    Workspace again;
    if (ParseWorkspaceFile(written, 40, 60, again, error) != WorkspaceRead::Read)
        fuzz::Fail("the written workspace does not read");
    if (again.records.size() != ws.records.size() || WorkspaceFileBytes(again) != written)
        fuzz::Fail("the written workspace reads back otherwise");
    return 0;
}
