// A simulation's preparation: the network checked, and the solver's model, its tanks,
// links and rules, the demands and the water-quality model built from it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/results_file.h"
#include "engine/simulation.h"
#include "engine/words.h"
#include "model/value_limits.h"

namespace qorsim {

namespace {

// "TOWN.BAS line 64: " before a message about what a file's line gave; "" when not known.
std::string Where(const std::string& where) {
    return where.empty() ? where : where + ": ";
}

// Why a tank's volume curve gives no one volume to a level and one level to a volume: its
// levels, and its volumes with them, must rise from point to point, as the library's reader
// and the curve editor hold them; "" when they do.
std::string TankCurveFault(const TankCurve& c) {
    for (size_t k = 1; k < c.points.size(); ++k) {
        const auto [v0, h0] = c.points[k - 1];
        const auto [v1, h1] = c.points[k];
        if (!(h1 > h0))
            return ", point " + std::to_string(k + 1) + ": its level " + NumberText(h1) +
                   " m does not lie above the point before's " + NumberText(h0) + " m";
        if (!(v1 > v0))
            return ", point " + std::to_string(k + 1) + ": its volume " + NumberText(v1) +
                   " m3 does not lie above the point before's " + NumberText(v0) + " m3";
    }
    return "";
}

}  // namespace

bool Simulation::Prepare(Network* release) {
    Report& rep = *report_;
    const int errors_before = rep.Errors();
    const Network& net = net_;
    if (hbi_) {
        st_.start = hbi_->Start();
        st_.stop = hbi_->Stop();
        st_.hydraulic_step = hbi_->Step();
    }
    const int nn = int(net.nodes.size()), nj = net.junctions;
    if (nn == 0) rep.Error("the network has no nodes");
    if (nj > nn || int(net.tanks.size()) != nn - nj) rep.Error("the tank list does not match the nodes");
    if (nn > 0 && nj == nn) rep.Error("the network has no reservoir or tank: no head is known");
    if (rep.Errors() > errors_before) return false;

    head_factor_ = float(net.options.density) == 9.81f ? 9.81 : 1.0;
    gravity_ratio_ = head_factor_ != 1.0 ? 1.0 : (net.options.density > 0 ? net.options.density : 1.0);

    model_.nj = nj;
    model_.nn = nn;
    PrepareNodes();
    PrepareTanks();
    PrepareLinks();
    if (rep.Errors() == errors_before) CheckConnected();
    PrepareRules();
    PrepareTankValves();

    // Demands: the last the run takes from the nodes; their warnings come once the
    // network is known to be sound.
    int year = st_.year;
    if (year == 0) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        year = tm.tm_year + 1900;
    }
    std::vector<std::string> missing;
    demand_ = std::make_unique<DemandModel>(net, year, &missing);
    CheckDemandsAsFormed();
    const bool quality = net.quality.kind >= 1 && net.quality.kind <= 3;
    if (!quality) {
        initial_quality_.resize(size_t(nn));
        for (int n = 0; n < nn; ++n) initial_quality_[size_t(n)] = net.nodes[size_t(n)].initial_quality;
    }
    if (quality) {  // before the network may go: the model keeps what it needs of it
        std::vector<char> storage;
        for (const TankRt& tank : tanks_) storage.push_back(tank.storage);
        quality_ = std::make_unique<QualityModel>(st_, report_);
        if (!quality_->Prepare(net, storage)) return false;
    }
    PrepareRecord();
    if (release == &net_) {
        // Before the solver is built, which then takes their place rather than adds to them.
        auto empty = [](auto& a) { a = std::decay_t<decltype(a)>(); };
        empty(release->nodes);
        empty(release->links);
        empty(release->rules);
    }
    if (rep.Errors() > errors_before) return false;
    for (const auto& m : missing) rep.Warning(st_.start, m);

    solver_settings_.trials = st_.trials > 0 ? st_.trials : 40;
    solver_settings_.qacc = (st_.qacc > 0 ? st_.qacc : 0.01) / kSecondsPerHour;
    solver_settings_.hacc = st_.hacc > 0 ? st_.hacc : 0.01;
    // The flow accuracy's number also bounds the flow changes relative to the flows.
    solver_settings_.relative = st_.qacc > 0 ? st_.qacc : 0.01;
    SetDemands(st_.start);
    model_.supply = model_.demand;
    solver_.Setup(&model_);
    solver_.InitialFlows();
    KeepRuleAreas();
    // The cross-sections were wanted for the starting flows and the rules' areas only.
    model_.area = std::vector<double>();
    was_full_.assign(tanks_.size(), 0);
    was_empty_.assign(tanks_.size(), 0);
    if (quality_) rep.Line(quality_->Description());
    return true;
}

