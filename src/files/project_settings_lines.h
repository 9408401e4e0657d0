#pragma once
// The lines of a project's settings file ("<project>.ini") as its readers take them: the
// sections the program keeps there ("Map" and "PERIOD", read with the project; "LockFiles" of
// the project lock and "Calculation running" of an unfinished run, which their own code reads),
// each once, and in "Map" and "PERIOD" each key the program reads, once. Any other line is
// read by nothing, and a save keeps it where it stands: it is told with its line.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

struct SettingsLineFault {
    int32_t line = 0;  // from 1
    std::string text;
    int32_t reason = 0;  // string id
};

class ProjectSettingsLines {
public:
    explicit ProjectSettingsLines(const std::vector<std::string>& lines);
    // The lines no reader takes, in file order.
    const std::vector<SettingsLineFault>& Faults() const { return faults_; }
    // The line (from 1) where the key of the section stands; 0 when none.
    int32_t LineOf(const std::string& section, const std::string& key) const;

private:
    std::vector<SettingsLineFault> faults_;
    std::vector<std::pair<std::string, int32_t>> keys_;  // "SECTION\nKEY" (upper case), line
};

}  // namespace pelmo
