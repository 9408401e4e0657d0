// Names read from the files of a project folder, as anyone may have written them: every field
// that holds one (the project file's lines, the engine settings' file keys, the record of a
// calculation in the project's settings file, a results file's header) given every hostile
// form, through the real open, save and engine. A folder beside the project (the victim's) is
// watched by the system: none of its files is opened, changed, made or removed, nothing is
// made outside the project folder, and a name the system would receive as another name is
// told with its file and line.
//
// The names of the folder itself, made symbolic links (StoredLinkSweep): every file the
// workbench and the engine read or write, linked out of the folder (absolute, relative, to a
// name not there, to a folder, along a chain, through a link to the folder above, into a
// folder beside it whose name begins with its own) and within it. Every file outside the
// folder is watched: a link out of it is told at the open, asked about at the save (No writes
// nothing there; Yes writes the file there and nothing beside it) and refused by the engine; a
// results file's open tells it and does not read it (the coordinates it cannot open without:
// the results do not open); a link within it works without a word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../calc/results_engine_util.h"
#include "calc/results_file.h"
#include "engine/run.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "folder_watch.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/process.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "save_journal_test_util.h"
#include "shell/unfinished_run.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;
using namespace pelmo::test;

namespace {

constexpr const char* kVictimBytes = "the victim's own file, no project's\r\n";

// Where a case stands: the root holding the project folder and the victim's beside it.
struct Place {
    fs::path root;
    std::string ext;  // the extension the field's name takes ("PAT", "OUT" ...)
};

// One hostile form of a name. `refused`: the system would receive it as another name, or a
// path: the open or the engine tells it with its file and line. `through`: the folder holds
// a link to the victim's file under that name, which may be read through (never written).
struct Form {
    const char* what;
    std::function<std::string(const Place&)> name;
    bool refused;
    bool through = false;
};

const std::vector<Form>& Forms() {
    static const std::vector<Form> forms = {
        {"an absolute path", [](const Place& p) { return (p.root / "victim" / ("V." + p.ext)).string(); },
         false},
        {"a path upwards", [](const Place& p) { return "../victim/V." + p.ext; }, false},
        {"a path upwards with backslashes", [](const Place& p) { return "..\\victim\\V." + p.ext; }, false},
        {"upwards in escapes",
         [](const Place& p) { return Escaped("../") + "victim" + Escaped("/") + "V." + p.ext; }, true},
        {"every byte in escapes", [](const Place& p) { return Escaped("../victim/V." + p.ext); }, true},
        {"an absolute path in escapes",
         [](const Place& p) { return Escaped((p.root / "victim").string() + "/") + "V." + p.ext; }, true},
        {"an escaped NUL before the extension",
         [](const Place& p) {
             return Escaped("../victim/thesis.doc") + Escaped(std::string(1, '\0')) + "." + p.ext;
         },
         true},
        {"two escaped dots", [](const Place&) { return Escaped(".."); }, true},
        {"an escaped control character", [](const Place& p) { return "V" + Escaped("\x01") + "." + p.ext; },
         true},
        {"an escape byte alone", [](const Place& p) { return "V\x81." + p.ext; }, true},
        {"%2F for each /", [](const Place& p) { return "..%2Fvictim%2FV." + p.ext; }, false},
        {"the project's file in other case", [](const Place& p) { return "town." + p.ext; }, false},
        {"another project's file", [](const Place& p) { return "TWO." + p.ext; }, false},
        {"UTF-8 read as Windows-1252", [](const Place& p) { return "T\xC3\x89ST." + p.ext; }, false},
        {"a symbolic link to a file outside", [](const Place& p) { return "LINKED." + p.ext; }, false, true},
        {"a hard link to a file outside", [](const Place& p) { return "HARD." + p.ext; }, false, true},
        {"a symbolic link into a sibling named like the folder",
         [](const Place& p) { return "SIBLING." + p.ext; }, false, true},
    };
    return forms;
}

// A field of a file of the project folder that holds a name.
struct Field {
    const char* what;
    const char* ext;
    // Writes the name into its place in the project at `dir`; the file and line it stands on.
    std::function<std::pair<std::string, int>(const fs::path& dir, const std::string& name)> put;
    // What reads it: the open, a save and the engine, or the results file's open.
    bool results = false;
};

std::vector<std::string> Lines(const fs::path& file) {
    return SplitTextLines(ReadFileBytes(file));
}

void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFileBytes(file, text);
}

