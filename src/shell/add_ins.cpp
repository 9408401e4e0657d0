#include "shell/add_ins.h"

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/reg_settings.h"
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
void ReadAddIns() {
    VArray2<std::string> values = RegSettings().GetAllSettings(kHiveLocalMachine, kSection);
    if (values.Empty()) return;
    AddInList->Clear();
    for (int32_t row = values.LBound(1); row <= values.UBound(1); ++row) {
        const std::string& name = values(row, 0);
        const std::string& data = values(row, 1);
        if (data.empty()) continue;
        std::vector<std::string> fields = SplitBars(data);
        if (UCase(fields[0]) != UCase(kIdentifier)) continue;
        if (fields.size() < 3) return;
        CAddIns* addIn = AddInList->add(name, fields[1]);
        if (addIn) addIn->Enabled = UCase(fields[2]) == "1";
    }
}
}  // namespace

void LoadAddIns() {
    if (!AddInList) AddInList = std::make_unique<ColAddins>();
    ReadAddIns();
    // No installer registers the add-in here: without its record the Reliability menu could
    // never be switched on. It is offered, off, until the dialog stores it.
    if (!AddInList->Exists(kReliabilityAddIn)) AddInList->add(kReliabilityAddIn, Str(808));
}

bool SaveAddIns() {
    if (!AddInList) return true;
    for (const auto& addIn : *AddInList) {
        std::string data =
            std::string(kIdentifier) + "|" + addIn->Description + "|" + (addIn->Enabled ? "1" : "0");
        if (!RegSettings().SaveSetting2(kHiveLocalMachine, kSection, addIn->Label, data)) {
            MsgBox("Error saving Add-ins", vbExclamation, AppObject().Name);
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
