#include "calc/results_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "calc/results_stream.h"
#include "files/file_paths.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

bool SignatureAccepted(int32_t signature) {
    return signature == kResultsSignature || (signature == kOlderResultsSignature && OlderFormatsAccepted());
}

// Little-endian fields of a byte buffer; the caller has checked the buffer's length.
class Fields {
public:
    explicit Fields(const std::vector<char>& bytes) : bytes_(bytes) {}
    int32_t Long() {
        int32_t v;
        std::memcpy(&v, Take(4), 4);
        return v;
    }
    float Single() {
        float v;
        std::memcpy(&v, Take(4), 4);
        return v;
    }
    std::string Text(std::size_t width) { return std::string(Take(width), width); }
    std::vector<int32_t> Longs(int32_t n) {
        std::vector<int32_t> v(static_cast<std::size_t>(n));
        if (n > 0) std::memcpy(v.data(), Take(4 * std::size_t(n)), 4 * std::size_t(n));
        return v;
    }
    std::vector<float> Singles(int32_t n) {
        std::vector<float> v(static_cast<std::size_t>(n));
        if (n > 0) std::memcpy(v.data(), Take(4 * std::size_t(n)), 4 * std::size_t(n));
        return v;
    }
    std::vector<std::string> Names(int32_t n, bool clean) {
        std::vector<std::string> v;
        v.reserve(std::size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            std::string field = Text(16);
            v.push_back(clean ? CleanString(field, false) : field);
        }
        return v;
    }

private:
    const char* Take(std::size_t n) {
        if (n > bytes_.size() - pos_) throw std::out_of_range("results field outside its section");
        const char* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    const std::vector<char>& bytes_;
    std::size_t pos_ = 0;
};

bool NodeNumberFits(int32_t n, int32_t nodes) {
    return n >= 1 && n <= nodes;
}

std::string TimeUnitWordOf(int32_t unit) {
    return unit >= 1 && unit <= 4 ? Str(94 + unit) : std::string();
}

}  // namespace

int32_t ResultTimeUnitOfWord(const std::string& word) {
    const std::string two = LCase(word.substr(0, 2));
    if (two == "da") return 1;
    if (two == "ho" || two == "uu") return 2;
    if (two == "mi") return 3;
    if (two == "se") return 4;
    return 0;
}

