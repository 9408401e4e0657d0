#include "files/bas_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/bas_checks.h"
#include "files/bas_problems.h"
#include "files/bas_reader.h"
#include "files/file_keywords.h"
#include "files/file_paths.h"
#include "files/input_check.h"
#include "files/pro_file.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/value_limits.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace bas_read {

std::vector<int32_t> tankLinesRead;


void BasReader::Tell(int32_t code, int32_t reasonId, int32_t lineNo, std::string_view line, bool quiet,
                     bool xy) {
    // One "Error in line" a line: a value its field check refused and then its conversion too
    // (or a line of no meaning where a demand line belongs, read as one) is one fault, told and
    // logged once.
    if (!xy && lineNo > 0) {
        if (lineNo == lineReported_) return;
        lineReported_ = lineNo;
    }
    Ui().SetMousePointer(vbDefault);
    BasProblemFacts facts;
    facts.code = code;
    facts.reasonId = reasonId;
    facts.lineNo = lineNo;
    facts.line = line;
    facts.word1 = W(1);
    facts.node = currentNode_;
    facts.endNode = searchName_;
    facts.link = problemName_;
    facts.section = sectionHead_;
    facts.tankSection = section_ == kSecTanks;
    facts.endNotInFile = endNotInFile_;
    facts.xy = xy;
    const std::string message = BasProblemText(facts);
    if (showMessages_ && !quiet) {
        const int32_t answer =
            MsgBox(message + "\r\n" + Str(185), vbYesNoCancel + vbCritical, BasProblemTitle(facts));
        if (answer == vbCancel) {
            InputErrorsLogged = false;
            SetProgressVisible(false, "");
            SetStatusText(Str(1440), 0);
            throw CancelRead{code == kOther ? int32_t(kBasReadCancelledOther) : code};
        }
        if (answer == vbNo) showMessages_ = false;
    }
    // A save reading back what it writes leaves the project's log as the open wrote it.
    if (!SectionReadBack::Active()) WriteLogFile(LogFileName, message);
    InputErrorsLogged = true;
    NoteBasProblemTold(xy);
    Ui().SetMousePointer(vbHourglass);
}

void BasReader::IndexNodes() {
    if (!nodesIndexed_) {
        // Nodes named as the coordinate records are, in their order (as the program writes
        // both files): their index is the coordinates' one, not built again.
        if (nodesFollowCoords_ && NodeCount > 0 && NodeCount == CoordRecordCount) {
            MoveCoordIndexToNodes();
            nodesFollowCoords_ = false;  // the coordinates have no index now
        } else {
            BuildNodeIndex();
        }
        nodesIndexed_ = true;
        return;
    }
    // The nodes are as they were indexed: the index stands; the user sees the same steps.
    if (NodeCount <= 0) return;
    SetStatusText(Str(1856), 0);  // "Indexing..."
    SetStatusText(Str(1857), 0);  // "Sorting..."
}

int32_t BasReader::AddNode() {
    nodesIndexed_ = false;
    const int32_t n = ++nodeNumber_;
    NodeCount = n;
    if (n >= NodeCapacity) {
        NodeCapacity = NextCapacity(NodeCapacity);
        ResizeNodeArrays(NodeCapacity);
    }
    return n;
}

void BasReader::DropNode(int32_t n) {
    nodesIndexed_ = false;
    ForEachNodeArray([n](auto& a) { a(n) = {}; });
    for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, n) = NodeDemand{};
    --nodeNumber_;
    NodeCount = nodeNumber_;
}

int32_t BasReader::AddLink() {
    const int32_t l = ++LinkCount;
    if (l > LinkCapacity) {
        LinkCapacity = NextCapacity(LinkCapacity);
        ResizeLinkArrays(LinkCapacity);
    }
    if (linkLines_.size() <= std::size_t(l)) linkLines_.resize(std::size_t(l) + 1);
    linkLines_[std::size_t(l)] = lineNo_;
    return l;
}

void BasReader::DropLink(int32_t l) {
    ForEachLinkArray([l](auto& a) { a(l) = {}; });
    --LinkCount;
}

int32_t BasReader::StartLink(int32_t notFoundCode) {
    const int32_t l = AddLink();
    std::string& name = LinkNames(l);
    std::string& end1 = LinkNode1Names(l);
    std::string& end2 = LinkNode2Names(l);
    AssignUpperName(name, W(1));
    // A word holds no blank to trim.
    const int32_t a = AssignUpperNameFindNode(end1, W(2));
    const int32_t b = AssignUpperNameFindNode(end2, W(3));
    if (!a || !b) {
        searchName_ = a ? end2 : end1;
        // A node left out for want of coordinates has been told; one that is no node of the
        // file is told at its first link. Its other links go to the log only.
        const bool dropped = droppedNodes_.count(searchName_) > 0;
        const bool told = !missingTold_.insert(searchName_).second;
        endNotInFile_ = !dropped;
        Tell(notFoundCode, 0, lineNo_, line_, dropped || told);
        endNotInFile_ = false;
        LinkLeftOut(l, notFoundCode == 2005 ? 1916 : 1902 + notFoundCode - 2002);
        return 0;
    }
    LinkNode1(l) = a;
    LinkNode2(l) = b;
    return l;
}

