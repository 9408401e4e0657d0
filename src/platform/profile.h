#pragma once
// Ini ("profile") files with the semantics the stored files rely on: sections and keys are
// found without regard to case, keys may hold blanks, values may hold commas, a value is
// replaced in place and every other line is kept byte for byte. Lines may end in CR LF or
// LF; a rewritten file keeps its line ends (a new file gets CR LF). Text is Windows-1252.
// Reading trims a value and removes one pair of enclosing quotes; lines starting with ";"
// are comments. A write that would change the layout (a line break in the value, "=" in the
// key, "]" in the section, an empty name) is refused. Every call looks at the file's stamp
// and reads the file only when it changed (ParsedFileCache), and finds its section and key
// through an index made when the file's bytes were last new to it: a look-up by key costs
// the same however many keys the file holds. A write replaces the file as one step (see
// ReplaceFileContents).
#include <string>
#include <vector>

namespace pelmo::profile {
// def when the file, section or key is missing; "" when present but empty. A value is given
// whole, however long (a path deep in a folder tree), so that a write of it gives it back.
std::string GetString(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def);
bool HasKey(const std::string& path, const std::string& section, const std::string& key);
// Creates the file, the section and the key when missing (not the folder); false on failure.
bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);
bool DeleteKey(const std::string& path, const std::string& section, const std::string& key);
bool DeleteSection(const std::string& path, const std::string& section);
// Names as written in the file, in file order.
std::vector<std::string> Sections(const std::string& path);
std::vector<std::string> Keys(const std::string& path, const std::string& section);

// While one lives (a command that saves the user's settings as a whole: Tools > Options OK,
// the legend's presets), its first write that changes a file of `folder` (the user's
// settings folder) first keeps the file as it was beside it, as "NAME.BAK" (BackupFilePath,
// platform/partial_file.h; an earlier backup goes): what the command replaced can be taken
// back. A backup that cannot be written stops the write (false), so that nothing is replaced
// without its copy. Files elsewhere (a project's settings, state the program keeps) are
// written as without it. Scopes may nest: the outer one decides.
class BackupScope {
public:
    explicit BackupScope(std::string folder);
    ~BackupScope();
    BackupScope(const BackupScope&) = delete;
    BackupScope& operator=(const BackupScope&) = delete;
    // Keeps the file at path as its backup when this scope has not kept it yet and the
    // bytes about to be written differ from it; false when the backup could not be made.
    bool KeepBefore(const std::string& path, const std::string& bytes);
    static BackupScope* Active();

private:
    std::string folder_;
    std::vector<std::string> kept_;
    BackupScope* outer_;
};
}  // namespace pelmo::profile
