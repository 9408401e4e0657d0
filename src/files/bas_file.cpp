#include "files/bas_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "files/bas_checks.h"
#include "files/bas_problems.h"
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

namespace {

constexpr int32_t kOther = kBasProblemOther;  // a failure without a code of its own
// A section after one that comes later in the writer's order: its elements would break the
// blocks (junctions before tanks; pipes, pumps, hydrants, valves), so it is not read.
constexpr int32_t kSectionOutOfOrder = 2010;

// Thrown when the user answers Cancel: the read ends with this result.
struct CancelRead {
    int32_t result;
};

enum : int16_t {
    kSecConsumption = 1,
    kSecTitle = 2,
    kSecTanks = 3,
    kSecPipes = 4,
    kSecPumps = 5,
    kSecValves = 6,
    kSecHydrants = 7
};

bool StartsWithDollars(std::string_view word) {
    return word.size() >= 2 && word[0] == '$' && word[1] == '$';
}

// The next capacity of arrays that grow while a file is read. They have room for a record
// on every line (ReserveNodeArrays), so a step copies nothing: short steps leave little made
// and filled beyond the last element (memory a fresh program pays for as it first fills it).
int32_t NextCapacity(int32_t capacity) {
    return capacity + 512;
}

class BasReader {
public:
    explicit BasReader(std::string fileName) : fileName_(std::move(fileName)) {}

