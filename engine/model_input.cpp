#include "engine/model_input.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/words.h"
#include "files/bas_file.h"
#include "files/file_paths.h"
#include "files/model_arrays.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/rule_form.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "platform/bytes8.h"
#include "platform/fs.h"
#include "platform/headless_ui.h"
#include "platform/regional.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace qorsim {

namespace {

using pelmo::TrimBlanksView;

// Two names are one when they are equal upper-cased and without blanks around them.
bool SameName(std::string_view a, std::string_view b) {
    return pelmo::EqualsNoCase(TrimBlanksView(a), TrimBlanksView(b));
}

// Element numbers by name, matched as SameName does. The table keeps a hash and a number per
// name; a name itself is read where it is (the network's own, or the model's records)
// through the key function, only when its hash matches: nothing is copied or upper-cased.
class NameTable {
public:
    // The name of the element of a number, without blanks around it.
    using KeyOf = std::string_view (*)(const void* names, int value);
    NameTable(size_t count, KeyOf key, const void* names) : key_(key), names_(names) { Resize(count); }
    // False when the name is there already; the first element of a name keeps it. Values
    // are 0 or more.
    bool Insert(std::string_view name, int value) { return InsertTrimmed(TrimBlanksView(name), value); }
    // Insert of a name without blanks around it.
    [[gnu::always_inline]] bool InsertTrimmed(std::string_view name, int value) {
        const uint32_t hash = Hash(name);
        Slot& slot = slots_[Probe(name, hash)];
        if (slot.number != 0) return false;
        slot = {hash, value + 1};
        if (++count_ * 2 > mask_ + 1) Resize(count_);
        return true;
    }
    // The value stored under the name, -1 when it is not there.
    int Find(std::string_view name) const {
        name = TrimBlanksView(name);
        return slots_[Probe(name, Hash(name))].number - 1;
    }

private:
    struct Slot {
        uint32_t hash;
        int32_t number;  // the value + 1; 0 in an empty slot
    };
    // Eight bytes at a time (the last eight, or two overlapping fours, for the rest). A name
    // and its upper-case form give the same hash: bytes below 0x80 only change case between
    // a-z and A-Z, which the 0x20 bit covers, and the case mapping keeps bytes below 0x80
    // there; a group with other bytes goes through the case table.
    uint64_t Fold(const char* p, size_t n, uint64_t x) const {
        if (!(x & 0x8080808080808080ull)) return x | 0x2020202020202020ull;
        x = 0;
        for (size_t k = 0; k < n; ++k) x = (x << 8) | upper_[static_cast<unsigned char>(p[k])];
        return x;
    }
    static uint64_t Mix(uint64_t h, uint64_t x) {
        h = (h ^ x) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    }
    [[gnu::always_inline]] uint32_t Hash(std::string_view name) const {
        const char* p = name.data();
        const size_t size = name.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
        if (size - 8 <= 8) {
            // Most names: two words, overlapping where shorter than 16.
            const uint64_t a = Load8(p), b = Load8(p + size - 8);
            if (!((a | b) & 0x8080808080808080ull)) {
                // Turned apart so that the overlap of the words does not cancel; the steps
                // at the end spread every byte.
                h ^= (a | 0x2020202020202020ull) ^ std::rotl(b | 0x2020202020202020ull, 29);
            } else {
                h = Mix(h, Fold(p, 8, a));
                h = Mix(h, Fold(p + size - 8, 8, b));
            }
        } else if (size > 16) {
            size_t i = 0;
            for (; i + 8 <= size; i += 8) h = Mix(h, Fold(p + i, 8, Load8(p + i)));
            if (i < size) h = Mix(h, Fold(p + size - 8, 8, Load8(p + size - 8)));
        } else if (size >= 4) {
            h = Mix(h, Fold(p, size, Load4(p) | uint64_t(Load4(p + size - 4)) << 32));
        } else {
            uint64_t x = 0;
            for (size_t k = 0; k < size; ++k) x = (x << 8) | static_cast<unsigned char>(p[k]);
            h = Mix(h, Fold(p, size, x));
        }
        // The high bits, where every byte has had its say, go down to the slot bits.
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return uint32_t(h >> 32);
    }
    static uint64_t Load8(const char* p) { return pelmo::bytes8::Load8(p); }
    static uint32_t Load4(const char* p) { return pelmo::bytes8::Load4(p); }
    // The slot holding the name, else the empty slot where it would go.
    size_t Probe(std::string_view name, uint32_t hash) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.number == 0 || (s.hash == hash && pelmo::EqualsNoCase(key_(names_, s.number - 1), name)))
                return i;
        }
    }
    size_t EmptySlot(uint32_t hash) const {
        size_t i = hash & mask_;
        while (slots_[i].number != 0) i = (i + 1) & mask_;
        return i;
    }
    void Resize(size_t count) {
        size_t size = 16;
        while (size < count * 2 + 2) size <<= 1;
        // Emptied here, eight slots a step: a table made with its slots zeroed by the library
        // would go through memset, whose string instruction counts one for each byte.
        std::unique_ptr<Slot[]> old(new Slot[size]);
        for (size_t i = 0; i < size; i += 8)
            for (size_t k = 0; k < 8; ++k) old[i + k] = Slot{0, 0};
        old.swap(slots_);
        const size_t old_size = old ? mask_ + 1 : 0;
        mask_ = size - 1;
        for (size_t i = 0; i < old_size; ++i)
            if (old[i].number != 0) slots_[EmptySlot(old[i].hash)] = old[i];
    }
    const unsigned char* upper_ = pelmo::UpperCaseTable();
    KeyOf key_;
    const void* names_;
    std::unique_ptr<Slot[]> slots_;  // mask_ + 1 of them
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Key functions of the name tables: the network's own names, and the names of model records.
template <class T>
std::string_view ElementName(const void* elements, int i) {
    return (*static_cast<const std::vector<T>*>(elements))[size_t(i)].name;
}
std::string_view TankNodeName(const void*, int t) {
    return TrimBlanksView(pelmo::Tanks(t).NodeName.str());
}
std::string_view ValveName(const void*, int v) {
    return TrimBlanksView(pelmo::Valves(v).ValveName.str());
}