int32_t ReadResultsContents(const std::string& path, const std::string& resultsFolder, ResultsContents& c) {
    c = ResultsContents{};
    int32_t lastSignature = 0;
    auto failed = [&](int32_t reasonId) {
        c.fault = Str(reasonId);
        return lastSignature == kOlderResultsSignature ? kResultsOlder : kResultsInvalid;
    };
    // A folder, FIFO or device is said so before anything opens it.
    if (FileExists(path) && !IsRegularFile(path)) return failed(2563);
    try {
        ResultsStream file;
        file.OpenNew(path);
        // Taken before anything is read: what is read belongs to this file.
        c.identity = file.Identity();
        const int64_t length = file.Length();
        if (length / 4 < 21) return failed(2620);
        SetProgressVisible(true, Str(1859));

        // The trailer first: a file cut short loses it before anything else. A file of an
        // older or another release says which, and why.
        auto otherRelease = [&](const std::string& why) {
            c.fault = why;
            return lastSignature == kOlderResultsSignature ? kResultsOlder : kResultsIncompatible;
        };
        const int32_t warning = file.ReadLong(length - 8);
        lastSignature = file.ReadLong(length - 4);
        if (lastSignature == kOlderResultsSignature && !OlderFormatsAccepted())
            return otherRelease(Str(2406));
        if (!SignatureAccepted(lastSignature)) return failed(2621);
        lastSignature = file.ReadLong(0);
        if (!SignatureAccepted(lastSignature))
            return otherRelease(Str(lastSignature == kOlderResultsSignature ? 2406 : 2573));
        if (const int32_t version = file.ReadLong(4); version < kResultsMinimumVersion) {
            return otherRelease(
                StrFilled(2574, {std::to_string(version), std::to_string(kResultsMinimumVersion)}));
        }

        if (length < kResultsHeaderSize + kResultsStatisticsSize + kResultsTrailerSize) return failed(2620);
        std::vector<char> header(static_cast<std::size_t>(kResultsHeaderSize));
        file.Read(0, header.data(), header.size());
        Fields h(header);
        h.Long();
        h.Long();
        c.nodes = h.Long(), c.tanks = h.Long(), c.links = h.Long();
        c.pumps = h.Long(), c.hydrants = h.Long(), c.valves = h.Long();
        c.qualflag = h.Long(), c.traceNode = h.Long(), c.unitSystem = h.Long();
        c.formula = h.Long(), c.iterations = h.Long(), c.segments = h.Long();
        c.start = h.Single(), c.step = h.Single();
        h.Single();
        c.duration = h.Single(), c.hydraulicStep = h.Single();
        h.Long();
        c.accuracy = h.Single(), c.travelTime = h.Single(), c.density = h.Single();
        c.viscosity = h.Single(), c.diffusivity = h.Single();
        for (int i = 1; i <= 8; ++i) c.titles[std::size_t(i)] = h.Text(80);
        c.titles[0] = h.Text(80);
        c.projectTitle = h.Text(80);
        const std::string proText = h.Text(80), xyText = h.Text(80), conText = h.Text(80);
        const std::string phfText = h.Text(80), hbiText = h.Text(80);
        c.chemical = CleanString(h.Text(16), false);
        c.qualityUnit = CleanString(h.Text(4), false);
        c.timeUnitWord = CleanString(h.Text(4), false);

        // The times the time bar counts with: numbers, a step and a period not below 0.
        auto timesHold = [&c] {
            return std::isfinite(c.start) && std::isfinite(c.step) && std::isfinite(c.duration) &&
                   c.step >= 0 && c.duration >= 0;
        };
        if (!timesHold()) return failed(2626);
        // A word of no known unit keeps the unit of the results read before.
        c.timeUnit = ResultTimeUnitOfWord(c.timeUnitWord);
        if (c.timeUnit == 0) c.timeUnit = ResultTimeUnit;
        c.timeUnitName = c.timeUnitWord;
        while (c.step < 1 && c.timeUnit < 4) {
            const float factor = c.timeUnit == 1 ? 24.0f : 60.0f;
            c.start *= factor;
            c.step *= factor;
            c.duration *= factor;
            ++c.timeUnit;
            c.timeUnitName = TimeUnitWordOf(c.timeUnit);
        }
        if (!timesHold()) return failed(2626);

        c.proFile = StripPath(proText, false);
        c.conFile = StripPath(conText, false);
        c.phfFile = StripPath(phfText, false);
        c.hbiFile = StripPath(hbiText, false);
        // The stored name may carry the folder of the machine that calculated: only its bare
        // name is looked for, in the folder of the results.
        c.xyNamed = StripPath(xyText, false);
        if (SectionFileExists(resultsFolder, xyText)) c.xyFile = c.xyNamed;
        c.warning = warning == 1;

        // Counts that cannot describe this file end the reading before anything is sized
        // by them.
        const int64_t N = c.nodes, T = c.tanks, L = c.links, P = c.pumps, H = c.hydrants, V = c.valves;
        if (N < 0 || T < 0 || L < 0 || P < 0 || H < 0 || V < 0 || T > N || P + H + V > L) return failed(2622);
        if (c.traceNode < 0 || c.traceNode > c.nodes) return failed(2623);
        const int64_t elements = 16 * (N + L + P + H) + 4 * (9 * L + 6 * T);
        const int64_t record = 4 * (14 * N + 7 * L);
        const int64_t room = length - kResultsHeaderSize - kResultsStatisticsSize - kResultsTrailerSize;
        if (elements > room) return failed(2624);
        if (c.step == 0) c.step = 1;
        const int32_t lastStep = LastResultStep(c.duration, c.step);
        const int64_t steps = int64_t(lastStep) + 1;
        // The file holds a record for every step of the time bar, and nothing more; only a
        // period too long for the time bar may leave records beyond its last step.
        const int64_t recordRoom = room - elements;
        if (record > 0 && (lastStep < 32767 ? recordRoom != steps * record : recordRoom < steps * record))
            return failed(2625);
        if (record == 0 && recordRoom != 0) return failed(2625);
        c.stepsOffset = kResultsHeaderSize + elements;
        if (c.unitSystem != 3) MsgBox(Str(99), vbOKOnly, AppObject().Name);

        std::vector<char> section(static_cast<std::size_t>(elements));
        file.Read(kResultsHeaderSize, section.data(), section.size());
        Fields e(section);
        c.nodeNames = e.Names(c.nodes, true);
        SetProgressValue(25, 100);
        c.linkNames = e.Names(c.links, true);
        // Element names are held in capitals, as the network's readers hold them.
        for (auto* names : {&c.nodeNames, &c.linkNames})
            for (std::string& name : *names) name = UCase(name);
        c.node1 = e.Longs(c.links);
        c.node2 = e.Longs(c.links);
        c.kinds = e.Longs(c.links);
        for (int32_t i = 0; i < c.links; ++i)
            if (!NodeNumberFits(c.node1[std::size_t(i)], c.nodes) ||
                !NodeNumberFits(c.node2[std::size_t(i)], c.nodes))
                return failed(2627);
        // The links come as the model holds them: pipes, then the header's pumps, hydrants and
        // valves; a count that disagrees would read every value of the blocks off its link.
        const int64_t pipes = L - P - H - V;
        for (int64_t i = 0; i < L; ++i) {
            const int32_t kind = c.kinds[std::size_t(i)];
            const bool fits =
                i < pipes ? kind == kLinkPipe || kind == kLinkCheckValvePipe || kind == kLinkClosablePipe
                : i < pipes + P     ? kind == kLinkPump
                : i < pipes + P + H ? kind == kLinkHydrant
                                    : kind >= kLinkPRV && kind <= kLinkTCV;
            if (!fits) return failed(2628);
        }
        c.lengths = e.Singles(c.links);
        c.diameters = e.Singles(c.links);
        c.roughness = e.Singles(c.links);
        c.localLosses = e.Singles(c.links);
        c.bulk = e.Singles(c.links);
        SetProgressValue(50, 100);
        c.wall = e.Singles(c.links);
        c.tankNodes = e.Longs(c.tanks);
        // The tanks are the last nodes, each with one record.
        std::vector<bool> tankSeen(std::size_t(T), false);
        for (int32_t n : c.tankNodes) {
            if (n <= N - T || n > N || tankSeen[std::size_t(n - (N - T) - 1)]) return failed(2629);
            tankSeen[std::size_t(n - (N - T) - 1)] = true;
        }
        c.tankDiameters = e.Singles(c.tanks);
        c.tankMinLevels = e.Singles(c.tanks);
        c.tankMaxLevels = e.Singles(c.tanks);
        c.tankMinVolumes = e.Singles(c.tanks);
        c.tankReactions = e.Singles(c.tanks);
        c.pumpCurves = e.Names(c.pumps, true);
        c.hydrantCurves = e.Names(c.hydrants, false);
        // Curve numbers that do not fit a whole number end the reading, as they would in the
        // model's own conversion.
        try {
            for (const std::string& t : c.pumpCurves) SafeCInt(t);
            for (const std::string& t : c.hydrantCurves) SafeCInt(t);
            for (float d : c.tankDiameters)
                if (d < 0) RoundHalfEven(-double(d));
        } catch (const std::exception&) {
            return failed(2630);
        }
        SetProgressValue(75, 100);
        std::vector<char> statistics(static_cast<std::size_t>(kResultsStatisticsSize));
        file.Read(length - kResultsStatisticsSize - kResultsTrailerSize, statistics.data(),
                  statistics.size());
        std::memcpy(c.statistics.data(), statistics.data(), statistics.size());
        // A pump's velocity block holds its power: the velocity range the class limits are
        // made from is that of the other links, over every step.
        if (P > 0) {
            float low = 0, high = 0;
            bool any = false;
            std::vector<float> velocities(static_cast<std::size_t>(L));
            for (int64_t k = 0; k < steps; ++k) {
                file.Read(c.stepsOffset + k * record + 4 * (14 * N + 2 * L), velocities.data(),
                          velocities.size() * sizeof(float));
                for (std::size_t l = 0; l < velocities.size(); ++l) {
                    if (c.kinds[l] == kLinkPump) continue;
                    low = any ? std::min(low, velocities[l]) : velocities[l];
                    high = any ? std::max(high, velocities[l]) : velocities[l];
                    any = true;
                }
            }
            if (any) {
                c.statistics[32] = low;
                c.statistics[33] = high;
            }
        }
        return kResultsRead;
    } catch (const std::exception& e) {
        const int32_t r = failed(2631);
        c.fault += std::string(": ") + e.what();
        return r;
    }
}

