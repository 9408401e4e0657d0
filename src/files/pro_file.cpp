#include "files/pro_file.h"

#include <cerrno>

#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

int32_t ReadProFile(const std::vector<std::string>& lines) {
    SetStatusText(Str(1829), 0);
    clsFiles& files = AppObject().Files();
    struct Kind {
        const char* ext;
        std::string clsFiles::*name;
    };
    static const Kind kKinds[] = {
        {"BAS", &clsFiles::BASfile}, {"PAT", &clsFiles::PATfile}, {"STF", &clsFiles::STFfile},
        {"WQI", &clsFiles::WQIfile}, {"BRK", &clsFiles::BRKfile}, {"XY", &clsFiles::XYfile},
        {"PHF", &clsFiles::PHFfile}, {"CON", &clsFiles::CONfile},
    };
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    for (const std::string& line : lines) {
        comment.clear();
        SplitLine(line, words, count, comment, true);
        if (!line.empty() && line[0] == ';') ProjectTitle = comment;
        std::string name;
        std::string ignored;
        SplitComment(line, name, ignored);
        if (count == 0) continue;
        const std::string ext = GetFileExtension(name);
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (EqualsNoCase(ext, k.ext)) {
                kind = &k;
                break;
            }
        if (!kind) continue;
        // Only the bare name counts: a project file never points outside its folder. Blanks
        // after the folder part are trimmed as at the start of a line, or a save would.
        const std::string bare = TrimBlanks(BareFileName(name));
        if (!bare.empty() && SectionFileExists(files.Path(), bare)) {
            files.*(kind->name) = bare;
        } else {
            if (kind->name == &clsFiles::BASfile) MsgBox(Str(1771), vbExclamation, DisplayName());
            files.*(kind->name) = "";
        }
    }
    SetStatusText(Str(1440), 0);
    return 0;
}

void OpenProFile() {
    const clsFiles& files = AppObject().Files();
    std::vector<std::string> lines;
    if (files.PROfile.empty() || !ReadSectionLines(SectionFilePath(files.Path(), files.PROfile), lines)) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1657), vbExclamation, DisplayName());
        return;
    }
    if (ReadProFile(lines) == 0) ProFileLoaded = true;
}

std::string ProFileText() {
    const clsFiles& f = AppObject().Files();
    std::string out;
    AppendLine(out, ";" + std::string(ProjectTitle.str()));
    for (const std::string* name :
         {&f.BASfile, &f.PATfile, &f.STFfile, &f.WQIfile, &f.BRKfile, &f.XYfile, &f.PHFfile, &f.CONfile})
        AppendLine(out, *name);
    return out;
}

bool WriteProFile() {
    const clsFiles& files = AppObject().Files();
    const std::string name = BareFileName(files.PROfile);
    if (name.empty()) {
        ShowErrorMessage(kErrBadFileName, vbExclamation, files.PROfile);
        return false;
    }
    // Replaced as one step: a failed write leaves the previous project file whole.
    const std::string path = SectionFilePath(files.Path(), name);
    errno = 0;
    if (!ReplaceFileContents(path, ProFileText())) {
        ShowErrorMessage(errno ? ErrorNumberFromErrno(errno) : kErrPathFileAccess, vbExclamation, path);
        return false;
    }
    return true;
}

}  // namespace pelmo