// PatternNumberOfText of a view.
inline int PatternNumber(std::string_view text) {
    if (text.size() == 3) {
        // The stored field: most are blank or one digit followed by blanks.
        const unsigned char a = static_cast<unsigned char>(text[0]);
        if (text[1] == ' ' && text[2] == ' ') {
            if (a == ' ') return 0;
            if (a - unsigned('0') < 10u) return a - '0';
        }
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i) {
        value = value * 10 + (text[i] - '0');
        digits = true;
    }
    if (!digits) return 0;
    return int(negative ? -value : value);
}

// The pattern numbers of a demand category where each of its five fields is blank or one
// digit followed by blanks, as nearly all are: the fields lie side by side, read as two
// overlapping words. False, with nothing set, for any other field.
bool SimplePatterns(const pelmo::NodeDemand& d, DemandCategory* cat) {
    const char* p = d.HourPattern.str().data();
    if (d.DayPattern.str().data() != p + 3 || d.LeakPattern.str().data() != p + 6 ||
        d.CorrPattern.str().data() != p + 9 || d.GrowthPattern.str().data() != p + 12)
        return false;
    using pelmo::bytes8::Load8;
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    const uint64_t a = Load8(p), b = Load8(p + 7);  // bytes 0 .. 7 and 7 .. 14
    // The second and third byte of each field: bytes 1, 2, 4, 5, 7 of a and 1, 3, 4, 6, 7 of b.
    constexpr uint64_t kTailsA = 0xFF00FFFF00FFFF00ull, kTailsB = 0xFFFF00FFFF00FF00ull;
    if ((a & kTailsA) != (kBlanks & kTailsA) || (b & kTailsB) != (kBlanks & kTailsB)) return false;
    // A lead byte: its digit, 0 for a blank, -1 for any other.
    static constexpr auto kLead = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        t[' '] = 0;
        for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = int8_t(c - '0');
        return t;
    }();
    const int hour = kLead[a & 0xFF], day = kLead[a >> 24 & 0xFF], leakage = kLead[a >> 48 & 0xFF];
    const int correction = kLead[b >> 16 & 0xFF], growth = kLead[b >> 40 & 0xFF];
    if ((hour | day | leakage | correction | growth) < 0) return false;
    cat->hour = hour;
    cat->day = day;
    cat->leakage = leakage;
    cat->correction = correction;
    cat->growth = growth;
    return true;
}

template <class T>
int Upper(const pelmo::VArray<T>& a) {
    return a.Empty() ? a.LBound() - 1 : a.UBound();
}

// a(i), with the bounds check in line; out of bounds it fails as a(i) does.
template <class T>
[[gnu::always_inline]] inline const T& At(const pelmo::VArray<T>& a, int i) {
    const size_t k = size_t(int64_t(i) - a.LBound());
    if (k < a.size()) [[likely]]
        return a.Storage()[k];
    return a(i);
}
// a(i) when i is in bounds, else the fallback.
template <class T>
[[gnu::always_inline]] inline T Or(const pelmo::VArray<T>& a, int i, T fallback) {
    const size_t k = size_t(int64_t(i) - a.LBound());
    return k < a.size() ? a.Storage()[k] : fallback;
}

// Whether an array holds elements 1 .. count.
template <class T>
bool Whole(const pelmo::VArray<T>& a, int count) {
    return a.LBound() <= 1 && a.UBound() >= count;
}

