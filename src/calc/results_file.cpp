// The reading of a results file: the file checked whole (its release, its counts, the
// records the time bar needs) and read into ResultsContents without touching the model.
#include "calc/results_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/results_stream.h"
#include "files/file_paths.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/result_steps.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/startup.h"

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

// The file names the header gives, as stored (80 characters each).
struct HeaderNames {
    std::string pro, xy, con, phf, hbi;
};

// The header's counts, settings, times, titles, file names and units.
HeaderNames ReadHeader(ResultsStream& file, ResultsContents& c) {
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
    HeaderNames names;
    names.pro = h.Text(80), names.xy = h.Text(80), names.con = h.Text(80);
    names.phf = h.Text(80), names.hbi = h.Text(80);
    c.chemical = CleanString(h.Text(16), false);
    c.qualityUnit = CleanString(h.Text(4), false);
    c.timeUnitWord = CleanString(h.Text(4), false);
    return names;
}

// The times the time bar counts with: numbers, a step and a period not below 0, in a unit
// whose step is at least 1 (a day, an hour or a minute goes down to the next unit while
// the step is below 1). False when they are not.
bool TakeTimes(ResultsContents& c) {
    auto timesHold = [&c] {
        return std::isfinite(c.start) && std::isfinite(c.step) && std::isfinite(c.duration) && c.step >= 0 &&
               c.duration >= 0;
    };
    if (!timesHold()) return false;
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
    return timesHold();
}

// Where the sections lie: the element section's size, a step record's size and the number
// of steps of the time bar.
struct SectionSizes {
    int64_t elements = 0, record = 0, steps = 0;
};

// Counts that cannot describe this file end the reading before anything is sized by them:
// the string id of what is wrong, or 0 with the sizes and the offset of the step records.
int32_t CheckSizes(int64_t length, ResultsContents& c, SectionSizes& sizes) {
    const int64_t N = c.nodes, T = c.tanks, L = c.links, P = c.pumps, H = c.hydrants, V = c.valves;
    if (N < 0 || T < 0 || L < 0 || P < 0 || H < 0 || V < 0 || T > N || P + H + V > L) return 2622;
    if (c.traceNode < 0 || c.traceNode > c.nodes) return 2623;
    const int64_t elements = 16 * (N + L + P + H) + 4 * (9 * L + 6 * T);
    const int64_t record = 4 * (14 * N + 7 * L);
    const int64_t room = length - kResultsHeaderSize - kResultsStatisticsSize - kResultsTrailerSize;
    if (elements > room) return 2624;
    if (c.step == 0) c.step = 1;
    const int32_t lastStep = LastResultStep(c.duration, c.step);
    const int64_t steps = int64_t(lastStep) + 1;
    // The file holds a record for every step of the time bar, and nothing more; only a
    // period too long for the time bar may leave records beyond its last step.
    // Compared by division: a hostile header's counts times the steps may pass 64 bits.
    const int64_t recordRoom = room - elements;
    if (record > 0) {
        const int64_t records = recordRoom / record;
        const bool whole = recordRoom % record == 0;
        if (lastStep < kMostResultSteps ? !(whole && records == steps) : records < steps) return 2625;
    }
    if (record == 0 && recordRoom != 0) return 2625;
    c.stepsOffset = kResultsHeaderSize + elements;
    sizes = {elements, record, steps};
    return 0;
}

// The ends and kinds of the links, checked: the string id of what is wrong, or 0.
int32_t ReadLinkEndsAndKinds(Fields& e, ResultsContents& c) {
    c.node1 = e.Longs(c.links);
    c.node2 = e.Longs(c.links);
    c.kinds = e.Longs(c.links);
    for (int32_t i = 0; i < c.links; ++i)
        if (!NodeNumberFits(c.node1[std::size_t(i)], c.nodes) ||
            !NodeNumberFits(c.node2[std::size_t(i)], c.nodes))
            return 2627;
    // The links come as the model holds them: pipes, then the header's pumps, hydrants and
    // valves; a count that disagrees would read every value of the blocks off its link.
    const int64_t L = c.links, P = c.pumps, H = c.hydrants, V = c.valves;
    const int64_t pipes = L - P - H - V;
    for (int64_t i = 0; i < L; ++i) {
        const int32_t kind = c.kinds[std::size_t(i)];
        const bool fits = i < pipes
                              ? kind == kLinkPipe || kind == kLinkCheckValvePipe || kind == kLinkClosablePipe
                          : i < pipes + P     ? kind == kLinkPump
                          : i < pipes + P + H ? kind == kLinkHydrant
                                              : kind >= kLinkPRV && kind <= kLinkTCV;
        if (!fits) return 2628;
    }
    return 0;
}