std::string InvalidResultsText(const std::string& fileName, const std::string& fault) {
    return Str(1419) + "\r\n" + fileName + (fault.empty() ? std::string() : ": " + fault) + ".";
}

void StoreResultsContents(const ResultsContents& c) {
    SetLoadedResultsIdentity(c.identity);
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    clsSettings& settings = app.Settings();

    NodeCount = c.nodes, TankCount = c.tanks, LinkCount = c.links;
    PumpCount = c.pumps, HydrantCount = c.hydrants, ValveCount = c.valves;
    JunctionCount = NodeCount - TankCount;
    PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
    NodeCapacity = NodeCount;
    LinkCapacity = LinkCount;
    settings.Qualflag = c.qualflag;
    TraceNodeIndex = c.traceNode;
    HeadLossFormula = c.formula;
    MaxIterations = c.iterations;
    MaxSegmentsPerPipe = c.segments;
    ResultStartTime = c.start;
    TimeStepLength = c.step;
    SimulationDuration = c.duration;
    ResultTimeUnit = c.timeUnit;
    ResultTimeUnitName = c.timeUnitName;
    HydraulicTimeStep = c.hydraulicStep;
    HydraulicAccuracy = c.accuracy;
    MinimumTravelTime = c.travelTime;
    Density = c.density;
    Viscosity = c.viscosity;
    Diffusivity = c.diffusivity;
    // The pressure captions follow the density of these results.
    settings.HUnits = Density == 9.81f ? 0 : 1;
    for (int i = 0; i <= 8; ++i) TitleLines(i) = c.titles[std::size_t(i)];
    ProjectTitle = c.projectTitle;
    files.PROfile = c.proFile;
    files.CONfile = c.conFile;
    files.PHFfile = c.phfFile;
    files.HBIfile = c.hbiFile;
    if (!c.xyFile.empty()) files.XYfile = c.xyFile;
    PhfFileLoaded = !files.PHFfile.empty();
    ChemicalName = c.chemical;
    QualityUnit = c.qualityUnit;
    app.Warnflag = c.warning;

    const int32_t N = NodeCount, L = LinkCount, T = TankCount;
    for (auto* a : {&NodeX, &NodeY, &NodeZ}) a->ReDim(1, N);
    for (auto* a : {&NodeKinds, &NodeDemandCounts, &NodeInfoFlags}) a->ReDim(1, N);
    NodeNames.ReDim(1, N);
    NodeMapValues.ReDim(1, N);
    NodeDemands.ReDim(1, 5, 1, N);
    for (int32_t i = 1; i <= N; ++i) {
        NodeNames(i) = c.nodeNames[std::size_t(i - 1)];
        NodeKinds(i) = i <= JunctionCount ? kNodeJunction : kNodeTank;
    }

    for (auto* a : {&LinkNames, &LinkNode1Names, &LinkNode2Names}) a->ReDim(1, L);
    for (auto* a : {&LinkNode1, &LinkNode2, &LinkKinds, &LinkStatus, &LinkFlowDirections, &LinkCurveNumbers,
                    &LinkInfoFlags})
        a->ReDim(1, L);
    for (auto* a : {&LinkMapLengths, &LinkLengths, &LinkRoughness, &LinkMapValues, &LinkDiameters,
                    &LinkLocalLosses, &LinkSpareValues})
        a->ReDim(1, L);
    LinkRecords.ReDim(1, L);
    BulkReactions.ReDim(1, L);
    WallReactions.ReDim(1, L);
    for (int32_t i = 1; i <= L; ++i) {
        const std::size_t k = std::size_t(i - 1);
        LinkNames(i) = c.linkNames[k];
        LinkNode1(i) = c.node1[k];
        LinkNode2(i) = c.node2[k];
        LinkKinds(i) = c.kinds[k];
        LinkNode1Names(i) = NodeNames(LinkNode1(i));
        LinkNode2Names(i) = NodeNames(LinkNode2(i));
        LinkLengths(i) = c.lengths[k];
        LinkDiameters(i) = c.diameters[k];
        LinkRoughness(i) = c.roughness[k];
        LinkLocalLosses(i) = c.localLosses[k];
        BulkReactions(i) = ReactionRecord{LinkNames(i), c.bulk[k], {}};
        WallReactions(i) = ReactionRecord{LinkNames(i), c.wall[k], {}};
    }
    // The valve records follow the valve block, so that the model keeps its shape; the file
    // holds no valve settings.
    Valves.ReDim(1, ValveCount);
    for (int32_t v = 1; v <= ValveCount; ++v) {
        const int32_t l = LinkCount - ValveCount + v;
        ValveRecord& r = Valves(v);
        r.ValveName = LinkNames(l);
        r.Node1Name = LinkNode1Names(l);
        r.Node2Name = LinkNode2Names(l);
        r.Diameter = LinkDiameters(l);
        r.KindCode = float(LinkKinds(l));
        r.LocalLoss = LinkLocalLosses(l);
    }

    Tanks.ReDim(0, T);
    TankReactions.ReDim(0, T);
    for (int32_t i = 1; i <= T; ++i) {
        const std::size_t k = std::size_t(i - 1);
        TankRecord& t = Tanks(i);
        t.NodeName = CleanString(NodeNames(c.tankNodes[k]), false);
        const float d = c.tankDiameters[k];
        if (d > 0) {
            t.TankType = kTankCylindrical, t.Diameter = d, t.CurveID = 0;
        } else if (d < 0) {
            t.TankType = kTankVolumeCurve, t.Diameter = 0, t.CurveID = RoundHalfEven(-double(d));
        } else {
            t.TankType = kTankFixedHead, t.Diameter = 0, t.CurveID = 0;
        }
        t.MinLevel = c.tankMinLevels[k];
        t.MaxLevel = c.tankMaxLevels[k];
        t.MinVolume = c.tankMinVolumes[k];
        TankReactions(i) = ReactionRecord{t.NodeName, c.tankReactions[k], {}};
    }
    for (int32_t i = 1; i <= PumpCount; ++i)
        LinkCurveNumbers(PipeCount + i) = SafeCInt(c.pumpCurves[std::size_t(i - 1)]);
    for (int32_t i = 1; i <= HydrantCount; ++i)
        LinkCurveNumbers(PipeCount + PumpCount + i) = SafeCInt(c.hydrantCurves[std::size_t(i - 1)]);
    BuildNodeIndex();
    BuildLinkIndex();

    OutElementsOffset = kResultsHeaderSize + 1;
    OutStepsOffset = c.stepsOffset + 1;
    ReverseFlowLinks.ReDim(1, 2, 1, 0);
    FlowReversalsScanned = false;

    VArray<float> limits(1, 40);
    for (int32_t i = 1; i <= 38; ++i) limits(i) = c.statistics[std::size_t(i - 1)];
    DefaultPressureThreshold = limits(22);
    if (limits(20) < 0.1f) limits(20) = 20;
    if (limits(29) < 0) limits(29) = 0;
    if (limits(30) < 0) limits(30) = 250;
    limits(39) = 1E20f;
    limits(40) = -1E20f;
    for (int32_t i = 1; i <= L; ++i) {
        limits(39) = std::min(limits(39), LinkRoughness(i));
        limits(40) = std::max(limits(40), LinkRoughness(i));
    }
    ComputeAutoClassLimits(limits);
    SetUnitLabels();
}