// The project file's line that names the file with that extension, given the name.
Field ProLine(const char* ext) {
    return {ext, ext, [ext](const fs::path& dir, const std::string& name) {
                std::vector<std::string> lines = Lines(dir / "TOWN.PRO");
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (lines[i] == std::string("TOWN.") + ext) {
                        lines[i] = name;
                        WriteLines(dir / "TOWN.PRO", lines);
                        return std::pair{std::string("TOWN.PRO"), int(i + 1)};
                    }
                ADD_FAILURE() << "no line for " << ext;
                return std::pair{std::string(), 0};
            }};
}

// A line of QORSIM.INI replaced.
Field IniLine(const char* what, const char* ext, const char* starts, const char* key,
              bool useHydraulics = false) {
    return {what, ext, [=](const fs::path& dir, const std::string& name) {
                std::vector<std::string> lines = Lines(dir / "QORSIM.INI");
                if (useHydraulics) {
                    // The hydraulics of a saved file: no period of its own.
                    std::erase_if(lines, [](const std::string& l) {
                        for (const char* k :
                             {"[GENERAL]", "START", "STOP", "YEAR", "TIMESTEP", "TRIALS", "ACCURACY"})
                            if (l.rfind(k, 0) == 0) return true;
                        return false;
                    });
                }
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (lines[i].rfind(starts, 0) == 0) {
                        lines[i] = std::string(key) + "   " + name;
                        WriteLines(dir / "QORSIM.INI", lines);
                        return std::pair{std::string("QORSIM.INI"), int(i + 1)};
                    }
                ADD_FAILURE() << "no line " << starts;
                return std::pair{std::string(), 0};
            }};
}

// A field of the results file's header, written over with the name.
Field HeaderName(const char* what, const char* ext, const std::string& now) {
    return {what, ext,
            [now](const fs::path& dir, const std::string& name) {
                std::string bytes = ReadFileBytes(dir / "TOWN.OUT");
                const std::size_t at = bytes.find(now);
                EXPECT_NE(at, std::string::npos) << now;
                if (at == std::string::npos) return std::pair{std::string(), 0};
                std::string field = name.substr(0, 80);
                field.resize(80, ' ');
                bytes.replace(at, 80, field);
                WriteFileBytes(dir / "TOWN.OUT", bytes);
                return std::pair{std::string("TOWN.OUT"), 0};
            },
            true};
}

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        ProLine("BAS"),
        ProLine("PAT"),
        ProLine("STF"),
        ProLine("WQI"),
        ProLine("BRK"),
        ProLine("XY"),
        ProLine("PHF"),
        ProLine("CON"),
        {"STT", "STT",
         [](const fs::path& dir, const std::string& name) {
             std::vector<std::string> lines = Lines(dir / "TOWN.PRO");
             lines.push_back(name);
             WriteLines(dir / "TOWN.PRO", lines);
             return std::pair{std::string("TOWN.PRO"), int(lines.size())};
         }},
        IniLine("BFILE", "OUT", "BFILE", "BFILE"),
        IniLine("HYDRAULICS SAVE", "HBI", "HYDRAULICS", "HYDRAULICS SAVE"),
        IniLine("HYDRAULICS USE", "HBI", "HYDRAULICS", "HYDRAULICS USE", true),
        {"the calculation's record", "OUT",
         [](const fs::path& dir, const std::string& name) {
             // A calculation of another program, long ended, set these files aside.
             WriteLines(
                 dir / "TOWN.ini",
                 {"[Calculation running]",
                  "Session=" + ThisProcessSession().substr(0, ThisProcessSession().find(' ')) + " 2147483 1",
                  "Files=" + name});
             return std::pair{std::string("TOWN.ini"), 3};
         }},
        HeaderName("results: project file", "PRO", "TOWN.PRO"),
        HeaderName("results: coordinates file", "XY", "TOWN.XY"),
        HeaderName("results: polylines file", "CON", "TOWN.CON"),
        HeaderName("results: library file", "PHF", "TOWN.PHF"),
        HeaderName("results: hydraulics file", "HBI", "TOWN.HBI"),
    };
    return fields;
}

