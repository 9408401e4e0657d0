#pragma once
// Report, table and graph windows can be open several times: each kind keeps its windows in
// an array of references with a parallel array of in-use flags and a count (the upper bound
// of both, -1 while they were never sized). A new window reuses a free slot; its Tag holds
// the slot number; closing a window frees its slot and leaves the count alone.
#include <cstdint>
#include <functional>

#include "platform/varray.h"

namespace pelmo {

// In-use flags: -1 while the slot holds an open window, 0 when free.
extern VArray<int32_t> ReportFormUsed, TableFormUsed, GraphFormUsed;
extern int32_t ReportFormCount, TableFormCount, GraphFormCount;

// Reserves a slot and returns its number: the first free slot from 0 to count, else a new
// slot at the end (the arrays grow by one, keeping their contents). From count -1 the first
// window takes slot 1 and slot 0 stays free for the second.
template <class Form>
int32_t GetFreeFormIndex(VArray<Form>& forms, VArray<int32_t>& used, int32_t& count) {
    if (count >= 0) {
        for (int32_t i = 0; i <= count && i <= used.UBound(); ++i) {
            if (used[i] == 0) {
                used[i] = -1;
                return i;
            }
        }
    } else {
        count = 0;
    }
    if (count >= 32767) return -1;  // the limit of windows of one kind
    ++count;
    if (forms.Empty())
        forms.ReDim(0, count);
    else
        forms.ReDimPreserve(count);
    if (used.Empty())
        used.ReDim(0, count);
    else
        used.ReDimPreserve(count);
    used[count] = -1;
    return count;
}

// Closes every open window of one kind through unload (which frees the slot); a kind whose
// arrays were never sized gets the count -1.
template <class Form>
void UnloadFormArray(VArray<Form>& forms, VArray<int32_t>& used, int32_t& count,
                     const std::function<void(Form&, int32_t slot)>& unload) {
    if (!forms.Empty() && count >= 0) {
        for (int32_t i = 0; i <= forms.UBound(); ++i) {
            if (used.InRange(i) && used[i] != 0) {
                unload(forms[i], i);
                used[i] = 0;
            }
        }
    } else {
        count = -1;
    }
}

// Frees the slot a closing window held (its unload handler calls this with its Tag).
void FreeFormSlot(VArray<int32_t>& used, int32_t slot);

}  // namespace pelmo