int32_t ReadSimulationFiles(const std::string& outFile) {
    const std::string folder = AppObject().Files().Path();
    ResultsContents contents;
    const int32_t r = ReadResultsContents(SectionFilePath(folder, outFile), folder, contents);
    if (r != kResultsRead) return r;
    StoreResultsContents(contents);
    SetProgressValue(100, 100);
    return kResultsRead;
}

std::function<void()>& ResultsOpenedHook() {
    static std::function<void()> hook;
    return hook;
}

namespace {

// What CheckResultsBeforeOpen read, for the open that follows it.
struct PendingResults {
    std::string path;
    FileStamp stamp;
    ResultsContents contents;
};
std::optional<PendingResults>& Pending() {
    static std::optional<PendingResults> pending;
    return pending;
}

// A folder as messages show it: without the separator that ends it.
std::string FolderShown(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The message of a file that does not open ("" when it opens), by the reading's outcome:
// each names the file and why. `folder` is where the coordinates file was looked for.
std::string ResultsRefusal(int32_t outcome, const std::string& fileName, const ResultsContents& contents,
                           bool coordinatesKnown, const std::string& folder) {
    const std::string why = "\r\n" + fileName + ": " + contents.fault + ".";
    switch (outcome) {
        case kResultsRead:
            // Without its map the results are not opened: nothing of them reaches the model.
            if (!contents.xyFile.empty() || coordinatesKnown) return "";
            return Str(1536) + "\r\n" +
                   (contents.xyNamed.empty()
                        ? StrFilled(2572, {fileName})
                        : StrFilled(2571, {fileName, contents.xyNamed, FolderShown(folder)}));
        case kResultsIncompatible:
            return Str(1421) + why;
        case kResultsOlder:
            return Str(1251) + " \r\n" + Str(1252) + " \r\n\r\n" + Str(1424) + " \r\n" + Str(1254) + "\r\n" +
                   why;
        default:
            return InvalidResultsText(fileName, contents.fault);
    }
}

}  // namespace

bool CheckResultsBeforeOpen(const std::string& path) {
    Pending().reset();
    PendingResults pending{path, StampOf(path), {}};
    const std::string folder = GetFolder(path, false);
    const int32_t outcome = ReadResultsContents(path, folder, pending.contents);
    const std::string refusal = ResultsRefusal(outcome, BareFileName(path), pending.contents, false, folder);
    if (!refusal.empty()) {
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        MsgBox(refusal, vbExclamation, AppObject().Name);
        return false;
    }
    Pending() = std::move(pending);
    return true;
}

void OpenResults(bool addToRecent) {
    struct Ending {
        ~Ending() {
            try {
                if (ResultsOpenedHook()) ResultsOpenedHook()();
            } catch (const std::exception& e) {
                MsgBox(e.what(), vbExclamation, AppObject().Name);
            }
        }
    } ending;
    clsPelmo& app = AppObject();
    auto enable = [](bool on) {
        if (ProjectDialogs().enableMainWindow) ProjectDialogs().enableMainWindow(on);
    };
    auto fail = [&](const std::string& message) {
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        if (!message.empty()) MsgBox(message, vbExclamation, app.Name);
        enable(true);
        ClearProjectTitle();
        app.Status = 0;
    };
    enable(false);
    try {
        const std::string folder = app.Files().Path();
        const std::string path = SectionFilePath(folder, app.Files().OUTfile);
        ResultsContents contents;
        int32_t outcome = kResultsRead;
        // The file looked at just before, unchanged since, is not read again.
        std::optional<PendingResults> pending = std::move(Pending());
        Pending().reset();
        if (pending && pending->path == path && pending->stamp == StampOf(path) && pending->stamp.exists)
            contents = std::move(pending->contents);
        else
            outcome = ReadResultsContents(path, folder, contents);
        const std::string refusal =
            ResultsRefusal(outcome, app.Files().OUTfile, contents, !app.Files().XYfile.empty(), folder);
        if (!refusal.empty()) return fail(refusal);
        StoreResultsContents(contents);
        SetProgressValue(100, 100);
        app.Status = 2;
        const clsFiles& files = app.Files();
        if (!files.PROfile.empty() && !files.XYfile.empty() && !files.OUTfile.empty()) {
            if (Hooks().setMainCaption) Hooks().setMainCaption();
            ProjectModified = false;
            if (addToRecent) UpdateRecentProjects();
            ResetLegendLimits = true;
            app.Runflag = true;
            LoadMapFiles();
        }
        SetProgressVisible(false, "");
        SetStatusText(Str(1440), 0);
        enable(true);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void LoadMapFiles() {
    Ui().SetMousePointer(vbHourglass);
    OpenCoordinates();
    OpenConFile();
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
}

}  // namespace pelmo
