#pragma once
// The window-free steps of starting the program: the interface language, the logon name,
// the version texts of the splash and About windows, the start-up waits and the command
// line.
#include <cstdint>
#include <string>

namespace pelmo {

// Sets LanguageOffset from "General Settings" / "Language" of pelmo.cfg: a missing or empty
// value becomes "3000" and is written back; otherwise the leading number of the text,
// rounded (text without one gives 0, Dutch). Nothing else is written back.
void ReadLanguageSetting();

// The logon name of the user running the program, "" when it cannot be found.
std::string LogonName();
// CurrentUserName = the logon name cut at its first NUL, trimmed and upper-cased.
void ReadCurrentUserName();

// The program's revision number (the third part of its version).
inline constexpr int32_t kVersionRevision = 0;
// "Version 10.02 build 232": major and minor with at least two digits.
std::string SplashVersionText(int32_t major, int32_t minor, int32_t revision);
// "v10.2.232": the revision with at least three digits ("v10.2.005").
std::string AboutVersionText(int32_t major, int32_t minor, int32_t revision);

// True when PELMO_FAST_START is set to a value other than "0": the start-up waits are
// skipped (tests and scripted runs).
bool FastStart();
// Sleeps the thread for the given milliseconds unless FastStart().
void StartupWait(int32_t milliseconds);

// The command line as the program received it: the arguments after the program's path,
// separated by blanks, an argument holding a blank or tab enclosed in double quotes.
std::string JoinCommandLine(int argc, const char* const* argv);
// The whole command line, kept for the readers that accept older file formats.
extern std::string CommandLineText;
// True when the command line is exactly "1": results and map macro files of the older
// format are then read.
bool OlderFormatsAccepted();

// The text of the "/?" message box (lines separated by CR LF).
std::string CommandLineHelpText();
// Reads the command line: sets CommandLineFile and DataFileEnabled, shows the parameter
// help for "/?" (information icon, the display name as title), and when CommandLineFile
// names an existing file sets OpenFileGiven and GivenFileName. Returns true when a file is
// to be opened. Words are compared exactly ("/DATA" is only tried as a file name).
bool ParseCommandLine(const std::string& line);

}  // namespace pelmo
