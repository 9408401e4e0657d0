// The sample project with all eight section files, and every shared network when present:
// opened with the project's own open operation, saved in place and elsewhere, compared byte
// by byte with the originals and read again to the same model, under both decimal symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/project.h"
#include "files/section_test_util.h"
#include "files/stf_file.h"
#include "model/object_model.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

fs::path SampleDir() {
    return FixturesDir().parent_path().parent_path() / "samples" / "Town";
}

// Every value the section files carry, one "name=value" line per field, so that two reads
// can be compared field by field and a difference names the field.
class ModelDump {
public:
    std::vector<std::string> lines;

    void Put(const std::string& name, const std::string& v) { lines.push_back(name + "=" + v); }
    void Put(const std::string& name, const char* v) { Put(name, std::string(v)); }
    template <std::size_t N>
    void Put(const std::string& name, const FixedString<N>& v) {
        Put(name, std::string(v.str()));
    }
    void Put(const std::string& name, bool v) { Put(name, std::string(v ? "true" : "false")); }
    void Put(const std::string& name, int32_t v) { Put(name, std::to_string(v)); }
    void Put(const std::string& name, float v) { Put(name, Number(v, 9)); }
    void Put(const std::string& name, double v) { Put(name, Number(v, 17)); }
    template <class T, std::size_t N>
    void Put(const std::string& name, const std::array<T, N>& a) {
        for (std::size_t i = 0; i < N; ++i) Put(name + "[" + std::to_string(i) + "]", a[i]);
    }
    template <class T>
    void Put(const std::string& name, const VArray<T>& a) {
        Put(name + ".bounds", std::to_string(a.LBound()) + ".." + std::to_string(a.UBound()));
        for (int32_t i = a.LBound(); i <= a.UBound(); ++i) Put(name + "(" + std::to_string(i) + ")", a(i));
    }
    // Rows held by their own length: each row's values as far as it holds them.
    template <class T>
    void Put(const std::string& name, const VArrayRows<T>& a) {
        Put(name + ".bounds", std::to_string(a.LBound(1)) + ".." + std::to_string(a.UBound(1)) + "," +
                                  std::to_string(a.LBound(2)) + ".." + std::to_string(a.UBound(2)));
        for (int32_t i = a.LBound(1); i <= a.UBound(1); ++i)
            for (int32_t j = a.LBound(2); j < a.LBound(2) + int32_t(a.RowSize(i)); ++j)
                Put(name + "(" + std::to_string(i) + "," + std::to_string(j) + ")", a(i, j));
    }
    template <class T>
    void Put(const std::string& name, const VArray2<T>& a) {
        Put(name + ".bounds", std::to_string(a.LBound(1)) + ".." + std::to_string(a.UBound(1)) + "," +
                                  std::to_string(a.LBound(2)) + ".." + std::to_string(a.UBound(2)));
        for (int32_t i = a.LBound(1); i <= a.UBound(1); ++i)
            for (int32_t j = a.LBound(2); j <= a.UBound(2); ++j)
                Put(name + "(" + std::to_string(i) + "," + std::to_string(j) + ")", a(i, j));
    }

