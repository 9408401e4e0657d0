#include "snapshots.h"

#include <cstdio>
#include <sstream>

#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "model/model_state.h"

namespace pelmo::fuzz {

namespace {

// One "key=value" line per field, "|" between the fields of one entry.
class Out {
public:
    template <class... T>
    Out& Line(const T&... fields) {
        ((s_ << fields << '|'), ...);
        s_ << '\n';
        return *this;
    }
    std::string str() const { return s_.str(); }

private:
    std::ostringstream s_;
};

template <class A>
int32_t Upper(const A& a) {
    return a.Empty() ? -1 : a.UBound();
}

// A number to its last bit ("0x1.8p+1"): two values print alike only when they are the same
// (-0 as 0: equal, and the files keep no sign of zero).
struct Bits {
    double value;
};
std::ostream& operator<<(std::ostream& out, Bits b) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", b.value == 0 ? 0.0 : b.value);
    return out << text;
}

// The numbers of a row up to its last that is not 0 (the reader leaves the rest at 0), to
// the last bit.
template <class Get>
std::string Row(int32_t from, int32_t to, Get get) {
    int32_t last = from - 1;
    for (int32_t i = from; i <= to; ++i)
        if (get(i) != 0) last = i;
    std::ostringstream s;
    for (int32_t i = from; i <= last; ++i) s << Bits{double(get(i))} << ' ';
    return s.str();
}

}  // namespace

std::string NetworkSnapshot() {
    Out o;
    o.Line("counts", NodeCount, JunctionCount, TankCount, LinkCount, PipeCount, PumpCount, HydrantCount,
           ValveCount);
    for (int32_t i = 1; i <= 8 && i <= Upper(TitleLines); ++i) o.Line("title", TitleLines(i).Trimmed());
    for (int32_t n = 1; n <= NodeCount; ++n) {
        o.Line("node", NodeNames(n), NodeKinds(n), NodeDemandCounts(n), NodeX(n) == -1E10);
        // A tank's categories hold only its comment in the files.
        if (NodeKinds(n) != kNodeJunction) {
            o.Line(" comment", NodeDemands(1, n).Comment.Trimmed());
            continue;
        }
        const int32_t cats = std::max(1, NodeDemandCounts(n));
        for (int32_t c = 1; c <= cats && c <= NodeDemands.UBound(1); ++c) {
            const NodeDemand& d = NodeDemands(c, n);
            // A blank pattern field is written as "0": both name no pattern.
            auto pattern = [](const Fixed3& f) {
                return f.Trimmed().empty() ? std::string("0") : f.Trimmed();
            };
            o.Line(" demand", pattern(d.HourPattern), pattern(d.DayPattern), pattern(d.LeakPattern),
                   pattern(d.CorrPattern), pattern(d.GrowthPattern), d.Comment.Trimmed());
        }
    }
    for (int32_t t = 1; t <= TankCount; ++t) {
        const TankRecord& r = Tanks(t);
        // The file keeps a curve number for a reservoir of a volume curve only.
        o.Line("tank", r.NodeName.Trimmed(), r.TankType, r.TankType == kTankVolumeCurve ? r.CurveID : 0,
               r.Comment.Trimmed());
    }
    for (int32_t l = 1; l <= LinkCount; ++l) {
        o.Line("link", LinkNames(l), LinkNode1Names(l), LinkNode2Names(l), LinkNode1(l), LinkNode2(l),
               LinkKinds(l), LinkCurveNumbers(l), LinkRecords(l).Comment.Trimmed());
    }
    for (int32_t v = 1; v <= ValveCount && v <= Upper(Valves); ++v) {
        const ValveRecord& r = Valves(v);
        o.Line("valve", r.ValveName.Trimmed(), r.Node1Name.Trimmed(), r.Node2Name.Trimmed(), r.KindCode,
               r.Comment.Trimmed());
    }
    return o.str();
}