bool BasReader::InOrder(int32_t block) {
    if (block < lastBlock_) {
        Problem(kSectionOutOfOrder);
        NoteChange(Str(1894));
        return false;
    }
    lastBlock_ = block;
    return true;
}

bool BasReader::SkipSection() {
    while (Next()) {
        Split();
        if (IsHead()) return true;
    }
    return false;
}

bool BasReader::StrayHead(std::string_view head) {
    if (SectionOf(head, bas_words::kHeads) != kNoHead) return false;
    for (std::string_view rest = rest_; !rest.empty();) {
        peek_.Split(NextSectionLine(rest));
        if (peek_.Failed()) return false;
        if (peek_.Count() == 0) continue;
        const BasLineKind kind = section_ == kSecConsumption ? BasLineKind::kConsumption
                                 : section_ == kSecTanks     ? BasLineKind::kTank
                                 : section_ == kSecTitle     ? BasLineKind::kOther
                                                             : BasLineKind::kLink;
        if (!ReadsAsLineOf(kind, peek_)) return false;
        SetProgressVisible(false, "");
        Problem(2012, kReasonStrayHead);
        NoteLineLeftOut();
        return true;
    }
    return false;
}

bool BasReader::Title() {
    section_ = kSecTitle;
    while (Next()) {
        // A title line is text: only a head is split into words.
        if (!line_.empty() && line_[0] == kHeadMark) {
            Split();
            return true;
        }
        // A line of blanks is as empty as an empty one: the writer leaves it out, so keeping
        // it would move the later title lines up at the next save.
        if (line_.find_first_not_of(' ') == std::string_view::npos) continue;
        if (titleCount_ >= 8) {
            Problem(2012, kReasonTooManyTitleLines);
            NoteLineLeftOut();
            continue;
        }
        if (!CommentFits(line_, kTitleLineWidth)) {
            Problem(2012, kReasonTitleTooLong);
            NoteChange(StrFilled(2098, {std::to_string(kTitleLineWidth)}));
        }
        TitleLines(++titleCount_) = line_;
    }
    return false;
}

void BasReader::HeadWritten(std::string_view written) {
    if (HeadInFull(line_, written)) return;
    SetProgressVisible(false, "");
    Problem(2012, kReasonHeadNotInFull);
    NoteChange(StrFilled(1889, {TrimBlanks(line_), std::string(written)}));
}

void BasReader::AfterEnd() {
    bool told = false;
    while (Next()) {
        peek_.Split(line_);
        if (peek_.Count() == 0 && !peek_.Failed()) continue;
        if (!told) {
            SetProgressVisible(false, "");
            Problem(2012, kReasonAfterEnd);
            told = true;
        }
        NoteLineLeftOut();
    }
}

void BasReader::CoordinatesNotTaken() {
    std::vector<XyLineToTell> lines = XyLinesToTell();
    // A record no node took whose name is a node's: that node's place given again. One of a
    // name the network lacks (none of the file, or one the read left out) is kept as read, for
    // the save to write back.
    IndexNodes();
    const std::vector<int32_t>& recordLines = CoordRecordLines();
    std::vector<std::pair<std::string, int32_t>> placesKept;  // the node before, the line
    int32_t after = 0;  // the record of that node; its name is made only for a place kept
    for (int32_t r = 1; r <= CoordRecordCount && std::size_t(r) < coordTaken_.size(); ++r) {
        if (std::size_t(r) > recordLines.size()) continue;
        if (coordTaken_[std::size_t(r)]) {
            after = r;
            continue;
        }
        const int32_t at = recordLines[std::size_t(r - 1)];
        if (FindNodeIndex(CoordRecords(r).NodeName.Trimmed()) > 0)
            lines.push_back({at, kReasonCoordinatesTwice});
        else
            placesKept.emplace_back(after > 0 ? CoordRecords(after).NodeName.Trimmed() : std::string(), at);
    }
    XyKeptPlaceLines.clear();
    if (lines.empty() && placesKept.empty()) return;
    const clsFiles& files = AppObject().Files();
    std::vector<std::string> text;
    if (!ReadSectionLines(SectionFilePath(files.Path(), files.XYfile), text)) text.clear();
    for (const auto& [before, at] : placesKept)
        if (std::size_t(at) <= text.size()) XyKeptPlaceLines.push_back({before, text[std::size_t(at - 1)]});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const XyLineToTell& a, const XyLineToTell& b) { return a.number < b.number; });
    bool afterEndTold = false;
    for (const XyLineToTell& l : lines) {
        const std::string line = l.number >= 1 && std::size_t(l.number) <= text.size()
                                     ? text[std::size_t(l.number - 1)]
                                     : std::string();
        // The lines after the end mark are one fault, told at the first.
        const bool quiet = l.reason == kReasonAfterEnd && std::exchange(afterEndTold, true);
        SetProgressVisible(false, "");
        Tell(2012, l.reason, l.number, line, quiet, true);
        NoteXyReadChange(l.number, l.reason == kReasonHeadNotInFull
                                       ? StrFilled(1889, {TrimBlanks(line), std::string(kXyWritten)})
                                   : l.reason == kReasonCutShort ? CutShortNote(kXyWritten)
                                                                 : Str(1893));
    }
}

