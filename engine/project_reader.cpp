// The engine's reading of a project: the project file, the engine's settings and each section
// file, read by the workbench's own readers with their messages kept for the report, then
// the model turned into the engine's network (model_input.cpp).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <type_traits>

#include "engine/model_input.h"
#include "engine/words.h"
#include "files/bas_file.h"
#include "files/file_paths.h"
#include "files/model_arrays.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/rule_form.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "platform/bytes8.h"
#include "platform/fs.h"
#include "platform/headless_ui.h"
#include "platform/regional.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace qorsim {

namespace {

using pelmo::TrimBlanksView;

// The port of a run without windows: questions are answered with Cancel where a Cancel
// button exists, else No, else the only button; every message is kept for the report.
using pelmo::HeadlessUi;
using pelmo::ScopedHeadlessUi;

// A message box text as report lines: the first after the "***" mark, the rest indented. The
// closing question of a box that asked ("Would you like to see next error messages?") has
// no meaning in a report and is left out.
std::vector<std::string> MessageLines(const std::string& text, bool question) {
    std::vector<std::string> lines;
    for (const std::string& l : pelmo::SplitTextLines(text)) {
        const std::string t = pelmo::TrimBlanks(l);
        if (!t.empty()) lines.push_back(t);
    }
    if (question && lines.size() > 1 && lines.back().back() == '?') lines.pop_back();
    if (lines.empty()) lines.push_back("(message without text)");
    return lines;
}

// A basic-data reader's message as the report gives it: what is wrong first, then the line
// the workbench's box names first ("Error in line 9 of basic data file TINY.BAS: <the line>").
std::vector<std::string> WhatThenWhere(std::vector<std::string> lines) {
    if (lines.size() < 3 || lines[0].rfind(pelmo::Str(1661), 0) != 0 ||
        lines[0].find(pelmo::Str(1665)) == std::string::npos || lines[0].back() != ':')
        return lines;
    std::vector<std::string> what(lines.begin() + 2, lines.end());
    what.push_back(lines[0] + " " + lines[1]);
    return what;
}

// The file a message of the basic-data reader is about: the coordinates file or its
// polylines file (.PXY), which that reader reads first, when the message names it or tells of
// a node the coordinates file lacks; else the basic-data file, whose line a message about a
// link's end node ("connected to pipe ...") concerns.
std::string BasMessageFile(const std::string& text, const pelmo::clsFiles& files) {
    auto has = [&](const std::string& part) { return !part.empty() && text.find(part) != std::string::npos; };
    for (int id = 1912; id <= 1915; ++id)
        if (has(pelmo::Str(id))) return files.BASfile;
    const std::string pxy = pelmo::PxyFileName(files.XYfile);
    if (has(pxy)) return pxy;
    if (has(files.XYfile) || has(pelmo::Str(1765))) return files.XYfile;
    return files.BASfile;
}

class ProjectReader {
public:
    ProjectReader(ProjectInput* in, Report* rep) : in_(*in), rep_(*rep) {}
    bool Read(const std::string& project_path);

private:
    // Runs one reader; its messages go into the report, as errors when it failed, each under
    // the file it is about (about(text), else `file`).
    template <class F>
    bool Step(const std::string& file, F reader,
              const std::function<std::string(const std::string&)>& about = nullptr) {
        ui_.messages.clear();
        pelmo::TakeCutMappedFiles();
        bool ok = false;
        std::string failure;
        try {
            ok = reader();
        } catch (const std::exception& e) {
            failure = e.what();
            ok = false;
        }
        if (CutFilesTold()) return false;
        for (const HeadlessUi::Message& m : ui_.messages)
            Put(about ? about(m.text) : file, WhatThenWhere(MessageLines(m.text, m.question)), !ok);
        if (!ok && !failure.empty()) Put(file, MessageLines(failure, false), true);
        if (!ok && ui_.messages.empty() && failure.empty()) Put(file, {"the file could not be read"}, true);
        return ok;
    }
    // A file shortened by another program while a reader had it mapped read as zeros from
    // there: whatever the reader made of them, the file is told as one that cannot be read,
    // and nothing read in that step is used.
    bool CutFilesTold() {
        const std::vector<std::string> cut = pelmo::TakeCutMappedFiles();
        for (const std::string& path : cut) {
            const std::string name = pelmo::BareFileName(path);
            Put(name,
                MessageLines(pelmo::Str(pelmo::kReasonUnreadable) + " " + name + "\r\n" +
                                 pelmo::ReadFailureText(path, pelmo::kErrDeviceIO),
                             false),
                true);
        }
        return !cut.empty();
    }
    void Put(const std::string& file, const std::vector<std::string>& lines, bool error) {
        const std::string first = file + ": " + lines[0];
        if (error) {
            rep_.Error(first);
        } else {
            rep_.Line("*** WARNING " + first);
            ++in_.files.input_warnings;
        }
        for (size_t i = 1; i < lines.size(); ++i) rep_.Line("    " + lines[i]);
    }
    bool Lines(const std::string& name, std::vector<std::string>* lines) {
        int32_t err = 0;
        pelmo::BadLine bad;
        if (pelmo::ReadSectionLines(pelmo::SectionFilePath(dir_, name), *lines, &err, &bad)) return true;
        if (bad.number > 0)
            rep_.Error(name + ": line " + std::to_string(bad.number) +
                       (err == pelmo::kErrBadRecordLength ? " is too long" : " holds a zero byte"));
        else
            rep_.Error(name + ": the file cannot be read (" + pelmo::ErrorDescription(err) + ")");
        return false;
    }
    // An optional section file read from its lines; its loaded flag is set once it is read.
    template <class F>
    bool LinesFile(const std::string& name, bool* loaded, F reader) {
        if (name.empty()) return true;
        in_.files.inputs.push_back(name);
        std::vector<std::string> lines;
        if (!Lines(name, &lines) || !Step(name, [&] { return reader(lines); })) return false;
        *loaded = true;
        return true;
    }
    bool ReadSettings();
    bool ReadProjectFile(const std::string& path);
    // A file whose link leads out of the project folder is refused, told with where it leads:
    // the run reads no file outside the folder.
    bool Confined(const std::string& path) {
        const std::string there = LinkOutsideText(path);
        if (there.empty()) return true;
        rep_.Error(there);
        return false;
    }

