#include "shell/own_files.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// The files of the open project and of its results, by bare name, with what each is.
std::vector<std::pair<std::string, std::string>> ProjectAndResultsFiles() {
    std::vector<std::pair<std::string, std::string>> named;
    clsPelmo& app = AppObject();
    if (app.Status == 0) return named;
    const clsFiles& files = app.Files();
    auto add = [&named](const std::string& stored, const std::string& what) {
        const std::string bare = BareFileName(stored);
        if (!bare.empty()) named.emplace_back(bare, what);
    };
    auto kindCaption = [](int32_t kind) {
        std::string caption = KindCaption(kind);  // "Basic data file" within a sentence
        if (!caption.empty() && caption[0] >= 'A' && caption[0] <= 'Z')
            caption[0] = char(caption[0] - 'A' + 'a');
        return caption;
    };
    for (int32_t kind = 0; kind < kKindCount; ++kind) add(KindFileName(kind), kindCaption(kind));
    // With results open only some names are known: the project file names the others.
    std::vector<std::string> lines;
    const std::string pro = SectionFilePath(files.Path(), files.PROfile);
    if (!files.PROfile.empty() && IsRegularFile(pro) && ReadSectionLines(pro, lines)) {
        for (const std::string& name : ProFileNames(lines)) {
            int32_t kind = 0;
            while (kind < kKindPro && !EqualsNoCase("." + GetFileExtension(name), KindExtension(kind)))
                ++kind;
            add(name, kind < kKindPro ? kindCaption(kind) : Str(2282));
        }
    }
    if (!files.XYfile.empty()) add(PxyFileName(files.XYfile), Str(2277));
    if (!files.PROfile.empty()) add(ProjectSettingsPath(), Str(2276));
    add(files.OUTfile, Str(2271));
    add(files.HBIfile, Str(2272));
    add(files.RPTfile.empty() ? std::string("$") : files.RPTfile, Str(2273));
    add("$$", Str(2274));
    add("QORSIM.INI", Str(2275));
    return named;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(OsPath(a.empty() ? "." : a), OsPath(b.empty() ? "." : b), ec);
    return !ec && same;
}

}  // namespace

OwnFile OwnFileAt(const std::string& path) {
    const std::string name = BareFileName(path);
    if (name.empty() || !SameFolder(GetFolder(path, true), AppObject().Files().Path())) return {};
    for (const auto& [file, what] : ProjectAndResultsFiles()) {
        if (!EqualsNoCase(file, name)) continue;
        // Named as the folder holds it.
        const std::string onDisk = FindFileNoCase(AppObject().Files().Path(), name);
        return {onDisk.empty() ? file : BareFileName(onDisk), what};
    }
    return {};
}

}  // namespace pelmo
