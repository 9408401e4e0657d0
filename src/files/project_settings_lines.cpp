// A project settings file's lines judged as its readers take them.
#include "files/project_settings_lines.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "files/section_text.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {

// The sections of the file, upper case; the keys the program reads in the first two.
constexpr std::string_view kMapKeys[] = {
    "NODELEGEND",          "LINKLEGEND",        "NODECOLORS",     "LINKCOLORS",        "GRADIENTSETPOINTS",
    "NODESCALEELEVATION",  "NODESCALEPRESSURE", "NODESCALEGRADE", "NODESCALEDEMAND",   "NODESCALEDEMANDRED",
    "NODESCALEDEMANDPERC", "NODESCALEQUALITY",  "LINKSCALEFLOW",  "LINKSCALEVELOCITY", "LINKSCALEHGRADIENT",
    "LINKSCALEDIAMETER",   "LINKSCALEROUGH",    "ASPRATIO"};
constexpr std::string_view kPeriodKeys[] = {"PERIODCTRL", "SKIPNULL"};
// Sections whose keys their own code reads (the project lock, an unfinished run).
constexpr std::string_view kOtherSections[] = {"LOCKFILES", "CALCULATION RUNNING"};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

template <std::size_t N>
bool Listed(const std::string& word, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

ProjectSettingsLines::ProjectSettingsLines(const std::vector<std::string>& lines) {
    std::string section;  // upper case; "" before the first
    bool judged = false;  // the section's keys are the program's to judge
    std::vector<std::string> sections;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int32_t number = int32_t(i + 1);
        const std::string_view t = Trimmed(lines[i]);
        auto fault = [&](int32_t reason) { faults_.push_back({number, lines[i], reason}); };
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            // As the profile reads a head: the name up to "]".
            const std::size_t close = t.find(']');
            section = UCase(
                std::string(Trimmed(t.substr(1, close == std::string_view::npos ? t.npos : close - 1))));
            judged = section == "MAP" || section == "PERIOD";
            // The profile passes over what follows the "]": a word there would be lost unseen.
            const std::string_view after =
                close == std::string_view::npos ? std::string_view() : Trimmed(t.substr(close + 1));
            if (!after.empty() && after[0] != ';') {
                fault(kReasonWordsBeyondFields);
            } else if (!judged && !Listed(section, kOtherSections)) {
                fault(kReasonUnknownSection);
            } else if (std::find(sections.begin(), sections.end(), section) != sections.end()) {
                fault(kReasonSectionTwice);
            } else {
                sections.push_back(section);
            }
            continue;
        }
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos || section.empty()) {
            fault(kReasonNoSuchLine);
            continue;
        }
        const std::string key = UCase(std::string(Trimmed(t.substr(0, eq))));
        if (!judged) continue;
        if (section == "MAP" ? !Listed(key, kMapKeys) : !Listed(key, kPeriodKeys)) {
            fault(kReasonNoSuchLine);
            continue;
        }
        const std::string full = section + "\n" + key;
        if (std::any_of(keys_.begin(), keys_.end(), [&](const auto& k) { return k.first == full; })) {
            fault(kReasonKeywordTwice);
            continue;
        }
        keys_.emplace_back(full, number);
    }
}

int32_t ProjectSettingsLines::LineOf(const std::string& section, const std::string& key) const {
    const std::string full = UCase(section) + "\n" + UCase(key);
    for (const auto& [k, line] : keys_)
        if (k == full) return line;
    return 0;
}

}  // namespace pelmo