// An array read for elements 1 .. count: where it holds them all, straight from its storage
// (the model's globals are not looked at again for every element), else through At / Or.
// kWhole: the caller has made sure that it holds them all, so no element asks again.
template <class T, bool kWhole = false>
class Column {
public:
    Column(const pelmo::VArray<T>& a, int count)
        : a_(a), first_(Whole(a, count) ? a.Storage().data() + (1 - a.LBound()) : nullptr) {}
    const T& At(int i) const {
        if constexpr (kWhole) return first_[i - 1];
        return first_ ? first_[i - 1] : qorsim::At(a_, i);
    }
    T Or(int i, T fallback) const {
        if constexpr (kWhole) return first_[i - 1];
        return first_ ? first_[i - 1] : qorsim::Or(a_, i, fallback);
    }

private:
    const pelmo::VArray<T>& a_;
    const T* first_;  // element 1, when all are there
};
template <bool kWhole, class T>
Column<T, kWhole> ColumnOf(const pelmo::VArray<T>& a, int count) {
    return Column<T, kWhole>(a, count);
}

// The junctions' demand categories, read ahead of the nodes: a few bytes for each category
// in place of the model's five records of each junction, which can then go before the
// network's nodes are made.
struct DemandsRead {
    std::vector<DemandCategory> categories;  // all junctions' in order
    std::vector<uint8_t> counts;             // per junction
    // The errors of a junction's pattern numbers: (junction, message), in junction order.
    std::vector<std::pair<int, std::string>> errors;
};

DemandsRead ReadDemands(int count, int junctions) {
    DemandsRead read;
    read.counts.assign(size_t(junctions), 0);
    const Column names(pelmo::NodeNames, count);
    const Column demand_counts(pelmo::NodeDemandCounts, junctions);
    for (int i = 1; i <= junctions; ++i) {
        const int categories = std::clamp(demand_counts.Or(i, 0), 0, 5);
        if (categories > 0 && pelmo::NodeDemands.UBound(2) < i) continue;
        read.counts[size_t(i - 1)] = uint8_t(categories);
        for (int c = 1; c <= categories; ++c) {
            const pelmo::NodeDemand& d = pelmo::NodeDemands(c, i);
            DemandCategory cat;
            cat.average = d.AvgDemand;
            if (!SimplePatterns(d, &cat)) {
                cat.hour = PatternNumber(d.HourPattern.str());
                cat.day = PatternNumber(d.DayPattern.str());
                cat.leakage = PatternNumber(d.LeakPattern.str());
                cat.correction = PatternNumber(d.CorrPattern.str());
                cat.growth = PatternNumber(d.GrowthPattern.str());
                // A pattern number is blank or a whole number the table takes, as the readers
                // and the windows have it.
                for (const pelmo::Fixed3* text :
                     {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern, &d.GrowthPattern}) {
                    double number = 0;
                    const std::string_view t = TrimBlanksView(text->str());
                    if (!t.empty() && !(pelmo::ReadPointNumber(t, number) &&
                                        pelmo::WithinRange(pelmo::ValueField::kPatternNumber, number)))
                        read.errors.emplace_back(i, "node " + std::string(TrimBlanksView(names.At(i))) +
                                                        ": the pattern number \"" + std::string(t) +
                                                        "\" is not a whole number from 0 to 999");
                }
            }
            read.categories.push_back(cat);
        }
    }
    return read;
}

// Nodes, with their demand categories and ground levels. With release_read the model's
// demand records go as soon as their categories are read, before the nodes are made.
void ReadNodes(Network* net, NameTable* nodes, ModelInputIssues* issues, bool release_read) {
    const int count = std::min(pelmo::NodeCount, Upper(pelmo::NodeNames));
    net->junctions = std::clamp(pelmo::JunctionCount, 0, count);
    const DemandsRead demands = ReadDemands(count, net->junctions);
    if (release_read) ReleaseModel(pelmo::NodeDemands);
    net->nodes.resize(size_t(count));
    const Column names(pelmo::NodeNames, count);
    const Column ground(pelmo::NodeZ, count);
    const DemandCategory* category = demands.categories.data();
    auto error = demands.errors.begin();
    for (int i = 1; i <= count; ++i) {
        Node& n = net->nodes[size_t(i - 1)];
        n.name.append(TrimBlanksView(names.At(i)));  // the node is new: its name is empty
        n.ground = ground.Or(i, 0.0);
        if (!nodes->InsertTrimmed(n.name, i - 1))
            issues->errors.push_back("node " + n.name + " is defined twice");
        if (i > net->junctions) continue;
        for (; error != demands.errors.end() && error->first == i; ++error) issues->errors.push_back(error->second);
        for (int c = demands.counts[size_t(i - 1)]; c > 0; --c) n.demands.push_back(*category++);
    }
}