void Simulation::CheckValveSetting(const Link& s) {
    // A pressure valve's setting is a head, a flow-control valve's the most it passes forward:
    // beyond the heads the levels can have, or the flows a node can ask, no valve holds it, and
    // a solver that tries loses the balance of the water in the rounding; below 0 no state of a
    // flow-control valve settles. The limit of each kind is the table's, which the windows and
    // the readers hold too.
    const pelmo::ValueField field = pelmo::ValveSettingField(int32_t(s.kind));
    if (pelmo::WithinRange(field, s.setting)) return;
    const bool flow = field == pelmo::ValueField::kFlowValveSetting;
    const char* beyond =
        field == pelmo::ValueField::kPressureValveSetting ? " m lies beyond every head the levels can have ("
        : flow && s.setting < 0 ? " m3/h would drive water back: the valve only limits the flow forward ("
        : flow                  ? " m3/h lies beyond every flow a node can ask ("
                                : " lies beyond what a throttle valve takes (";
    // Shown as the valve keeps it: a setting just beyond a limit does not read as the limit.
    std::string shown = NumberText(s.setting);
    if (float(std::strtod(shown.c_str(), nullptr)) != float(s.setting)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", s.setting);
        shown = text;
    }
    report_->Error("link " + s.name + ": its setting " + shown + beyond + pelmo::RangeWords(field) + ")");
}

void Simulation::CheckDemandsAsFormed() {
    // Each factor within its row, the demand they form together may still lie beyond what
    // a node can ask (a growth compounded over centuries, a multiplier typed for a
    // percentage): no balance is found then, and the run says which node and why.
    int node = -1;
    const double largest = demand_->Largest(&node);
    const double most = pelmo::RangeOf(pelmo::ValueField::kDemand).high;
    if (node < 0 || largest <= most) return;
    // An inflow reaches below the lowest demand: the sign of the node's averages together.
    double sum = 0;
    for (const DemandCategory& c : net_.nodes[size_t(node)].demands) sum += c.average;
    const double reach = sum < 0 ? -largest : largest;
    report_->Error("node " + net_.nodes[size_t(node)].name + ": its demand can reach " + NumberText(reach) +
                   " m3/h (" + demand_->FactorsText(node, nullptr) +
                   "), beyond what a node's demand can be (" +
                   pelmo::CrossedLimitWords(pelmo::ValueField::kDemand, reach) + " m3/h)");
}

void Simulation::PrepareNodes() {
    Report& rep = *report_;
    const Network& net = net_;
    const int nn = model_.nn, nj = model_.nj;
    const double hu = head_factor_;  // input values in the head unit are divided by it
    model_.head.assign(size_t(nn), 0);
    model_.ground.assign(size_t(nn), 0);
    model_.demand.assign(size_t(nj), 0);
    model_.threshold.assign(size_t(nj), 0);
    model_.isolated.assign(size_t(nn), 0);
    model_.full.assign(size_t(nn), 0);
    model_.empty.assign(size_t(nn), 0);
    model_.node_names = NameList::Of(net.nodes);
    for (int n = 0; n < nn; ++n) {
        model_.ground[size_t(n)] = net.nodes[size_t(n)].ground;
        if (n < nj) {
            const double own = net.nodes[size_t(n)].threshold;
            model_.threshold[size_t(n)] = (own >= 0 ? own : net.options.global_threshold) / hu;
            any_threshold_ = any_threshold_ || model_.threshold[size_t(n)] > 1e-4;
        }
    }
    {
        auto node_name = [&](size_t i) { return std::string_view(net.nodes[i].name); };
        auto link_name = [&](size_t i) { return std::string_view(net.links[i].name); };
        const NameFinder nodes(net.nodes.size(), node_name);
        for (const int i : nodes.Repeated())
            rep.Error("node " + net.nodes[size_t(i)].name + " is defined twice");
        const NameFinder links(net.links.size(), link_name);
        for (const int i : links.Repeated())
            rep.Error("link " + net.links[size_t(i)].name + " is defined twice");
    }
}

