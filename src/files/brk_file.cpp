#include "files/brk_file.h"

#include <algorithm>
#include <unordered_set>

#include "files/bas_problems.h"
#include "files/file_keywords.h"
#include "files/file_paths.h"
#include "files/project.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {
const std::string kRule = ";" + std::string(72, '=');

// A closable pipe listed under a section's line, where it was read.
struct SectionValveLine {
    int32_t item = 0;  // the section's entry
    int32_t number = 0;
    std::string name;
};
// The closable pipes the last ReadBrkItems read under its section lines.
std::vector<SectionValveLine>& ValveLines() {
    static std::vector<SectionValveLine> lines;
    return lines;
}
// How the last ReadBrkItems found the file's end: at the end mark, or where the lines ran out
// after the head given (told once the whole file is taken).
struct BrkEnd {
    bool endMark = false;
    std::string lastHead;
};
BrkEnd& LastEnd() {
    static BrkEnd end;
    return end;
}

bool RefuseBrkLine(int32_t lineNumber, const std::string& line, int32_t reason) {
    SetProgressVisible(false, "");
    ReportLineRefusal(lineNumber, 1661, 1669, AppObject().Files().BRKfile, line, reason);
    SetStatusText(Str(1663), 1);
    return false;
}

// The closable pipes that bound the section holding the pipe, as the sections last determined
// give them; none when they cannot be found.
std::vector<std::string> SectionValves(const std::string& pipe) {
    std::vector<std::string> names;
    if (!Model || !Model->Links().Exists(pipe)) return names;
    LabelCollection& ends = Model->Links().Item(pipe)->Nodes();
    if (ends.Count() < 1) return names;
    const std::string section = Model->Sections().GetSectionName(ends.Item(1));
    if (section.empty()) return names;
    for (const auto& c : Model->Sections().Item(section)->Connections())
        names.push_back(CleanString(c->Label(), false));
    return names;
}

// Each closable pipe listed under a section's line is one the section has, once: another
// would be passed over by the analysis and lost at the next save. (Those not listed are the
// sections' own, which the save writes.)
bool SectionValvesListed(const std::vector<std::string>& lines) {
    int32_t item = 0;
    std::vector<std::string> valves;
    std::unordered_set<std::string> listed;
    for (const SectionValveLine& v : ValveLines()) {
        if (v.item != item) {
            item = v.item;
            valves = SectionValves(CleanString(ReliabilityItems(item).Name.str(), false));
            listed.clear();
        }
        if (valves.empty()) continue;  // the sections could not be laid out: nothing to judge by
        const std::string& line = lines[std::size_t(v.number - 1)];
        const bool known = std::any_of(valves.begin(), valves.end(),
                                       [&](const std::string& name) { return EqualsNoCase(name, v.name); });
        if (!known) return RefuseBrkLine(v.number, line, kReasonNotOfSection);
        if (!listed.insert(UCase(v.name)).second) return RefuseBrkLine(v.number, line, kReasonListedTwice);
    }
    return true;
}

}  // namespace

