// The names of a project folder that are no plain file of their own, through the real open, save
// and run, with what the system saw touched as the judge.
//
// Every file of a calculated project (the project's and section files, its settings file, the
// engine's settings, results, hydraulics, report and status, the backups of an earlier save)
// given a second name outside the folder (a hard link): the open tells each file of the project
// (one it reads, and the engine's settings) that a save or a run writes; after a save and a run with a
// changed setting, the other name holds the bytes it held and the system saw nothing written into that file.
//
// Every file the open reads, made a FIFO, a socket, a device or a folder: the open tells it by
// name (never waiting on it), and the save leaves it as it is.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../calc/results_engine_util.h"
#include "calc/engine_settings.h"
#include "engine/run.h"
#include "files/folder_watch.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/partial_file.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// The sample calculated once, saved once (its settings file and backups made), calculated
// again: every file a project folder holds after a day's work.
const fs::path& Worked() {
    static const fs::path dir = [] {
        const fs::path d = CalculatedSample("kinds-sample");
        SweepSettingsHooks hooks;
        ScopedRecordingUi ui;
        ui.msgBoxAnswers.assign(20, vbYes);
        EXPECT_TRUE(OpenProjectFile((d / "TOWN.PRO").string())) << ui.AllPrompts();
        ProjectModified = true;
        EXPECT_TRUE(SaveProject()) << ui.AllPrompts();
        EXPECT_EQ(qorsim::RunProgram({"qorsim", (d / "TOWN.PRO").string(), "$", "$$"}), qorsim::kRunOk);
        ResetModelState();
        ResetAppObject();
        return d;
    }();
    return dir;
}

// A fresh copy of it as root/project.
fs::path MakeProject(const fs::path& root) {
    fs::create_directories(root / "project");
    for (const auto& e : fs::directory_iterator(Worked()))
        if (e.is_regular_file()) fs::copy_file(e.path(), root / "project" / e.path().filename());
    return root / "project";
}

std::string Said(const RecordingUi& ui) {
    std::string all;
    for (const auto& m : ui.messages) all += m.prompt + "\n";
    return all;
}

// The open as File > Open makes it; what it said.
std::string Open(const fs::path& dir, bool& opened) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers.assign(40, vbYes);
    ResetModelState();
    ClearModel();
    ProjectView() = ProjectViewSettings{};
    opened = OpenProjectFile((dir / "TOWN.PRO").string());
    return Said(ui);
}

// A save of the open project, changed; then (run) the calculation dialog's OK with a setting
// changed and the engine's run, as Calculate > Start makes them. What they said.
std::string SaveAndRun(const fs::path& dir, bool run = true) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers.assign(40, vbYes);
    ProjectModified = true;
    SaveProject();
    if (!run) return Said(ui);
    EngineIniFields fields = SweepDialogFields();
    ReadEngineIniFile(fields);
    fields.MaxIt = fields.MaxIt == "41" ? "42" : "41";
    WriteEngineIni("QORSIM.INI", "NORM", fields);
    std::string said = Said(ui);
    qorsim::RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"});
    return said + ReadFileBytes(dir / "$");
}

class FolderFileKinds : public SectionFileTest {
protected:
    SweepSettingsHooks hooks_;
};

// The names of the folder the open reads (opened while it ran and there before it), and those a
// save or a run writes, as the system saw them.
struct Touched {
    std::set<std::string> read, written;
};
Touched TouchedNames() {
    const fs::path root = MakeTempDir("kinds-touched");
    const fs::path dir = MakeProject(root);
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir)) before.insert(e.path().filename().string());
    Touched t;
    Watch watch(dir);
    bool opened = false;
    Open(dir, opened);
    EXPECT_TRUE(opened);
    for (const std::string& e : watch.Events()) {
        const std::string name = e.substr(e.find(' ') + 1, e.rfind(' ') - e.find(' ') - 1);
        if (e.rfind("read ", 0) == 0 && before.count(name)) t.read.insert(name);
    }
    SaveAndRun(dir);
    for (const std::string& e : watch.Events()) {
        const std::string name = e.substr(e.find(' ') + 1, e.rfind(' ') - e.find(' ') - 1);
        if (e.rfind("CHANGE ", 0) == 0 && before.count(name)) t.written.insert(name);
    }
    return t;
}