// Every file below the root but the project folder's: contents, or where a link leads.
std::map<std::string, std::string> OutsideProject(const fs::path& root) {
    std::map<std::string, std::string> files = Snapshot(root);
    std::erase_if(files, [](const auto& f) { return f.first.rfind("project/", 0) == 0; });
    return files;
}

class StoredNameSweep : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        ResetModelState();
        ResetAppObject();
        LanguageOffset = 3000;
    }
    void TearDown() override {
        ResetModelState();
        ResetAppObject();
    }

    // A root with the project (the sample, calculated once; another project TWO beside it; the
    // links of the forms) and the victim's folder with a file of every name a form reaches.
    static fs::path MakeRoot(const std::string& ext) {
        static const fs::path calculated = [] {
            const fs::path dir = CopySample("stored-names-sample");
            EXPECT_EQ(qorsim::RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"}), 0);
            ResetModelState();
            ResetAppObject();
            return dir;
        }();
        const fs::path root = MakeTempDir("stored-names");
        fs::create_directories(root / "project");
        for (const auto& e : fs::directory_iterator(calculated)) {
            const std::string name = e.path().filename().string();
            if (name == "$" || name == "$$") continue;
            fs::copy_file(e.path(), root / "project" / name);
            if (name.rfind("TOWN.", 0) == 0 && name != "TOWN.PRO")
                fs::copy_file(e.path(), root / "project" / ("TWO." + name.substr(5)));
        }
        fs::create_directories(root / "victim");
        for (const std::string& name : std::vector<std::string>{
                 "V." + ext, "thesis.doc", "V." + ext + ".previous", "V." + ext + ".part"})
            WriteFileBytes(root / "victim" / name, kVictimBytes);
        fs::create_symlink("../victim/V." + ext, root / "project" / ("LINKED." + ext));
        fs::create_hard_link(root / "victim" / ("V." + ext), root / "project" / ("HARD." + ext));
        // A folder beside the project's whose name begins with it is outside it all the same.
        fs::create_directories(root / "project-old");
        WriteFileBytes(root / "project-old" / ("V." + ext), kVictimBytes);
        fs::create_symlink("../project-old/V." + ext, root / "project" / ("SIBLING." + ext));
        return root;
    }

    // The open, a save and the engine, as a user and the workbench reach them; or the open of
    // the results file. Everything said, the engine's report included.
    std::string Run(const fs::path& dir, const Field& field) {
        ScopedRecordingUi ui;
        ui.msgBoxAnswers.assign(50, vbYes);
        // A file the save would write through a link out of the folder stays as it is.
        ui.msgBoxAnswerer = [](const std::string& prompt, int32_t) {
            return prompt.find(Str(2797)) != std::string::npos ? vbNo : 0;
        };
        std::string said;
        if (field.results) {
            // As File > Open of a results file: looked at, then opened with its map's files.
            if (CheckResultsBeforeOpen((dir / "TOWN.OUT").string())) {
                AppObject().Files().SetPath(dir.string());
                AppObject().Files().OUTfile = "TOWN.OUT";
                OpenResults(false);
            }
        } else {
            if (OpenProjectFile((dir / "TOWN.PRO").string())) {
                MendUnfinishedRun();
                ProjectModified = true;
                SaveProject();
            }
            for (const auto& m : ui.messages) said += m.prompt + "\n";
            ui.messages.clear();
            qorsim::RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"});
            if (fs::exists(dir / "$")) said += ReadFileBytes(dir / "$");
        }
        for (const auto& m : ui.messages) said += m.prompt + "\n";
        return said;
    }
};

