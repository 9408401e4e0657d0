// Which element a click means: the segment distance, ties with and without the choice
// list, auxiliary names, distances in the picture's pixels, midpoint searches.
#include <gtest/gtest.h>

#include <cmath>

#include "map/hit_test.h"
#include "map/map_state.h"
#include "mapedit/mapedit_test_util.h"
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

}  // namespace
}  // namespace pelmo