std::string PolylineSnapshot() {
    Out o;
    for (int32_t i = 1; i <= Upper(Polylines); ++i) {
        const Polyline& p = Polylines(i);
        o.Line("polyline", p.PolylineId, p.X.size(), p.Y.size());
    }
    return o.str();
}

std::string ContourSnapshot() {
    Out o;
    o.Line("comment", PolylineFileComment, ContourLineCount);
    for (int32_t i = 1; i <= ContourLineCount && i <= Upper(ContourLines); ++i) {
        const ContourLine& c = ContourLines(i);
        // The file cannot hold an empty label: it reads back as the line's number.
        o.Line("line", c.Visible, c.ColorCode, c.Label.empty() ? std::to_string(i) : c.Label,
               c.Points.size());
    }
    return o.str();
}

std::string PatternSnapshot() {
    Out o;
    // The writer writes a time step of 0 as 1 (and sets it so): no change of data.
    o.Line("step", PatternTimeStep == 0 ? 1 : PatternTimeStep, PatternTimeUnit, PatternTimeComment);
    // The patterns in their order, without the empty places between them: the editor keeps a
    // pattern at the place of its number, the reader packs them.
    for (int32_t i = 1; i <= HourPatternCount && i <= Upper(HourPatternNumbers); ++i)
        if (HourPatternLengths.InRange(i) && HourPatternLengths(i) >= 1)
            o.Line("hour", HourPatternNumbers(i), HourPatternLengths(i), HourPatternComments(i).Trimmed());
    for (int32_t i = 0; i <= Upper(DayPatternNumbers); ++i)
        if (DayPatternNumbers(i) != 0)
            o.Line("day", i, DayPatternNumbers(i), DayPatternComments(i).Trimmed());
    for (int32_t i = 0; i <= Upper(LeakageDefined); ++i)
        if (LeakageDefined(i) != 0) o.Line("leak", i, LeakageRates(i).Comment.Trimmed());
    for (int32_t i = 0; i <= Upper(CorrectionDefined); ++i)
        if (CorrectionDefined(i) != 0) o.Line("corr", i, CorrectionFactors(i).Comment.Trimmed());
    for (int32_t i = 0; i <= Upper(GrowthRates); ++i) {
        const GrowthRecord& g = GrowthRates(i);
        bool any = !g.Comment.Trimmed().empty();
        for (int32_t y = g.Years.LBound(); y <= g.Years.UBound(); ++y) any = any || g.Years(y) != 0;
        if (!any) continue;
        // The writer closes up the positions where both the year and the percentage are 0.
        std::string years;
        for (int32_t y = g.Years.LBound(); y <= g.Years.UBound(); ++y)
            if (g.Years(y) != 0 || g.Percentages(y) != 0) years += std::to_string(g.Years(y)) + ",";
        o.Line("growth", i, years, g.Comment.Trimmed());
    }
    return o.str();
}

std::string LibrarySnapshot() {
    Out o;
    auto curves = [&](const char* what, const VArray<PumpCurve>& a) {
        for (int32_t i = 1; i <= Upper(a); ++i) {
            const PumpCurve& c = a(i);
            o.Line(what, c.CurveNumber, c.CurveType.Trimmed(), c.RowCount.Trimmed(), c.Comment.Trimmed());
        }
    };
    curves("pump", PumpCurves);
    curves("hydrant", HydrantCurves);
    for (int32_t i = 1; i <= Upper(TankCurves); ++i) {
        const TankCurve& c = TankCurves(i);
        o.Line("tank", c.TankCurveNumber, c.RowCount, c.Comment.Trimmed());
    }
    return o.str();
}