// Where the file gave record `record` (from 1), by the lines its reader recorded: "TOWN.BAS
// line 64"; "" when the line is not known.
std::string FileLine(const std::string& file, const std::vector<int32_t>& lines, int record) {
    const size_t at = size_t(record - 1);
    if (file.empty() || record < 1 || at >= lines.size() || lines[at] <= 0) return "";
    return file + " line " + std::to_string(lines[at]);
}

// Tank data, in the order of the tank nodes (a record is found by its node's name).
void ReadTanks(Network* net, ModelInputIssues* issues) {
    const int count = std::min(pelmo::TankCount, Upper(pelmo::Tanks));
    NameTable records(size_t(std::max(count, 0)), TankNodeName, nullptr);
    for (int t = 1; t <= count; ++t) records.Insert(pelmo::Tanks(t).NodeName.str(), t);
    net->tanks.reserve(net->nodes.size() - size_t(net->junctions));
    for (int n = net->junctions; n < int(net->nodes.size()); ++n) {
        Tank tank;
        tank.node = n;
        const int r = records.Find(net->nodes[size_t(n)].name);
        if (r < 0) {
            issues->errors.push_back("reservoir " + net->nodes[size_t(n)].name + " has no tank data");
            net->tanks.push_back(tank);
            continue;
        }
        const pelmo::TankRecord& rec = pelmo::Tanks(r);
        // A record of unknown type has only its initial level: a fixed head.
        tank.type = rec.TankType == pelmo::kTankCylindrical || rec.TankType == pelmo::kTankVolumeCurve
                        ? rec.TankType
                        : pelmo::kTankFixedHead;
        tank.initial_level = rec.InitLevel;
        tank.min_level = rec.MinLevel;
        tank.max_level = rec.MaxLevel;
        tank.diameter = rec.Diameter;
        tank.min_volume = rec.MinVolume;
        tank.curve = rec.CurveID;
        tank.where = FileLine(pelmo::AppObject().Files().BASfile, pelmo::BasTankLinesRead(), r);
        net->tanks.push_back(std::move(tank));
    }
}

void ReadLinks(Network* net, const NameTable& nodes, NameTable* links, ModelInputIssues* issues,
               bool release_read) {
    const int count = std::min(pelmo::LinkCount, Upper(pelmo::LinkNames));
    const int32_t nodes_count = int32_t(net->nodes.size());
    // The end nodes' names are read only where the reader found no node's number: where it
    // found every one, they go before the links are made, which then take their place.
    if (release_read && Whole(pelmo::LinkNode1, count) && Whole(pelmo::LinkNode2, count)) {
        const auto node1 = ColumnOf<true>(pelmo::LinkNode1, count),
                   node2 = ColumnOf<true>(pelmo::LinkNode2, count);
        int unnumbered = 0;  // counted without a branch: the loop goes four links a step
        for (int i = 1; i <= count; ++i)
            unnumbered += int(uint32_t(node1.At(i) - 1) >= uint32_t(nodes_count)) |
                          int(uint32_t(node2.At(i) - 1) >= uint32_t(nodes_count));
        if (unnumbered == 0) ReleaseModel(pelmo::LinkNode1Names), ReleaseModel(pelmo::LinkNode2Names);
    }
    net->links.resize(size_t(count));
    const int first_valve = count - pelmo::ValveCount + 1;
    NameTable valves(size_t(std::max(Upper(pelmo::Valves), 0)), ValveName, nullptr);
    for (int v = 1; v <= Upper(pelmo::Valves); ++v) valves.Insert(pelmo::Valves(v).ValveName.str(), v);
    // A link end: the node number the reader found, else the node of that name.
    auto by_name = [&nodes](const pelmo::VArray<std::string>& end_names, int i, const std::string** name) {
        static const std::string kNone;
        *name = end_names.InRange(i) ? &At(end_names, i) : &kNone;
        return nodes.Find(**name);
    };
    const bool whole = Whole(pelmo::LinkNames, count) && Whole(pelmo::LinkKinds, count) &&
                       Whole(pelmo::LinkNode1, count) && Whole(pelmo::LinkNode2, count) &&
                       Whole(pelmo::LinkDiameters, count) && Whole(pelmo::LinkLengths, count) &&
                       Whole(pelmo::LinkRoughness, count) && Whole(pelmo::LinkLocalLosses, count) &&
                       Whole(pelmo::LinkCurveNumbers, count) && Whole(pelmo::LinkStatus, count);
    // The loop made once for the arrays as the readers leave them, and once for any other.
    auto read = [&](auto whole_columns) {
        constexpr bool kWhole = decltype(whole_columns)::value;
        const auto names = ColumnOf<kWhole>(pelmo::LinkNames, count);
        const auto kinds = ColumnOf<kWhole>(pelmo::LinkKinds, count);
        const auto node1 = ColumnOf<kWhole>(pelmo::LinkNode1, count);
        const auto node2 = ColumnOf<kWhole>(pelmo::LinkNode2, count);
        const auto diameters = ColumnOf<kWhole>(pelmo::LinkDiameters, count);
        const auto lengths = ColumnOf<kWhole>(pelmo::LinkLengths, count);
        const auto roughness = ColumnOf<kWhole>(pelmo::LinkRoughness, count);
        const auto local_losses = ColumnOf<kWhole>(pelmo::LinkLocalLosses, count);
        const auto curves = ColumnOf<kWhole>(pelmo::LinkCurveNumbers, count);
        const auto status = ColumnOf<kWhole>(pelmo::LinkStatus, count);
        for (int i = 1; i <= count; ++i) {
            Link& l = net->links[size_t(i - 1)];
            l.name.append(TrimBlanksView(names.At(i)));  // the link is new: its name is empty
            if (!links->InsertTrimmed(l.name, i - 1))
                issues->errors.push_back("link " + l.name + " is defined twice");
            const std::string *n1 = nullptr, *n2 = nullptr;
            const int32_t from = node1.Or(i, 0), to = node2.Or(i, 0);
            l.from = from >= 1 && from <= nodes_count ? from - 1 : by_name(pelmo::LinkNode1Names, i, &n1);
            l.to = to >= 1 && to <= nodes_count ? to - 1 : by_name(pelmo::LinkNode2Names, i, &n2);
            if (l.from < 0)
                issues->errors.push_back("link " + l.name + ": start node " + *n1 + " is not defined");
            if (l.to < 0)
                issues->errors.push_back("link " + l.name + ": end node " + *n2 + " is not defined");
            const int32_t kind = kinds.At(i);
            if (kind < 0 || kind > 9) {
                issues->errors.push_back("link " + l.name + ": unknown link kind " + std::to_string(kind));
                continue;
            }
            l.kind = LinkKind(kind);
            l.diameter = diameters.At(i);
            l.length = lengths.At(i);
            l.roughness = roughness.At(i);
            l.local_loss = local_losses.At(i);
            l.curve = curves.Or(i, 0);
            l.closed = status.Or(i, 0) == pelmo::kStatusClosed;
            if (IsValve(l.kind)) {
                // The valve records follow the valve block; a record out of step is found by name.
                int v = i - first_valve + 1;
                if (v < 1 || v > Upper(pelmo::Valves) || !SameName(pelmo::Valves(v).ValveName.str(), l.name))
                    v = valves.Find(l.name);
                if (v < 1)
                    issues->errors.push_back("valve " + l.name + " has no valve data");
                else
                    l.setting = pelmo::Valves(v).Setting;
            }
        }
    };
    if (whole)
        read(std::true_type{});
    else
        read(std::false_type{});
}

