// The journal of a save: whatever its text, the reader takes only bare names of the project's
// own files, gives a reason for what it refuses, and what it takes reads back the same from its
// own text; the open's mending, answered Yes to every question, changes nothing outside the
// project folder and writes nothing through a link.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/save_journal.h"
#include "fuzz_support.h"
#include "platform/fs.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVictim = "the user's own file, outside the project\r\n";

std::string Whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void CheckNames(const SaveJournal& journal) {
    if (journal.entries.size() > kMaxJournalFiles) fuzz::Fail("a journal longer than a save writes was read");
    for (const JournalEntry& e : journal.entries) {
        if (e.target.empty()) fuzz::Fail("a file without a name was read");
        for (const std::string* name :
             {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
            if (name->find('/') != std::string::npos || name->find('\\') != std::string::npos ||
                name->find("..") != std::string::npos)
                fuzz::Fail("a name outside the folder was read", *name);
            // As the system will receive it: the project "F" holds no escape, so no name may.
            else if (!name->empty() && StoredNameFaultOf(*name) != StoredNameFault::kNone)
                fuzz::Fail("a name the system would receive otherwise was read", *name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    const std::string text = fuzz::Text(data, size);
    std::string why;
    const std::optional<SaveJournal> journal = ParseSaveJournal(text, "F.PRO.SAVING", why);
    if (journal) {
        CheckNames(*journal);
        std::string again;
        const std::optional<SaveJournal> back =
            ParseSaveJournal(SaveJournalText(*journal), "F.PRO.SAVING", again);
        if (!back || *back != *journal)
            fuzz::Fail("a journal read does not read back from its own text", again);
    } else if (why.empty()) {
        fuzz::Fail("a journal was refused without a reason");
    }

    // A project folder with the save's files, and a file outside it that a link in it names.
    const fs::path project = fuzz::Folder();
    const fs::path outside = project.parent_path().parent_path() / "outside-journal";
    std::error_code ec;
    fs::remove_all(outside, ec);
    fs::create_directories(outside);
    std::ofstream(outside / "LINKED.BAS", std::ios::binary) << kVictim;
    fs::create_symlink(outside / "LINKED.BAS", project / "LINKED.BAS", ec);
    // The project file names the basic data, so that a journal naming it is acted on.
    fuzz::WriteProjectFile("F.PRO", "F.BAS\r\n");
    fuzz::WriteProjectFile("F.BAS", "bas\r\n");
    fuzz::WriteProjectFile("~F.BAS.TMP", "new bas\r\n");
    fuzz::WriteProjectFile("F.PRO.SAVING", text);
    auto* ui = dynamic_cast<RecordingUi*>(&Ui());
    if (ui) ui->msgBoxAnswers = {vbYes, vbYes, vbYes};
    MendUnfinishedSave((project / "F.PRO").string());
    if (ui) ui->msgBoxAnswers.clear();
    if (Whole(outside / "LINKED.BAS") != kVictim) fuzz::Fail("a file outside the project folder changed");
    if (!fs::is_symlink(project / "LINKED.BAS") ||
        fs::read_symlink(project / "LINKED.BAS") != outside / "LINKED.BAS")
        fuzz::Fail("a link in the project folder changed");
    std::size_t outsideFiles = 0;
    for (const auto& entry : fs::directory_iterator(outside, ec)) {
        (void)entry;
        ++outsideFiles;
    }
    if (outsideFiles != 1) fuzz::Fail("a file appeared outside the project folder");
    return 0;
}
