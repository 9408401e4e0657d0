// The sample project and the largest shared network drawn whole into PNG files, as the map
// window shows them after opening (legend limits from the automatic classes), and probed
// where the elements stand: the pixel at a node's coordinates has its class colour, the
// middle of a pipe its class colour, wherever nothing else is drawn over them. The files go
// to $PELMO_MAP_PNG_DIR when it is set, else to the test's temporary folder.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/project.h"
#include "map/hit_test.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/map_view.h"
#include "map/qt/map_image.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "shell/main_logic.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

fs::path OutputDir() {
    const char* dir = std::getenv("PELMO_MAP_PNG_DIR");
    fs::path out = dir && *dir ? fs::path(dir) : test::MakeTempDir("png");
    fs::create_directories(out);
    return out;
}

// Opens a copy of the project and shows it as the map window does for a project.
bool OpenCopy(const fs::path& folder, const std::string& proName) {
    const fs::path copy = test::MakeTempDir("proj");
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename());
    ResetModelState();
    ResetAppObject();
    InitDefaultColors();
    EnsureMapTables();
    if (!OpenProjectFile((copy / proName).string())) return false;
    ReadMapSettings();
    NodeParamChoice = NodeInputParam;
    LinkParamChoice = LinkInputParam;
    InitMapParameter();
    FillLinkParamValues();
    UseAutoLimitsWhenEmpty(true);
    UseAutoLimitsWhenEmpty(false);
    SchemeNoClassColors.ReDim(0, 3);
    for (int32_t s = 0; s <= 3; ++s) SchemeForeColors(s) = s == 0 ? 0xFFFFFF : 0;
    return true;
}

// The number of distinct colours and of pixels that are not the background.
std::pair<int, int> Census(const QImage& image) {
    std::set<QRgb> colours;
    int drawn = 0;
    const QRgb back = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            if (c != back) ++drawn;
        }
    return {int(colours.size()), drawn};
}

// The pixel of a map point on an image drawn by RenderWholeMap (the same view).
class PictureOf {
public:
    PictureOf(const QImage& image) : image_(image) {
        view_.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
        view_.Fit(image.width() * 15.0, image.height() * 15.0, MapAspectRatio);
    }
    QPointF At(double x, double y) const {
        const MapWindow& w = view_.view;
        return {(x - w.xmin) / (w.xmax - w.xmin) * image_.width(),
                (w.ymax - y) / (w.ymax - w.ymin) * image_.height()};
    }
    int32_t Colour(QPointF p) const {
        const QRgb c = image_.pixel(int(p.x()), int(p.y()));
        return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
    }
    bool Inside(QPointF p, double margin) const {
        return p.x() >= margin && p.y() >= margin && p.x() < image_.width() - margin &&
               p.y() < image_.height() - margin;
    }

private:
    const QImage& image_;
    MapView view_;
};

