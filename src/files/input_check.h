#pragma once
// The input check after a project is read, and the project's input-error log.
#include <cstdint>
#include <string>

namespace pelmo {

// Appends text and CR LF to the file, creating it when missing. The first line of an open
// goes to a file of the program's: a file of the user's under the name is kept under a free
// name first, and told (KeepUsersFileAt). Throws RunTimeError when the file cannot be written.
void WriteLogFile(const std::string& fileName, const std::string& text);
// At the start of an open: the log at path goes when the program wrote it (RemoveOwnFile); any
// other file of the name stays until a line is written there.
void BeginInputErrorLog(const std::string& path);
// While one lives, the lines written to the log are noted as the program's when it ends
// (NoteOwnFile), so that the next open knows the log as its own.
class InputErrorLogNoted {
public:
    InputErrorLogNoted() = default;
    ~InputErrorLogNoted();
    InputErrorLogNoted(const InputErrorLogNoted&) = delete;
    InputErrorLogNoted& operator=(const InputErrorLogNoted&) = delete;
};

// The error number of the check's problems: the first number of the program's own range.
inline constexpr int32_t kInputCheckError = int32_t(0x80040000u);

// Looks for two nodes with the same name, two nodes on exactly the same spot and two links
// with the same name. Each problem is shown (Yes: next, No: log the rest silently, Cancel:
// stop) and appended to LogFileName. Gives 0, or kInputCheckError after Cancel. Sets
// InputErrorsLogged for its own problems only (false after Cancel). Same-spot nodes are found
// by sorting the coordinates, not by comparing every pair.
int32_t CheckInputData();

}  // namespace pelmo