Curve CurveOf(const pelmo::PumpCurve& c, ModelInputIssues* issues, const char* what) {
    Curve curve;
    curve.number = c.CurveNumber;
    const std::string type = pelmo::UCase(c.CurveType.Trimmed());
    const int rows = std::clamp(PatternNumberOfText(c.RowCount.Trimmed()), 0, int(c.Column1.size()));
    curve.rows.reserve(size_t(rows));
    if (type == "P") {
        curve.points = true;
        for (int r = 0; r < rows; ++r) {
            CurveRow row;
            row.qmin = c.Column1[size_t(r)];
            row.c = c.Column2[size_t(r)];
            curve.rows.push_back(row);
        }
    } else if (type == "QH") {
        for (int r = 0; r < rows; ++r) {
            CurveRow row;
            row.qmin = c.Column1[size_t(r)];
            row.qmax = c.Column2[size_t(r)];
            row.a = c.Column3[size_t(r)];
            row.b = c.Column4[size_t(r)];
            row.c = c.Column5[size_t(r)];
            curve.rows.push_back(row);
        }
    } else {
        issues->warnings.push_back(std::string(what) + " curve " + std::to_string(c.CurveNumber) +
                                   ": unknown curve type " + c.CurveType.Trimmed() +
                                   "; the curve has no rows");
    }
    return curve;
}

void ReadCurves(Network* net, ModelInputIssues* issues) {
    const std::string& file = pelmo::AppObject().Files().PHFfile;
    for (int i = 1; i <= Upper(pelmo::PumpCurves); ++i) {
        net->pump_curves.push_back(CurveOf(pelmo::PumpCurves(i), issues, "pump"));
        net->pump_curves.back().where = FileLine(file, pelmo::PhfLinesRead().pumps, i);
    }
    for (int i = 1; i <= Upper(pelmo::HydrantCurves); ++i) {
        net->hydrant_curves.push_back(CurveOf(pelmo::HydrantCurves(i), issues, "hydrant"));
        net->hydrant_curves.back().where = FileLine(file, pelmo::PhfLinesRead().hydrants, i);
    }
    for (int i = 1; i <= Upper(pelmo::TankCurves); ++i) {
        const pelmo::TankCurve& c = pelmo::TankCurves(i);
        TankCurve curve;
        curve.number = c.TankCurveNumber;
        const int points = std::clamp(c.RowCount, 0, int(c.Volumes.size()));
        for (int p = 0; p < points; ++p) curve.points.push_back({c.Volumes[size_t(p)], c.Levels[size_t(p)]});
        net->tank_curves.push_back(curve);
    }
}