double Apart(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// What the probes found: elements looked at, those in another colour than their class's.
struct Probes {
    int nodes = 0, links = 0, wrong = 0;
    std::set<int32_t> classes;  // the node colours seen
    std::string firstWrong;
};

// Probes every junction and pipe that nothing else covers on the picture: no other node's
// symbol, no link passing near, no link symbol or closed mark, not the scale bar's corner.
Probes ProbeElements(const QImage& image, double screenHeight) {
    const PictureOf picture(image);
    const SymbolPixelSizes sizes = ComputeSymbolPixelSizes(screenHeight);
    const double nodeReach = sizes.node + 2, symbolReach = 4.0 * sizes.symbol + 3;
    std::vector<QPointF> nodes(std::size_t(NodeCount) + 1), middles(std::size_t(LinkCount) + 1);
    for (int32_t n = 1; n <= NodeCount; ++n) nodes[std::size_t(n)] = picture.At(NodeX(n), NodeY(n));
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const QPointF a = nodes[std::size_t(LinkNode1(l))], b = nodes[std::size_t(LinkNode2(l))];
        middles[std::size_t(l)] = (a + b) / 2;
    }
    // Link symbols and closed marks stand at the middles of their links.
    std::vector<QPointF> marks;
    for (int32_t l = 1; l <= LinkCount; ++l)
        if ((LinkKinds(l) != kLinkPipe && LinkSymbolSize >= 1) || LinkStatus(l) == kStatusClosed)
            marks.push_back(middles[std::size_t(l)]);
    // Tanks and reservoirs are shapes, wider than a junction's circle.
    const double tankReach = 3.0 * sizes.symbol + 3;
    // The scale bar and its label in the lower right corner.
    auto inCorner = [&](QPointF p) { return p.x() > image.width() * 0.6 && p.y() > image.height() * 0.9; };
    auto covered = [&](QPointF p, int32_t ownNode, int32_t ownLink, double reach) {
        if (!picture.Inside(p, reach) || inCorner(p)) return true;
        for (int32_t n = 1; n <= NodeCount; ++n) {
            if (n == ownNode || NodeX(n) == kNoCoordinate) continue;
            const double r = NodeKinds(n) == kNodeTank ? tankReach : nodeReach;
            // A node drawn before this one lies under it: only later ones cover it.
            if ((ownNode == 0 || n > ownNode || NodeKinds(n) == kNodeTank) &&
                Apart(p, nodes[std::size_t(n)]) <= r + reach)
                return true;
        }
        for (const QPointF& m : marks)
            if (Apart(p, m) <= symbolReach + reach) return true;
        for (int32_t l = 1; l <= LinkCount; ++l) {
            if (l == ownLink || ownNode != 0) continue;  // nodes lie over every link
            const QPointF a = nodes[std::size_t(LinkNode1(l))], b = nodes[std::size_t(LinkNode2(l))];
            if (SegmentDistance(p.x(), p.y(), a.x(), a.y(), b.x(), b.y()) <= 2 + reach) return true;
        }
        return false;
    };
    Probes found;
    for (int32_t n = 1; n <= JunctionCount; ++n) {
        if (NodeX(n) == kNoCoordinate || !PickableName(NodeNames(n))) continue;
        const QPointF p = nodes[std::size_t(n)];
        if (covered(p, n, 0, 0)) continue;
        ++found.nodes;
        const int32_t expected = ColorElements(n, nullptr), shown = picture.Colour(p);
        found.classes.insert(expected);
        if (shown != expected && found.wrong++ == 0)
            found.firstWrong =
                "node " + NodeNames(n) + ": " + std::to_string(shown) + " for " + std::to_string(expected);
    }
    for (int32_t l = 1; l <= LinkCount; ++l) {
        if (LinkKinds(l) != kLinkPipe || LinkStatus(l) == kStatusClosed || !PickableName(LinkNames(l)))
            continue;
        const QPointF p = middles[std::size_t(l)];
        const QPointF a = nodes[std::size_t(LinkNode1(l))], b = nodes[std::size_t(LinkNode2(l))];
        if (Apart(a, b) < 8 || covered(p, 0, l, 0)) continue;
        ++found.links;
        // A one-pixel line: its colour within a pixel of the middle.
        const int32_t expected = GetLegendColor(l);
        bool seen = false;
        for (int dx = -1; dx <= 1 && !seen; ++dx)
            for (int dy = -1; dy <= 1 && !seen; ++dy) seen = picture.Colour(p + QPointF(dx, dy)) == expected;
        if (!seen && found.wrong++ == 0)
            found.firstWrong =
                "link " + LinkNames(l) + ": not " + std::to_string(expected) + " at its middle";
    }
    return found;
}

TEST(MapImageTest, SampleProject) {
    RecordingUi ui;
    InstallUi(&ui);
    const fs::path sample = test::FixturesDir().parent_path().parent_path() / "samples" / "Town";
    ASSERT_TRUE(OpenCopy(sample, "TOWN.PRO")) << ui.AllPrompts();
    const QImage image = RenderWholeMap(1200, 800);
    ASSERT_TRUE(image.save(QString::fromStdString((OutputDir() / "town_map.png").string())));
    const auto [colours, drawn] = Census(image);
    EXPECT_GE(colours, 6);   // background, outlines and several classes
    EXPECT_GT(drawn, 5000);  // the network covers a fair part of the picture
    const Probes probes = ProbeElements(image, 1080);
    EXPECT_GE(probes.nodes, JunctionCount / 2);
    EXPECT_GE(probes.links, LinkCount / 4);
    EXPECT_GE(probes.classes.size(), 3u);  // the ground levels fall into several classes
    EXPECT_EQ(probes.wrong, 0) << probes.firstWrong;
    InstallUi(nullptr);
}

TEST(MapImageTest, LargestSharedNetwork) {
    const fs::path folder = test::NetworksDir() / "BWSN_Network_2";
    if (!fs::exists(folder / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    RecordingUi ui;
    InstallUi(&ui);
    ASSERT_TRUE(OpenCopy(folder, "BWSN2.PRO")) << ui.AllPrompts();
    const QImage image = RenderWholeMap(1600, 1000);
    ASSERT_TRUE(image.save(QString::fromStdString((OutputDir() / "bwsn2_map.png").string())));
    EXPECT_GT(Census(image).second, 50000);
    const Probes probes = ProbeElements(image, 1080);
    EXPECT_GE(probes.nodes, 1000);
    EXPECT_GE(probes.links, 60);  // few pipes stand apart on a picture of the whole city
    EXPECT_GE(probes.classes.size(), 3u);
    EXPECT_EQ(probes.wrong, 0) << probes.firstWrong;
    InstallUi(nullptr);
}

}  // namespace
}  // namespace pelmo
