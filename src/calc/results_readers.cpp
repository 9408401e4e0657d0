#include "calc/results_readers.h"

#include "files/section_io.h"

// Placeholder bodies until the results-file reader lands: every call fails the way a
// missing results file does, so callers take their error path.
namespace pelmo {
namespace {
[[noreturn]] void NoResults() {
    throw RunTimeError(53, "File not found");
}
}  // namespace

void ReadNodeStepValues(int32_t, int32_t, VArray<float>&) {
    NoResults();
}
void ReadLinkStepValues(int32_t, int32_t, VArray<float>&) {
    NoResults();
}
void ReadNodeStepResults(int32_t, int32_t, VArray<float>&) {
    NoResults();
}
void ReadLinkStepResults(int32_t, int32_t, VArray<float>&) {
    NoResults();
}
void ReadLinkStatus(int32_t, VArray<int32_t>&) {
    NoResults();
}
float ReadLinkSettingValue(int32_t, int32_t) {
    NoResults();
}
void ReadLinkInputValues(VArray<float>&) {
    NoResults();
}
void LoadFlowDirections(int32_t) {
    NoResults();
}

}  // namespace pelmo