std::string ControlSnapshot() {
    Out o;
    o.Line("options", HeadLossFormula, PeriodControl, SkipNullPeriods);
    // The writer leaves out the SPECIFIC GRAVITY and VISCOSITY lines, comments and all, for a
    // value of 0 (a word such as "!1E-06" reads as 0).
    for (int32_t i = 0; i <= Upper(StfOptionComments); ++i) {
        const bool dropped = (i == 2 && Density == 0) || (i == 3 && Viscosity == 0);
        o.Line("option", dropped ? std::string() : StfOptionComments(i).Trimmed());
    }
    for (int32_t l = 1; l <= LinkCount && l <= Upper(LinkStatus); ++l) o.Line("status", LinkStatus(l));
    // A save writes the numbers of a rule in their plain form ("01" as "1"), and the rules come
    // back in the regional form: compared in that form, the number a rule holds must survive.
    auto rule = [](const ControlRecord& r) { return RuleTextToLocale(r.RuleText.str()); };
    for (int32_t i = 1; i <= Upper(ControlRules); ++i)
        o.Line("rule", rule(ControlRules(i)), ControlRules(i).Comment.Trimmed());
    // Flushing rules share the reader's record counter with the sections before them, so they
    // may sit after empty entries; only the rules themselves are written and read back.
    for (int32_t i = 1; i <= Upper(FlushRules); ++i)
        if (!FlushRules(i).RuleText.Trimmed().empty())
            o.Line("flush", rule(FlushRules(i)), FlushRules(i).Comment.Trimmed());
    for (int32_t i = 1; i <= Upper(PressureSettings); ++i)
        o.Line("pressure", PressureSettings(i).NodeName.Trimmed());
    return o.str();
}

std::string QualitySnapshot() {
    Out o;
    // The writer writes the name of the analysis chosen only.
    const int32_t flag = AppObject().Settings().Qualflag;
    // A global coefficient of 0 has no line of its own to keep its comment, and an entry
    // equal to its global coefficient is left out (the file's rules for those lines).
    o.Line("kind", flag, flag == 3 ? TraceNodeName.Trimmed() : "", flag == 1 ? ChemicalName : "",
           TrimBlanks(QualityOptionsComment), GlobalBulkCoeff != 0 ? GlobalBulkComment : "",
           GlobalWallCoeff != 0 ? GlobalWallComment : "", DiffusivityComment, LimitingPotentialComment);
    for (int32_t i = 1; i <= Upper(InitialQualities); ++i)
        o.Line("initial", InitialQualities(i).NodeName.Trimmed(), InitialQualities(i).Comment);
    auto reactions = [&](const char* what, const VArray<ReactionRecord>& a, const float* global) {
        for (int32_t i = 1; i <= Upper(a); ++i)
            if (!global || a(i).Coefficient != *global)
                o.Line(what, a(i).ElementName.Trimmed(), a(i).Comment.Trimmed());
    };
    reactions("bulk", BulkReactions, &GlobalBulkCoeff);
    reactions("wall", WallReactions, &GlobalWallCoeff);
    reactions("tank", TankReactions, nullptr);
    for (int32_t i = 1; i <= Upper(QualitySources); ++i)
        o.Line("source", QualitySources(i).NodeName.Trimmed(), QualitySources(i).PatternNumber,
               QualitySources(i).Comment);
    for (int32_t i = 1; i <= ConcPatternCount && i <= Upper(ConcPatternLengths); ++i)
        o.Line("pattern", ConcPatternLengths(i), ConcPatternComments(i).Trimmed());
    return o.str();
}

std::string ReliabilitySnapshot() {
    Out o;
    for (int32_t i = 1; i <= ReliabilityItemCount && i <= Upper(ReliabilityItems); ++i)
        o.Line("item", ReliabilityItems(i).Name.Trimmed(), ReliabilityItems(i).IsSection);
    return o.str();
}

// ---------------------------------------------------------------------------------------
// Every number