    void Put(const std::string& n, const NodeDemand& d) {
        Put(n + ".AvgDemand", d.AvgDemand);
        Put(n + ".Patterns", std::string(d.HourPattern.str()) + "|" + std::string(d.DayPattern.str()) + "|" +
                                 std::string(d.LeakPattern.str()) + "|" + std::string(d.CorrPattern.str()) +
                                 "|" + std::string(d.GrowthPattern.str()));
        Put(n + ".Comment", d.Comment);
    }
    void Put(const std::string& n, const TankRecord& t) {
        Put(n + ".NodeName", t.NodeName);
        Put(n + ".TankType", t.TankType);
        Put(n + ".Levels",
            Number(t.InitLevel, 9) + " " + Number(t.MinLevel, 9) + " " + Number(t.MaxLevel, 9));
        Put(n + ".Diameter", t.Diameter);
        Put(n + ".MinVolume", t.MinVolume);
        Put(n + ".CurveID", t.CurveID);
        Put(n + ".Comment", t.Comment);
    }
    void Put(const std::string& n, const LinkRecord& r) {
        Put(n + ".Nodes", std::string(r.Node1Name.str()) + "|" + std::string(r.Node2Name.str()));
        Put(n + ".Values", Number(r.Diameter, 9) + " " + Number(r.Length, 9) + " " + Number(r.Roughness, 9) +
                               " " + Number(r.LocalLoss, 9) + " " + Number(r.KindCode, 9));
        Put(n + ".Comment", r.Comment);
    }
    void Put(const std::string& n, const ValveRecord& v) {
        Put(n + ".Names", std::string(v.ValveName.str()) + "|" + std::string(v.Node1Name.str()) + "|" +
                              std::string(v.Node2Name.str()));
        Put(n + ".Values", Number(v.Diameter, 9) + " " + Number(v.KindCode, 9) + " " + Number(v.Setting, 9) +
                               " " + Number(v.LocalLoss, 9));
        Put(n + ".Comment", v.Comment);
    }
    void Put(const std::string& n, const PumpCurve& c) {
        Put(n + ".Head", std::to_string(c.CurveNumber) + " " + std::string(c.CurveType.str()) + " " +
                             std::string(c.RowCount.str()));
        for (const auto* col : {&c.Column1, &c.Column2, &c.Column3, &c.Column4, &c.Column5})
            Put(n + ".Column" + std::to_string(col - &c.Column1 + 1), *col);
        Put(n + ".Comment", c.Comment);
    }
    void Put(const std::string& n, const TankCurve& c) {
        Put(n + ".Head", std::to_string(c.TankCurveNumber) + " " + std::to_string(c.RowCount));
        Put(n + ".Volumes", c.Volumes);
        Put(n + ".Levels", c.Levels);
        Put(n + ".Comment", c.Comment);
    }
    void Put(const std::string& n, const ControlRecord& r) {
        // Rules are held with the regional decimal symbol: compared in the file's point form.
        Put(n + ".RuleText", RuleTextToPoint(r.RuleText.str()));
        Put(n + ".Comment", r.Comment);
    }
    void Put(const std::string& n, const PressureSetting& p) {
        Put(n + ".NodeName", p.NodeName);
        Put(n + ".Setting", p.Setting);
    }
    void Put(const std::string& n, const FactorRecord& f) {
        Put(n + ".Value", f.Value);
        Put(n + ".Comment", f.Comment);
    }
    void Put(const std::string& n, const GrowthRecord& g) {
        Put(n + ".Years", g.Years);
        Put(n + ".Percentages", g.Percentages);
        Put(n + ".Comment", g.Comment);
    }
    void Put(const std::string& n, const InitialQuality& q) {
        Put(n + ".NodeName", q.NodeName);
        Put(n + ".InitialQuality", q.InitialQuality);
        Put(n + ".Comment", q.Comment);
    }
    void Put(const std::string& n, const ReactionRecord& r) {
        Put(n + ".ElementName", r.ElementName);
        Put(n + ".Coefficient", r.Coefficient);
        Put(n + ".Comment", r.Comment);
    }
    void Put(const std::string& n, const QualitySource& s) {
        Put(n + ".NodeName", s.NodeName);
        Put(n + ".Concentration", s.Concentration);
        Put(n + ".PatternNumber", s.PatternNumber);
        Put(n + ".Comment", s.Comment);
    }
    void Put(const std::string& n, const ReliabilityItem& r) {
        Put(n + ".Name", r.Name);
        Put(n + ".IsSection", r.IsSection);
    }
    void Put(const std::string& n, const Polyline& p) {
        Put(n + ".PolylineId", p.PolylineId);
        Put(n + ".X", p.X);
        Put(n + ".Y", p.Y);
    }
    void Put(const std::string& n, const ContourPoint& p) { Put(n, Number(p.X, 17) + "," + Number(p.Y, 17)); }
    void Put(const std::string& n, const ContourLine& c) {
        Put(n + ".Visible", c.Visible);
        Put(n + ".ColorCode", c.ColorCode);
        Put(n + ".Label", c.Label);
        Put(n + ".Points", c.Points);
    }

private:
    template <class T>
    static std::string Number(T v, int digits) {
        std::ostringstream s;  // the classic locale, whatever the regional symbols
        s.precision(digits);
        s << v;
        return s.str();
    }
};