void Simulation::PrepareTanks() {
    Report& rep = *report_;
    const Network& net = net_;
    const int nj = model_.nj;
    tanks_.clear();
    for (size_t i = 0; i < net.tanks.size(); ++i) {
        const Tank& t = net.tanks[i];
        TankRt rt;
        rt.node = nj + int(i);
        if (t.node != rt.node) rep.Error("tank " + std::to_string(i + 1) + " is not in the node order");
        const std::string& name = net.nodes[size_t(rt.node)].name;
        rt.geo.type = (t.type == 2 || t.type == 3) ? t.type : 1;
        double level = t.initial_level;
        if (rt.geo.type == 2) {
            if (t.diameter <= 0) rep.Error("tank " + name + ": the diameter must be above 0");
            if (t.max_level < t.min_level)
                rep.Error(Where(t.where) + "tank " + name + ": the maximum level lies below the minimum level");
            rt.geo.min_level = t.min_level;
            rt.geo.max_level = t.max_level;
            rt.geo.area = std::numbers::pi * t.diameter * t.diameter / 4;
            rt.geo.min_volume = t.min_volume;
        } else if (rt.geo.type == 3) {
            const TankCurve* c = FindTankCurve(net.tank_curves, t.curve);
            if (!c || c->points.size() < 2) {
                rep.Error("tank " + name + ": volume curve " + std::to_string(t.curve) +
                          (c ? " has fewer than 2 points" : " does not exist"));
            } else if (const std::string fault = TankCurveFault(*c); !fault.empty()) {
                rep.Error("tank " + name + ": volume curve " + std::to_string(t.curve) + fault);
            } else {
                rt.geo.vh = c->points;
                std::sort(rt.geo.vh.begin(), rt.geo.vh.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
                rt.geo.min_level = rt.geo.vh.front().second;
                rt.geo.max_level = rt.geo.vh.back().second;
            }
        }
        rt.storage = rt.geo.Storage();
        if (rt.storage && (level < rt.geo.min_level || level > rt.geo.max_level)) {
            double clamped = std::clamp(level, rt.geo.min_level, rt.geo.max_level);
            rep.Warning(st_.start, "tank " + name + ": initial level " + std::to_string(level) +
                                       " lies outside its range; " + std::to_string(clamped) + " used");
            level = clamped;
        }
        if (rt.storage) rt.volume = rt.geo.Volume(level);
        model_.head[size_t(rt.node)] = level;
        tanks_.push_back(rt);
    }
}

void Simulation::PrepareLinks() {
    Report& rep = *report_;
    const Network& net = net_;
    const int nn = model_.nn, nj = model_.nj;
    const double hu = head_factor_;  // input values in the head unit are divided by it
    model_.links.resize(net.links.size());
    model_.area.assign(net.links.size(), 0.0);
    pumps_.clear();
    valves_.clear();
    tank_links_.clear();
    model_.link_names = NameList::Of(net.links);
    const Formula formula = net.options.formula;
    for (size_t k = 0; k < net.links.size(); ++k) {
        const Link& s = net.links[k];
        LinkRt& l = model_.links[k];
        l.kind = s.kind;
        if (!IsPipe(s.kind)) l.SetOwnFields();
        // Made only for a message, not for every link.
        auto what = [&s] { return "link " + s.name; };
        if (s.from < 0 || s.from >= nn || s.to < 0 || s.to >= nn) {
            rep.Error(what() + ": an end node is not defined");
            l.from = l.to = 0;
            continue;
        }
        l.from = s.from;
        l.to = s.to;
        if (s.kind == LinkKind::kPump) pumps_.push_back(k);
        if (s.from >= nj || s.to >= nj) tank_links_.push_back(k);
        if (s.from == s.to) rep.Error(what() + ": both ends are the same node");
        const double diameter = s.diameter / 1000.0;
        model_.area[k] = std::numbers::pi * diameter * diameter / 4;
        l.user_closed = s.closed;
        if (IsPipe(s.kind)) {
            if (s.diameter <= 0 || s.length <= 0 || s.roughness <= 0)
                rep.Error(what() + ": diameter, length and roughness must be above 0");
            else
                l.friction = MakeFriction(formula, s.length, diameter, s.roughness, net.options.viscosity);
            l.m_local = LocalLossCoefficient(s.local_loss, diameter);
        } else if (s.kind == LinkKind::kPump || s.kind == LinkKind::kHydrant) {
            const auto& lib = s.kind == LinkKind::kPump ? net.pump_curves : net.hydrant_curves;
            l.curve = FindCurve(lib, s.curve);
            if (!l.curve || l.curve->rows.empty())
                rep.Error(what() + ": " + (s.kind == LinkKind::kPump ? "pump" : "hydrant") + " curve " +
                          std::to_string(s.curve) + (l.curve ? " has no rows" : " does not exist"));
            else if (l.curve->points && l.curve->rows.size() < 2)
                rep.Error(what() + ": curve " + std::to_string(s.curve) + " needs at least 2 points");
            else if (const std::string fault =
                         CurveShapeFault(*l.curve, s.kind == LinkKind::kPump,
                                         pelmo::RangeOf(pelmo::ValueField::kCurveValue).high);
                     !fault.empty())
                rep.Error(Where(l.curve->where) + what() + ": " + (s.kind == LinkKind::kPump ? "pump" : "hydrant") + " curve " +
                          std::to_string(s.curve) + fault);
            l.speed = 1;
        } else {
            l.area = model_.area[k];
            if (s.diameter <= 0) rep.Error(what() + ": the diameter must be above 0");
            CheckValveSetting(s);
            l.m_local = s.local_loss;  // coefficient K; the valve laws convert it
            switch (s.kind) {
                case LinkKind::kFcv:
                    l.setting = s.setting / kSecondsPerHour;
                    break;
                case LinkKind::kPbv:
                    l.setting = s.setting / hu;
                    break;
                default:
                    l.setting = s.setting;
                    break;
            }
        }
    }
    KeepValvesBetweenFixedHeads();
}

void Simulation::KeepValvesBetweenFixedHeads() {
    // Valves joined to one another at their ends, each group with its fixed heads (reservoirs
    // and tanks) counted: only a group that joins two can drive water through valves alone.
    // Most networks have no valve at two fixed heads, or none at any.
    const int nj = model_.nj;
    int fixed_ends = 0;
    for (const LinkRt& l : model_.links)
        if (IsValve(l.kind)) fixed_ends += int(l.from >= nj) + int(l.to >= nj);
    if (fixed_ends < 2) return;
    std::vector<int> ends;
    for (const LinkRt& l : model_.links)
        if (IsValve(l.kind)) ends.push_back(l.from), ends.push_back(l.to);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    auto at = [&](int node) { return int(std::lower_bound(ends.begin(), ends.end(), node) - ends.begin()); };
    std::vector<int> group(ends.size());
    for (size_t i = 0; i < group.size(); ++i) group[i] = int(i);
    auto root = [&](int i) {
        while (group[size_t(i)] != i) i = group[size_t(i)] = group[size_t(group[size_t(i)])];
        return i;
    };
    for (const LinkRt& l : model_.links)
        if (IsValve(l.kind)) group[size_t(root(at(l.from)))] = root(at(l.to));
    std::vector<int> fixed(ends.size(), 0);
    for (size_t i = 0; i < ends.size(); ++i)
        if (ends[i] >= nj) ++fixed[size_t(root(int(i)))];
    for (size_t k = 0; k < model_.links.size(); ++k) {
        const LinkRt& l = model_.links[k];
        if (IsValve(l.kind) && fixed[size_t(root(at(l.from)))] >= 2) valves_.push_back(k);
    }
}

void Simulation::PrepareTankValves() {
    tank_valves_.clear();
    for (size_t k = 0; k < model_.links.size(); ++k) {
        const LinkRt& l = model_.links[k];
        const bool prv = l.kind == LinkKind::kPrv;
        if (!prv && l.kind != LinkKind::kPsv) continue;
        const int ti = TankOfNode(prv ? l.to : l.from);
        if (ti < 0 || !tanks_[size_t(ti)].storage) continue;
        // A percentage rule holds its link's flow itself.
        if (std::any_of(rules_.begin(), rules_.end(), [&](const Rule& r) {
                return r.kind == RuleKind::kPercentage && size_t(r.target) == k;
            }))
            continue;
        tank_valves_.push_back({k, size_t(ti), prv ? 1.0 : -1.0});
    }
}

void Simulation::PrepareRecord() {
    const int nn = model_.nn, nj = model_.nj;
    const double hu = head_factor_;
    // The node blocks of ground levels and thresholds, and of the quality without a model.
    record_grounds_.assign(size_t(nn), 0.0f);
    record_thresholds_.assign(size_t(nn), 0.0f);
    record_quality_.assign(quality_ ? 0 : size_t(nn), 0.0f);
    for (int n = 0; n < nn; ++n) {
        record_grounds_[size_t(n)] = float(model_.ground[size_t(n)] * hu);
        if (n < nj) record_thresholds_[size_t(n)] = float(model_.threshold[size_t(n)] * hu);
        if (!quality_) record_quality_[size_t(n)] = float(initial_quality_[size_t(n)]);
    }
    const size_t nl = model_.links.size();
    // The pumps and valves, whose setting blocks follow their speeds and settings; the
    // hydraulics file's settings of the other links, which no rule changes.
    record_ruled_.clear();
    for (size_t k = 0; k < nl; ++k) {
        const LinkRt& l = model_.links[k];
        if (l.kind == LinkKind::kPump || IsValve(l.kind))
            record_ruled_.push_back({k,
                                     l.kind == LinkKind::kFcv   ? kSecondsPerHour
                                     : l.kind == LinkKind::kPbv ? hu
                                                                : 1.0,
                                     l.kind == LinkKind::kPump});
    }
    record_diameters_.assign(nl, 0.0f);
    record_lengths_.assign(nl, 0.0f);
    for (size_t k = 0; k < nl; ++k) {
        const Link& s = net_.links[k];
        const bool pipe = IsPipe(s.kind), valve = IsValve(s.kind);
        if (pipe || valve) record_diameters_[k] = float(s.diameter / 1000.0 * 1000.0);
        if (pipe && s.length > 0) record_lengths_[k] = float(s.length);
    }
}

void Simulation::CheckConnected() {
    Report& rep = *report_;
    const Network& net = net_;
    const int nn = model_.nn, nj = model_.nj;
    // Each node's neighbours in one array, node n's from first[n] to first[n + 1]: a vector
    // a node would cost an allocation each.
    std::vector<int> first(size_t(nn) + 1, 0), adj(2 * net.links.size());
    for (const Link& l : net.links) ++first[size_t(l.from) + 1], ++first[size_t(l.to) + 1];
    for (size_t n = 0; n < size_t(nn); ++n) first[n + 1] += first[n];
    {
        std::vector<int> next(first.begin(), first.end() - 1);
        for (const Link& l : net.links) {
            adj[size_t(next[size_t(l.from)]++)] = l.to;
            adj[size_t(next[size_t(l.to)]++)] = l.from;
        }
    }
    std::vector<char> seen(size_t(nn), 0);
    std::vector<int> stack;
    for (int n = nj; n < nn; ++n) seen[size_t(n)] = 1, stack.push_back(n);
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        for (int i = first[size_t(n)]; i < first[size_t(n) + 1]; ++i)
            if (const int o = adj[size_t(i)]; !seen[size_t(o)]) seen[size_t(o)] = 1, stack.push_back(o);
    }
    std::vector<std::string> cut;
    for (int n = 0; n < nj; ++n)
        if (!seen[size_t(n)]) cut.push_back(net.nodes[size_t(n)].name);
    if (!cut.empty()) {
        std::string list;
        for (size_t i = 0; i < cut.size() && i < 10; ++i) list += (i ? ", " : "") + cut[i];
        if (cut.size() > 10) list += ", ...";
        rep.Error(std::to_string(cut.size()) +
                  " junction(s) have no connection to any reservoir or tank: " + list);
    }
}