TEST_F(FolderFileKinds, AFileWithASecondNameIsToldAndTheOtherNameKeepsItsBytes) {
    const Touched touched = TouchedNames();
    ASSERT_TRUE(touched.read.count("TOWN.BAS") && touched.written.count("TOWN.BAS"));
    ASSERT_TRUE(touched.written.count("QORSIM.INI") && touched.written.count("TOWN.OUT"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Worked())) names.push_back(e.path().filename().string());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path root = MakeTempDir("kinds-linked");
        const fs::path dir = MakeProject(root);
        fs::create_directories(root / "elsewhere");
        const fs::path other = root / "elsewhere" / name;
        fs::create_hard_link(dir / name, other);
        const std::string bytes = ReadFileBytes(other);
        Watch file(other);
        ASSERT_TRUE(file.Working());

        bool opened = false;
        const std::string open = Open(dir, opened);
        ASSERT_TRUE(opened) << open;
        // Told, with its name, when a save or a run writes it and it is the project's: the open
        // reads it, or it holds the engine's settings (which the calculation dialog reads).
        const bool toTell = (touched.read.count(name) || name == "QORSIM.INI") && touched.written.count(name);
        const std::size_t told = open.find(Str(2586));
        EXPECT_EQ(told != std::string::npos, toTell) << open;
        if (toTell && told != std::string::npos) {
            EXPECT_NE(open.find("\r\n   " + name, told), std::string::npos) << open;
        }
        const std::string later = SaveAndRun(dir);
        // Nothing written into the file by any of its names; the name outside holds its bytes.
        for (const std::string& e : file.Events()) {
            const uint32_t mask = uint32_t(std::stoul(e.substr(e.rfind(' ') + 1)));
            EXPECT_EQ(mask & uint32_t(IN_MODIFY | IN_CLOSE_WRITE), 0u) << e << "\n" << later;
        }
        EXPECT_EQ(ReadFileBytes(other), bytes) << later;
        // The record of the program's own files is never written over a file of the user's:
        // it stays the other name's.
        if (touched.written.count(name) && name != kOwnFilesRecord) {
            EXPECT_FALSE(fs::equivalent(dir / name, other)) << "written, yet still the other name's file";
        }
    }
}

// The kinds of node a name may stand for besides a file; false when this user cannot make it.
enum class NodeKind { kFifo, kSocket, kDevice, kFolder };

bool MakeNode(const fs::path& at, NodeKind kind) {
    fs::remove(at);
    switch (kind) {
        case NodeKind::kFifo:
            return ::mkfifo(at.c_str(), 0644) == 0;
        case NodeKind::kSocket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (fd < 0 || at.string().size() >= sizeof address.sun_path) return false;
            std::strcpy(address.sun_path, at.c_str());
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
        case NodeKind::kDevice:
            // The null device's numbers: reading or writing it harms nothing, were it done.
            return ::mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
        case NodeKind::kFolder:
            return fs::create_directory(at);
    }
    return false;
}

mode_t TypeOf(const fs::path& at) {
    struct stat st {};
    return ::lstat(at.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST_F(FolderFileKinds, EveryFileTheOpenReadsIsToldWhenItIsNoRegularFile) {
    const Touched touched = TouchedNames();
    ASSERT_TRUE(touched.read.count("TOWN.PRO") && touched.read.count("TOWN.ini"));
    const std::pair<NodeKind, const char*> kinds[] = {{NodeKind::kFifo, "a FIFO"},
                                                      {NodeKind::kSocket, "a socket"},
                                                      {NodeKind::kDevice, "a device"},
                                                      {NodeKind::kFolder, "a folder"}};
    for (const std::string& name : touched.read) {
        for (const auto& [kind, what] : kinds) {
            SCOPED_TRACE(name + " as " + what);
            const fs::path root = MakeTempDir("kinds-node");
            const fs::path dir = MakeProject(root);
            if (!MakeNode(dir / name, kind)) {
                // Only the administrator makes a device.
                std::cout << "[ SKIPPED  ] " << name << " as " << what << ": " << std::strerror(errno)
                          << "\n";
                continue;
            }
            const mode_t type = TypeOf(dir / name);
            bool opened = false;
            const std::string open = Open(dir, opened);
            EXPECT_NE(open.find(name), std::string::npos) << "not told: " << open;
            if (opened) SaveAndRun(dir, false);
            EXPECT_EQ(TypeOf(dir / name), type) << "not left as it was";
        }
    }
}

}  // namespace
}  // namespace pelmo::test