// The element section: names, connections and input values of every node and link, the
// tanks' records and the curve numbers, checked; the string id of what is wrong, or 0.
int32_t ReadElements(ResultsStream& file, int64_t elements, ResultsContents& c) {
    std::vector<char> section(static_cast<std::size_t>(elements));
    file.Read(kResultsHeaderSize, section.data(), section.size());
    Fields e(section);
    c.nodeNames = e.Names(c.nodes, true);
    SetProgressValue(25, 100);
    c.linkNames = e.Names(c.links, true);
    // Element names are held in capitals, as the network's readers hold them.
    for (auto* names : {&c.nodeNames, &c.linkNames})
        for (std::string& name : *names) name = UCase(name);
    if (const int32_t why = ReadLinkEndsAndKinds(e, c)) return why;
    c.lengths = e.Singles(c.links);
    c.diameters = e.Singles(c.links);
    c.roughness = e.Singles(c.links);
    c.localLosses = e.Singles(c.links);
    c.bulk = e.Singles(c.links);
    SetProgressValue(50, 100);
    c.wall = e.Singles(c.links);
    c.tankNodes = e.Longs(c.tanks);
    // The tanks are the last nodes, each with one record.
    const int64_t N = c.nodes, T = c.tanks;
    std::vector<bool> tankSeen(std::size_t(T), false);
    for (int32_t n : c.tankNodes) {
        if (n <= N - T || n > N || tankSeen[std::size_t(n - (N - T) - 1)]) return 2629;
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
        return 2630;
    }
    return 0;
}

// The statistics before the trailer. A pump's velocity block holds its power: the velocity
// range the class limits are made from is that of the other links, over every step.
void ReadStatistics(ResultsStream& file, int64_t length, const SectionSizes& sizes, ResultsContents& c) {
    std::vector<char> statistics(static_cast<std::size_t>(kResultsStatisticsSize));
    file.Read(length - kResultsStatisticsSize - kResultsTrailerSize, statistics.data(), statistics.size());
    std::memcpy(c.statistics.data(), statistics.data(), statistics.size());
    if (c.pumps <= 0) return;
    const int64_t N = c.nodes, L = c.links;
    float low = 0, high = 0;
    bool any = false;
    std::vector<float> velocities(static_cast<std::size_t>(L));
    for (int64_t k = 0; k < sizes.steps; ++k) {
        file.Read(c.stepsOffset + k * sizes.record + 4 * (14 * N + 2 * L), velocities.data(),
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

}  // namespace

int32_t ResultTimeUnitOfWord(const std::string& word) {
    const std::string two = LCase(word.substr(0, 2));
    if (two == "da") return 1;
    if (two == "ho" || two == "uu") return 2;
    if (two == "mi") return 3;
    if (two == "se") return 4;
    return 0;
}

std::string ResultsProjectFile(const std::string& path) {
    if (!IsRegularFile(path)) return "";
    try {
        ResultsStream file;
        file.OpenNew(path);
        if (file.Length() < kResultsHeaderSize || !SignatureAccepted(file.ReadLong(0))) return "";
        ResultsContents c;
        const std::string pro = StripPath(CleanString(ReadHeader(file, c).pro, false), false);
        return StoredNameRefusal(pro).empty() ? pro : "";
    } catch (const std::exception&) {
        return "";
    }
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
        const HeaderNames names = ReadHeader(file, c);
        if (!TakeTimes(c)) return failed(2626);
        // The names of the files beside it, as anyone may have written them: one that the
        // system would receive as another name, or as a path, refuses the file.
        for (const std::string* name : {&names.pro, &names.xy, &names.con, &names.phf, &names.hbi}) {
            const std::string stored = CleanString(*name, false);
            if (!stored.empty() && !StoredNameRefusal(stored).empty()) {
                c.fault = StoredNameRefusalText(stored);
                return kResultsInvalid;
            }
        }
        c.proFile = StripPath(names.pro, false);
        c.conFile = StripPath(names.con, false);
        c.phfFile = StripPath(names.phf, false);
        c.hbiFile = StripPath(names.hbi, false);
        // The stored name may carry the folder of the machine that calculated: only its bare
        // name is looked for, in the folder of the results.
        c.xyNamed = StripPath(names.xy, false);
        if (!c.xyNamed.empty()) c.xyOutside = LeadsOutsideFolder(SectionFilePath(resultsFolder, names.xy));
        if (c.xyOutside.empty() && SectionFileExists(resultsFolder, names.xy)) c.xyFile = c.xyNamed;
        c.warning = warning == 1;

        SectionSizes sizes;
        if (const int32_t why = CheckSizes(length, c, sizes)) return failed(why);
        if (c.unitSystem != 3) MsgBox(Str(99), vbOKOnly, AppObject().Name);
        if (const int32_t why = ReadElements(file, sizes.elements, c)) return failed(why);
        SetProgressValue(75, 100);
        ReadStatistics(file, length, sizes, c);
        return kResultsRead;
    } catch (const std::exception& e) {
        const int32_t r = failed(2631);
        c.fault += std::string(": ") + e.what();
        return r;
    }
}

}  // namespace pelmo