    ProjectInput& in_;
    Report& rep_;
    ScopedHeadlessUi ui_;
    std::string dir_;
};

bool ProjectReader::ReadSettings() {
    const std::string path = pelmo::FindFileNoCase(dir_, "QORSIM.INI");
    std::string text;
    if (!path.empty() && !Confined(path)) return false;
    if (path.empty() || !pelmo::ReadFileContents(path, text)) {
        rep_.Error("the engine settings file QORSIM.INI is missing in " + dir_);
        return false;
    }
    std::string why;
    if (!ReadEngineSettings(text, &in_.settings, &why)) {
        rep_.Error("QORSIM.INI " + why);
        return false;
    }
    // With a period the run calculates its hydraulics and reads no file of them: a file to
    // use that the folder lacks cannot be what the run was meant to take.
    const EngineSettings& s = in_.settings;
    if (s.calculate_hydraulics && s.hbi_use_line > 0 &&
        pelmo::FindFileNoCase(dir_, pelmo::BareFileName(s.hbi_use)).empty()) {
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        const std::vector<std::string> lines = pelmo::SplitTextLines(text);
        const std::string line = s.hbi_use_line <= lines.size() ? lines[s.hbi_use_line - 1] : "";
        rep_.Error("QORSIM.INI line " + std::to_string(s.hbi_use_line) + ": the hydraulics file " +
                   pelmo::ShownText(pelmo::BareFileName(s.hbi_use)) +
                   " does not exist: " + pelmo::ShownText(line));
        return false;
    }
    return true;
}

// The project file: the workbench's reader for the names it knows, and the controls file of
// a periodic run (.STT), which only the engine reads.
bool ProjectReader::ReadProjectFile(const std::string& path) {
    std::vector<std::string> lines;
    int32_t err = 0;
    const std::string name = pelmo::BareFileName(path);
    if (!pelmo::ReadSectionLines(path, lines, &err)) {
        rep_.Error("the project file " + path + " cannot be read (" + pelmo::ErrorDescription(err) + ")");
        return false;
    }
    pelmo::clsFiles& files = pelmo::AppObject().Files();
    files.PROfile = name;
    // The controls file of a periodic run is no section file of the workbench, whose reader
    // would tell its line as one it cannot use: the reader gets that line blank (the others
    // keep their numbers), and the line is taken here. One that names no file in the folder is
    // told as the reader tells a missing controls file.
    std::vector<std::string> for_reader = lines;
    std::string controls, missing;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == ';') continue;
        std::string text, comment;
        pelmo::SplitComment(lines[i], text, comment);
        const std::string written = pelmo::TrimBlanks(text);
        text = pelmo::BareFileName(written);
        const std::string ext = pelmo::UCase(pelmo::GetFileExtension(pelmo::WithoutFolderPart(written)));
        if (ext != "STF" && ext != "STT") continue;
        const std::string refused = pelmo::StoredNameRefusal(written);
        const bool there = refused.empty() && pelmo::SectionFileExists(dir_, text);
        controls = there ? text : "";
        if (ext != "STT") continue;
        for_reader[i].clear();
        if (!refused.empty())
            missing += "\r\n" + pelmo::StrFilled(
                                    2660, {std::to_string(i + 1), pelmo::ShownFileName(written), refused});
        else if (!there)
            missing += "\r\n" + pelmo::StrFilled(2448, {std::to_string(i + 1), pelmo::ShownFileName(text),
                                                        pelmo::FolderShown(dir_)});
    }
    // Without its basic-data file a project cannot be read; and a line naming a file the run
    // cannot use is no line to run without: the workbench tells it at the open, and what it
    // meant (a controls file misspelt, a library gone) would change the results unseen. Every
    // message of the reader is an error, each with its line.
    const bool read = Step(name, [&] {
        return pelmo::ReadProFile(for_reader) == 0 && !files.BASfile.empty() && ui_.messages.empty();
    });
    if (!missing.empty()) Put(name, MessageLines(pelmo::StrFilled(2447, {name}) + missing, false), true);
    if (!read || !missing.empty()) {
        if (files.BASfile.empty())
            rep_.Error(name + ": no basic-data file (.BAS) is named, or it does not exist");
        return false;
    }
    files.STFfile = controls;
    // Names as they are on disk, so that every reader finds its file whatever the case.
    for (std::string* f : {&files.BASfile, &files.PATfile, &files.STFfile, &files.WQIfile, &files.XYfile,
                           &files.PHFfile, &files.CONfile, &files.BRKfile}) {
        if (f->empty()) continue;
        const std::string found = pelmo::FindFileNoCase(dir_, *f);
        if (!found.empty()) *f = pelmo::BareFileName(found);
    }
    in_.net.project_title = pelmo::ProjectTitle.Trimmed();
    if (files.BASfile.empty())
        rep_.Error(name + ": no basic-data file (.BAS) is named, or it does not exist");
    if (files.XYfile.empty()) {
        const std::string& named = pelmo::CoordinatesFileNamed();
        rep_.Error(named.empty() ? name + ": no coordinates file (.XY) is named"
                                 : pelmo::NamedFileMissingText(name, named, dir_));
    }
    return !files.BASfile.empty() && !files.XYfile.empty();
}

