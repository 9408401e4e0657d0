#pragma once
// Folders laid out for a save with a journal, the save cut short before any of its steps, and
// what a folder holds, for the tests of the journal and of the mending at the next open.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/save_journal.h"
#include "files/section_io.h"
#include "platform/partial_file.h"
#include "support/test_env.h"

namespace pelmo::test {

namespace fs = std::filesystem;

// Every file below root (the `under` folder alone when given): its contents, or where a link
// leads.
inline std::map<std::string, std::string> Snapshot(const fs::path& root, const std::string& under = "") {
    std::map<std::string, std::string> files;
    if (!fs::exists(root / under)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root / under)) {
        const std::string name = e.path().lexically_relative(root).string();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = ReadFileBytes(e.path());
        else if (!e.is_directory())
            files[name] = "(special)";
    }
    return files;
}

// Every file below root but those of the project folder and the second names ("other/") of
// files of the project folder, which change with them.
inline std::map<std::string, std::string> Outside(const fs::path& root) {
    std::map<std::string, std::string> files = Snapshot(root);
    std::erase_if(files, [](const auto& f) {
        return f.first.rfind("project/", 0) == 0 || f.first.rfind("other/", 0) == 0;
    });
    return files;
}

// Each byte as the program's byte escape of a system name (platform/fs.h): 0x81 and its two
// digits. A name so written reaches the system as those bytes, "/" and NUL included.
inline std::string Escaped(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        text += '\x81';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// The file's bytes, "" when there is none.
inline std::string BytesOf(const fs::path& path) {
    return fs::is_regular_file(path) ? ReadFileBytes(path) : std::string();
}

// The project file before the save and as the save writes it: the files they name are the
// only ones a journal of the project may name.
constexpr const char* kOldPro = ";old\r\nA.BAS\r\nA.XY\r\nA.WQI\r\nA.STF\r\n";
constexpr const char* kNewPro = ";new\r\nA.BAS\r\nA.XY\r\nA.PAT\r\nA.WQI\r\nA.STF\r\n";

// A folder laid out for a save, and the save's files.
struct Layout {
    const char* what;
    std::function<void(const fs::path& root)> make;
    std::function<std::vector<SectionFileWrite>(const fs::path& root)> writes;
};

// A backup an earlier save of the program's made.
inline void WriteOwnBackup(const fs::path& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
    NoteOwnFile(path.string());
}

inline SectionFileWrite Write(const fs::path& root, const char* temp, const char* name, const char* backup,
                              const std::string& contents, bool keepBackup = false) {
    SectionFileWrite w{(root / "project").string(), temp, name, backup, contents};
    w.keepBackup = keepBackup;
    return w;
}

inline const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"a project file, files with and without a backup, a new file, a file saved as it was",
         [](const fs::path& root) {
             fs::create_directories(root / "project");
             WriteFileBytes(root / "project/A.PRO", kOldPro);
             WriteFileBytes(root / "project/A.BAS", "old bas\r\n");
             WriteOwnBackup(root / "project/BAS.BAK", "older bas\r\n");
             WriteFileBytes(root / "project/A.XY", "old xy\r\n");
             WriteFileBytes(root / "project/A.WQI", "same wqi\r\n");
             WriteOwnBackup(root / "project/WQI.BAK", "older wqi\r\n");
             WriteFileBytes(root / "project/notes.txt", "the user's own\r\n");
         },
         [](const fs::path& root) {
             return std::vector<SectionFileWrite>{
                 Write(root, "~TMP.PRO", "A.PRO", "", kNewPro),
                 Write(root, "~TMP.BAS", "A.BAS", "BAS.BAK", "new bas\r\n"),
                 Write(root, "~TMP.XY", "A.XY", "XY.BAK", "new xy\r\n"),
                 Write(root, "~TMP.PAT", "A.PAT", "PAT.BAK", "new pat\r\n"),
                 Write(root, "~TMP.WQI", "A.WQI", "WQI.BAK", "same wqi\r\n")};
         }},
        {"a file with a second name elsewhere, written in place, with and without a backup",
         [](const fs::path& root) {
             fs::create_directories(root / "project");
             fs::create_directories(root / "other");
             WriteFileBytes(root / "project/A.BAS", "old bas\r\n");
             fs::create_hard_link(root / "project/A.BAS", root / "other/SAME.BAS");
             WriteOwnBackup(root / "project/BAS.BAK", "older bas\r\n");
             WriteFileBytes(root / "project/A.PRO", kOldPro);
             fs::create_hard_link(root / "project/A.PRO", root / "other/SAME.PRO");
         },
         [](const fs::path& root) {
             return std::vector<SectionFileWrite>{Write(root, "~TMP.PRO", "A.PRO", "", kNewPro),
                                                  Write(root, "~TMP.BAS", "A.BAS", "BAS.BAK", "new bas\r\n")};
         }},
        {"a file reached through a link, and a kept backup",
         [](const fs::path& root) {
             fs::create_directories(root / "project");
             fs::create_directories(root / "real");
             WriteFileBytes(root / "real/REAL.XY", "old xy\r\n");
             fs::create_symlink("../real/REAL.XY", root / "project/A.XY");
             WriteOwnBackup(root / "project/XY.BAK", "older xy\r\n");
             WriteFileBytes(root / "project/A.STF", "old stf\r\n");
             WriteOwnBackup(root / "project/STF.BAK", "opened stf\r\n");
             WriteFileBytes(root / "project/A.PRO", kOldPro);
         },
         [](const fs::path& root) {
             // The user let the save write through the link out of the folder.
             SectionFileWrite linked = Write(root, "~TMP.XY", "A.XY", "XY.BAK", "new xy\r\n");
             linked.throughLink = true;
             return std::vector<SectionFileWrite>{
                 Write(root, "~TMP.PRO", "A.PRO", "", kNewPro), linked,
                 Write(root, "~TMP.STF", "A.STF", "STF.BAK", "new stf\r\n", true)};
         }},
    };
    return layouts;
}

struct CutShort {};

inline std::string JournalOf(const fs::path& root) {
    return SaveJournalPath((root / "project/A.PRO").string());
}

// The layout made in root and its save cut short before step `cut` (never when 0); the
// number of steps it took.
inline int32_t SaveCutAt(const Layout& layout, const fs::path& root, int32_t cut) {
    layout.make(root);
    int32_t steps = 0;
    SaveStepHook() = [&steps, cut](int32_t step) {
        steps = step;
        if (step == cut) throw CutShort{};
    };
    try {
        EXPECT_TRUE(SaveSectionFiles(layout.writes(root), JournalOf(root)));
    } catch (const CutShort&) {
    }
    SaveStepHook() = nullptr;
    return steps;
}

}  // namespace pelmo::test
