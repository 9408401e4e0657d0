// The basic-data file written: the network's sections as text, in fixed-width fields where
// the file has them, saved over the previous file with a backup.
#include <cstdint>
#include <string>

#include "files/bas_checks.h"
#include "files/bas_file.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo {

namespace {

// An 8-character number field of a pipe or valve line. A text that fills the field stays as
// it is (the next number brings its own blank); a longer one is kept whole with a blank after
// it, and a negative value gets a blank before it, so no field runs into another.
std::string Field8(float value) {
    std::string text = ShortNumberText(value);
    if (text[0] == '-') text.insert(text.begin(), ' ');
    if (text.size() < 8)
        text.resize(8, ' ');
    else if (text.size() > 8)
        text += ' ';
    return text;
}

}  // namespace

std::string BasTitleText() {
    std::string out;
    AppendLine(out, "[TITLE]");
    for (int32_t i = 1; i <= 8 && i <= TitleLines.UBound(); ++i)
        if (!CleanString(TitleLines(i).str(), false).empty()) AppendLine(out, TitleLines(i).str());
    AppendLine(out, "");
    return out;
}

std::string BasFileText() {
    std::string out;
    out.reserve(std::size_t(NodeCount + LinkCount) * 80 + 1024);
    out += BasTitleText();
    AppendLine(out, "[CONSUMPTION]");
    for (int32_t i = 1; i <= JunctionCount; ++i) {
        const int32_t m = std::clamp<int32_t>(NodeDemandCounts(i), 0, 5);
        AppendLine(out, UCase(NodeNames(i)) + " " + ShortNumberText(m) + " " + "; " +
                            RTrim(NodeDemands(1, i).Comment.str()));
        for (int32_t k = 1; k <= m; ++k) {
            const NodeDemand& d = NodeDemands(k, i);
            // A blank field would drop a word of the line; a blank and "0" both name no pattern.
            auto field = [](const Fixed3& f) {
                return std::string(TrimBlanks(f.str()).empty() ? Fixed3("0").str() : f.str());
            };
            AppendLine(out, NumberField(ShortNumberText(d.AvgDemand), 16) + field(d.HourPattern) + "  " +
                                field(d.DayPattern) + "  " + field(d.LeakPattern) + "  " +
                                field(d.CorrPattern) + "  " + field(d.GrowthPattern));
        }
    }
    AppendLine(out, "");
    AppendLine(out, "[TANKS]");
    for (int32_t t = 1; t <= TankCount; ++t) {
        const TankRecord& r = Tanks(t);
        std::string line = NameField(r.NodeName.str(), 16);
        if (r.TankType == kTankCylindrical) {
            for (float v : {r.InitLevel, r.MinLevel, r.MaxLevel, r.Diameter, r.MinVolume})
                line += " " + ShortNumberText(v);
        } else if (r.TankType == kTankVolumeCurve) {
            line += " " + ShortNumberText(r.InitLevel) + " " + ShortNumberText(r.CurveID) + " ";
        } else {
            // Fixed head, and a record of no known type, which the calculation takes as one.
            line += " " + ShortNumberText(r.InitLevel);
        }
        AppendLine(out, line + "; " + RTrim(r.Comment.str()));
    }
    AppendLine(out, "");
    AppendLine(out, "[PIPES]");
    const int32_t pipeEnd = PipeBlockCount();
    for (int32_t l = 1; l <= pipeEnd; ++l) {
        std::string line = LinkNames(l) + " " + LinkNode1Names(l) + " " + LinkNode2Names(l) +
                           Field8(LinkDiameters(l)) + Field8(LinkLengths(l)) + Field8(LinkRoughness(l));
        // Any loss but 0 is written, so that one below 0 is not lost without a word: the
        // readers refuse it when the file is opened again.
        if (LinkLocalLosses(l) != 0) line += ShortNumberText(LinkLocalLosses(l));
        if (LinkKinds(l) == kLinkCheckValvePipe) line += " CV ";
        if (LinkKinds(l) == kLinkClosablePipe) line += " V ";
        AppendLine(out, line + "; " + RTrim(LinkRecords(l).Comment.str()));
    }
    auto writeBlock = [&](int32_t first, int32_t last, int32_t kind) {
        for (int32_t l = first; l <= last; ++l)
            if (LinkKinds(l) == kind)
                AppendLine(out, LinkNames(l) + " " + LinkNode1Names(l) + " " + LinkNode2Names(l) + " " +
                                    ShortNumberText(LinkCurveNumbers(l)) + " " + "; " +
                                    RTrim(LinkRecords(l).Comment.str()));
    };
    AppendLine(out, "");
    AppendLine(out, "[PUMPS]");
    writeBlock(pipeEnd + 1, LinkCount - HydrantCount - ValveCount, kLinkPump);
    AppendLine(out, "");
    AppendLine(out, "[HYDRANTS]");
    writeBlock(LinkCount - HydrantCount - ValveCount + 1, LinkCount - ValveCount, kLinkHydrant);
    AppendLine(out, "");
    AppendLine(out, "[VALVES]");
    for (int32_t v = 1; v <= ValveCount; ++v) {
        const ValveRecord& r = Valves(v);
        AppendLine(out, NameField(r.ValveName.str(), 16) + " " + NameField(r.Node1Name.str(), 16) + " " +
                            NameField(r.Node2Name.str(), 16) + " " + Field8(r.Diameter) + " " +
                            ValveTypeNames(RoundHalfEven(r.KindCode)) + " " + Field8(r.Setting) + " " +
                            Field8(r.LocalLoss) + " " + "; " + RTrim(r.Comment.str()));
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

bool WriteBasFile(const std::string& tempName) {
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), tempName, files.BASfile, "BAS.BAK", BasFileText());
}

}  // namespace pelmo
