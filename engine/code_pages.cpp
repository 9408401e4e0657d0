#include "engine/code_pages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qorsim {

namespace {
// Whether the object's code was written to when it was loaded (relocations in its text):
// its pages then hold more than the file does.
bool TextRelocated(const dl_phdr_info& info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL) != 0))
                return true;
    }
    return false;
}

// The program's own object comes first; shared libraries (in the builds that use them) are
// left alone. The ranges are taken before any is let go: the program's headers, read here,
// lie on the first page of its first segment.
struct Ranges {
    uintptr_t begin[8], end[8];
    int count = 0;
};
int ReadOnlySegments(dl_phdr_info* info, size_t, void* out) {
    Ranges& ranges = *static_cast<Ranges*>(out);
    if (TextRelocated(*info)) return 1;
    const uintptr_t page = uintptr_t(getpagesize());
    for (int i = 0; i < info->dlpi_phnum && ranges.count < 8; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
        // Whole pages within the segment only: a page it shares with a segment that is
        // written would lose what was written to it.
        const uintptr_t begin = (info->dlpi_addr + ph.p_vaddr + page - 1) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(page - 1);
        if (end > begin) ranges.begin[ranges.count] = begin, ranges.end[ranges.count++] = end;
    }
    return 1;
}
}  // namespace

void LetCodePagesGo() {
    Ranges ranges;
    dl_iterate_phdr(ReadOnlySegments, &ranges);
    for (int i = 0; i < ranges.count; ++i)
        madvise(reinterpret_cast<void*>(ranges.begin[i]), ranges.end[i] - ranges.begin[i], MADV_DONTNEED);
}

}  // namespace qorsim