int32_t BasReader::AfterSections() {
    CoordinatesNotTaken();
    int32_t result = kBasReadOk;
    SetProgressVisible(false, "");
    if (!(MapXMax > MapXMin) && !(MapYMax > MapYMin)) {
        Ui().SetMousePointer(vbDefault);
        // Why: no node was read (an empty file too), or they all lie at one place.
        MsgBox(Str(2980) + " " + AppObject().Files().BASfile + "\r\n" +
                   (NodeCount == 0 ? Str(2341) : StrFilled(2342, {std::to_string(NodeCount)})),
               vbExclamation, DisplayName());
        result = kBasReadNoCoordinates;
    } else {
        if (MapXMax == MapXMin) WidenRange(MapXMin, MapXMax);
        if (MapYMax == MapYMin) WidenRange(MapYMin, MapYMax);
    }
    CoordRecords.Erase();
    CoordRecordCount = 0;
    VArray<float> table(1, 40);
    table(19) = groundMin_;
    table(20) = groundMax_ < 0.1f ? 20.0f : groundMax_;
    table(29) = diameterMin_ < 0 ? 0.0f : diameterMin_;
    table(30) = diameterMax_ < 0 ? 250.0f : diameterMax_;
    table(39) = roughMin_;
    table(40) = roughMax_;
    ComputeAutoClassLimits(table);
    BuildLinkIndex();
    // Links of one name are kept (nothing of the file is lost) and told of, as the
    // calculation refuses them.
    if (LinkIndexSharesKeys()) {
        const VArray<int32_t>& order = LinkIndexOrder();
        const VArray<std::string>& keys = LinkIndexKeys();
        std::vector<std::string> lines;  // the file's, read once at the first name given twice
        bool read = false;
        for (int32_t k = 2; k <= LinkCount; ++k)
            if (keys(order(k)) == keys(order(k - 1)) && (k == 2 || keys(order(k - 2)) != keys(order(k)))) {
                // Told at the later line of the two.
                const int32_t later = std::max(order(k), order(k - 1));
                problemName_ = LinkNames(later);
                const int32_t at = linkLines_[std::size_t(later)];
                if (!read) lines = BasFileLines(), read = true;
                Tell(kBasReadDuplicateLink, 0, at,
                     at >= 1 && std::size_t(at) <= lines.size() ? lines[std::size_t(at - 1)] : std::string(),
                     false);
                NoteBasLinksNamedTwice();
            }
    }
    return result;
}

void BasReader::Sections() {
    // Lines before the first head (a line whose first word holds "[") hold nothing the file
    // keeps: told, and left out.
    bool pending = false;
    while (!pending && Next()) {
        Split();
        if (count_ == 0) continue;
        pending = IsHead();
        if (!pending) {
            SetProgressVisible(false, "");
            Problem(2012, kReasonUnknownLine);
            NoteLineLeftOut();
        }
    }
    while (pending) {
        const std::string_view w1 = W(1);
        sectionHead_ = w1;
        const int head = SectionOf(w1, bas_words::kHeads);
        // The block each section's elements go to, in the writer's order (the title none).
        static constexpr int32_t kBlocks[] = {0, 0, 1, 2, 3, 4, 5, 6};
        if (head > 0 && head != bas_words::kTitle && !InOrder(kBlocks[head])) {
            pending = SkipSection();
            continue;
        }
        if (head > 0) HeadWritten(bas_words::kWritten[head]);
        if (head == bas_words::kTitle)
            pending = Title();
        else if (head == bas_words::kConsumption)
            pending = Consumption();
        else if (head == bas_words::kTanks)
            pending = TanksSection();
        else if (head == bas_words::kPipes)
            pending = Pipes();
        else if (head == bas_words::kPumps)
            pending = PumpsOrHydrants(false);
        else if (head == bas_words::kHydrants)
            pending = PumpsOrHydrants(true);
        else if (head == bas_words::kValves)
            pending = ValvesSection();
        else if (head == kEndHead) {
            HeadWritten(kEndWritten);
            AfterEnd();
            return;
        } else {
            // A section of no known kind: said, and its lines passed over; the sections
            // after it are read (it never ends the data unseen).
            SetProgressVisible(false, "");
            Problem(2012, kReasonUnknownSection);
            NoteChange(Str(1894));
            pending = SkipSection();
        }
    }
    // The lines ran out before the end mark every save writes last: the file may have been
    // cut short. Told at its last line that holds words (once: a line told for a fault of its
    // own, a head cut short, is not told again).
    if (lineNo_ == 0) return;
    const int32_t at = lastWordsLineNo_ > 0 ? lastWordsLineNo_ : lineNo_;
    SetProgressVisible(false, "");
    Tell(2012, kReasonCutShort, at, lastWordsLineNo_ > 0 ? lastWordsLine_ : line_, false);
    NoteBasReadChange(at, CutShortNote(sectionHead_));
}