void ReadPatterns(Network* net, ModelInputIssues* issues) {
    Patterns& p = net->patterns;
    const int64_t unit = pelmo::PatternTimeUnit == 0 ? 1 : pelmo::PatternTimeUnit == 1 ? 60 : 3600;
    p.step_seconds = pelmo::PatternTimeStep > 0 ? int64_t(pelmo::PatternTimeStep) * unit : 3600;

    const auto& hv = pelmo::HourPatternValues;
    const int slots = std::min(Upper(pelmo::HourPatternNumbers), hv.Empty() ? 0 : hv.UBound(1));
    for (int s = std::max(1, pelmo::HourPatternNumbers.LBound()); s <= slots; ++s) {
        const int number = pelmo::HourPatternNumbers(s);
        if (number <= 0) continue;  // deleted in the editor, or no pattern
        const int length =
            std::min(pelmo::HourPatternLengths.InRange(s) ? pelmo::HourPatternLengths(s) : 0, hv.UBound(2));
        if (length < 1) continue;
        bool twice = false;
        for (const auto& [n, values] : p.hour) twice |= n == number;
        if (twice) {
            issues->warnings.push_back("hour pattern " + std::to_string(number) +
                                       " is defined more than once; the first is used");
            continue;
        }
        std::vector<double> values;
        for (int j = 1; j <= length; ++j) values.push_back(hv(s, j));
        p.hour.push_back({number, std::move(values)});
    }

    const pelmo::VArray2<float>& dv = pelmo::DayPatternValues;
    for (int n = 1; !dv.Empty() && n <= dv.UBound(2); ++n) {
        if (!pelmo::DayPatternNumbers.InRange(n) || pelmo::DayPatternNumbers(n) <= 0) continue;
        const int days = std::min({pelmo::DayPatternNumbers(n), 7, dv.UBound(1)});
        std::vector<double> factors;
        for (int d = 1; d <= days; ++d) factors.push_back(dv(d, n));
        p.day.push_back({n, std::move(factors)});
    }

    auto factors = [](const pelmo::VArray<pelmo::FactorRecord>& values, const pelmo::VArray<int32_t>& defined,
                      std::vector<std::pair<int, double>>* out) {
        for (int n = std::max(1, values.LBound()); n <= Upper(values); ++n)
            if (defined.InRange(n) && defined(n) != 0) out->push_back({n, values(n).Value});
    };
    factors(pelmo::LeakageRates, pelmo::LeakageDefined, &p.leakage);
    factors(pelmo::CorrectionFactors, pelmo::CorrectionDefined, &p.correction);

    for (int n = std::max(1, pelmo::GrowthRates.LBound()); n <= Upper(pelmo::GrowthRates); ++n) {
        const pelmo::GrowthRecord& g = pelmo::GrowthRates(n);
        Growth growth;
        bool any = false;
        for (int i = 1; i <= 5; ++i) {
            if (!g.Years.InRange(i)) continue;
            growth.years[size_t(i - 1)] = g.Years(i);
            growth.percentages[size_t(i - 1)] = g.Percentages.InRange(i) ? g.Percentages(i) : 0.0;
            any |= g.Years(i) != 0;
        }
        if (any) p.growth.push_back({n, growth});
    }
}

// Where a record of the controls file was read: "TOWN.STF line 12: " (the file alone when
// its line is not known).
std::string ControlsLine(const std::vector<int32_t>& lines, int record) {
    const std::string& file = pelmo::AppObject().Files().STFfile;
    const std::string where = FileLine(file, lines, record);
    return where.empty() ? (file.empty() ? "" : file + ": ") : where + ": ";
}

// A rule naming a link or node the network lacks is refused here, naming its line of the
// controls file (the workbench keeps it and tells of it).
void CheckRuleElements(const std::string& rule, int record, const NameTable& nodes, const NameTable& links,
                       ModelInputIssues* issues) {
    const std::vector<std::string> words = SplitWords(rule, false);
    const std::vector<std::string_view> views(words.begin(), words.end());
    for (const pelmo::RuleElementWord& named : pelmo::RuleElementWords(views)) {
        const std::string& name = words[size_t(named.word - 1)];
        if ((named.node ? nodes : links).Find(name) >= 0) continue;
        issues->errors.push_back(ControlsLine(pelmo::StfLinesRead().rules, record) + "rule \"" +
                                 pelmo::ShownText(rule) + "\": " + (named.node ? "node " : "link ") +
                                 pelmo::ShownText(name) + " is not in the network");
        return;
    }
}

