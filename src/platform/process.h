#pragma once
// Starting another program: a program path and an argument vector, never a shell, so that
// no argument is split or interpreted again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {
// Starts program with args (args[0] is the first argument, not the program name). Returns
// the process id, or 0 when the program cannot be started (missing, not executable); the
// failure is known at once. With wait, returns only after the process has ended, and
// exitCode (optional) receives its exit status (-1 when it did not end normally). The
// program gets standard input, output and error of this process and no other open file.
// With endsWithThisProgram the program is ended (SIGKILL) when this program ends in any way
// (a crash, a kill, a logout), so that no engine goes on writing for a program that is gone;
// on Linux the end of the thread that started it counts as this program's end, so start such
// a program from the thread that runs the windows. With errorFile (a file descriptor of this
// process), the program's standard error goes there instead.
int32_t StartProcess(const std::string& program, const std::vector<std::string>& args, bool wait,
                     int* exitCode = nullptr, bool endsWithThisProgram = false, int errorFile = -1);
// A file that lives in memory only, for what a started program writes on its standard error:
// no disk holds it, so a full disk cannot refuse it, and the program never waits on its reader.
// Its file descriptor (closed on exec), -1 when none can be made; the caller closes it.
int MemoryFile(const char* name);
// The first `limit` bytes of what the file of that descriptor holds, from its start.
std::string FileStart(int fd, std::size_t limit);
// The program that StartProcess would start: a name without "/" is looked up in the folders
// of PATH (those of the system's default path when PATH is not set), a path is taken as it
// stands. "" when no executable file of that name is found.
std::string FindProgram(const std::string& program);
// Waits for a process started by StartProcess without wait; true when it was ours and ended.
// exitCode (optional) receives its exit status, or -1 when it did not end normally; signal
// (optional) the number of the signal that ended it, 0 when none did.
bool WaitForProcessEnd(int32_t pid, int* exitCode = nullptr, int* signal = nullptr);
// A signal as a person reads it: "SIGKILL (Killed)", or "signal 77" for one without a name.
std::string SignalText(int signal);
// Asks a process started by StartProcess without wait, and still running, to end: SIGTERM,
// or with `now` SIGKILL. False when it is not ours or has ended already.
bool StopProcess(int32_t pid, bool now = false);

// This running program as a text another process can check: host name, process id and the
// time the process started ("host 1234 5678").
std::string ThisProcessSession();
// The same for another process of this host; "" when there is none of that id.
std::string ProcessSession(long pid);
// True when the session names a program still running: on this host, when that process
// exists and started at that time; on another host always, as it cannot be looked at. An
// empty or unreadable text is no running session.
bool SessionRunning(const std::string& session);
}  // namespace pelmo