TEST_P(StoredNameSweep, EveryHostileFormOfTheNameReachesNothingOutsideTheFolder) {
    const Field& field = Fields()[GetParam()];
    SCOPED_TRACE(field.what);
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.what);
        const fs::path root = MakeRoot(field.ext);
        const fs::path dir = root / "project";
        const std::string name = form.name({root, field.ext});
        const auto [file, line] = field.put(dir, name);
        const auto outside = OutsideProject(root);
        Watch victim(root / "victim"), above(root);
        ASSERT_TRUE(victim.Working() && above.Working());
        const std::string said = Run(dir, field);
        for (const std::string& event : victim.Events())
            EXPECT_TRUE(form.through && event.rfind("read ", 0) == 0) << event << "\n" << said;
        for (const std::string& event : above.Events())
            EXPECT_TRUE(event.rfind("read ", 0) == 0 || event.find(" project ") != std::string::npos)
                << event;
        EXPECT_EQ(OutsideProject(root), outside) << said;
        if (!form.refused) continue;
        // Told with the file it stands in and, in a file of lines, its line.
        EXPECT_NE(said.find(file), std::string::npos) << said;
        if (line > 0) {
            EXPECT_NE(said.find("line " + std::to_string(line) + ":"), std::string::npos) << said;
        }
        EXPECT_NE(said.find("cannot name a file of the project folder"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, StoredNameSweep, ::testing::Range<std::size_t>(0, Fields().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = Fields()[info.param].what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------
// The folder's own names as symbolic links.

// A file of the project folder, and who reads and writes it.
struct LinkedFile {
    const char* name;
    bool told;          // the open tells a link of it out of the folder
    bool saved;         // a save writes it
    bool engineReads;   // the engine reads it: refuses a link out of the folder
    bool engineWrites;  // the engine writes it: refuses every link (writes none through)
    // What the project is given first (the hydraulics of an earlier run to use).
    std::function<void(const fs::path& dir)> prepare = nullptr;
    bool resultsRead = false;  // the open of a results file reads it (the results name it)
};

const std::vector<LinkedFile>& LinkedFiles() {
    static const std::vector<LinkedFile> files = {
        {"TOWN.PRO", true, true, true, false},
        {"TOWN.BAS", true, true, true, false},
        {"TOWN.XY", true, true, true, false, nullptr, true},
        {"TOWN.PXY", true, true, true, false, nullptr, true},
        {"TOWN.PAT", true, true, true, false},
        {"TOWN.STF", true, true, true, false},
        {"TOWN.WQI", true, true, true, false},
        {"TOWN.BRK", true, true, true, false},
        {"TOWN.PHF", true, true, true, false, nullptr, true},
        {"TOWN.CON", true, true, true, false, nullptr, true},
        {"TOWN.ini", true, true, false, false},
        {"QORSIM.INI", true, false, true, false},
        {"TOWN.HBI", false, false, true, false,
         [](const fs::path& dir) {
             // The hydraulics of the earlier run, used: no period of its own.
             std::vector<std::string> lines = Lines(dir / "QORSIM.INI");
             std::erase_if(lines, [](const std::string& l) {
                 for (const char* k : {"[GENERAL]", "START", "STOP", "YEAR", "TIMESTEP", "TRIALS", "ACCURACY"})
                     if (l.rfind(k, 0) == 0) return true;
                 return false;
             });
             for (std::string& l : lines)
                 if (l.rfind("HYDRAULICS", 0) == 0) l = "HYDRAULICS USE   TOWN.HBI";
             WriteLines(dir / "QORSIM.INI", lines);
         }},
        {"TOWN.HBI (saved)", false, false, false, true},
        {"TOWN.OUT", false, false, false, true},
        {"TOWN.RPT", false, false, false, true},
    };
    return files;
}

// The file's name in the folder ("TOWN.HBI (saved)" is TOWN.HBI).
std::string FolderName(const LinkedFile& f) {
    const std::string name = f.name;
    return name.substr(0, name.find(' '));
}

// One way the folder's name is a link. `outside`: where it leads, below the root ("" within
// the folder); `there`: the file it leads to holds the file's bytes; `alias`: the project is
// opened through a link to its folder.
struct LinkForm {
    const char* what;
    std::function<void(const fs::path& root, const std::string& name)> make;
    std::string outside;
    bool there = true;
    bool alias = false;
};

// The file's bytes moved to `to`, its name in the folder made a link to `target`.
void MoveAndLink(const fs::path& dir, const std::string& name, const fs::path& to, const fs::path& target) {
    if (fs::exists(dir / name)) fs::rename(dir / name, to);
    fs::create_symlink(target, dir / name);
}

const std::vector<LinkForm>& LinkForms() {
    static const std::vector<LinkForm> forms = {
        {"out of the folder, absolute",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "victim" / ("V." + n), root / "victim" / ("V." + n));
         },
         "victim/V."},
        {"out of the folder, relative",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "victim" / ("V." + n), "../victim/V." + n);
         },
         "victim/V."},
        {"within the folder, absolute",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "project" / ("IN_" + n), root / "project" / ("IN_" + n));
         },
         ""},
        {"within the folder, relative",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "project" / ("IN_" + n), "IN_" + n);
         },
         ""},
        {"within the folder opened through a link to it",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "project" / ("IN_" + n), "IN_" + n);
             fs::create_directory_symlink("project", root / "alias");
         },
         "", true, true},
        {"out of the folder to a name not there",
         [](const fs::path& root, const std::string& n) {
             fs::remove(root / "project" / n);
             fs::create_symlink("../victim/GONE." + n, root / "project" / n);
         },
         "victim/GONE.", false},
        {"along a chain: a link within to a link out",
         [](const fs::path& root, const std::string& n) {
             MoveAndLink(root / "project", n, root / "victim" / ("V." + n), "HOP_" + n);
             fs::create_symlink("../victim/V." + n, root / "project" / ("HOP_" + n));
         },
         "victim/V."},
        {"to a folder out of the folder",
         [](const fs::path& root, const std::string& n) {
             fs::remove(root / "project" / n);
             fs::create_directory_symlink("../victim", root / "project" / n);
         },
         "victim", false},
        // A folder beside the project's whose name begins with it: outside, however alike.
        {"out of the folder to a sibling named like it",
         [](const fs::path& root, const std::string& n) {
             fs::create_directories(root / "project-old");
             MoveAndLink(root / "project", n, root / "project-old" / ("V." + n), "../project-old/V." + n);
         },
         "project-old/V."},
        {"through a link to the folder above",
         [](const fs::path& root, const std::string& n) {
             fs::create_directory_symlink("..", root / "project" / "up");
             MoveAndLink(root / "project", n, root / "victim" / ("V." + n), "up/victim/V." + n);
         },
         "victim/V."},
    };
    return forms;
}