void ReleaseModelArrays() {
    auto release = [](auto& a) { ReleaseModel(a); };
    pelmo::ForEachNodeArray(release);
    pelmo::ForEachLinkArray(release);
    // Every other array of the model too (the curves' fixed rows, the patterns, the rules):
    // the clearing below only makes them small, keeping their room.
    pelmo::ForEachErasedArray(release);
    pelmo::ReleaseCoordRecordLines();
    pelmo::ResetModelState();
}

bool ProjectReader::Read(const std::string& project_path) {
    // The section files are read where they lie rather than copied into the run's memory (the
    // basic data of a large network as much again as the model's arrays at their peak): a run
    // reads files the workbench saved before it started.
    struct Mapped {
        bool before = pelmo::MapSectionFiles(true);
        ~Mapped() { pelmo::MapSectionFiles(before); }
    } mapped;
    pelmo::ResetModelState();
    pelmo::ResetAppObject();
    // Section files write numbers with a point whatever the user's settings.
    pelmo::SetRegional(pelmo::RegionalSymbols{});
    pelmo::HeadLossFormula = 1;  // the formula when no controls file says otherwise
    dir_ = pelmo::GetFolder(project_path, true);
    if (dir_.empty()) dir_ = ".";
    in_.files.directory = dir_;
    in_.files.project_file = pelmo::BareFileName(project_path);
    pelmo::clsFiles& files = pelmo::AppObject().Files();
    files.SetPath(dir_);

    if (!Confined(project_path)) return false;
    const bool settings_ok = ReadSettings();
    if (!ReadProjectFile(project_path)) return false;
    bool confined = true;
    for (const std::string* f : {&files.BASfile, &files.XYfile, &files.PATfile, &files.STFfile,
                                 &files.WQIfile, &files.PHFfile, &files.CONfile, &files.BRKfile})
        if (!f->empty()) confined = Confined(pelmo::SectionFilePath(dir_, *f)) && confined;
    if (!files.XYfile.empty())
        confined = Confined(pelmo::SectionFilePath(dir_, pelmo::PxyFileName(files.XYfile))) && confined;
    if (!confined) return false;
    auto input = [&](const std::string& f) { in_.files.inputs.push_back(f); };

    input(files.BASfile);
    input(files.XYfile);
    if (!Step(
            files.BASfile,
            [&] {
                const int32_t r = pelmo::ReadBasFile(files.BASfile);
                return r == pelmo::kBasReadOk;
            },
            [&](const std::string& text) { return BasMessageFile(text, files); }))
        return false;
    // The basic-data reader has given the coordinates to the nodes and emptied their records:
    // their room goes before the other files are read beside the model, and so do the arrays
    // the engine never reads.
    ReleaseModel(pelmo::CoordRecords);
    ReleaseModelUnread();
    using Lines = const std::vector<std::string>&;
    if (!LinesFile(files.PATfile, &pelmo::PatFileLoaded,
                   [](Lines l) { return pelmo::CountPatterns(l) && pelmo::ReadPatFile(l); }) ||
        !LinesFile(files.STFfile, &pelmo::ControlsLoaded, [](Lines l) { return pelmo::ReadStfFile(l); }) ||
        !LinesFile(files.WQIfile, &pelmo::WqiFileLoaded,
                   [](Lines l) { return pelmo::CountWqiEntries(l) && pelmo::ReadWqiFile(l); }))
        return false;
    if (!files.PHFfile.empty()) {
        input(files.PHFfile);
        if (!Step(files.PHFfile, [] { return pelmo::ReadPhfFile(); })) return false;
    }

    // The engine finds names through its own tables: the model's indexes go before its
    // network is made beside the model, where the memory peaks.
    pelmo::ReleaseNameIndexes();
    ModelInputIssues issues;
    const bool converted = NetworkFromModel(&in_.net, &issues, true);
    // From here the run works on its own network: the model's arrays, the larger part of
    // the memory, go now rather than at the end.
    ReleaseModelArrays();
    for (const std::string& e : issues.errors) rep_.Error(e);
    for (const std::string& w : issues.warnings) {
        rep_.Line("*** WARNING " + w);
        ++in_.files.input_warnings;
    }
    // The results header names the coordinates file with its folder when that fits.
    const std::string xy = pelmo::JoinPath(dir_, files.XYfile);
    in_.files.xy_file = xy.size() <= 80 ? xy : files.XYfile;
    in_.files.con_file = files.CONfile;
    in_.files.phf_file = files.PHFfile;
    return settings_ok && converted;
}

}  // namespace

std::string LinkOutsideText(const std::string& path) {
    const std::string there = pelmo::LeadsOutsideFolder(path);
    if (there.empty()) return "";
    return pelmo::BareFileName(path) + " leads outside the project folder through a symbolic link, to " +
           there + ": the run reads no file outside the folder";
}

bool ReadProject(const std::string& project_path, ProjectInput* input, Report* report) {
    ProjectReader reader(input, report);
    return reader.Read(project_path);
}

}  // namespace qorsim