// A status line of [INITIAL] that sets no link (the workbench keeps it for its save and tells
// of it) is refused here at its line: the status it was written for would be lost unseen.
void CheckKeptStatusLines(const NameTable& links, ModelInputIssues* issues) {
    const std::vector<std::string>& kept = pelmo::StfKeptInitialLines;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::vector<std::string> words = SplitWords(kept[i], false);
        std::string why = "it sets no link";
        for (size_t w = 0; w + 1 < words.size(); ++w)
            if (links.Find(words[w]) < 0) {
                why = "link " + pelmo::ShownText(words[w]) + " is not in the network";
                break;
            }
        if (why.starts_with("it") && words.size() == 3)
            why = "link " + pelmo::ShownText(words[0]) + " does not come before link " +
                  pelmo::ShownText(words[1]) + " in the network, so the range sets no link";
        // The line as the workbench shows it, then why it sets nothing.
        issues->errors.push_back(ControlsLine(pelmo::StfLinesRead().keptInitial, int(i + 1)) +
                                 pelmo::ShownText(std::string_view(kept[i]).substr(
                                     0, kept[i].find_last_not_of(' ') + 1)) +
                                 ": " + why);
    }
}

void ReadControls(Network* net, const NameTable& nodes, const NameTable& links, ModelInputIssues* issues) {
    CheckKeptStatusLines(links, issues);
    net->rules.reserve(size_t(std::max(Upper(pelmo::ControlRules), 0)));
    for (int i = 1; i <= Upper(pelmo::ControlRules); ++i) {
        const std::string_view text = pelmo::ControlRules(i).RuleText.str();
        // The rules' numbers are kept in the regional form; the engine reads the file's form.
        // (The conversion splits at blanks, so those around the text do not count.)
        std::string& rule = net->rules.emplace_back();
        if (text.find_first_not_of(' ') == std::string_view::npos) continue;  // a blank rule
        rule = pelmo::RuleTextToPoint(text);
        pelmo::UpperNameInPlace(rule);
        CheckRuleElements(rule, i, nodes, links, issues);
    }
    Options& o = net->options;
    o.formula = pelmo::HeadLossFormula >= 0 && pelmo::HeadLossFormula <= 3 ? Formula(pelmo::HeadLossFormula)
                                                                           : Formula::kColebrook;
    o.density = pelmo::Density > 0 ? pelmo::Density : 1.0;
    o.viscosity = pelmo::Viscosity > 0 ? pelmo::Viscosity : 1.31e-6;
    o.global_threshold = pelmo::DefaultPressureThreshold;
    for (int i = 1; i <= Upper(pelmo::PressureSettings); ++i) {
        const pelmo::PressureSetting& s = pelmo::PressureSettings(i);
        const int n = nodes.Find(s.NodeName.str());
        if (n < 0)
            issues->errors.push_back(ControlsLine(pelmo::StfLinesRead().pressures, i) +
                                     "pressure threshold: node " + pelmo::ShownText(s.NodeName.Trimmed()) +
                                     " is not in the network");
        else if (n >= net->junctions)
            issues->warnings.push_back("pressure threshold of reservoir " + s.NodeName.Trimmed() +
                                       " is not used");
        else
            net->nodes[size_t(n)].threshold = s.Setting;
    }
}