#define PUT(name) dump.Put(#name, name)

// The model as the section files leave it: the arrays and values of every file, the loaded
// flags, the settings and file names they set, and the sections of the object model.
std::vector<std::string> DumpModel() {
    ModelDump dump;
    PUT(NodeCount);
    PUT(JunctionCount);
    PUT(TankCount);
    PUT(LinkCount);
    PUT(PumpCount);
    PUT(HydrantCount);
    PUT(ValveCount);
    PUT(ProjectTitle);
    PUT(TitleLines);
    // Basic data, coordinates and polylines.
    PUT(NodeNames);
    PUT(NodeX);
    PUT(NodeY);
    PUT(NodeZ);
    PUT(NodeKinds);
    PUT(NodeDemandCounts);
    PUT(NodeDemands);
    PUT(LinkNames);
    PUT(LinkNode1Names);
    PUT(LinkNode2Names);
    PUT(LinkNode1);
    PUT(LinkNode2);
    PUT(LinkKinds);
    PUT(LinkDiameters);
    PUT(LinkLengths);
    PUT(LinkRoughness);
    PUT(LinkLocalLosses);
    PUT(LinkCurveNumbers);
    PUT(LinkStatus);
    PUT(LinkRecords);
    PUT(LinkMapLengths);
    PUT(Tanks);
    PUT(Valves);
    PUT(Polylines);
    PUT(ContourLines);
    PUT(PolylineFileComment);
    // Library.
    PUT(PumpCurveCount);
    PUT(HydrantCurveCount);
    PUT(PumpCurves);
    PUT(HydrantCurves);
    PUT(TankCurves);
    // Patterns.
    PUT(HourPatternCount);
    PUT(HourPatternMaxLength);
    PUT(HourPatternNumbers);
    PUT(HourPatternLengths);
    PUT(HourPatternValues);
    PUT(HourPatternComments);
    PUT(DayPatternNumbers);
    PUT(DayPatternComments);
    PUT(DayPatternValues);
    PUT(LeakageRates);
    PUT(CorrectionFactors);
    PUT(LeakageDefined);
    PUT(CorrectionDefined);
    PUT(GrowthRates);
    PUT(GrowthPatternRows);
    PUT(PatternTimeStep);
    PUT(PatternTimeUnit);
    PUT(PatternTimeComment);
    // Controls and options.
    PUT(ControlRules);
    PUT(FlushRules);
    PUT(PressureSettings);
    PUT(DefaultPressureThreshold);
    PUT(LastControlTime);
    PUT(PeriodControl);
    PUT(SkipNullPeriods);
    PUT(HeadLossFormula);
    PUT(Density);
    PUT(Viscosity);
    PUT(StfOptionComments);
    // Water quality.
    PUT(InitialQualities);
    PUT(BulkReactions);
    PUT(WallReactions);
    PUT(TankReactions);
    PUT(QualitySources);
    PUT(GlobalBulkCoeff);
    PUT(GlobalWallCoeff);
    PUT(Diffusivity);
    PUT(LimitingPotential);
    PUT(QualityOptionsComment);
    PUT(GlobalBulkComment);
    PUT(GlobalWallComment);
    PUT(DiffusivityComment);
    PUT(LimitingPotentialComment);
    PUT(ConcPatternCount);
    PUT(ConcPatternMaxLength);
    PUT(ConcPatternNumbers);
    PUT(ConcPatternLengths);
    PUT(ConcPatternValues);
    PUT(ConcPatternComments);
    PUT(TraceNodeName);
    PUT(ChemicalName);
    // Reliability selection.
    PUT(ReliabilityItems);
    PUT(ReliabilityItemCount);
    // What the open sets besides the arrays.
    PUT(ProFileLoaded);
    PUT(PatFileLoaded);
    PUT(ControlsLoaded);
    PUT(WqiFileLoaded);
    PUT(BrkFileLoaded);
    PUT(PhfFileLoaded);
    PUT(ConFileLoaded);
    PUT(ProjectModified);
    dump.Put("Status", AppObject().Status);
    dump.Put("Qualflag", AppObject().Settings().Qualflag);
    dump.Put("HUnits", AppObject().Settings().HUnits);
    const clsFiles& f = AppObject().Files();
    dump.Put("Files", f.PROfile + "|" + f.BASfile + "|" + f.PATfile + "|" + f.STFfile + "|" + f.WQIfile +
                          "|" + f.BRKfile + "|" + f.XYfile + "|" + f.PHFfile + "|" + f.CONfile);
    // The sections the reliability reader determined.
    dump.Put("Model", bool(Model));
    if (Model) {
        for (const auto& s : Model->Sections()) {
            std::string line = s->Label() + " " + std::to_string(s->Nodes().Count()) + " nodes " +
                               std::to_string(s->Links().Count()) + " links, length " +
                               std::to_string(s->Length()) + ", connections";
            for (const auto& c : s->Connections()) line += " " + c->Label();
            dump.Put("Section", line);
        }
    }
    return dump.lines;
}