int32_t BasReader::Read() {
    Ui().SetMousePointer(vbHourglass);
    InputErrorsLogged = false;
    const clsFiles& files = AppObject().Files();
    LogFileName = JoinPath(files.Path(), StripPath(files.PROfile, true) + ".log");
    // A save reading back what it writes leaves the project's log as it is; an open clears
    // only a log of the program's.
    if (!SectionReadBack::Active()) BeginInputErrorLog(LogFileName);
    const InputErrorLogNoted noted;
    ClearBasReadChanges();
    XyKeptPlaceLines.clear();
    if (!ReadCoordinatesFile()) return 2000;
    ReadPxyFile();
    coordTaken_.assign(std::size_t(CoordRecordCount) + 1, false);
    NodeCount = JunctionCount = LinkCount = PumpCount = HydrantCount = TankCount = ValveCount = 0;
    MapXMin = MapYMin = 1E20;
    MapXMax = MapYMax = -1E20;
    GrowthPatternRows = 999;
    NodeCapacity = LinkCapacity = 0;
    // Fresh arrays: nothing of an earlier network stays behind the counts.
    ForEachNodeArray([](auto& a) { a.ReDim(1, 0); });
    NodeDemands.ReDim(1, 5, 1, 0);
    ForEachLinkArray([](auto& a) { a.ReDim(1, 0); });
    Tanks.ReDim(0, 0);
    tankLinesRead.clear();
    Valves.ReDim(1, 0);
    // The indexes of the previous project must not match this file's links, nor, after a read
    // that stopped, the names the files read after it look up.
    IndexNodes();
    BuildLinkIndex();
    try {
        int32_t err = 0;
        BadLine bad;
        if (!ReadSectionText(SectionFilePath(files.Path(), fileName_), text_, &err, &bad, false)) {
            // Nothing can be read from a file that cannot be opened; a zero byte or a line too
            // long is named as its line's error.
            ReportUnreadSectionFile(files.BASfile, err, bad, 1661, 1665);
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            return kBasReadCancelledOther;
        }
        total_ = text_.lineCount;
        textHasComma_ = rest_.find(',') != std::string_view::npos;
        // Each node and link has a line of its own: room for as many, made once, so that
        // the arrays grow in place.
        ReserveNodeArrays(total_);
        ReserveLinkArrays(total_);
        Sections();
        // Every line is read: the text goes before the link index is built beside the model.
        text_ = SectionText();
        // No line is current now: a later problem names no word of the text given back.
        line_ = {};
        w1_ = {};
        count_ = 0;
        const int32_t result = AfterSections();
        Ui().SetMousePointer(vbDefault);
        return result;
    } catch (const CancelRead& cancel) {
        // What was read is indexed: the files read after a stop find no element of another.
        IndexNodes();
        BuildLinkIndex();
        Ui().SetMousePointer(vbDefault);
        return cancel.result;
    } catch (const RunTimeError& e) {
        // The log could not be written.
        Ui().SetMousePointer(vbDefault);
        SetProgressVisible(false, "");
        ShowErrorMessage(e.Number(), vbExclamation, LogFileName, e.what());
        InputErrorsLogged = false;
        return kBasReadCancelledOther;
    }
}

}  // namespace bas_read

int32_t ReadBasFile(const std::string& fileName, bool quietly) {
    bas_read::BasReader reader(fileName, quietly);
    return reader.Read();
}

const std::vector<int32_t>& BasTankLinesRead() {
    return bas_read::tankLinesRead;
}

}  // namespace pelmo