void Simulation::PrepareRules() {
    Report& rep = *report_;
    const Network& net = net_;
    const double hu = head_factor_;  // input values in the head unit are divided by it
    std::vector<std::string> rule_errors;
    rules_ = ParseRules(net, &rule_errors);
    for (const auto& e : rule_errors) rep.Error(e);
    for (Rule& r : rules_) {
        if (r.kind == RuleKind::kCondition && r.cond_on_node) r.threshold /= hu;
        if (r.kind == RuleKind::kDynamic) {
            r.threshold /= hu;
            if (net.links[size_t(r.target)].kind != LinkKind::kPump)
                rep.Error("rule " + std::to_string(r.index) + ": link " + net.links[size_t(r.target)].name +
                          " is not a pump");
        }
        if (r.kind == RuleKind::kTime) time_rules_.push_back(size_t(&r - rules_.data()));
    }
    std::stable_sort(time_rules_.begin(), time_rules_.end(),
                     [&](size_t a, size_t b) { return rules_[a].time < rules_[b].time; });
    // Only a percentage rule forces a flow on a link.
    const bool forcing = std::any_of(rules_.begin(), rules_.end(),
                                     [](const Rule& r) { return r.kind == RuleKind::kPercentage; });
    model_.forced_q.assign(forcing ? net.links.size() : 0, 0.0);
}

void Simulation::KeepRuleAreas() {
    rule_areas_.clear();
    for (const Rule& r : rules_)
        if (!r.target_is_tank && r.target >= 0 && size_t(r.target) < model_.area.size())
            rule_areas_.emplace_back(r.target, model_.area[size_t(r.target)]);
    std::sort(rule_areas_.begin(), rule_areas_.end());
    rule_areas_.erase(std::unique(rule_areas_.begin(), rule_areas_.end()), rule_areas_.end());
    rule_areas_.shrink_to_fit();
    model_.area = std::vector<double>();
}

double Simulation::RuleArea(int link) const {
    const auto at =
        std::lower_bound(rule_areas_.begin(), rule_areas_.end(), std::pair<int, double>(link, -1.0));
    return at != rule_areas_.end() && at->first == link ? at->second : 0.0;
}

}  // namespace qorsim