void ReadQuality(Network* net, const NameTable& nodes, const NameTable& links, ModelInputIssues* issues) {
    Quality& q = net->quality;
    q.global_bulk = pelmo::GlobalBulkCoeff;
    q.global_wall = pelmo::GlobalWallCoeff;
    q.diffusivity = pelmo::Diffusivity > 0 ? pelmo::Diffusivity : 1.21e-9;
    for (Link& l : net->links) l.bulk = q.global_bulk, l.wall = q.global_wall;
    if (!pelmo::WqiFileLoaded) return;
    q.kind = std::clamp(pelmo::AppObject().Settings().Qualflag, 0, 3);
    if (q.kind == 1) q.chemical = pelmo::TrimBlanks(pelmo::ChemicalName);
    if (q.kind == 3) {
        q.trace_node = nodes.Find(pelmo::TraceNodeName.str());
        if (q.trace_node < 0)
            issues->errors.push_back("trace node " + pelmo::TraceNodeName.Trimmed() + " is not defined");
    }
    for (int i = 1; i <= Upper(pelmo::InitialQualities); ++i) {
        const pelmo::InitialQuality& e = pelmo::InitialQualities(i);
        const int n = nodes.Find(e.NodeName.str());
        if (n < 0)
            issues->errors.push_back("initial quality: node " + e.NodeName.Trimmed() + " is not defined");
        else
            net->nodes[size_t(n)].initial_quality = e.InitialQuality;
    }
    auto pipes = [&](const pelmo::VArray<pelmo::ReactionRecord>& table, const char* what, bool bulk) {
        for (int i = 1; i <= Upper(table); ++i) {
            const int l = links.Find(table(i).ElementName.str());
            if (l < 0) {
                issues->errors.push_back(std::string(what) + " reaction: pipe " +
                                         table(i).ElementName.Trimmed() + " is not defined");
                continue;
            }
            (bulk ? net->links[size_t(l)].bulk : net->links[size_t(l)].wall) = table(i).Coefficient;
        }
    };
    pipes(pelmo::BulkReactions, "bulk", true);
    pipes(pelmo::WallReactions, "wall", false);
    for (int i = 1; i <= Upper(pelmo::TankReactions); ++i) {
        const int n = nodes.Find(pelmo::TankReactions(i).ElementName.str());
        if (n < net->junctions)
            issues->errors.push_back("tank reaction: reservoir " +
                                     pelmo::TankReactions(i).ElementName.Trimmed() + " is not defined");
        else
            q.tank_bulk.push_back({n, pelmo::TankReactions(i).Coefficient});
    }
    q.limiting = pelmo::LimitingPotential;
    for (int i = 1; i <= Upper(pelmo::QualitySources); ++i) {
        const pelmo::QualitySource& e = pelmo::QualitySources(i);
        QualitySource source;
        source.node = nodes.Find(e.NodeName.str());
        source.concentration = e.Concentration;
        source.pattern = e.PatternNumber;
        if (source.node < 0)
            issues->errors.push_back("quality source: node " + e.NodeName.Trimmed() + " is not defined");
        else
            q.sources.push_back(source);
    }
    const auto& cv = pelmo::ConcPatternValues;
    const int slots = std::min(Upper(pelmo::ConcPatternNumbers), cv.Empty() ? 0 : cv.UBound(1));
    for (int s = std::max(1, pelmo::ConcPatternNumbers.LBound()); s <= slots; ++s) {
        const int number = int(std::lround(pelmo::ConcPatternNumbers(s)));
        const int length =
            std::min(pelmo::ConcPatternLengths.InRange(s) ? pelmo::ConcPatternLengths(s) : 0, cv.UBound(2));
        if (number <= 0 || length < 1) continue;
        std::vector<double> values;
        for (int j = 1; j <= length; ++j) values.push_back(cv(s, j));
        q.patterns.push_back({number, std::move(values)});
    }
}

}  // namespace

int PatternNumberOfText(const std::string& text) {
    return PatternNumber(text);
}

void ReleaseModelUnread() {
    for (auto* a : {&pelmo::NodeX, &pelmo::NodeY}) ReleaseModel(*a);
    for (auto* a : {&pelmo::NodeKinds, &pelmo::NodeInfoFlags}) ReleaseModel(*a);
    ReleaseModel(pelmo::LinkRecords);
    for (auto* a : {&pelmo::LinkMapLengths, &pelmo::LinkMapValues, &pelmo::LinkSpareValues}) ReleaseModel(*a);
    for (auto* a : {&pelmo::LinkInfoFlags, &pelmo::LinkFlowDirections}) ReleaseModel(*a);
}

bool NetworkFromModel(Network* net, ModelInputIssues* issues, bool release_read) {
    *net = Network{};
    const size_t errors_before = issues->errors.size();
    NameTable nodes(size_t(std::max(std::min(pelmo::NodeCount, Upper(pelmo::NodeNames)), 0)),
                    ElementName<Node>, &net->nodes);
    NameTable links(size_t(std::max(std::min(pelmo::LinkCount, Upper(pelmo::LinkNames)), 0)),
                    ElementName<Link>, &net->links);
    ReadNodes(net, &nodes, issues, release_read);
    // Nothing after this reads the model's nodes or coordinates (the tanks have records of
    // their own); their memory is reused by the links.
    if (release_read) {
        pelmo::ForEachNodeArray([](auto& a) { ReleaseModel(a); });
        ReleaseModel(pelmo::CoordRecords);
    }
    ReadTanks(net, issues);
    ReadLinks(net, nodes, &links, issues, release_read);
    if (release_read) pelmo::ForEachLinkArray([](auto& a) { ReleaseModel(a); });
    ReadCurves(net, issues);
    ReadPatterns(net, issues);
    ReadControls(net, nodes, links, issues);
    ReadQuality(net, nodes, links, issues);
    for (int i = 1; i <= 8; ++i)
        if (pelmo::TitleLines.InRange(i)) net->title[size_t(i - 1)] = pelmo::TitleLines(i).str();
    net->project_title = pelmo::ProjectTitle.Trimmed();
    CheckValues(*net, issues);
    return issues->errors.size() == errors_before;
}

}  // namespace qorsim
