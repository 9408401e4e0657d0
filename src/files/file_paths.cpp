/*
 * Takes paths and stored file names apart, and turns a name stored with a project into a path
 * inside the project folder. GetFolder measures its result against what StripPath leaves.
 * SectionFilePath and SectionFileExists both reduce a stored name to its bare name before they
 * look in the folder, and StoredNameRefusal words why a name cannot be used. The file dialog
 * stands apart and changes its caller's strings only on success.
 */
#include "files/file_paths.h"

#include <cctype>

#include "files/section_io.h"
#include "model/conversions.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

std::string GetFileExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    return name.substr(dot + 1);
}

std::string StripPath(const std::string& path, bool removeExtension) {
    std::string name = CleanString(path, false);
    std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) name = CleanString(name.substr(cut + 1), false);
    if (removeExtension) {
        std::size_t dot = name.rfind('.');
        // A dot at the very end does not count: "plan." stays whole, while "plan.v2.inp" becomes
        // "plan.v2".
        if (dot != std::string::npos && dot + 1 < name.size()) return name.substr(0, dot);
    }
    return name;
}

std::string GetFolder(const std::string& path, bool withoutSeparator) {
    std::size_t nameLength = StripPath(path, false).size();
    // Past this test keep is at least 1, so dropping the separator cannot wrap below zero. For
    // "C:\net\a.inp" keep is 12 - 5 = 7, or 6 without the separator.
    if (path.size() <= nameLength) return "";
    std::size_t keep = path.size() - nameLength;
    if (withoutSeparator) --keep;
    return path.substr(0, keep);
}

std::string StoredNameRefusal(const std::string& storedName) {
    switch (StoredNameFaultOf(WithoutFolderPart(storedName))) {
        case StoredNameFault::kNone:
            return "";
        case StoredNameFault::kEmpty:
            return Str(2662);
        case StoredNameFault::kEscape:
            return Str(2663);
        case StoredNameFault::kControl:
            return Str(2489);
        case StoredNameFault::kSeparator:
            return Str(2490);
        case StoredNameFault::kDots:
            return Str(2491);
    }
    // Reached only by a fault value without a case above. It needs a text, since an empty one
    // tells the caller that the name is usable.
    return Str(2662);
}

std::string StoredNameRefusalText(const std::string& storedName) {
    const std::string why = StoredNameRefusal(storedName);
    return why.empty() ? why : StrFilled(2661, {ShownFileName(storedName), why});
}

std::string ShownFileName(const std::string& name) {
    std::string readable;
    for (std::size_t i = 0; i < name.size() && readable.size() <= kShownChars; ++i) {
        // The mark byte and two hex digits, say 4F, become "<4F>"; a mark without two digits after
        // it is copied unchanged.
        if (name[i] == '\x81' && i + 2 < name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            readable += "<" + name.substr(i + 1, 2) + ">";
            i += 2;
        } else {
            readable += name[i];
        }
    }
    return ShownText(readable);
}

std::string SectionFilePath(const std::string& folder, const std::string& storedName) {
    std::string name = BareFileName(CleanString(storedName, false));
    if (name.empty()) return "";
    std::string found = FindFileNoCase(folder, name);
    return found.empty() ? JoinPath(folder, name) : found;
}

bool SectionFileExists(const std::string& folder, const std::string& storedName) {
    std::string name = BareFileName(CleanString(storedName, false));
    // A path for which SectionReadBack has contents counts as existing, even when the folder holds
    // no such file.
    if (!name.empty() && SectionReadBack::Contents(JoinPath(folder, name))) return true;
    return !name.empty() && !FindFileNoCase(folder, name).empty();
}

bool BrowseProjectFile(std::string& path, std::string& fileTitle, int16_t kind, const std::string& initDir) {
    struct Kind {
        int16_t kind;
        int32_t filterId;
        // Adds 4096 to the dialog's flags, so kind 3 asks with 12 + 4096 = 4108 and kind 4 with
        // 12. The choice is tested again after the dialog.
        bool mustExist;
    };
    static const Kind kKinds[] = {{1, 1684, true},  {3, 1686, true},  {4, 1687, false},
                                  {5, 1688, false}, {6, 1689, false}, {7, 1690, false},
                                  {8, 1691, true},  {9, 1692, true},  {10, 1693, false}};
    const Kind* k = nullptr;
    for (const Kind& c : kKinds)
        if (c.kind == kind) k = &c;
    if (!k) return false;
    FileDialogRequest request;
    request.title = Str(1547);
    request.fileName = fileTitle;
    request.filter = Str(k->filterId);
    // The dialog's flags: hide read-only (4), keep the folder (8), the file must exist (4096).
    request.flags = (kind == kBrowseDataFile ? 4 : 12) + (k->mustExist ? 4096 : 0);
    request.initDir = initDir;
    FileDialogResult result = Ui().FileDialog(request);
    if (result.cancelled || result.fileName.empty()) return false;
    if (k->mustExist && !FileExists(result.fileName)) return false;
    path = result.fileName;
    fileTitle = result.fileTitle.empty() ? StripPath(result.fileName, false) : result.fileTitle;
    return true;
}

}  // namespace pelmo