std::string NetworkValues() {
    Out o;
    for (int32_t n = 1; n <= NodeCount; ++n) {
        o.Line("node", NodeNames(n), Bits{NodeX(n)}, Bits{NodeY(n)}, Bits{NodeZ(n)});
        if (NodeKinds(n) != kNodeJunction) continue;
        for (int32_t c = 1; c <= NodeDemandCounts(n) && c <= NodeDemands.UBound(1); ++c)
            o.Line(" demand", Bits{NodeDemands(c, n).AvgDemand});
    }
    for (int32_t t = 1; t <= TankCount && t <= Upper(Tanks); ++t) {
        const TankRecord& r = Tanks(t);
        o.Line("tank", r.NodeName.Trimmed(), Bits{r.InitLevel}, Bits{r.MinLevel}, Bits{r.MaxLevel},
               Bits{r.Diameter}, Bits{r.MinVolume});
    }
    for (int32_t l = 1; l <= LinkCount; ++l) {
        o.Line("link", LinkNames(l), Bits{LinkDiameters(l)}, Bits{LinkLengths(l)}, Bits{LinkRoughness(l)},
               Bits{LinkLocalLosses(l)});
        // The link's record holds again what its line gives: a pipe's four numbers, a valve's
        // local loss (its others are the valve record's).
        const LinkRecord& r = LinkRecords(l);
        if (IsPipeKind(LinkKinds(l)))
            o.Line(" record", Bits{r.Diameter}, Bits{r.Length}, Bits{r.Roughness}, Bits{r.LocalLoss});
        else if (IsValveKind(LinkKinds(l)))
            o.Line(" record", Bits{r.LocalLoss});
    }
    for (int32_t v = 1; v <= ValveCount && v <= Upper(Valves); ++v) {
        const ValveRecord& r = Valves(v);
        o.Line("valve", r.ValveName.Trimmed(), Bits{r.Diameter}, Bits{r.KindCode}, Bits{r.Setting},
               Bits{r.LocalLoss});
    }
    return o.str();
}

std::string PolylineValues() {
    Out o;
    for (int32_t i = 1; i <= Upper(Polylines); ++i) {
        const Polyline& p = Polylines(i);
        o.Line("polyline", p.PolylineId);
        for (int32_t k = p.X.LBound(); k <= p.X.UBound() && k <= Upper(p.Y); ++k)
            o.Line(" point", k, Bits{p.X(k)}, Bits{p.Y(k)});
    }
    return o.str();
}

std::string ContourValues() {
    Out o;
    for (int32_t i = 1; i <= ContourLineCount && i <= Upper(ContourLines); ++i) {
        const ContourLine& c = ContourLines(i);
        o.Line("line", i);
        for (int32_t k = c.Points.LBound(); k <= c.Points.UBound(); ++k)
            o.Line(" point", k, Bits{c.Points(k).X}, Bits{c.Points(k).Y});
    }
    return o.str();
}

std::string PatternValues() {
    Out o;
    // Read through const: a table of rows would make the entries looked at.
    const VArrayRows<float>& hours = HourPatternValues;
    for (int32_t i = 1; i <= HourPatternCount && i <= Upper(HourPatternNumbers); ++i)
        if (HourPatternLengths.InRange(i) && HourPatternLengths(i) >= 1 && i <= hours.UBound(1))
            o.Line("hour", HourPatternNumbers(i),
                   Row(1, std::min(HourPatternLengths(i), hours.UBound(2)),
                       [&](int32_t j) { return hours(i, j); }));
    const VArray2<float>& days = DayPatternValues;
    for (int32_t i = 0; i <= Upper(DayPatternNumbers); ++i)
        if (DayPatternNumbers(i) != 0 && i <= days.UBound(2))
            o.Line("day", i, Row(1, std::min(7, days.UBound(1)), [&](int32_t d) { return days(d, i); }));
    for (int32_t i = 0; i <= Upper(LeakageDefined); ++i)
        if (LeakageDefined(i) != 0) o.Line("leak", i, Bits{LeakageRates(i).Value});
    for (int32_t i = 0; i <= Upper(CorrectionDefined); ++i)
        if (CorrectionDefined(i) != 0) o.Line("corr", i, Bits{CorrectionFactors(i).Value});
    for (int32_t i = 0; i <= Upper(GrowthRates); ++i) {
        const GrowthRecord& g = GrowthRates(i);
        // The positions where both are 0 the writer closes up (PatternSnapshot compares them).
        std::ostringstream kept;
        for (int32_t y = g.Years.LBound(); y <= g.Years.UBound(); ++y)
            if (g.Years(y) != 0 || g.Percentages(y) != 0)
                kept << g.Years(y) << ':' << Bits{g.Percentages(y)} << ' ';
        if (!kept.str().empty()) o.Line("growth", i, kept.str());
    }
    return o.str();
}