    int32_t Read();

private:
    bool Next() {
        if (next_ == end_) return false;
        line_ = *next_++;
        ++lineNo_;
        SetProgressValue(lineNo_, total_);
        return true;
    }
    void Split() {
        words_.Split(line_);
        // The first word is read for nearly every line, often more than once.
        w1_ = words_.Text(1);
        count_ = words_.Count();
        if (words_.Failed()) {
            // A number word beyond a Double: the line's error; the line holds nothing then.
            count_ = 0;
            Problem(2012, kReasonBeyondField);
        }
    }
    // Keeps the node the consumption messages name. A word of the file's text stays a view
    // of it (the text lasts the whole read); one rewritten by the split is copied, as the
    // next split reuses its room.
    void KeepCurrentNode(std::string_view word) {
        const auto at = reinterpret_cast<std::uintptr_t>(word.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(line_.data());
        if (at >= begin && at + word.size() <= begin + line_.size()) {
            currentNode_ = word;
            return;
        }
        currentNodeText_.assign(word);
        currentNode_ = currentNodeText_;
    }
    bool IsHead() const { return count_ > 0 && WordHoldsBracket(W(1)); }
    std::string_view W(int32_t i) const { return i == 1 ? w1_ : words_.Text(i); }
    std::string_view Comment() const { return words_.Comment(); }

    // A problem of the current line; reasonId (a string id) follows a line error's line.
    void Problem(int32_t code, int32_t reasonId = 0) { Tell(code, reasonId, lineNo_, line_, false); }
    // A problem told at line lineNo; `quiet` logs it without a box (a consequence of one told
    // before, such as a link whose end node was told as missing).
    void Tell(int32_t code, int32_t reasonId, int32_t lineNo, std::string_view line, bool quiet);
    // What a save of the network read would write differently from the current line.
    void NoteChange(const std::string& change) { NoteBasReadChange(lineNo_, change); }
    void NoteLineLeftOut() { NoteChange(Str(1893)); }
    void ShortLine() {
        if (count_ == 0) return;
        SetProgressVisible(false, "");
        Problem(2012, kReasonWordCount);
        NoteLineLeftOut();
    }
    // Plain conversions of word i: a word that is no number is a problem, one beyond the
    // type a bad line; the value stays as it was.
    template <class T, class F>
    [[gnu::always_inline]] void Plain(T& target, const LineWords& words, int32_t i, F convert) {
        int32_t code = -1, reason = 0;
        try {
            double value = 0;
            if (words.Number(i, value))
                target = convert(value);
            else
                code = kOther, reason = kReasonNotANumber;
        } catch (const std::overflow_error&) {
            code = 2012, reason = kReasonBeyondField;
        } catch (const std::exception&) {
            code = kOther, reason = kReasonNotANumber;
        }
        if (code >= 0) Problem(code, reason);
    }
    static float ToSingle(double v) { return SafeCSng(v); }
    static int32_t ToLong(double v) { return RoundHalfEven(v); }
    void PlainSingleTo(float& target, int32_t i) { Plain(target, words_, i, ToSingle); }
    // The same for a value of the network: one its field does not take (model/value_limits.h)
    // is the line's error, with the field's reason; the value is kept as read.
    void FieldTo(float& target, const LineWords& words, int32_t i, ValueField field) {
        double value = 0;
        bool number = false;
        try {
            number = words.Number(i, value);
        } catch (const std::exception&) {
        }
        const bool refused = number && !WithinRange(field, value);
        if (refused) Problem(2012, FieldRangeReason(field));
        Plain(target, words, i, ToSingle);
        // A value its field cannot hold at all stays as it was: the save would write that.
        if (refused && double(target) != StoredValue(field, value))
            NoteChange(StrFilled(1889, {std::string(words.Text(i)), TrimBlanks(ShortNumberText(target))}));
    }
    void FieldTo(float& target, int32_t i, ValueField field) { FieldTo(target, words_, i, field); }
    // A pattern number of a demand line, as its three-character field keeps it: the word
    // itself when it is one to three digits (the usual one), else the whole number it reads
    // as ("0002" is pattern 2, "1E2" pattern 100). A word that is no whole number from 0 to
    // 999 as it stands (1E-46 too, which a Single would hold as 0) is the line's error and is
    // given no pattern ("0"), which a save would write.
    void PatternTo(Fixed3& target, const LineWords& words, int32_t i) {
        const std::string_view word = words.Text(i);
        if (word.size() <= 3 &&
            std::all_of(word.begin(), word.end(), [](char c) { return unsigned(c - '0') < 10u; })) {
            target = word;
            return;
        }
        double value = 0;
        bool number = false;
        try {
            number = words.Number(i, value);
        } catch (const std::exception&) {
        }
        if (number && WithinRange(ValueField::kPatternNumber, value) && value == std::floor(value)) {
            target = std::to_string(int32_t(value));
            return;
        }
        Problem(2012, number ? FieldRangeReason(ValueField::kPatternNumber) : kReasonNotANumber);
        target = "0";
        NoteChange(StrFilled(1889, {std::string(word), "0"}));
    }
    void PlainLongTo(int32_t& target, int32_t i) { Plain(target, words_, i, ToLong); }
    // A whole number read with the safe conversion (blank or no number gives 0); one beyond an
    // Integer is a bad line of its own and gives 0.
    [[gnu::always_inline]] int32_t SafeInteger(const LineWords& words, int32_t i) {
        // The usual count, a word of one to four digits, is that number under any symbols.
        const std::string_view word = words.Text(i);
        if (!word.empty() && word.size() <= 4) {
            int32_t digits = 0;
            std::size_t k = 0;
            for (; k < word.size() && unsigned(word[k] - '0') < 10u; ++k)
                digits = digits * 10 + (word[k] - '0');
            if (k == word.size()) return digits;
        }
        bool bad = false;
        int32_t result = 0;
        try {
            double value = 0;
            if (!words.Number(i, value)) value = 0;
            // Most counts are small whole numbers already: nothing to round.
            const int32_t whole = value >= -32768.0 && value <= 32767.0 ? int32_t(value) : 0;
            result = double(whole) == value ? whole : RoundHalfEvenInt16(value);
        } catch (const std::exception&) {
            bad = true;
        }
        if (bad) Problem(2012, kReasonBeyondField);
        return bad ? 0 : result;
    }
    // The block a section's elements go to, in the writer's order; 0 for the title. A section
    // whose block comes before one already read is refused (and its lines passed over).
    bool InOrder(int32_t block);
    bool SkipSection();
    // A head of no known kind among the lines of a section, where the next line holding
    // words reads as one of the section's: a stray line, told and passed over (true), not a
    // section of its own whose lines would be passed over with it.
    bool StrayHead(std::string_view head);
    // The demand lines of junction n (kept or not) announced on its line; those that are not
    // there (a node's line, a section head or the file's end comes first) are told once, at
    // the junction's line.
    void DemandLines(int32_t n, bool kept, int32_t announced);

    // Builds the node index unless the nodes are unchanged since it was last built.
    void IndexNodes();
    int32_t AddNode();
    void DropNode(int32_t n);
    // Node n is kept, with the coordinates of record r.
    void KeptAt(int32_t n, int32_t r) {
        if (r != n) nodesFollowCoords_ = false;
        lastCoord_ = r;
    }
    int32_t AddLink();
    void DropLink(int32_t l);
    // Link l of the current line is left out.
    void LinkLeftOut(int32_t l, int32_t kindId) {
        NoteChange(StrFilled(1890, {Str(kindId) + " " + LinkNames(l)}));
        NoteBasLinkLeftOut(LinkNames(l));
        DropLink(l);
    }
    inline void UpdateExtents(double x, double y, double ground);
    // Adds the link of the current line with its names and end nodes. 0 when an end node is
    // unknown: the problem has been raised and the link is not kept.
    int32_t StartLink(int32_t notFoundCode);
    // A link line whose name is beyond the 16 characters of the name fields is refused with
    // that reason: a name cut in its valve or result record would no longer be its link's,
    // and a save would write it back cut. Checked before the fields, so that it is the
    // reason the line's one message gives.
    bool RefuseLongLinkName() {
        if (count_ == 0 || W(1).size() <= 16) return false;
        Problem(2012, kReasonNameTooLong);
        NoteLineLeftOut();
        return true;
    }

    bool Title();
    bool Consumption();
    bool TanksSection();
    bool Pipes();
    bool PumpsOrHydrants(bool hydrants);
    bool ValvesSection();
    int32_t AfterSections();

    std::string fileName_;
    SectionText text_;
    std::vector<std::string_view>& lines_ = text_.lines;
    // The lines not yet read (set once the file is read; the lines stay as they are).
    const std::string_view* next_ = nullptr;
    const std::string_view* end_ = nullptr;
    int32_t lineNo_ = 0;
    int32_t lineReported_ = 0;  // the last line told of with "Error in line"
    int32_t total_ = 0;
    std::string_view line_;
    // The current line is read again by the section's loop (the line that ended a junction's
    // demand lines).
    bool reread_ = false;
    // The line of the junction whose demand lines are read.
    int32_t nodeLineNo_ = 0;
    std::string_view nodeLine_;
    LineWords words_;
    LineWords peek_;  // the line after a stray head
    std::string_view w1_;
    LineWords demand_;
    NodeDemand discarded_;
    int32_t count_ = 0;
    int16_t section_ = kSecConsumption;
    int32_t nodeNumber_ = 0;
    int32_t titleCount_ = 0;
    std::string_view currentNode_;
    std::string currentNodeText_;
    std::string searchName_;
    std::string problemName_;  // the link a duplicate-name problem names
    std::string sectionHead_;
    // The names of nodes left out for want of coordinates, and of end nodes told as missing:
    // a link that names one is left out with a line in the log, without a box.
    std::unordered_set<std::string> droppedNodes_, missingTold_;
    bool endNotInFile_ = false;
    // The line of each link, for a message after the read.
    std::vector<int32_t> linkLines_;
    // The coordinate records a node has taken: a second node of one name finds the same.
    std::vector<bool> coordTaken_;
    int32_t lastBlock_ = 0;
    bool showMessages_ = true;
    bool nodesIndexed_ = false;
    // Each node kept so far was found at the coordinate record of its own number.
    bool nodesFollowCoords_ = true;
    int32_t lastCoord_ = 0;  // the record the last node kept was found at
    float groundMin_ = 1E20f, groundMax_ = -1E20f;
    float diameterMin_ = 1E20f, diameterMax_ = -1E20f;
    float roughMin_ = 1E20f, roughMax_ = -1E20f;
};

void BasReader::Tell(int32_t code, int32_t reasonId, int32_t lineNo, std::string_view line, bool quiet) {
    // One "Error in line" a line: a value its field check refused and then its conversion too
    // (or two words of the line that are no numbers) is one fault, told and logged once.
    if (code == 2012 || code == kOther) {
        if (lineNo_ == lineReported_) return;
        lineReported_ = lineNo_;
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
    WriteLogFile(LogFileName, message);
    InputErrorsLogged = true;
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

inline void BasReader::UpdateExtents(double x, double y, double ground) {
    if (x < MapXMin) MapXMin = x;
    if (x > MapXMax) MapXMax = x;
    if (y < MapYMin) MapYMin = y;
    if (y > MapYMax) MapYMax = y;
    const float z = float(ground);
    if (z < groundMin_) groundMin_ = z;
    if (z > groundMax_) groundMax_ = z;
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
    for (const std::string_view* p = next_; p != end_; ++p) {
        peek_.Split(*p);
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
        Split();
        if (!line_.empty() && line_[0] == kHeadMark) return true;
        // A line of blanks is as empty as an empty one: the writer leaves it out, so keeping
        // it would move the later title lines up at the next save.
        if (line_.find_first_not_of(' ') != std::string_view::npos && titleCount_ < 8)
            TitleLines(++titleCount_) = line_;
    }
    return false;
}

bool BasReader::Consumption() {
    section_ = kSecConsumption;
    SetStatusText(Str(1862), 0);
    while (reread_ || Next()) {
        reread_ = false;
        Split();
        if (IsHead()) {
            if (StrayHead(W(1))) continue;
            return true;
        }
        if (count_ < 2) {
            ShortLine();
            continue;
        }
        if (count_ >= 3) {
            Problem(2006);
            // A demand line beyond the junction's count (no node's name first) is passed over.
            if (SearchCoordIndex(W(1)) == 0) {
                NoteLineLeftOut();
                continue;
            }
        }
        if (count_ == 2) KeepCurrentNode(W(1));  // a word holds no blank to trim
        if (StartsWithDollars(W(1))) continue;
        const int32_t n = AddNode();
        ++JunctionCount;
        nodeLineNo_ = lineNo_;
        nodeLine_ = line_;
        // Named in place: a node that is not kept is cleared again.
        std::string& name = NodeNames(n);
        const int32_t r = AssignUpperNameFindCoord(name, W(1), lastCoord_ + 1);
        const int32_t announced = SafeInteger(words_, 2);
        bool kept = r != 0 && !coordTaken_[std::size_t(r)];
        if (!kept) {
            Problem(r == 0 ? 2000 : kBasReadDuplicateNode);
            if (r == 0) droppedNodes_.insert(name);
            NoteChange(StrFilled(1890, {Str(1900) + " " + name}));
            // A junction without coordinates, or named as a node before it, is not kept; its
            // demand lines are still read.
            DropNode(n);
            --JunctionCount;
        } else {
            coordTaken_[std::size_t(r)] = true;
            KeptAt(n, r);
            const CoordRecord& c = CoordRecords(r);
            NodeX(n) = c.X;
            NodeY(n) = c.Y;
            NodeZ(n) = c.GroundLevel;
            NodeDemandCounts(n) = std::clamp<int32_t>(announced, 0, 5);
            NodeKinds(n) = kNodeJunction;
            NodeDemands(1, n).Comment = Comment();
            UpdateExtents(c.X, c.Y, c.GroundLevel);
        }
        DemandLines(n, kept, announced);
    }
    return false;
}

void BasReader::DemandLines(int32_t n, bool kept, int32_t announced) {
    int32_t read = 0;
    bool ended = false;
    while (read < announced) {
        if (!Next()) {
            ended = true;
            break;
        }
        demand_.Split(line_);
        if (demand_.Failed()) {
            ++read;
            Problem(2012, kReasonBeyondField);  // a number word beyond a Double: the line's error
            continue;
        }
        const int32_t demandCount = demand_.Count();
        if (demandCount == 0) continue;  // an empty line holds no demand
        // A section head, or the next junction's line, where a demand line belongs: this
        // junction's lines end there, and the line is read again as what it is.
        if (WordHoldsBracket(demand_.Text(1)) ? !StrayHead(demand_.Text(1)) : JunctionLine(demand_)) {
            ended = reread_ = true;
            break;
        }
        if (WordHoldsBracket(demand_.Text(1))) continue;  // a stray head, told
        const int32_t k = ++read;
        if (demandCount == 2)
            Problem(2007);
        else if (demandCount < 6)
            Problem(2009);
        if (k > 5) {
            // Categories beyond the fifth do not exist.
            Problem(kOther, kReasonTooManyCategories);
            NoteLineLeftOut();
            continue;
        }
        // The lines of a junction not kept are read into a record nobody reads.
        NodeDemand& d = kept ? NodeDemands(k, n) : discarded_;
        FieldTo(d.AvgDemand, demand_, 1, ValueField::kDemand);
        PatternTo(d.HourPattern, demand_, 2);
        PatternTo(d.DayPattern, demand_, 3);
        PatternTo(d.LeakPattern, demand_, 4);
        PatternTo(d.CorrPattern, demand_, 5);
        PatternTo(d.GrowthPattern, demand_, 6);
        const int32_t growth = SafeInteger(demand_, 6);
        if (growth > GrowthPatternRows) GrowthPatternRows = growth;
    }
    if (!ended) return;
    Tell(2009, 0, nodeLineNo_, nodeLine_, false);
    if (!kept) return;
    // The junction keeps the lines that are there.
    NodeDemandCounts(n) = std::min(read, 5);
    const std::string name = TrimBlanks(NodeNames(n));
    NoteBasReadChange(nodeLineNo_, StrFilled(1889, {name + " " + std::to_string(announced),
                                                    name + " " + std::to_string(NodeDemandCounts(n))}));
}

bool BasReader::TanksSection() {
    section_ = kSecTanks;
    while (Next()) {
        Split();
        if (IsHead()) {
            if (StrayHead(W(1))) continue;
            return true;
        }
        if (StartsWithDollars(W(1))) continue;
        if (count_ < 2) {
            ShortLine();
            continue;
        }
        const int32_t n = AddNode();
        ++TankCount;
        std::string& name = NodeNames(n);
        const int32_t r = AssignUpperNameFindCoord(name, W(1), lastCoord_ + 1);
        if (r == 0 || coordTaken_[std::size_t(r)]) {
            Problem(r == 0 ? 2001 : kBasReadDuplicateNode);
            if (r == 0) droppedNodes_.insert(name);
            NoteChange(StrFilled(1890, {Str(1901) + " " + name}));
            DropNode(n);
            --TankCount;
            continue;
        }
        coordTaken_[std::size_t(r)] = true;
        KeptAt(n, r);
        Tanks.ReDimPreserve(0, TankCount);
        const CoordRecord& c = CoordRecords(r);
        NodeX(n) = c.X;
        NodeY(n) = c.Y;
        NodeZ(n) = c.GroundLevel;
        NodeDemandCounts(n) = 0;
        NodeKinds(n) = kNodeTank;
        for (int32_t k = 1; k <= 5; ++k) {
            NodeDemand& d = NodeDemands(k, n);
            d.AvgDemand = 0;
            d.HourPattern = d.DayPattern = d.LeakPattern = d.CorrPattern = d.GrowthPattern = "0";
        }
        NodeDemands(1, n).Comment = Comment();
        TankRecord& t = Tanks(TankCount);
        t = TankRecord{};
        t.NodeName = name;
        FieldTo(t.InitLevel, 2, ValueField::kTankLevel);
        t.Comment = Comment();
        switch (count_) {
            case 2:
                t.TankType = kTankFixedHead;
                break;
            case 3:
                t.TankType = kTankVolumeCurve;
                t.CurveID = SafeInteger(words_, 3);
                break;
            case 5:
            case 6:
                t.TankType = kTankCylindrical;
                FieldTo(t.MinLevel, 3, ValueField::kTankLevel);
                FieldTo(t.MaxLevel, 4, ValueField::kTankLevel);
                FieldTo(t.Diameter, 5, ValueField::kTankDiameter);
                if (count_ == 6) FieldTo(t.MinVolume, 6, ValueField::kTankVolume);
                break;
            default:
                // Only its level can be read: a fixed head, as the calculation takes it, so that
                // a save writes it back as one instead of as a curve tank.
                t.TankType = kTankFixedHead;
                break;
        }
        UpdateExtents(c.X, c.Y, c.GroundLevel);
    }
    return false;
}

bool BasReader::Pipes() {
    IndexNodes();
    section_ = kSecPipes;
    SetStatusText(Str(1858), 0);
    while (Next()) {
        Split();
        if (IsHead()) {
            if (StrayHead(W(1))) continue;
            return true;
        }
        if (StartsWithDollars(W(1)) || RefuseLongLinkName()) continue;
        double numbers[3];
        bool read = false;
        if (const int32_t why = CheckPipeFields(words_, count_, numbers, &read)) Problem(2012, why);
        if (count_ < 6) {
            ShortLine();
            continue;
        }
        // A pipe whose end nodes are unknown is not kept.
        const int32_t l = StartLink(2002);
        if (!l) continue;
        // The number fields as the check read them, else converted here.
        auto single = [&](float& target, int32_t i) {
            if (!read) return PlainSingleTo(target, i);
            bool beyond = false;
            try {
                target = SafeCSng(numbers[i - 4]);
            } catch (const std::overflow_error&) {
                beyond = true;
            }
            if (beyond) Problem(2012, kReasonBeyondField);
        };
        float& length = LinkLengths(l);
        float& roughness = LinkRoughness(l);
        float& diameter = LinkDiameters(l);
        single(length, 5);
        single(roughness, 6);
        // Past the words of the line there is no text to read.
        const std::string_view w7 = count_ >= 7 ? W(7) : std::string_view();
        const std::string_view w8 = count_ >= 8 ? W(8) : std::string_view();
        int32_t kind = kLinkCheckValvePipe;
        float loss = 0;
        if (count_ == 6) {
            kind = kLinkPipe;
        } else if (count_ == 7) {
            if (EqualsNoCase(w7, "CV")) {
                kind = kLinkCheckValvePipe;
            } else if (EqualsNoCase(w7, "V")) {
                kind = kLinkClosablePipe;
            } else {
                kind = kLinkPipe;
                PlainSingleTo(loss, 7);
            }
        } else if (count_ == 8) {
            PlainSingleTo(loss, 7);
            kind = EqualsNoCase(w8, "CV") ? kLinkCheckValvePipe : kLinkClosablePipe;
        }
        if (!WithinRange(ValueField::kLocalLoss, loss))
            Problem(2012, FieldRangeReason(ValueField::kLocalLoss));
        LinkKinds(l) = kind;
        LinkLocalLosses(l) = loss;
        single(diameter, 4);
        LinkStatus(l) =
            diameter <= 1 && (kind == kLinkPipe || kind == kLinkClosablePipe) ? kStatusClosed : kStatusOpen;
        LinkCurveNumbers(l) = 0;
        LinkRecord& rec = LinkRecords(l);
        rec.Node1Name = LinkNode1Names(l);
        rec.Node2Name = LinkNode2Names(l);
        rec.Diameter = diameter;
        rec.Length = length;
        rec.Roughness = roughness;
        if (count_ > 6 && !EqualsNoCase(w7, "CV") && !EqualsNoCase(w7, "V")) PlainSingleTo(rec.LocalLoss, 7);
        rec.Comment = Comment();
        diameterMin_ = std::min(diameterMin_, diameter);
        diameterMax_ = std::max(diameterMax_, diameter);
        roughMin_ = std::min(roughMin_, roughness);
        roughMax_ = std::max(roughMax_, roughness);
    }
    return false;
}

bool BasReader::PumpsOrHydrants(bool hydrants) {
    // Also when no pipe section came first: the ends are this file's nodes.
    IndexNodes();
    section_ = hydrants ? kSecHydrants : kSecPumps;
    const int32_t code = hydrants ? 2004 : 2003;
    while (Next()) {
        Split();
        if (IsHead()) {
            if (StrayHead(W(1))) continue;
            return true;
        }
        if (RefuseLongLinkName()) continue;
        if (const int32_t why = CheckLinkFields(words_, count_)) Problem(2012, why);
        if (count_ < 4) {
            ShortLine();
            continue;
        }
        int32_t& blockCount = hydrants ? HydrantCount : PumpCount;
        ++blockCount;
        const int32_t l = StartLink(code);
        if (!l) {
            --blockCount;
            continue;
        }
        PlainLongTo(LinkCurveNumbers(l), 4);
        LinkDiameters(l) = LinkLengths(l) = LinkRoughness(l) = 0;
        LinkKinds(l) = hydrants ? kLinkHydrant : kLinkPump;
        LinkRecord& rec = LinkRecords(l);
        rec = LinkRecord{};
        rec.Node1Name = LinkNode1Names(l);
        rec.Node2Name = LinkNode2Names(l);
        rec.Comment = Comment();
    }
    return false;
}

bool BasReader::ValvesSection() {
    IndexNodes();
    section_ = kSecValves;
    while (Next()) {
        Split();
        if (IsHead()) {
            if (StrayHead(W(1))) continue;
            return true;
        }
        if (RefuseLongLinkName()) continue;
        if (const int32_t why = CheckValveFields(words_, count_)) Problem(2012, why);
        if (count_ < 6) {
            ShortLine();
            continue;
        }
        ++ValveCount;
        const int32_t l = StartLink(2005);
        // Only valve kinds belong in the valve block.
        const int32_t kind = l ? ValveKindOfWord(W(5)) : 0;
        if (l && kind == 0) {
            Problem(2008);
            LinkLeftOut(l, 1916);
        }
        if (!l || kind == 0) {
            --ValveCount;
            continue;
        }
        Valves.ReDimPreserve(1, ValveCount);
        PlainSingleTo(LinkDiameters(l), 4);
        LinkLengths(l) = LinkRoughness(l) = 0;
        LinkKinds(l) = kind;
        float loss = 0;
        if (count_ >= 7) PlainSingleTo(loss, 7);
        if (!WithinRange(ValueField::kLocalLoss, loss))
            Problem(2012, FieldRangeReason(ValueField::kLocalLoss));
        LinkLocalLosses(l) = loss;
        LinkRecord& rec = LinkRecords(l);
        rec = LinkRecord{};
        rec.Node1Name = LinkNode1Names(l);
        rec.Node2Name = LinkNode2Names(l);
        rec.LocalLoss = loss;
        rec.Comment = Comment();
        ValveRecord& v = Valves(ValveCount);
        v = ValveRecord{};
        v.KindCode = float(kind);
        v.Comment = Comment();
        v.ValveName = LinkNames(l);
        v.Node1Name = LinkNode1Names(l);
        v.Node2Name = LinkNode2Names(l);
        v.Diameter = LinkDiameters(l);
        FieldTo(v.Setting, 6, ValveSettingField(kind));
        v.LocalLoss = count_ < 7 ? 0.0f : loss;
    }
    return false;
}

int32_t BasReader::AfterSections() {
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

int32_t BasReader::Read() {
    Ui().SetMousePointer(vbHourglass);
    InputErrorsLogged = false;
    const clsFiles& files = AppObject().Files();
    LogFileName = JoinPath(files.Path(), StripPath(files.PROfile, true) + ".log");
    // A save reading back what it writes leaves the project's log as it is.
    if (!SectionReadBack::Active() && FileExists(LogFileName)) std::remove(OsPath(LogFileName).c_str());
    ClearBasReadChanges();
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
    Valves.ReDim(1, 0);
    // The index of the previous project's nodes must not match this file's links.
    IndexNodes();
    try {
        int32_t err = 0;
        BadLine bad;
        if (!ReadSectionText(SectionFilePath(files.Path(), fileName_), text_, &err, &bad)) {
            // Nothing can be read from a file that cannot be opened; a zero byte or a line too
            // long is named as its line's error.
            ReportUnreadSectionFile(files.BASfile, err, bad, 1661, 1665);
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            return kBasReadCancelledOther;
        }
        total_ = int32_t(lines_.size());
        next_ = lines_.data();
        end_ = next_ + lines_.size();
        // Each node and link has a line of its own: room for as many, made once, so that
        // the arrays grow in place.
        ReserveNodeArrays(total_);
        ReserveLinkArrays(total_);
        // Lines before the first head (a line whose first word holds "[") are passed over.
        bool pending = false;
        while (!pending && Next())
            if (line_.find('[') != std::string_view::npos) {
                Split();
                pending = IsHead();
            }
        while (pending) {
            const std::string_view w1 = W(1);
            sectionHead_ = w1;
            if (const int head = SectionOf(w1, bas_words::kHeads); head == bas_words::kTitle)
                pending = Title();
            else if (head == bas_words::kConsumption)
                pending = InOrder(1) ? Consumption() : SkipSection();
            else if (head == bas_words::kTanks)
                pending = InOrder(2) ? TanksSection() : SkipSection();
            else if (head == bas_words::kPipes)
                pending = InOrder(3) ? Pipes() : SkipSection();
            else if (head == bas_words::kPumps)
                pending = InOrder(4) ? PumpsOrHydrants(false) : SkipSection();
            else if (head == bas_words::kHydrants)
                pending = InOrder(5) ? PumpsOrHydrants(true) : SkipSection();
            else if (head == bas_words::kValves)
                pending = InOrder(6) ? ValvesSection() : SkipSection();
            else if (head == kEndHead)
                break;
            else {
                // A section of no known kind: said, and its lines passed over; the sections
                // after it are read (it never ends the data unseen).
                SetProgressVisible(false, "");
                Problem(2012, kReasonUnknownSection);
                NoteChange(Str(1894));
                pending = SkipSection();
            }
        }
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

}  // namespace

int32_t ReadBasFile(const std::string& fileName) {
    BasReader reader(fileName);
    return reader.Read();
}

}  // namespace pelmo
