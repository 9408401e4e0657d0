// The network's values against the one table of what a network can have
// (model/value_limits.h), which the readers and the windows apply too.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/model_input.h"
#include "model/model_state.h"
#include "model/value_limits.h"

namespace qorsim {

namespace {

// The error of a value outside its field: made apart from the test, which runs for every value
// of the network and stays a few instructions in line.
[[gnu::noinline, gnu::cold]] void TellOutside(ModelInputIssues* issues, const char* what, const std::string& name,
                                             pelmo::ValueField field, double value) {
    // Seven significant digits: 0.00015 shows as 0.00015 and 12345678 as 1.234568e+07, well within
    // the buffer.
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.7g", value);
    issues->errors.push_back(std::string(what) + " " + name + ": the " + pelmo::FieldName(field) + " " + shown +
                             " lies outside what the calculation takes (" + pelmo::RangeWords(field) + ")");
}

}  // namespace

// The field's enum value is the index into the table, so the two must keep the same order.
QuickRange QuickRangeOf(pelmo::ValueField field) {
    return QuickRangeOf(pelmo::kHeldRanges[size_t(field)]);
}

// Gives a closed interval for a fast first test. It may be narrower than the field's real range
// but must not be wider: CheckValues asks WithinRange only about values the interval does not
// hold, so a value let in here is never looked at again.
QuickRange QuickRangeOf(const pelmo::HeldRange& held) {
    // With its low above its high this interval holds no value, so each one goes on to
    // WithinRange. The negated comparison also brings a NaN bound here.
    if (held.whole || !(held.low <= held.high)) return {1, 0};  // none
    // An excluded low end moves up to the next double: an excluded 0 becomes the smallest positive
    // double, about 4.9e-324.
    if (!held.single) return {held.lowIncluded ? held.low : std::nextafter(held.low, INFINITY), held.high};
    // Floats at both ends, within the limits: a value between them narrows to a float between
    // them, as narrowing keeps the order.
    float low = float(held.low), high = float(held.high);
    // The cast rounds to the nearest float, which can fall below the limit. A low of 0.7 becomes
    // 0.69999999, so it steps up one float to 0.70000005; an excluded low that converts exactly
    // steps up too.
    if (!(double(low) > held.low || (held.lowIncluded && double(low) == held.low)))
        low = std::nextafter(low, INFINITY);
    // The same at the upper end, where the limit itself is included: a high of 0.1 rounds up to
    // 0.1000000015 and steps down one float to 0.09999999.
    if (double(high) > held.high) high = std::nextafter(high, -INFINITY);
    return {double(low), double(high)};
}

// Adds one error for each value found outside its field and goes on, so a single call reports them
// all. Errors already in issues stay; the caller learns the outcome only from that list.
void CheckValues(const Network& net, ModelInputIssues* issues) {
    using pelmo::ValueField;
    auto check = [issues](const char* what, const std::string& name, ValueField field, double value)
                     __attribute__((always_inline)) {
        if (!pelmo::WithinRange(field, value)) TellOutside(issues, what, name, field, value);
    };
    // The many values of the nodes and links: most pass at their field's quick range.
    auto check_many = [issues](const QuickRange& quick, const char* what, const std::string& name, ValueField field,
                               double value) __attribute__((always_inline)) {
        // The quick range can only accept. WithinRange decides on the rest, so an error never
        // rests on the narrowed interval alone.
        if (!quick.Holds(value) && !pelmo::WithinRange(field, value)) TellOutside(issues, what, name, field, value);
    };
    // Worked out once, ahead of the loops. Each must be passed to check_many with its own field,
    // as a value held by another field's range would pass without WithinRange being asked.
    const QuickRange ground = QuickRangeOf(ValueField::kGroundLevel),
                     threshold = QuickRangeOf(ValueField::kPressureThreshold),
                     initial = QuickRangeOf(ValueField::kInitialQuality), demand = QuickRangeOf(ValueField::kDemand),
                     pipe_diameter = QuickRangeOf(ValueField::kPipeDiameter),
                     length = QuickRangeOf(ValueField::kPipeLength),
                     roughness = QuickRangeOf(ValueField::kPipeRoughness),
                     local_loss = QuickRangeOf(ValueField::kLocalLoss),
                     reaction = QuickRangeOf(ValueField::kQualityValue),
                     valve_diameter = QuickRangeOf(ValueField::kValveDiameter);
    for (size_t i = 0; i < net.nodes.size(); ++i) {
        const Node& n = net.nodes[i];
        // Junctions come first in net.nodes: with 3 junctions, indices 0 to 2 are called nodes and
        // 3 onwards reservoirs.
        const char* what = int(i) < net.junctions ? "node" : "reservoir";
        check_many(ground, what, n.name, ValueField::kGroundLevel, n.ground);
        check_many(threshold, what, n.name, ValueField::kPressureThreshold, n.threshold);
        check_many(initial, what, n.name, ValueField::kInitialQuality, n.initial_quality);
        for (const DemandCategory& c : n.demands) check_many(demand, what, n.name, ValueField::kDemand, c.average);
    }
    for (const Tank& t : net.tanks) {
        // A negative node number becomes a huge size_t and fails the bound, so the tank is still
        // checked, under an empty name.
        const std::string& name = size_t(t.node) < net.nodes.size() ? net.nodes[size_t(t.node)].name : "";
        check("reservoir", name, ValueField::kTankLevel, t.initial_level);
        // Tanks of the other types have only their initial level checked.
        if (t.type != pelmo::kTankCylindrical) continue;
        check("reservoir", name, ValueField::kTankLevel, t.min_level);
        check("reservoir", name, ValueField::kTankLevel, t.max_level);
        check("reservoir", name, ValueField::kTankDiameter, t.diameter);
        check("reservoir", name, ValueField::kTankVolume, t.min_volume);
    }
    // A link that is neither pipe nor valve passes through without a check.
    for (const Link& l : net.links) {
        if (IsPipe(l.kind)) {
            check_many(pipe_diameter, "pipe", l.name, ValueField::kPipeDiameter, l.diameter);
            check_many(length, "pipe", l.name, ValueField::kPipeLength, l.length);
            check_many(roughness, "pipe", l.name, ValueField::kPipeRoughness, l.roughness);
            check_many(local_loss, "pipe", l.name, ValueField::kLocalLoss, l.local_loss);
            check_many(reaction, "pipe", l.name, ValueField::kQualityValue, l.bulk);
            check_many(reaction, "pipe", l.name, ValueField::kQualityValue, l.wall);
        } else if (IsValve(l.kind)) {
            check_many(valve_diameter, "valve", l.name, ValueField::kValveDiameter, l.diameter);
            check_many(local_loss, "valve", l.name, ValueField::kLocalLoss, l.local_loss);
            // The field of the setting depends on the kind of valve, so no single quick range
            // could be prepared for it.
            check("valve", l.name, pelmo::ValveSettingField(int32_t(l.kind)), l.setting);
        }
    }
    // The two words make the message begin "the network: the ...".
    check("the", "network", ValueField::kPressureThreshold, net.options.global_threshold);
    // A source whose node number is out of range is passed over here without an error, as are the
    // tank coefficients below.
    for (const QualitySource& s : net.quality.sources)
        if (size_t(s.node) < net.nodes.size())
            check("quality source", net.nodes[size_t(s.node)].name, ValueField::kQualityValue,
                  s.concentration);
    for (const auto& [node, coefficient] : net.quality.tank_bulk)
        if (size_t(node) < net.nodes.size())
            check("reservoir", net.nodes[size_t(node)].name, ValueField::kQualityValue, coefficient);
    // The settings: those left at 0 (or below) are the usual ones by then.
    check("the", "network", ValueField::kSpecificGravity, net.options.density);
    check("the", "network", ValueField::kViscosity, net.options.viscosity);
    const Quality& q = net.quality;
    check("the", "water quality", ValueField::kQualityValue, q.global_bulk);
    check("the", "water quality", ValueField::kQualityValue, q.global_wall);
    check("the", "water quality", ValueField::kDiffusivity, q.diffusivity);
    // The value -99 is let through whatever the field's range.
    if (q.limiting != -99) check("the", "water quality", ValueField::kLimitingPotential, q.limiting);
    for (const auto& [number, growth] : net.patterns.growth) {
        const std::string name = std::to_string(number);
        for (size_t i = 0; i < growth.years.size(); ++i) {
            // A year of 0 is not checked, but the percentage beside it is. The loop counts by
            // years, so percentages must be at least as long.
            if (growth.years[i] != 0) check("growth pattern", name, ValueField::kGrowthYear, growth.years[i]);
            check("growth pattern", name, ValueField::kGrowthPercentage, growth.percentages[i]);
        }
    }
}

}  // namespace qorsim
