// The recent-projects list of the File menu: read from and written to the registry, the
// open project or results put at its top, and the opening of one of its items.
#include <algorithm>

#include "model/app_objects.h"
#include "model/reg_settings.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"

namespace pelmo {

namespace {

constexpr const char* kRecentSection = "Recent File List";

std::vector<std::string>& Recent() {
    static std::vector<std::string> list;
    return list;
}

void ShowRecent() {
    if (ProjectDialogs().showRecentFiles) ProjectDialogs().showRecentFiles();
}

}  // namespace

// KEEP-UNUSED: tests read the recent-file list through it.
const std::vector<std::string>& RecentFiles() {
    return Recent();
}

int32_t RecentFileCount() {
    return int32_t(Recent().size());
}

std::string RecentFileCaption(int32_t k) {
    if (k < 1 || k > RecentFileCount()) return "";
    return "&" + std::to_string(k) + " " + Recent()[size_t(k - 1)];
}

// KEEP-UNUSED: test fixtures empty the recent-file list with it.
void ClearRecentFiles() {
    Recent().clear();
    ShowRecent();
}

void LoadRecentFiles() {
    try {
        Recent().clear();
        VArray2<std::string> rows = RegSettings().GetAllSettings(kHiveCurrentUser, kRecentSection);
        bool missing = false;
        if (!rows.Empty()) {
            const int32_t count = rows.UBound(1) - rows.LBound(1) + 1;
            const int32_t m = std::min(count, MaxRecentFiles);
            for (int32_t i = 0; i < m; ++i) {
                const std::string& path = rows(rows.LBound(1) + i, rows.LBound(2) + 1);
                if (FileExists(path))
                    Recent().push_back(path);
                else
                    missing = true;
            }
        }
        ShowRecent();
        if (missing) SaveRecentFiles();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        ShowRecent();
    }
}

void SaveRecentFiles() {
    try {
        RegSettings().DeleteSetting(kRecentSection, "");
        for (size_t k = 0; k < Recent().size(); ++k)
            RegSettings().SaveSetting(kRecentSection, "File" + std::to_string(k + 1), Recent()[k]);
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
    }
}

void UpdateRecentProjects() {
    const clsFiles& files = AppObject().Files();
    // The name keeps its case: on this file system another case names another file.
    const std::string entry = files.Path() + (AppObject().Status == 1 ? files.PROfile : files.OUTfile);
    std::vector<std::string>& list = Recent();
    auto found =
        std::find_if(list.begin(), list.end(), [&](const std::string& p) { return EqualsNoCase(p, entry); });
    if (found == list.begin() && found != list.end()) return;
    if (found != list.end()) {
        list.erase(found);
    } else if (int32_t(list.size()) + 1 > MaxRecentFiles && !list.empty()) {
        list.pop_back();
    }
    list.insert(list.begin(), entry);
    ShowRecent();
}

// The path by value: the caller's may be the list's own entry.
void ForgetGoneFile(std::string path) {
    std::vector<std::string>& list = Recent();
    const auto gone = std::remove(list.begin(), list.end(), path);
    const bool listed = gone != list.end();
    list.erase(gone, list.end());
    MsgBox(StrFilled(listed ? 2192 : 2193, {path}), vbExclamation, AppObject().Name);
    if (listed) ShowRecent();
}

void OpenRecentFile(int32_t k) {
    if (k < 1 || k > RecentFileCount()) return;
    OpenGivenFile(Recent()[size_t(k - 1)]);
}

}  // namespace pelmo
