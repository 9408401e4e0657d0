/*
 * Turns the program's surroundings into shared start-up state: the configuration file gives
 * LanguageOffset, the system gives CurrentUserName, and the arguments give CommandLineFile,
 * DataFileEnabled and GivenFileName. JoinCommandLine builds one text from argv and
 * ParseCommandLine takes it apart again, relying on the double quotes the first puts round
 * arguments with blanks. OlderFormatsAccepted reads CommandLineText, so that variable has to be
 * filled before its answer means anything.
 */
#include "shell/startup.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "platform/app_info.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "platform/varray.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

std::string CommandLineText;

void ReadLanguageSetting() {
    std::string text = ReadLocalCfg("General Settings", "Language", "", kConfigFileName);
    if (text.empty()) {
        text = "3000";
        WriteLocalCfg("General Settings", "Language", text, kConfigFileName);
    }
    // The value's leading number; only 0 (Dutch) and 3000 (English) have texts.
    const std::string trimmed = CleanString(text, false);
    // A text that does not start like a number, such as "abc", is not given to Val at all; the
    // value stays -1 and ends in the message below.
    const bool number = !trimmed.empty() && ((trimmed[0] >= '0' && trimmed[0] <= '9') || trimmed[0] == '.' ||
                                             trimmed[0] == '-' || trimmed[0] == '+');
    double value = -1;
    try {
        if (number) value = Val(trimmed);
    } catch (const std::exception&) {
        value = -1;
    }
    // The range is tested before rounding so that a huge value never reaches the conversion to
    // int32_t; NaN fails the test too. "3000.2" gives 3000 and is accepted, 1E12 gives -1 and is
    // told.
    const int32_t offset = value >= -1 && value <= 1E9 ? RoundHalfEven(value) : -1;
    if (offset == 0 || offset == 3000) {
        LanguageOffset = offset;
        return;
    }
    // Anything else is told, in English, and English is used; the file keeps what it holds
    // until the user chooses a language in the options.
    LanguageOffset = 3000;
    // Read after LanguageOffset is set, because the text follows the language in force.
    std::string message = Str(2251);
    const std::pair<const char*, std::string> fields[] = {
        {"%Value", ShownText(text)},
        {"%File", JoinPath(GetLocalAppDir(), kConfigFileName)},
    };
    for (const auto& [key, with] : fields)
        if (const std::size_t at = message.find(key); at != std::string::npos)
            message.replace(at, std::strlen(key), with);
    MsgBox(message, vbExclamation, kProductName);
}

std::string LogonName() {
    // The effective user counts, and the account database is asked before the USER variable, which
    // the environment may hold with any text.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return FromOsPath(pw->pw_name);
    if (const char* user = std::getenv("USER")) return FromOsPath(user);
    return "";
}

void ReadCurrentUserName() {
    CurrentUserName = UCase(CleanString(LogonName(), false));
}

std::string SplashVersionText(int32_t major, int32_t minor, int32_t revision) {
    char buf[80];
    // The widths are minimums: 9, 5, 7 gives "Version 09.05 build 7". Three numbers of at most 11
    // characters each make no more than 49 characters, so the buffer holds them.
    std::snprintf(buf, sizeof buf, "Version %02d.%02d build %d", int(major), int(minor), int(revision));
    return buf;
}

std::string AboutVersionText(int32_t major, int32_t minor, int32_t revision) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "v%d.%d.%03d", int(major), int(minor), int(revision));
    return buf;
}

bool FastStart() {
    const char* v = std::getenv("PELMO_FAST_START");
    // An empty value counts as not set. Only the exact text "0" switches it off, so "00" or "no"
    // still skips the waits.
    return v && *v && std::string(v) != "0";
}

void StartupWait(int32_t milliseconds) {
    if (FastStart() || milliseconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        // The system's UTF-8 becomes the program's text here.
        std::string arg = argv[i] ? FromOsPath(argv[i]) : "";
        if (!line.empty()) line += ' ';
        if (arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

bool OlderFormatsAccepted() {
    // The whole text is compared, so "1 /data" does not count.
    return CommandLineText == "1";
}

std::string CommandLineHelpText() {
    const char* crlf = "\r\n";
    return std::string("Valid parameters are:") + crlf + crlf +
           " path & projectname    : Open project at start PELMO" + crlf + crlf +
           " /data                 : Enables datafile functionality" + crlf + crlf +
           " /?                    : Show parameters help";
}

bool ParseCommandLine(const std::string& line) {
    // Cleared first so that nothing of an earlier call remains; OpenFileGiven and GivenFileName
    // change only when a file is found at the end.
    CommandLineFile.clear();
    DataFileEnabled = false;

    std::string rest = line;
    // A quoted path is cut out before the split into words, which would break it at its blanks.
    // From "/a b.prj" /data the path is taken with its quotes, and " /data" is left to split.
    std::size_t first = line.find('"');
    if (first != std::string::npos) {
        std::size_t last = line.rfind('"');
        CommandLineFile = line.substr(first, last - first + 1);
        rest = line.substr(0, first) + line.substr(last + 1);
    }

    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(rest, words, count, comment, true);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string& word = words[i];
        if (word == "/data") {
            DataFileEnabled = true;
        } else if (word == "/test") {
            // accepted, no effect
        } else if (word == "/?") {
            MsgBox(CommandLineHelpText(), vbInformation, AppObject().Name);
        } else if (FileExists(word)) {
            // An existing file named without quotes replaces a quoted one, and of several such
            // words the last wins.
            CommandLineFile = word;
        }
    }

    StripQuotes(CommandLineFile);
    if (!CommandLineFile.empty() && FileExists(CommandLineFile)) {
        OpenFileGiven = true;
        GivenFileName = CommandLineFile;
        return true;
    }
    return false;
}

}  // namespace pelmo