#undef PUT

// The fields whose values differ, each as "first | second"; a length difference last.
std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::string out;
    const std::size_t n = std::min(a.size(), b.size());
    int shown = 0;
    for (std::size_t i = 0; i < n && shown < 20; ++i)
        if (a[i] != b[i]) {
            out += a[i] + "  |  " + b[i] + "\n";
            ++shown;
        }
    if (a.size() != b.size()) out += std::to_string(a.size()) + " fields, then " + std::to_string(b.size());
    return out;
}

// One project of the round trip: the sample, or a shared network (when present).
struct ProjectCase {
    fs::path pro;
    RegionalSymbols symbols;
};
std::vector<ProjectCase> ProjectCases() {
    std::vector<fs::path> projects{SampleDir() / "TOWN.PRO"};
    for (const fs::path& pro : SharedNetworkFiles("PRO")) {
#ifdef __SANITIZE_ADDRESS__
        // The benchmark-sized networks take half a minute each under the sanitizers; the
        // plain build runs them in seconds.
        std::error_code ec;
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(pro.parent_path(), ec)) {
            const std::uintmax_t size = entry.file_size(ec);
            if (!ec) bytes += size;
        }
        if (bytes > 2'000'000) continue;
#endif
        projects.push_back(pro);
    }
    std::vector<ProjectCase> cases;
    for (const fs::path& pro : projects)
        for (const RegionalSymbols& symbols : BothDecimalSymbols()) cases.push_back({pro, symbols});
    return cases;
}
std::string CaseName(const ::testing::TestParamInfo<ProjectCase>& info) {
    std::string name = info.param.pro.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + (info.param.symbols.decimal == "." ? "_Point" : "_Comma");
}

