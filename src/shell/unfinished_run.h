#pragma once
// A calculation's record in the project's settings file while it runs: the program that runs
// it and the results and hydraulics files it writes. A program that ends in the midst of a
// run (a crash, a kill, a logout) cannot put back the files of the run before, which the run
// set aside; the next open of the project finds the record and mends what the run left.
#include <string>
#include <vector>

namespace pelmo {

// The suffix a file of the run before takes while a run writes its name again.
inline constexpr const char* kSetAsideSuffix = ".previous";

// Notes, before the run sets anything aside, that this program runs a calculation of the
// open project that writes these files (bare names in the project folder). Gives the
// settings file noted in: "" for a project open read-only for another user.
std::string NoteRunStarted(const std::vector<std::string>& names);
// The run has ended and put back or removed what it set aside: the record goes from the
// settings file NoteRunStarted gave (the model may hold the results by now).
void NoteRunEnded(const std::string& recordPath);
// At the open of a project this program may write: when the record names a run whose program
// no longer runs, each file that run set aside is put back under its own name (or, when a
// file of that name is there, left where it is and said so), and what it left half-written
// (".part") is removed; the user is told in one message what was found and done.
void MendUnfinishedRun();

}  // namespace pelmo
