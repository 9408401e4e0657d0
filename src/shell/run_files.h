#pragma once
// The names of a calculation's files in the project folder, which the calculation writes and
// other commands must keep off (shell/own_files.h): the results and hydraulics files proposed
// for a project and those its engine settings file names, and the temporary project file and
// expanded controls file of a run with periodic rules.
#include <string>

namespace pelmo {

inline constexpr const char* kEngineSettingsFile = "QORSIM.INI";
inline constexpr const char* kTempProjectFile = "P96TMP.PRO";

// A character a name of the engine's settings file cannot hold: the file reads a name as one
// word up to a blank, a tab, a comma or a ";".
bool RefusedNameCharacter(char c);

// The results and hydraulics names proposed for a project: its base name with each
// character the engine's settings file cannot hold in a name (a blank, a point, a
// separator, a control character) made "_", so that any project name calculates.
std::string EngineFileBaseName(const std::string& projectBase);

// The expanded controls file's name: the name up to and including its first "." followed by
// "STT" ("STT" for a name without ".").
std::string ExpandedControlFileName(const std::string& stfName);

// The results file (BFILE) and the hydraulics file (HYDRAULICS SAVE or USE) that the engine
// settings file at path names, as it names them; "" for one it does not name (or no file).
struct EngineSettingsNames {
    std::string results, hydraulics;
};
EngineSettingsNames EngineSettingsFileNames(const std::string& path);

}  // namespace pelmo
