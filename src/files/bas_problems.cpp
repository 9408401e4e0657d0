// The basic-data reader's messages, and the changes a read that went on leaves behind.
#include "files/bas_problems.h"

#include <algorithm>
#include <unordered_set>

#include "files/bas_file.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

using LineChanges = std::vector<std::pair<int32_t, std::string>>;
// The list is created on the first call and lives as long as the program. The reference handed out
// is to the one shared list, so appending or clearing through it changes what every later caller
// sees.
LineChanges& Changes() {
    static LineChanges changes;
    return changes;
}
LineChanges& XyChanges() {
    static LineChanges changes;
    return changes;
}

// Names are matched exactly, case included, so the name asked about must be spelled as it was when
// noted. A name noted twice is held once.
std::unordered_set<std::string>& LinksLeftOut() {
    static std::unordered_set<std::string> names;
    return names;
}

// Whether the read told a fault of the basic-data file's own (not only of the coordinates).
bool& BasOwnTold() {
    static bool told = false;
    return told;
}
bool& LinksNamedTwice() {
    static bool told = false;
    return told;
}

// The few changes a question lists before it says how many more there are.
constexpr std::size_t kChangesListed = 8;

}  // namespace

// Builds the message in two parts: the switch words the problem by its code, then the file and
// line are put in front when a line number is known. The facts hold only views, so the text they
// point to must last until this returns.
std::string BasProblemText(const BasProblemFacts& f) {
    const clsFiles& files = AppObject().Files();
    // Words of the file, quoted within the bound every outside text keeps to.
    const std::string w1 = ShownText(f.word1);
    std::string message;
    switch (f.code) {
        case 2000:
            message = Str(1900) + " " + w1 + " " + Str(1765) + " " + files.XYfile;
            break;
        case 2001:
            message = Str(1901) + " " + w1 + " " + Str(1765) + " " + files.XYfile;
            break;
        case 2002:
        case 2003:
        case 2004:
        case 2005:
            // The node is no node of this file, or one left out as it has no coordinates.
            message = Str(1900) + " " + ShownText(f.endNode) + " " + Str(1912 + f.code - 2002) + " " + w1 +
                      " " + (f.endNotInFile ? Str(1886) : Str(1765) + " " + files.XYfile);
            break;
        case 2006:
            message = Str(901) + ShownText(f.node) + ".\r\n" + Str(902);
            break;
        case 2007:
            message = Str(903) + ShownText(f.node) + ".\r\n" + Str(904);
            break;
        case 2008:
            message = Str(905) + w1 + ".";
            break;
        case kBasReadDuplicateNode:
            message = Str(f.tankSection ? 1901 : 1900) + " " + w1 + " " + Str(2518);
            break;
        case kBasReadDuplicateLink:
            message = Str(2525) + " " + ShownText(f.link) + " " + Str(2526);
            break;
        case 2009:
            message = Str(903) + ShownText(f.node) + ".";
            break;
        case 2010:
            message = Str(2981) + " " + ShownText(f.section) + " " + Str(2982) + " " + files.BASfile +
                      ".\r\n" + Str(2983);
            break;
        case 2012:
        case kBasProblemOther:
            // Why the line is refused (a failure without a code of its own too).
            if (f.reasonId != 0) message = ReasonText(f.reasonId);
            break;
        default:
            message = BasProblemTitle(f);
            break;
    }
    // Line numbers start at 1, so 0 or less means there is no line to quote.
    if (f.lineNo <= 0) return message;
    const std::string at = f.xy ? LineErrorText(f.lineNo, 1666, files.XYfile, std::string(f.line))
                                : LineErrorText(f.lineNo, 1665, files.BASfile, std::string(f.line));
    return message.empty() ? at : at + "\r\n" + message;
}

// Line errors and codes above 2014 take the program's display name; the other codes, such as 2006,
// name the basic-data file. The message's default case uses this text too.
std::string BasProblemTitle(const BasProblemFacts& f) {
    const bool lineError = f.code == 2012 || f.code == kBasProblemOther;
    return lineError || f.code > 2014 ? DisplayName() : Str(900) + AppObject().Files().BASfile;
}

// All five records outlive a read, so they are reset together; one left out would carry an earlier
// read's findings into the next.
void ClearBasReadChanges() {
    Changes().clear();
    XyChanges().clear();
    LinksLeftOut().clear();
    LinksNamedTwice() = false;
    BasOwnTold() = false;
}

// A coordinates problem leaves the flag as it is, so it cannot undo a basic-data fault told
// earlier.
void NoteBasProblemTold(bool xy) {
    if (!xy) BasOwnTold() = true;
}

bool BasOwnProblemsTold() {
    return BasOwnTold();
}

void NoteBasLinksNamedTwice() {
    LinksNamedTwice() = true;
}

bool BasLinksNamedTwice() {
    return LinksNamedTwice();
}

void NoteBasLinkLeftOut(const std::string& name) {
    LinksLeftOut().insert(name);
}

bool BasLinkLeftOut(const std::string& name) {
    return LinksLeftOut().count(name) > 0;
}

void NoteBasReadChange(int32_t lineNo, const std::string& change) {
    Changes().emplace_back(lineNo, change);
}

void NoteXyReadChange(int32_t lineNo, const std::string& change) {
    XyChanges().emplace_back(lineNo, change);
}

namespace {

// Takes the list by value, so sorting leaves the shared one in the order noted.
std::string ChangesText(LineChanges changes) {
    // The stable sort keeps several changes of one line in the order they were noted.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (std::size_t i = 0; i < changes.size() && i < kChangesListed; ++i)
        text += (i == 0 ? "" : "; ") + StrFilled(1888, {std::to_string(changes[i].first), changes[i].second});
    // With 11 changes, 8 are listed and this adds that 3 more remain; with exactly 8 nothing is
    // added.
    if (changes.size() > kChangesListed)
        text += "; " + StrFilled(1891, {std::to_string(changes.size() - kChangesListed)});
    return text;
}

}  // namespace

std::string BasReadChangesText() {
    return ChangesText(Changes());
}

std::string XyReadChangesText() {
    return ChangesText(XyChanges());
}

std::vector<std::string> BasFileLines() {
    const clsFiles& files = AppObject().Files();
    std::vector<std::string> lines;
    // A failed read may leave some lines behind, so they are cleared: the caller gets the whole
    // file or nothing.
    if (!ReadSectionLines(SectionFilePath(files.Path(), files.BASfile), lines)) lines.clear();
    return lines;
}

}  // namespace pelmo