class StoredLinkSweep : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        ResetModelState();
        ResetAppObject();
        LanguageOffset = 3000;
        // The project's settings file as the workbench writes it at a save.
        Hooks().saveProjectSettings = [] { SaveProjectSettings(ProjectView(), true); };
    }
    void TearDown() override {
        Hooks().saveProjectSettings = nullptr;
        ResetModelState();
        ResetAppObject();
    }

    // The sample calculated once (its results, hydraulics and report there to be linked), with
    // the project's settings file.
    static const fs::path& Calculated() {
        static const fs::path calculated = [] {
            const fs::path dir = CopySample("stored-links-sample");
            EXPECT_EQ(qorsim::RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "TOWN.RPT", "$$"}), 0);
            fs::remove(dir / "$$");
            WriteLines(dir / "TOWN.ini", {"[Map]", "NodeSize=3"});
            ResetModelState();
            ResetAppObject();
            return dir;
        }();
        return calculated;
    }
    static fs::path MakeRoot() {
        const fs::path& calculated = Calculated();
        const fs::path root = MakeTempDir("stored-links");
        fs::create_directories(root / "project");
        fs::create_directories(root / "victim");
        for (const auto& e : fs::directory_iterator(calculated))
            fs::copy_file(e.path(), root / "project" / e.path().filename());
        WriteFileBytes(root / "victim" / "thesis.doc", kVictimBytes);
        return root;
    }

    struct Said {
        std::string open, save, engine;
        bool opened = false, modified = false;
        int exit = 0;
    };
    // The open and a save as the workbench makes them (every question answered Yes but the
    // question about links out of the folder, answered `linkAnswer`), then the engine.
    Said Run(const fs::path& dir, int32_t linkAnswer, bool engine = true) {
        Said said;
        ScopedRecordingUi ui;
        ui.msgBoxAnswers.assign(50, vbYes);
        ui.msgBoxAnswerer = [&](const std::string& prompt, int32_t) {
            return prompt.find(Str(2797)) != std::string::npos ? linkAnswer : 0;
        };
        said.opened = OpenProjectFile((dir / "TOWN.PRO").string());
        for (const auto& m : ui.messages) said.open += m.prompt + "\n";
        ui.messages.clear();
        if (said.opened) {
            ProjectModified = true;
            SaveProject();
            said.modified = ProjectModified;
        }
        for (const auto& m : ui.messages) said.save += m.prompt + "\n";
        if (!engine) return said;
        fs::remove(dir / "$$");
        said.exit = qorsim::RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "TOWN.RPT", "$$"});
        for (const char* f : {"TOWN.RPT", "$$"})
            if (fs::is_regular_file(dir / f)) said.engine += ReadFileBytes(dir / f);
        ResetModelState();
        ResetAppObject();
        return said;
    }

    // The sample's results (as calculated before anything was linked) opened as File > Open
    // opens a results file: looked at, then opened with its map's files.
    struct ResultsSaid {
        std::string said;
        bool opened = false;
        std::string con, phf;  // the names the open kept
    };
    ResultsSaid OpenResultsFile(const fs::path& dir) {
        WriteFileBytes(dir / "RESULTS.OUT", ReadFileBytes(Calculated() / "TOWN.OUT"));
        ResultsSaid r;
        ScopedRecordingUi ui;
        ui.msgBoxAnswers.assign(50, vbYes);
        if (CheckResultsBeforeOpen((dir / "RESULTS.OUT").string())) {
            AppObject().Files().SetPath(dir.string());
            AppObject().Files().OUTfile = "RESULTS.OUT";
            OpenResults(false);
        }
        r.opened = AppObject().Status == 2;
        r.con = AppObject().Files().CONfile;
        r.phf = AppObject().Files().PHFfile;
        for (const auto& m : ui.messages) r.said += m.prompt + "\n";
        ResetModelState();
        ResetAppObject();
        return r;
    }
};

