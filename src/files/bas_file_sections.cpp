// The sections of the basic-data file, each read by a step of the reader: the junctions with
// their demand lines, the reservoirs and tanks, the pipes, pumps, hydrants and valves.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/bas_checks.h"
#include "files/bas_file.h"
#include "files/bas_reader.h"
#include "files/file_keywords.h"
#include "files/input_check.h"
#include "files/xy_file.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo::bas_read {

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
            CategoriesWithin();
            CommentKept();
        }
        if (announced > 0) DemandLines(n, kept, announced);
    }
    return false;
}

void BasReader::DemandLines(int32_t n, bool kept, int32_t announced) {
    int32_t read = 0;
    bool ended = false, again = false;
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
        // (A demand's word is not made into text to be looked at.)
        const bool head = demand_.TextHoldsBracket(1);
        if (head ? !StrayHead(demand_.Text(1)) : JunctionLine(demand_)) {
            ended = reread_ = true;
            again = !head && EqualsNoCase(demand_.Text(1), W(1));
            break;
        }
        if (head) continue;  // a stray head, told
        const int32_t k = ++read;
        // A number parted in two at a decimal comma would be read as two: the line is left out.
        // A demand and five patterns: a word more would be lost.
        if (const int32_t why = LineWordsReason(line_, demandCount, 6, textHasComma_)) {
            Problem(2012, why);
            if (why == kReasonDecimalComma) {
                NoteLineLeftOut();
                continue;
            }
            NoteChange(StrFilled(2103, {"6"}));
        }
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
        const int32_t growth = SafeInteger(demand_, 6, false);  // its word told just above
        if (growth > GrowthPatternRows) GrowthPatternRows = growth;
    }
    if (!ended) return;
    // The junction's line given again, and a junction not kept (told at its line), cut its
    // lines short: that is told once, at the line given again or left out.
    if (!kept) return;
    if (!again) Tell(2009, 0, nodeLineNo_, nodeLine_, false);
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
        CommentKept();
        TankRecord& t = Tanks(TankCount);
        t = TankRecord{};
        tankLinesRead.resize(std::size_t(TankCount));
        tankLinesRead.back() = lineNo_;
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
                CurveNumberWithin(3);  // 9.75 would name curve 10 unseen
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
                // a save writes it back as one instead of as a curve tank. The line is told, as
                // the save would leave its other words out.
                t.TankType = kTankFixedHead;
                Problem(2012, kReasonWordCount);
                NoteChange(StrFilled(2103, {"2"}));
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
        WordsWithin(8);
        CommentKept();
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
            // Any other last word would be written back as V.
            if (!EqualsNoCase(w8, "CV") && !EqualsNoCase(w8, "V")) Problem(2012, kReasonUnknownLine);
        }
        if (!WithinRange(ValueField::kLocalLoss, loss))
            Problem(2012, FieldRangeReason(ValueField::kLocalLoss));
        LinkKinds(l) = kind;
        LinkLocalLosses(l) = loss;
        single(diameter, 4);
        LinkStatus(l) = PipeStartsClosed(diameter, kind) ? kStatusClosed : kStatusOpen;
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
        WordsWithin(4);
        CommentKept();
        PlainLongTo(LinkCurveNumbers(l), 4);
        CurveNumberWithin(4);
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
        WordsWithin(7);
        CommentKept();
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

}  // namespace pelmo::bas_read