std::string LibraryValues() {
    Out o;
    auto curves = [&](const char* what, const VArray<PumpCurve>& a) {
        for (int32_t i = 1; i <= Upper(a); ++i) {
            const PumpCurve& c = a(i);
            o.Line(what, c.CurveNumber);
            for (const std::array<float, 100>* column :
                 {&c.Column1, &c.Column2, &c.Column3, &c.Column4, &c.Column5})
                o.Line(" column", Row(0, int32_t(column->size()) - 1,
                                      [&](int32_t r) { return (*column)[std::size_t(r)]; }));
        }
    };
    curves("pump", PumpCurves);
    curves("hydrant", HydrantCurves);
    for (int32_t i = 1; i <= Upper(TankCurves); ++i) {
        const TankCurve& c = TankCurves(i);
        o.Line("tank", c.TankCurveNumber,
               Row(0, int32_t(c.Volumes.size()) - 1, [&](int32_t p) { return c.Volumes[std::size_t(p)]; }),
               Row(0, int32_t(c.Levels.size()) - 1, [&](int32_t p) { return c.Levels[std::size_t(p)]; }));
    }
    return o.str();
}

std::string ControlValues() {
    Out o;
    o.Line("options", Bits{Density}, Bits{Viscosity}, Bits{DefaultPressureThreshold}, Bits{LastControlTime});
    for (int32_t i = 1; i <= Upper(PressureSettings); ++i)
        o.Line("pressure", PressureSettings(i).NodeName.Trimmed(), Bits{PressureSettings(i).Setting});
    for (const std::string& line : StfKeptInitialLines) o.Line("kept", line);
    return o.str();
}

std::string QualityValues() {
    Out o;
    o.Line("globals", Bits{GlobalBulkCoeff}, Bits{GlobalWallCoeff}, Bits{Diffusivity},
           Bits{LimitingPotential}, TraceNodeIndex);
    for (int32_t i = 1; i <= Upper(InitialQualities); ++i)
        o.Line("initial", InitialQualities(i).NodeName.Trimmed(), Bits{InitialQualities(i).InitialQuality});
    // An entry equal to its global coefficient the file leaves out (QualitySnapshot).
    auto reactions = [&](const char* what, const VArray<ReactionRecord>& a, const float* global) {
        for (int32_t i = 1; i <= Upper(a); ++i)
            if (!global || a(i).Coefficient != *global)
                o.Line(what, a(i).ElementName.Trimmed(), Bits{a(i).Coefficient});
    };
    reactions("bulk", BulkReactions, &GlobalBulkCoeff);
    reactions("wall", WallReactions, &GlobalWallCoeff);
    reactions("tank", TankReactions, nullptr);
    for (int32_t i = 1; i <= Upper(QualitySources); ++i)
        o.Line("source", QualitySources(i).NodeName.Trimmed(), Bits{QualitySources(i).Concentration});
    const VArrayRows<float>& values = ConcPatternValues;
    for (int32_t i = 1; i <= ConcPatternCount && i <= Upper(ConcPatternLengths); ++i)
        if (i <= Upper(ConcPatternNumbers) && i <= values.UBound(1))
            o.Line("pattern", Bits{ConcPatternNumbers(i)},
                   Row(1, std::min(ConcPatternLengths(i), values.UBound(2)),
                       [&](int32_t j) { return values(i, j); }));
    return o.str();
}

}  // namespace pelmo::fuzz
