/*
 * Keeps the shared flags and counts of window slots; freeing a slot outside the flags' bounds does
 * nothing.
 */
#include "shell/form_arrays.h"

namespace pelmo {

VArray<int32_t> ReportFormUsed, TableFormUsed, GraphFormUsed;
int32_t ReportFormCount = -1;
int32_t TableFormCount = -1;
int32_t GraphFormCount = -1;

void FreeFormSlot(VArray<int32_t>& used, int32_t slot) {
    if (used.InRange(slot)) used[slot] = 0;
}

}  // namespace pelmo