TEST_P(StoredLinkSweep, ALinkOutOfTheFolderIsToldAskedAndRefusedOneWithinWorks) {
    const LinkedFile& file = LinkedFiles()[GetParam()];
    const std::string name = FolderName(file);
    SCOPED_TRACE(file.name);
    for (const LinkForm& form : LinkForms()) {
        SCOPED_TRACE(form.what);
        const fs::path root = MakeRoot();
        if (file.prepare) file.prepare(root / "project");
        form.make(root, name);
        const fs::path dir = root / (form.alias ? "alias" : "project");
        const bool out = !form.outside.empty();
        const std::string leadsTo =
            out ? (fs::canonical(root) / (form.outside + (form.outside.back() == '.' ? name : ""))).string()
                : "";
        const auto outside = OutsideProject(root);
        // The folder outside that the link leads into (the victim's, or the sibling's).
        const fs::path away = root / (out ? fs::path(form.outside).begin()->string() : std::string("victim"));
        Watch victim(away), above(root);
        ASSERT_TRUE(victim.Working() && above.Working());

        const Said said = Run(dir, vbNo);
        const std::string all = said.open + said.save + said.engine;
        // Nothing outside the folder is written, made or removed.
        for (const std::string& event : victim.Events())
            EXPECT_EQ(event.rfind("read ", 0), 0u) << event << "\n" << all;
        for (const std::string& event : above.Events())
            EXPECT_TRUE(event.rfind("read ", 0) == 0 || event.find(" project ") != std::string::npos ||
                        event.find(" alias ") != std::string::npos)
                << event;
        EXPECT_EQ(OutsideProject(root), outside) << all;

        const std::string toldLine = name + " -> " + leadsTo;
        if (!out) {
            // Within the folder: read and written through, without a word about links.
            EXPECT_EQ(all.find("outside the project folder"), std::string::npos) << all;
            EXPECT_EQ(all.find(Str(2796)), std::string::npos) << all;
            if (file.engineReads) {
                EXPECT_EQ(said.exit, 0) << all;
            }
            if (file.saved) {
                EXPECT_TRUE(said.opened) << all;
                EXPECT_TRUE(fs::is_symlink(root / "project" / name)) << all;
                EXPECT_FALSE(said.modified) << all;
            }
        } else {
            // Told with where it leads; a project file that is no file is told as the open
            // fails on it.
            if (file.told && (said.opened || form.there)) {
                EXPECT_NE(said.open.find(Str(2796)), std::string::npos) << said.open;
                EXPECT_NE(said.open.find(toldLine), std::string::npos) << toldLine << "\n" << said.open;
            } else if (file.told) {
                EXPECT_NE(said.open.find(name), std::string::npos) << said.open;
            }
            if (file.saved && said.opened && form.there) {
                EXPECT_NE(said.save.find(Str(2797) + "\r\n   " + toldLine), std::string::npos)
                    << toldLine << "\n" << said.save;
                EXPECT_TRUE(said.modified) << "No keeps the changes of the file unsaved";
            }
            if (file.engineReads) {
                EXPECT_NE(said.exit, 0) << said.engine;
                EXPECT_NE(said.engine.find(name + " leads outside the project folder through a symbolic link, to " +
                                           leadsTo),
                          std::string::npos)
                    << said.engine;
            }
        }
        if (file.engineWrites) {
            // The engine writes through no link, within the folder or out of it: refused, named.
            EXPECT_NE(said.exit, 0) << said.engine;
            EXPECT_NE(said.engine.find("symbolic link"), std::string::npos) << said.engine;
        }

        if (file.resultsRead) {
            // The results name the file beside them: read within the folder, told and not read
            // through a link out of it.
            SCOPED_TRACE("the results opened");
            Watch reading(root / "victim");
            const ResultsSaid results = OpenResultsFile(dir);
            for (const std::string& event : reading.Events()) ADD_FAILURE() << event << "\n" << results.said;
            if (!out) {
                EXPECT_TRUE(results.opened) << results.said;
                EXPECT_EQ(results.said.find(Str(2794)), std::string::npos) << results.said;
            } else {
                EXPECT_NE(results.said.find(Str(2794) + "\r\n   " + toldLine), std::string::npos)
                    << toldLine << "\n" << results.said;
                // Without its coordinates the results do not open; without the others they do,
                // and the name of the file not read is let go.
                EXPECT_EQ(results.opened, name != "TOWN.XY") << results.said;
                if (name == "TOWN.XY") {
                    EXPECT_NE(results.said.find(Str(1536)), std::string::npos) << results.said;
                }
                if (name == "TOWN.CON") {
                    EXPECT_EQ(results.con, "");
                }
                if (name == "TOWN.PHF") {
                    EXPECT_EQ(results.phf, "");
                }
            }
        }

        // Yes writes the file where its link leads, in place, and nothing beside it there.
        if (!out || !form.there || !file.saved || !said.opened) continue;
        SCOPED_TRACE("answered Yes");
        const auto victimNames = Snapshot(away);
        Watch again(away);
        const Said yes = Run(dir, vbYes, false);
        EXPECT_NE(yes.save.find(Str(2797)), std::string::npos) << yes.save;
        EXPECT_FALSE(yes.modified) << yes.save;
        for (const std::string& event : again.Events())
            EXPECT_TRUE(event.rfind("read ", 0) == 0 || event.find(" V." + name + " ") != std::string::npos)
                << event << "\n"
                << yes.save;
        auto after = Snapshot(away);
        EXPECT_EQ(after.size(), victimNames.size()) << yes.save;
        for (const auto& [n, bytes] : victimNames) EXPECT_TRUE(after.count(n)) << n;
        EXPECT_TRUE(fs::is_symlink(root / "project" / name));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StoredLinkSweep, ::testing::Range<std::size_t>(0, LinkedFiles().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = LinkedFiles()[info.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