class WholeProject : public SectionFileTest, public ::testing::WithParamInterface<ProjectCase> {
protected:
    void TearDown() override {
        Model.reset();
        SectionFileTest::TearDown();
    }
    static std::vector<std::string> FileNames(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(WholeProject, SavedElsewhereEveryFileIsByteIdenticalAndReadsBackTheSameModel) {
    const fs::path source = GetParam().pro.parent_path();
    const bool sample = source == SampleDir();
    ScopedRegional regional(GetParam().symbols);
    ASSERT_TRUE(fs::exists(GetParam().pro)) << GetParam().pro;
    for (const auto& entry : fs::directory_iterator(source))
        fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    // The copies are the user's to change, whatever marks the shared folder's files carry.
    for (const auto& entry : fs::directory_iterator(Dir()))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    const std::string proName = GetParam().pro.filename().string();

    ClearModel();  // as the program does before every open
    ASSERT_TRUE(OpenProjectFile(PathOf(proName))) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    const clsFiles& files = AppObject().Files();
    if (sample) {
        // Every kind was read, the reliability selection with its sections.
        for (const std::string* name : {&files.BASfile, &files.PATfile, &files.STFfile, &files.WQIfile,
                                        &files.BRKfile, &files.XYfile, &files.PHFfile, &files.CONfile})
            EXPECT_FALSE(name->empty());
        EXPECT_TRUE(PatFileLoaded && ControlsLoaded && WqiFileLoaded && BrkFileLoaded && PhfFileLoaded &&
                    ConFileLoaded);
        EXPECT_EQ(ReliabilityItemCount, 3);
        ASSERT_TRUE(Model);
        EXPECT_GE(Model->Connections().Count(), 1);
    }
    const std::vector<std::string> first = DumpModel();

    // Saved in its own folder: the previous versions are kept once each, no temporary file
    // is left, and the sample's files, which the program wrote, are as they were. (The
    // converted networks' library files carry more digits than the model's single-precision
    // curves keep, so theirs are compared with what the program writes, below.)
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    if (sample) {
        for (const auto& entry : fs::directory_iterator(source))
            EXPECT_EQ(FileBytes(entry.path().filename().string()), ReadFileBytes(entry.path()))
                << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(Dir()))
        EXPECT_NE(entry.path().filename().string().rfind("~TMP", 0), 0u) << entry.path();
    if (sample) {
        for (const char* bak : {"BAS.BAK", "XY.BAK", "PXY.BAK", "PAT.BAK", "STF.BAK", "WQI.BAK", "BRK.BAK",
                                "PHF.BAK", "CONTOUR.BAK"})
            EXPECT_TRUE(Exists(bak)) << bak;
    }

    // Saved elsewhere: the new folder holds the project's files, each byte for byte the
    // file saved in place, and nothing else but the display settings.
    const fs::path elsewhere = MakeTempDir("elsewhere");
    AppObject().Files().SetPath(elsewhere.string());
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    for (const std::string& name : FileNames(elsewhere)) {
        if (fs::path(name).extension() == ".ini") continue;
        ASSERT_TRUE(Exists(name)) << name;
        EXPECT_EQ(ReadFileBytes(elsewhere / name), FileBytes(name)) << name;
    }
    for (const std::string* name : {&files.BASfile, &files.PATfile, &files.STFfile, &files.WQIfile,
                                    &files.BRKfile, &files.XYfile, &files.PHFfile, &files.CONfile})
        if (!name->empty()) {
            EXPECT_TRUE(fs::exists(elsewhere / *name)) << *name;
        }

    // Cleared as before any open, the copy reads to the same model.
    ClearModel();
    EXPECT_FALSE(Model);
    ASSERT_TRUE(OpenProjectFile((elsewhere / proName).string())) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    const std::vector<std::string> second = DumpModel();
    EXPECT_EQ(first, second) << Differences(first, second);

    // The other decimal symbol reads the same numbers.
    ScopedRegional other(GetParam().symbols.decimal == "." ? CommaSymbols() : PointSymbols());
    ClearModel();
    ASSERT_TRUE(OpenProjectFile(PathOf(proName))) << ui_.AllPrompts();
    const std::vector<std::string> third = DumpModel();
    EXPECT_EQ(first, third) << Differences(first, third);
}

INSTANTIATE_TEST_SUITE_P(Projects, WholeProject, ::testing::ValuesIn(ProjectCases()), CaseName);

}  // namespace
}  // namespace pelmo::test