bool ReadBrkItems(const std::vector<std::string>& lines) {
    Ui().SetMousePointer(vbHourglass);
    SetStatusText(Str(1831), 0);
    ReliabilityItemCount = 0;
    ReliabilityItems.ReDim(0, 0);
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    const int32_t total = int32_t(lines.size());
    // The closable pipes of a section follow its line, one a line: the writer makes them from
    // the network's sections, the reader passes over them.
    bool valves = false, ended = false;
    std::string lastHead;
    LastEnd() = {};
    std::unordered_set<std::string> listed;
    ValveLines().clear();
    const auto refuse = RefuseBrkLine;
    for (int32_t lineNumber = 1; lineNumber <= total; ++lineNumber) {
        SetProgressValue(lineNumber, total);
        const std::string& line = lines[std::size_t(lineNumber - 1)];
        SplitLine(line, words, count, comment, false);
        if (count == 0) continue;
        // What stands after the end mark is no data of the file: the save would leave it out.
        if (ended) return refuse(lineNumber, line, kReasonAfterEnd);
        const bool head = WordHasHead(words(1), kBrkHead);
        ended = !head && WordHasHead(words(1), kEndMark);
        if (head || ended) {
            // A head the reader takes by its start, written otherwise, a save writes in full.
            if (head ? !HeadInFull(line, kBrkHeadsInFull[0]) && !HeadInFull(line, kBrkHeadsInFull[1])
                     : !HeadInFull(line, kEndWritten))
                return refuse(lineNumber, line, kReasonHeadNotInFull);
            if (head) lastHead = words(1);
            valves = false;
            continue;
        }
        if (HoldsDecimalComma(line)) return refuse(lineNumber, line, kReasonDecimalComma);
        if (count == 1 && valves) {
            ValveLines().push_back({ReliabilityItemCount, lineNumber, CleanString(words(1), false)});
            continue;
        }
        const std::string kind = UCase(words(1));
        // Any other line would be lost at the next save.
        if (count != 2 || (kind != "PIPE" && kind != "SECTION"))
            return refuse(lineNumber, line, kReasonUnknownLine);
        const std::string name = CleanString(words(2), false);
        if (FindLinkIndex(name) < 1) {
            // A link the network's read left out, and told why: the file is not read whole, and
            // kept as it is, without a word more.
            if (BasLinkLeftOut(UCase(name))) {
                SetProgressVisible(false, "");
                Ui().SetMousePointer(vbDefault);
                return false;
            }
            return refuse(lineNumber, line, kReasonUnknownLink);
        }
        // The list's window keeps a link once.
        if (!listed.insert(UCase(name)).second) return refuse(lineNumber, line, kReasonListedTwice);
        valves = kind == "SECTION";
        // Sections are known by their links' names: with two links of one name (told as the
        // network was read) they cannot be laid out, and a save would lose the valves.
        if (valves && LinkIndexSharesKeys()) {
            if (!BasLinksNamedTwice()) return refuse(lineNumber, line, kReasonSectionsBlocked);
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            return false;
        }
        ++ReliabilityItemCount;
        ReliabilityItems.ReDimPreserve(0, ReliabilityItemCount);
        ReliabilityItem& item = ReliabilityItems(ReliabilityItemCount);
        item.Name = words(2);
        item.IsSection = valves;
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    LastEnd() = {ended, lastHead};
    return true;
}

bool ReadBrkFile(const std::vector<std::string>& lines) {
    if (!ReadBrkItems(lines)) return false;
    // The sections are laid out only where there are links of one name each.
    if (!LinkIndexSharesKeys()) {
        DetermineSections();
        if (!SectionValvesListed(lines)) return false;
    }
    NoteReadEnd(AppObject().Files().BRKfile, LastEnd().endMark, int32_t(lines.size()), LastEnd().lastHead);
    return true;
}

bool ReadBrkFile() {
    const clsFiles& files = AppObject().Files();
    std::vector<std::string> lines;
    if (!ReadSectionFileLines(files.BRKfile, lines, 1661, 1669)) return false;
    return ReadBrkFile(lines);
}

bool WriteBrkFile(const std::string& tempName) {
    SetStatusText(Str(1861), 0);
    std::string out;
    AppendLine(out, "; " + Str(2400));
    AppendLine(out, "");
    AppendLine(out, "[RELIABILTY]");
    AppendLine(out, kRule);
    AppendLine(out, "; " + Str(2401) + ":");
    AppendLine(out, ";    PIPE " + Str(2402));
    AppendLine(out, ";    SECTION " + Str(2403));
    AppendLine(out, kRule);
    for (int32_t i = 1; i <= ReliabilityItems.UBound(); ++i) {
        const ReliabilityItem& item = ReliabilityItems(i);
        const std::string name = CleanString(item.Name.str(), false);
        if (!item.IsSection) {
            AppendLine(out, "PIPE  " + name);
            continue;
        }
        AppendLine(out, "SECTION  " + name);
        if (!Model) {
            MsgBox(Str(2404), vbOKOnly, AppObject().Name);
            continue;
        }
        // A pipe added since the sections were determined is not in the model: its entry
        // is written without closable pipes rather than failing the whole save.
        if (!Model->Links().Exists(name)) continue;
        LabelCollection& ends = Model->Links().Item(name)->Nodes();
        if (ends.Count() < 1) continue;
        const std::string section = Model->Sections().GetSectionName(ends.Item(1));
        if (section.empty()) continue;
        const std::vector<std::string> valves = SectionValves(name);
        if (valves.empty()) {
            MsgBox(Str(2405) + ": " + name, vbOKOnly, AppObject().Name);
            continue;
        }
        for (const std::string& valve : valves) AppendLine(out, "  " + valve);
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), tempName, BareFileName(files.BRKfile), "BRK.BAK", out);
}

void InstallBrkFileHooks() {
    Hooks().readBrkFile = [] { return ReadBrkFile(); };
    Hooks().writeBrkFile = [](const std::string& tempName) { return WriteBrkFile(tempName); };
}

}  // namespace pelmo
