/*
 * Tests here lay a fixture project in their folder, open it into the global model and compare
 * snapshots of that model as plain strings. ModelText reads the globals as they stand, so a
 * snapshot must be taken before the next Open resets them. WriteBas makes its own copy of the
 * fixtures, so a test needs either CopyNet or WriteBas, and then Open.
 */
#pragma once
// The project's own files, whose tests stand in more than one file: the small network of the
// basic/ fixtures copied into the project folder and opened, its basic-data file written
// anew, and the whole network as text for comparing two reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/section_test_util.h"
#include "model/model_state.h"
#include "support/open_project.h"

namespace pelmo::test {

namespace fs = std::filesystem;

inline constexpr const char* kNetFiles[] = {"NET.PRO", "NET.BAS", "NET.XY", "NET.PXY", "NET.PHF", "NET.CON"};

// The network as text, for comparing two reads.
inline std::string ModelText() {
    // The stream keeps its default format, so a floating-point value shows six significant digits:
    // 1234.567 and 1234.571 both print as 1234.57 and compare equal.
    std::ostringstream s;
    s << NodeCount << ' ' << JunctionCount << ' ' << TankCount << ' ' << LinkCount << ' ' << PumpCount << ' '
      << HydrantCount << ' ' << ValveCount << '\n';
    for (int32_t i = 1; i <= 8; ++i) s << TitleLines(i).Trimmed() << '\n';
    for (int32_t i = 1; i <= NodeCount; ++i) {
        // The comment of demand 1 is printed whatever the demand count, so a node with a count of
        // 0 still shows its comment.
        s << NodeNames(i) << ' ' << NodeX(i) << ' ' << NodeY(i) << ' ' << NodeZ(i) << ' ' << NodeKinds(i)
          << ' ' << NodeDemandCounts(i) << " [" << NodeDemands(1, i).Comment.Trimmed() << "]";
        for (int32_t k = 1; k <= NodeDemandCounts(i); ++k) {
            const NodeDemand& d = NodeDemands(k, i);
            s << " " << d.AvgDemand << '/' << d.HourPattern.str() << d.DayPattern.str() << d.LeakPattern.str()
              << d.CorrPattern.str() << d.GrowthPattern.str();
        }
        s << '\n';
    }
    for (int32_t t = 1; t <= TankCount; ++t) {
        const TankRecord& r = Tanks(t);
        s << r.NodeName.Trimmed() << ' ' << r.TankType << ' ' << r.InitLevel << ' ' << r.MinLevel << ' '
          << r.MaxLevel << ' ' << r.Diameter << ' ' << r.MinVolume << ' ' << r.CurveID << " ["
          << r.Comment.Trimmed() << "]\n";
    }
    for (int32_t l = 1; l <= LinkCount; ++l)
        s << LinkNames(l) << ' ' << LinkNode1(l) << ' ' << LinkNode2(l) << ' ' << LinkKinds(l) << ' '
          << LinkDiameters(l) << ' ' << LinkLengths(l) << ' ' << LinkRoughness(l) << ' ' << LinkLocalLosses(l)
          << ' ' << LinkCurveNumbers(l) << ' ' << LinkStatus(l) << " [" << LinkRecords(l).Comment.Trimmed()
          << "]\n";
    for (int32_t v = 1; v <= ValveCount; ++v)
        s << Valves(v).ValveName.Trimmed() << ' ' << Valves(v).KindCode << ' ' << Valves(v).Setting << ' '
          << Valves(v).LocalLoss << '\n';
    for (int32_t p = 1; p <= Polylines.UBound(); ++p) {
        s << Polylines(p).PolylineId;
        // The bound of X drives both coordinates, so Y must reach at least as far.
        for (int32_t m = 1; m <= Polylines(p).X.UBound(); ++m)
            s << ' ' << Polylines(p).X(m) << ',' << Polylines(p).Y(m);
        s << '\n';
    }
    for (int32_t c = 1; c <= ContourLines.UBound(); ++c) {
        const ContourLine& l = ContourLines(c);
        s << l.Label << ' ' << l.ColorCode << ' ' << l.Visible;
        for (int32_t p = 1; p <= l.Points.UBound(); ++p) s << ' ' << l.Points(p).X << ',' << l.Points(p).Y;
        s << '\n';
    }
    // The title is compared without its outer blanks, but the polyline file's comment is not
    // trimmed: one blank more in it makes two reads differ.
    s << ProjectTitle.Trimmed() << '|' << PolylineFileComment << '\n';
    return s.str();
}

class ProjectFilesTest : public SectionFileTest {
protected:
    // The basic/ prefix is dropped in the copy, so the files land under the bare names that Open
    // and WriteBas use.
    void CopyNet() {
        for (const char* name : kNetFiles) CopyFixture(std::string("basic/") + name, name);
    }
    bool Open() {
        ResetModelState();
        return OpenProjectFile(PathOf("NET.PRO"));
    }
    // Writes NET.BAS with the given lines over the fixture's coordinates.
    void WriteBas(const std::vector<std::string>& lines) {
        // The copy comes first, so that the given lines replace the fixture's NET.BAS and the
        // other files stay as they were.
        CopyNet();
        WriteFileBytes(fs::path(Dir()) / "NET.BAS", CrLf(lines));
    }
};

}  // namespace pelmo::test
