#pragma once
// A document the program writes in one go (a print to a PDF file) is written under another
// name beside the one asked for, ".~NAME.part", and takes its own name only when it is whole:
// a print cut short never leaves part of a document under that name, nor takes away the file
// that had it, and what it leaves is known as the program's own by its name.
#include <string>

namespace pelmo {

// The name a file at path is written under until it is whole.
std::string PartialFilePath(const std::string& path);
// True for such a name (a bare name).
bool IsPartialFileName(const std::string& name);

}  // namespace pelmo
