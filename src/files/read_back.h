#pragma once
// A save reads back what it is about to write: before any file replaces the one on disk, the
// bytes the writers made are read by the program's own readers, in the order an open reads
// them, on a copy of the model that is put back afterwards. A file whose reader refuses a
// line is not written: the save tells which value of which window cannot be kept and why.
#include <string>
#include <vector>

#include "files/project.h"

namespace pelmo {

// One file of the save: its kind (none for the project file), its bare name and its bytes;
// `judged` when the save writes these bytes over its file (a refusal of a file that stays
// as it is on disk, or that is copied as it was read, holds nothing back).
struct ReadBackFile {
    bool project = false;
    SectionKind kind = SectionKind::kBas;
    std::string fileName;
    std::string contents;
    bool judged = true;
};

// The readers' refusal of the first judged file they do not read whole, as the user is told
// it (the reader's own message: the file, the line and why; then the windows where the
// value is changed); "" when every judged file reads back whole. Nothing the readers meet is
// shown while they read, and the model, the file names and the settings are as before.
std::string ReadBackRefusal(const std::string& folder, const std::vector<ReadBackFile>& files);

}  // namespace pelmo
