#pragma once
// The add-ins list: optional program functions listed under "AddIns", one string value per
// add-in: the value name is its label, the data "P10Addin|<description>|<1 on, else off>".
// The local machine's registry holds the administrator's defaults; the current user's holds
// the user's own switches, read over them. The supply-reliability add-in's flag shows the
// Reliability menu.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmo {

// The label of the supply-reliability add-in.
inline constexpr const char* kReliabilityAddIn = "Zudazidiziroroziro";

class CAddIns {
public:
    bool Enabled = false;
    std::string Description;
    std::string Label;
};

// Add-ins in insertion order, keyed by label.
class ColAddins {
public:
    // Adds an add-in; a label already in the list shows "The following AddIn already
    // exists: " with the label and returns nullptr.
    CAddIns* add(const std::string& key, const std::string& description);
    // By position from 1, or by label (trimmed, case as given); nullptr when absent.
    CAddIns* Item(int32_t position);
    CAddIns* Item(const std::string& key);
    int32_t Count() const { return int32_t(items_.size()); }
    void Remove(int32_t position);
    void Remove(const std::string& key);
    bool Exists(const std::string& label) const;
    void Clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<CAddIns>> items_;
};

// The program's list, made at start-up.
extern std::unique_ptr<ColAddins> AddInList;

// AddInList = a new list, then LoadAddIns.
void InitAddIns();
// Rebuilds the list from the registry: the machine-wide section, then the user's, whose
// records give a label already listed its description and flag. Both missing or empty leave
// the list as it is. A value with empty data or another identifier is skipped; a value with
// the identifier but fewer than three fields ends that section's reading (the add-ins read
// before it stay).
void LoadAddIns();
// Keeps every add-in's flag in the user's own registry: a flag other than the machine-wide
// default (off where the machine lists none) is written there, one equal to it removes the
// user's record. false (after the message "Error saving Add-ins" with the user's registry
// file) when one cannot be kept, the remaining ones not written. The machine-wide section
// is never written.
bool SaveAddIns();
// True when the supply-reliability add-in is in the list and on. Without the add-in in the
// list the Reliability menu stays hidden.
bool ReliabilityAddInEnabled();

}  // namespace pelmo
