// Every number a section file holds reads back, after a save, as the value it was: values
// whose text needs more digits than the writers' usual forms (seven significant digits, fifteen
// for a Double, the library's masks, the water-quality file's rounding) are written with as
// many as it takes, under both decimal symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/value_limits.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// Singles whose seven-digit text, or the masks' text, reads back as another value.
const float kAwkward[] = {1234.5678f,  -0.00536798f, 3.1415927f, 12345678.0f,    1.2077e-9f,
                          7.0000005f,  123456.79f,   12.346f,    -5.3679813e-9f, 0.1f,
                          0.33333334f, 2.675f,       99999.99f,  16777215.0f};

// A field of the model that a section file holds: where it is in memory, and the limits of
// model/value_limits.h where the readers hold it to them.
struct Field {
    const char* name;
    std::function<float&()> at;
    std::optional<ValueField> limits = std::nullopt;
    // The largest size the value takes here: a curve's row is judged by the heads it gives,
    // so its flow and coefficients stay where the heads stay within what a curve may give.
    double most = 0;
};

std::vector<Field> Fields() {
    return {
        {"demand", []() -> float& { return NodeDemands(1, 1).AvgDemand; }, ValueField::kDemand},
        {"pipe length", []() -> float& { return LinkLengths(1); }, ValueField::kPipeLength},
        {"pipe roughness", []() -> float& { return LinkRoughness(2); }, ValueField::kPipeRoughness},
        {"pipe diameter", []() -> float& { return LinkDiameters(3); }, ValueField::kPipeDiameter},
        {"tank level", []() -> float& { return Tanks(1).InitLevel; }, ValueField::kTankLevel},
        {"hour multiplier", []() -> float& { return HourPatternValues(1, 2); }, ValueField::kPatternValue},
        {"day factor", []() -> float& { return DayPatternValues(3, 1); }, ValueField::kPatternValue},
        {"leakage", []() -> float& { return LeakageRates(1).Value; }, ValueField::kPatternValue},
        {"flow from", []() -> float& { return PumpCurves(1).Column2[0]; }, ValueField::kCurveValue, 1},
        {"coefficient a", []() -> float& { return PumpCurves(1).Column3[0]; }, ValueField::kCurveCoefficient,
         3e5},
        {"coefficient b", []() -> float& { return PumpCurves(1).Column4[0]; }, ValueField::kCurveCoefficient,
         3e5},
        {"coefficient c", []() -> float& { return PumpCurves(1).Column5[0]; }, ValueField::kCurveCoefficient,
         3e5},
        {"diffusivity", []() -> float& { return Diffusivity; }, ValueField::kDiffusivity},
        {"bulk", []() -> float& { return GlobalBulkCoeff; }, ValueField::kQualityValue},
        {"wall", []() -> float& { return GlobalWallCoeff; }, ValueField::kQualityValue},
        {"initial quality", []() -> float& { return InitialQualities(1).InitialQuality; },
         ValueField::kInitialQuality},
        {"viscosity", []() -> float& { return Viscosity; }, ValueField::kViscosity},
    };
}

class NumberRoundTrip : public SectionFileTest, public ::testing::WithParamInterface<RegionalSymbols> {};

TEST_P(NumberRoundTrip, EveryStoredSingleReadsBackAfterASave) {
    ScopedRegional regional(GetParam());
    const fs::path dir = CopySample("digits");
    ASSERT_FALSE(dir.empty());
    const std::string pro = (dir / "TOWN.PRO").string();
    for (const float value : kAwkward) {
        SCOPED_TRACE(value);
        ResetModelState();
        ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
        ASSERT_TRUE(PatFileLoaded && PhfFileLoaded && WqiFileLoaded && ControlsLoaded);
        std::vector<Field> fields = Fields();
        // Each field its own value, so that a value written into another field shows.
        auto wanted = [&](std::size_t i) {
            float v = value * float(i + 1);
            if (const std::optional<ValueField> limits = fields[i].limits) {
                if (RangeOf(*limits).low >= 0) v = std::fabs(v);
                // Within the field's limits by a power of two: the same awkward digits.
                while (!WithinRange(*limits, v)) v /= 1024;
            }
            while (fields[i].most > 0 && std::fabs(v) > fields[i].most) v /= 1024;
            return v;
        };
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i].at() = wanted(i);
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ResetModelState();
        ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].at(), wanted(i)) << fields[i].name;
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    }
}

// Doubles (a node's place and ground level, a polyline's point) that fifteen digits would
// give back as others: a place moved on the map or pasted lands anywhere between two texts of
// fifteen digits. Each reads back as itself; one of fewer digits keeps its short text.
TEST_P(NumberRoundTrip, EveryStoredDoubleReadsBackAfterASave) {
    ScopedRegional regional(GetParam());
    const fs::path dir = CopySample("digits-double");
    ASSERT_FALSE(dir.empty());
    const std::string pro = (dir / "TOWN.PRO").string();
    const double awkward[] = {0.1 + 0.2,
                              double(12.7f),
                              1.0 / 3,
                              155000.12345678901,
                              463000.1 + 1e-10,
                              -4.9406564584124654e-5,
                              1234567890.1234567,
                              12.7};
    for (const double value : awkward) {
        SCOPED_TRACE(value);
        ResetModelState();
        ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
        ASSERT_GE(Polylines.UBound(), 1);
        const double x = value, y = -value / 7, z = value / 1e8;
        NodeX(1) = x;
        NodeY(1) = y;
        NodeZ(1) = z;
        Polylines(1).X(1) = y;
        Polylines(1).Y(1) = x;
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ResetModelState();
        ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
        EXPECT_EQ(NodeX(1), x);
        EXPECT_EQ(NodeY(1), y);
        EXPECT_EQ(NodeZ(1), z);
        EXPECT_EQ(Polylines(1).X(1), y);
        EXPECT_EQ(Polylines(1).Y(1), x);
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    }
    EXPECT_EQ(ShortNumberText(12.7), " 12.7");
    EXPECT_EQ(ShortNumberText(0.1 + 0.2), " .30000000000000004");
}

INSTANTIATE_TEST_SUITE_P(Decimal, NumberRoundTrip, ::testing::ValuesIn(BothDecimalSymbols()), SymbolName);

}  // namespace
}  // namespace pelmo::test
