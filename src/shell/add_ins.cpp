#include "shell/add_ins.h"

#include <optional>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/reg_settings.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

std::unique_ptr<ColAddins> AddInList;

namespace {
const char* kSection = "AddIns";
const char* kIdentifier = "P10Addin";

std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return fields;
}
}  // namespace

CAddIns* ColAddins::add(const std::string& key, const std::string& description) {
    if (Exists(key)) {
        MsgBox("The following AddIn already exists: " + key, vbOKOnly, "");
        return nullptr;
    }
    auto addIn = std::make_unique<CAddIns>();
    addIn->Label = key;
    addIn->Description = description;
    items_.push_back(std::move(addIn));
    return items_.back().get();
}

CAddIns* ColAddins::Item(int32_t position) {
    if (position < 1 || position > Count()) return nullptr;
    return items_[std::size_t(position - 1)].get();
}

CAddIns* ColAddins::Item(const std::string& key) {
    std::string k = CleanString(key, false);
    for (auto& item : items_)
        if (item->Label == k) return item.get();
    return nullptr;
}

void ColAddins::Remove(int32_t position) {
    if (position >= 1 && position <= Count()) items_.erase(items_.begin() + (position - 1));
}

void ColAddins::Remove(const std::string& key) {
    std::string k = CleanString(key, false);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if ((*it)->Label == k) {
            items_.erase(it);
            return;
        }
    }
}

bool ColAddins::Exists(const std::string& label) const {
    std::string k = CleanString(label, false);
    for (const auto& item : items_)
        if (item->Label == k) return true;
    return false;
}

void InitAddIns() {
    AddInList = std::make_unique<ColAddins>();
    LoadAddIns();
}

namespace {
// The flag of a record with the identifier and all three fields; nullopt for any other.
std::optional<bool> FlagOf(const std::string& data) {
    if (data.empty()) return std::nullopt;
    std::vector<std::string> fields = SplitBars(data);
    if (UCase(fields[0]) != UCase(kIdentifier) || fields.size() < 3) return std::nullopt;
    return UCase(fields[2]) == "1";
}

// Adds the records of one hive to the list; a label already listed takes this hive's
// description and flag. A short record ends this hive's reading.
void ReadAddIns(const VArray2<std::string>& values) {
    if (values.Empty()) return;
    for (int32_t row = values.LBound(1); row <= values.UBound(1); ++row) {
        const std::string& name = values(row, 0);
        const std::string& data = values(row, 1);
        if (data.empty()) continue;
        std::vector<std::string> fields = SplitBars(data);
        if (UCase(fields[0]) != UCase(kIdentifier)) continue;
        if (fields.size() < 3) return;
        CAddIns* addIn = AddInList->Item(name);
        if (addIn)
            addIn->Description = fields[1];
        else
            addIn = AddInList->add(name, fields[1]);
        if (addIn) addIn->Enabled = UCase(fields[2]) == "1";
    }
}

// What an add-in is when the user has not switched it: the machine-wide record's flag,
// else off.
bool MachineDefault(const std::string& label) {
    return FlagOf(RegSettings().GetSetting2(kHiveLocalMachine, kSection, label, "")).value_or(false);
}

void TellNotSaved() {
    const std::string file = registry::HiveFile(registry::Hive::CurrentUser);
    MsgBox(std::string("Error saving Add-ins") + (file.empty() ? "" : ": " + file), vbExclamation,
           AppObject().Name);
}
}  // namespace

void LoadAddIns() {
    if (!AddInList) AddInList = std::make_unique<ColAddins>();
    // The machine-wide list holds an administrator's defaults, which every user can read but
    // only the administrator write; each user's own switches are read over them.
    const VArray2<std::string> machine = RegSettings().GetAllSettings(kHiveLocalMachine, kSection);
    const VArray2<std::string> user = RegSettings().GetAllSettings(kHiveCurrentUser, kSection);
    if (!machine.Empty() || !user.Empty()) {
        AddInList->Clear();
        ReadAddIns(machine);
        ReadAddIns(user);
    }
    // No installer registers the add-in here: without its record the Reliability menu could
    // never be switched on. It is offered, off, until the dialog stores it.
    if (!AddInList->Exists(kReliabilityAddIn)) AddInList->add(kReliabilityAddIn, Str(808));
}

bool SaveAddIns() {
    if (!AddInList) return true;
    // The user's registry file as it was is kept beside it, as the other settings a command
    // saves as a whole. (A folder that cannot be made is told once, by the write that fails.)
    const profile::BackupScope kept(UserSettingsDir());
    // Into the user's own settings, never the machine-wide ones: a user who is not the
    // administrator can write them, and a switch changes the program for that user only. A
    // switch that matches the machine-wide default is no switch of the user's: any record of
    // it goes, so that a later change of the default reaches the user.
    for (const auto& addIn : *AddInList) {
        bool saved = true;
        if (addIn->Enabled == MachineDefault(addIn->Label)) {
            if (!RegSettings().GetSetting2(kHiveCurrentUser, kSection, addIn->Label, "").empty())
                saved = RegSettings().DeleteSetting(kSection, addIn->Label);
        } else {
            const std::string data =
                std::string(kIdentifier) + "|" + addIn->Description + "|" + (addIn->Enabled ? "1" : "0");
            saved = RegSettings().SaveSetting2(kHiveCurrentUser, kSection, addIn->Label, data);
        }
        if (!saved) {
            TellNotSaved();
            return false;
        }
    }
    return true;
}

bool ReliabilityAddInEnabled() {
    if (!AddInList) return false;
    CAddIns* addIn = AddInList->Item(std::string(kReliabilityAddIn));
    return addIn && addIn->Enabled;
}

}  // namespace pelmo
