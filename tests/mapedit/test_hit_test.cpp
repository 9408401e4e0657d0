// Which element a click means: the segment distance, ties with and without the choice
// list, auxiliary names, distances in the picture's pixels, midpoint searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "map/hit_test.h"
#include "map/map_state.h"
#include "mapedit/mapedit_test_util.h"
#include "model/conversions.h"
#include "model/name_index.h"

namespace pelmo {
namespace {

struct SegmentCase {
    const char* what;
    double px, py, ax, ay, bx, by;
    double expected;
};

TEST(HitTestTest, SegmentDistanceByTheNearEndAndTheExactCases) {
    const SegmentCase cases[] = {
        {"beyond the end of a horizontal pipe: to the end node", 15, 3, 0, 0, 10, 0, std::sqrt(34.0)},
        {"level with the middle: perpendicular", 5, 3, 0, 0, 10, 0, 3},
        {"foot exactly at the end counts as beyond", 10, 5, 0, 0, 10, 0, 5},
        {"vertical pipe", 4, 5, 0, 0, 0, 10, 4},
        {"vertical pipe, point on it", 0, 5, 0, 0, 0, 10, 0},
        {"diagonal pipe", 0, 10, 0, 0, 10, 10, std::sqrt(50.0)},
        {"ends reversed give the same", 0, 10, 10, 10, 0, 0, std::sqrt(50.0)},
        {"pipe without length: to its ends", 5, 6, 2, 2, 2, 2, 5},
        {"before the start of a diagonal pipe", -3, -4, 0, 0, 10, 10, 5},
    };
    for (const SegmentCase& c : cases)
        EXPECT_NEAR(SegmentDistance(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected, 1e-9) << c.what;
}

// N1 and N2 share a place; N3 and N4 sit right and above; "$A" and "$$B" next to the click.
class HitFixture : public test::MapEditTest {
protected:
    void SetUp() override {
        MapEditTest::SetUp();
        test::SetNetwork({"N1", "N2", "N3", "N4", "$A", "$$B"}, {},
                         {{"P1", kLinkPipe, "N1", "N3"},
                          {"P2", kLinkPipe, "N1", "N4"},
                          {"P0", kLinkPipe, "N1", "N2"},
                          {"$Q", kLinkPipe, "$A", "$$B"}});
        const double xy[6][2] = {{0, 0}, {0, 0}, {10, 0}, {0, 10}, {2, 2}, {1, 1}};
        for (int32_t i = 1; i <= NodeCount; ++i) {
            NodeX(i) = xy[i - 1][0];
            NodeY(i) = xy[i - 1][1];
        }
        BuildNodeIndex();
        BuildLinkIndex();
        ShowAuxiliaryElements = false;
        view_.view.view = {0, 20, 0, 20};
    }
};

TEST_F(HitFixture, EqualDistancesGoToTheChoiceListOrToTheFirstFound) {
    NearestNodeDistance = 123;
    // Without asking: the lower number, and the distance is kept.
    EXPECT_EQ(edit_.FindNearestNode(0.5f, 0.5f, false), 1);
    EXPECT_FLOAT_EQ(NearestNodeDistance, float(std::sqrt(0.5)));
    EXPECT_EQ(MapModes().NodeChoices, (std::vector<std::string>{"N1", "N2"}));
    // Asking: the chosen name decides and the distance of the earlier search stays.
    std::vector<std::string> offered;
    int32_t caption = 0;
    MapEditHooksOf().chooseElement = [&](const std::vector<std::string>& names, int32_t id) {
        offered = names;
        caption = id;
        return std::string("N2");
    };
    NearestNodeDistance = 123;
    EXPECT_EQ(edit_.FindNearestNode(0.5f, 0.5f, true), 2);
    EXPECT_EQ(offered, (std::vector<std::string>{"N1", "N2"}));
    EXPECT_EQ(caption, 1900);
    EXPECT_FLOAT_EQ(NearestNodeDistance, 123);
    // A list closed without a choice gives no node.
    MapEditHooksOf().chooseElement = [](const std::vector<std::string>&, int32_t) { return std::string(); };
    EXPECT_EQ(edit_.FindNearestNode(0.5f, 0.5f, true), 0);
    // Links meeting at the clicked node tie as well; the pipe without length (P0) is one of them.
    MapEditHooksOf().chooseElement = [&](const std::vector<std::string>& names, int32_t id) {
        offered = names;
        caption = id;
        return std::string("P2");
    };
    EXPECT_EQ(edit_.FindNearestLink(0, 0, 0, true), 2);
    EXPECT_EQ(offered, (std::vector<std::string>{"P1", "P2", "P0"}));
    EXPECT_EQ(caption, 1902);
    EXPECT_EQ(edit_.FindNearestLink(0, 0, 0, false), 1);
    // The toolkit's own pipe is skipped.
    EXPECT_EQ(edit_.FindNearestLink(5, 1, 1, false), 2);
}

TEST_F(HitFixture, AuxiliaryNamesTakePartOnlyWithTheSetting) {
    // The click is as near to "$$B" as to "$A", and on the pipe "$Q" between them.
    EXPECT_EQ(edit_.FindNearestNode(1.5f, 1.5f, false), 1);
    EXPECT_EQ(edit_.FindNearestLink(1.5f, 1.5f, 0, false), 1);
    ShowAuxiliaryElements = true;
    EXPECT_EQ(edit_.FindNearestNode(1.5f, 1.5f, false), 5);  // "$A"; "$$B" never
    EXPECT_EQ(MapModes().NodeChoices, (std::vector<std::string>{"$A"}));
    EXPECT_EQ(edit_.FindNearestLink(1.5f, 1.5f, 0, false), 4);
    // Nothing qualifies: 0 and the start value.
    test::SetNetwork({"$$X"}, {}, {});
    EXPECT_EQ(edit_.FindNearestNode(1, 1, false), 0);
    EXPECT_FLOAT_EQ(NearestNodeDistance, 1E20f);
    EXPECT_EQ(edit_.FindNearestLink(1, 1, 0, false), 0);
    EXPECT_FLOAT_EQ(NearestLinkDistance, 1E8f);
}

TEST_F(HitFixture, DistancesArePixelsOfThePictureAndThereIsNoLimit) {
    // N3 10 units aside, N4 8 units up from the click; how many pixels a unit takes each way
    // depends on the picture and the map's aspect ratio, not on the window's proportions.
    NodeX(1) = NodeX(2) = -50;  // out of the way
    NodeY(4) = 8;
    struct Case {
        const char* what;
        double width, height, ratio;  // the picture in pixels, the map's aspect ratio
        int32_t node;
        float pixels;
    } cases[] = {
        {"a wide picture: 10 pixels a unit each way", 200, 100, 1, 4, 80},
        {"a square picture: the window taller, 5 pixels a unit", 100, 100, 1, 4, 40},
        {"units up take half the pixels", 200, 100, 2, 4, 40},
        {"units up take twice the pixels", 200, 100, 0.5, 3, 50},
    };
    for (const Case& c : cases) {
        view_.view.requested = {0, 20, 0, 10};
        view_.view.Fit(c.width * 15, c.height * 15, c.ratio);
        EXPECT_EQ(edit_.FindNearestNode(0, 0, false), c.node) << c.what;
        EXPECT_FLOAT_EQ(NearestNodeDistance, c.pixels) << c.what;
    }
    // Far outside the network the nearest node is still found.
    EXPECT_EQ(edit_.FindNearestNode(1E6f, 0, false), 3);
}

TEST_F(HitFixture, MidpointSearchPrefersAShortPipeWhoseMiddleIsNear) {
    test::SetNetwork({"A", "B", "C", "D"}, {},
                     {{"LONG", kLinkPipe, "A", "B"}, {"SHORT", kLinkPipe, "C", "D"}});
    const double xy[4][2] = {{0, 0}, {100, 0}, {8, 5}, {12, 5}};
    for (int32_t i = 1; i <= 4; ++i) {
        NodeX(i) = xy[i - 1][0];
        NodeY(i) = xy[i - 1][1];
    }
    view_.view.view = {0, 100, 0, 100};
    EXPECT_EQ(edit_.FindNearestLink(10, 1, 0, false), 1);
    EXPECT_FLOAT_EQ(NearestLinkDistance, 1);
    EXPECT_EQ(edit_.FindNearestLinkMidpoint(10, 1, false), 2);
    EXPECT_FLOAT_EQ(NearestLinkDistance, 4);
}

// A link of every kind, of no length or short, at a point where pipes end or which a pipe
// passes a fraction of a pixel nearer, clicked around its point: every link drawn within 3
// pixels of the click is offered (the target among them), the nearest first, nothing farther
// than the pick tolerance beyond the nearest, and choosing the target gives it. The
// distances are measured here by sampling each drawn segment, apart from the code's own.
TEST_F(HitFixture, EveryLinkDrawnAtThePointOfAClickIsOffered) {
    const int32_t kinds[] = {kLinkPipe,         kLinkCheckValvePipe,
                             kLinkClosablePipe, kLinkPump,
                             kLinkHydrant,      kLinkPRV,
                             kLinkPSV,          kLinkPBV,
                             kLinkFCV,          kLinkTCV};
    const double pi = std::acos(-1.0);
    // How a pipe shares the place: two pipes end at the link's two nodes (a valve between
    // two pipes), or a pipe passes by, 0.3 pixels nearer to the click than the link.
    enum Around { kEnding, kPassing };
    std::vector<std::string> faults;
    int clicks = 0;
    for (int32_t kind : kinds)
        for (double length : {0.0, 0.6, 2.5})
            for (Around around : {kEnding, kPassing})
                for (double radius : {0.0, 0.7, 1.6, 2.9})
                    for (int step = 0; step < 8; ++step) {
                        const double angle = step * pi / 4 + 0.3;
                        const double cx = 50 + radius * std::cos(angle), cy = 50 + radius * std::sin(angle);
                        // The link from (50, 50) to the right; the pipes as `around` says.
                        test::SetNetwork({"A", "B", "C", "D"}, {},
                                         {{"IN", kLinkPipe, "C", "A"},
                                          {"OUT", kLinkPipe, "B", "D"},
                                          {"LINK", kind, "A", "B"}});
                        const double xy[4][2] = {{50, 50}, {50 + length, 50}, {20, 35}, {80, 77}};
                        for (int32_t i = 1; i <= 4; ++i) {
                            NodeX(i) = xy[i - 1][0];
                            NodeY(i) = xy[i - 1][1];
                        }
                        if (around == kPassing) {
                            // The pipe C-D moved to pass the click 0.3 pixels nearer than the link.
                            const double nearer = std::max(0.0, std::hypot(cx - 50, cy - 50) - 0.3);
                            NodeX(3) = cx - 40;
                            NodeY(3) = cy - nearer;
                            NodeX(4) = cx + 40;
                            NodeY(4) = cy - nearer;
                            LinkNode1(1) = 3;
                            LinkNode2(1) = 4;
                        }
                        BuildNodeIndex();
                        BuildLinkIndex();
                        // Each drawn segment's distance from the click, by 2001 samples.
                        std::vector<std::pair<double, std::string>> drawn;
                        for (int32_t l = 1; l <= LinkCount; ++l) {
                            const int32_t a = LinkNode1(l), b = LinkNode2(l);
                            double d = 1E9;
                            for (int k = 0; k <= 2000; ++k) {
                                const double t = k / 2000.0;
                                const double x = NodeX(a) + t * (NodeX(b) - NodeX(a));
                                const double y = NodeY(a) + t * (NodeY(b) - NodeY(a));
                                d = std::min(d, std::hypot(x - cx, y - cy));
                            }
                            drawn.push_back({d, CleanString(LinkNames(l), false)});
                        }
                        std::vector<std::string> offered;
                        MapEditHooksOf().chooseElement = [&](const std::vector<std::string>& names, int32_t) {
                            offered = names;
                            return std::string("LINK");
                        };
                        const int32_t got = edit_.FindNearestLink(float(cx), float(cy), 0, true);
                        if (offered.empty()) offered = MapModes().LinkChoices;
                        ++clicks;
                        char where[160];
                        std::snprintf(where, sizeof where,
                                      "kind %d length %.1f %s, click %.1f px at %.2f rad: ", int(kind),
                                      length, around == kEnding ? "between pipes" : "pipe passing", radius,
                                      angle);
                        double nearest = 1E9;
                        for (const auto& [d, name] : drawn) nearest = std::min(nearest, d);
                        std::string list;
                        for (const std::string& n : offered) list += " " + n;
                        for (const auto& [d, name] : drawn) {
                            const bool listed = std::count(offered.begin(), offered.end(), name) == 1;
                            if (d <= 3 && !listed)
                                faults.push_back(where + name + " drawn " + std::to_string(d) +
                                                 " px away is not offered:" + list);
                            if (listed && d > nearest + kLinkPickTolerance + 0.01)
                                faults.push_back(where + name + " " + std::to_string(d) +
                                                 " px away is offered");
                        }
                        if (got != 3 && std::count(offered.begin(), offered.end(), "LINK"))
                            faults.push_back(std::string(where) + "choosing LINK gave link " +
                                             std::to_string(got));
                    }
    std::string all;
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) all += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << clicks << " clicks:\n" << all;
}

}  // namespace
}  // namespace pelmo
