/*
 * Gives each input a clean workbench and turns wrong behaviour into an abort. One environment per
 * process, made on first use, holds the private folders, the sample network's bytes and the
 * recorder of message boxes. A target calls NewProject first, which empties the project folder and
 * resets the model, then writes its file, reads it and runs the checks. A failed check ends in
 * Fail, which does not return, so the code after it can rely on the condition.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/bas_file.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"

namespace fs = std::filesystem;

namespace pelmo::fuzz {

namespace {

// Records the messages of one input only, so that memory stays flat over a campaign.
RecordingUi& Ui() {
    // Allocated once and not deleted, so the installed port stays valid while static objects are
    // destroyed at exit.
    static RecordingUi* ui = [] {
        auto* made = new RecordingUi;
        InstallUi(made);
        return made;
    }();
    return *ui;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The private folders, made once per process; removed at exit.
struct Environment {
    fs::path root, project;
    std::string baseBas, baseXy;
    Environment() {
        const char* tmp = std::getenv("TMPDIR");
        fs::path base = tmp && *tmp ? tmp : (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
        // The process id keeps fuzzing jobs that run side by side out of each other's folders.
        root = base / ("pelmo-fuzz-" + std::to_string(getpid()));
        fs::create_directories(root / "home");
        fs::create_directories(root / "config");
        fs::create_directories(root / "machine");
        project = root / "project";
        fs::create_directories(project);
        // Home and configuration paths point into the private root before a target touches the
        // model, so settings are not read from or written to the user's own.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("PELMO_MACHINE_DIR", (root / "machine").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        // Read once into memory; LoadBaseNetwork writes these bytes out anew for each input that
        // needs them.
        baseBas = ReadWhole(fs::path(PELMO_SAMPLE_DIR) / "TOWN.BAS");
        baseXy = ReadWhole(fs::path(PELMO_SAMPLE_DIR) / "TOWN.XY");
        if (baseBas.empty() || baseXy.empty()) {
            std::fprintf(stderr, "fuzz: the sample network is missing in %s\n", PELMO_SAMPLE_DIR);
            std::abort();
        }
        Ui();
    }
    ~Environment() {
        // The error code keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Environment& Env() {
    static Environment env;
    return env;
}

// Leaves the folder's files and the recorded messages alone: CheckSaveAndReopen needs the saved
// files to outlive the reset.
void ResetModel() {
    ResetModelState();
    ResetAppObject();
    SetRegional(RegionalSymbols{".", ",", ".", ","});
    AppObject().Name = "Pelmo fuzz";
    AppObject().Files().SetPath(Env().project.string());
}

}  // namespace

std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> parts(count);
    const std::string text = Text(data, size);
    size_t start = 0;
    // The last part runs to the end and keeps its zero bytes. With count 2, "a\0b\0c" gives "a"
    // and "b\0c"; with count 3, "a\0b" gives "a", "b" and an empty part, since start becomes 4,
    // past the size of 3.
    for (size_t i = 0; i < count && start <= text.size(); ++i) {
        size_t end = i + 1 == count ? text.size() : text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        parts[i] = text.substr(start, end - start);
        start = end + 1;
    }
    return parts;
}

void NewProject() {
    Environment& env = Env();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(env.project, ec)) fs::remove_all(entry.path(), ec);
    ResetModel();
    ClearMessages();
}

const std::string& Folder() {
    static const std::string folder = Env().project.string() + "/";
    return folder;
}

void WriteProjectFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(Env().project / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadProjectFile(const std::string& name) {
    return ReadWhole(Env().project / name);
}

void LoadBaseNetwork() {
    Environment& env = Env();
    WriteProjectFile("BASE.BAS", env.baseBas);
    WriteProjectFile("BASE.XY", env.baseXy);
    clsFiles& files = AppObject().Files();
    files.BASfile = "BASE.BAS";
    files.XYfile = "BASE.XY";
    // Compared with the count so far, not with zero, so that earlier messages are not blamed on
    // the sample.
    const size_t before = MessagesShown();
    if (ReadBasFile(files.BASfile) != kBasReadOk || MessagesShown() != before)
        Fail("the sample network does not read", LastMessages());
}

size_t MessagesShown() {
    return Ui().messages.size();
}

std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const RecordingUi::Message& m : Ui().messages) texts.push_back(m.prompt + "\n" + m.title);
    return texts;
}

std::string LastMessages() {
    return Ui().AllPrompts();
}

void ClearMessages() {
    Ui().Clear();
}

// Control bytes and zero bytes shown as \xHH, so that the whole detail prints.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The loop variable is unsigned, so bytes from 128 up pass unchanged instead of counting
        // as negative. Byte 7 becomes \x07, and a zero byte no longer cuts the %s output short.
        if ((c < 32 && c != '\n') || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

void Fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "\n==== FINDING: %s\n%s\n", what.c_str(), Printable(detail).c_str());
    std::fflush(stderr);
    std::abort();
}

void CheckConsistent(const char* when) {
    const std::vector<std::string> problems = CheckModelConsistency();
    if (problems.empty()) return;
    std::string detail;
    for (const std::string& p : problems) detail += p + "\n";
    Fail(std::string("inconsistent model ") + when, detail);
}

void CheckSaveAndReopen(const SectionKind& kind) {
    // Taken before the save, so that a save which alters the model shows up as a difference later.
    const std::string read = kind.snapshot();
    const size_t before = MessagesShown();
    if (!kind.save()) Fail("the save of a model read without a message failed", LastMessages());
    if (MessagesShown() != before) Fail("the save of a model read without a message spoke", LastMessages());
    auto files = [&] {
        std::string bytes;
        for (const std::string& name : kind.fileNames)
            bytes += "--- " + name + ":\n" + ReadProjectFile(name) + "\n";
        return bytes;
    };
    const std::string saved = files();
    // Without this reset, values left from the first read could hide data that the saved file
    // lacks.
    ResetModel();
    ClearMessages();
    if (!kind.reopen()) Fail("the saved file does not reopen whole", LastMessages() + "\n" + saved);
    CheckConsistent("after a save and a reopen");
    const std::string reopened = kind.snapshot();
    if (reopened != read)
        Fail("the model after a save and a reopen differs from the model read",
             "--- read:\n" + read + "\n--- reopened:\n" + reopened + "\n" + saved);
    // Saves the reopened model over the same files. Comparing bytes also catches drift in what the
    // snapshot does not describe.
    if (!kind.save()) Fail("the second save failed", LastMessages());
    const std::string savedAgain = files();
    if (savedAgain != saved)
        Fail("a second save changes the file", "--- first:\n" + saved + "\n--- second:\n" + savedAgain);
}

}  // namespace pelmo::fuzz
