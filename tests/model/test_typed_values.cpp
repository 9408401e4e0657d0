// A number typed or pasted, read the one way every window reads it, under a decimal point
// and a decimal comma; the limits of the network's values and the reasons a window gives.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/conversions.h"
#include "model/model_test_util.h"
#include "model/value_limits.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

class TypedValuesTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
    }
};

TEST_F(TypedValuesTest, ANumberReadsTheSameUnderBothNotationsOrIsRefusedWithItsFault) {
    constexpr double kNone = NAN;
    struct Case {
        const char* text;
        double value;  // NaN: refused with `fault`
        TypedNumberFault fault;
    } cases[] = {
        // Either mark is the decimal mark, as a typed "." or "," is: a paste reads as typing.
        {"2.5", 2.5, TypedNumberFault::kNone},
        {"2,5", 2.5, TypedNumberFault::kNone},
        {"0.25", 0.25, TypedNumberFault::kNone},
        {"150.5", 150.5, TypedNumberFault::kNone},
        {" -3 ", -3, TypedNumberFault::kNone},
        {"+7", 7, TypedNumberFault::kNone},
        {".5", 0.5, TypedNumberFault::kNone},
        {"-,25", -0.25, TypedNumberFault::kNone},
        {"5.", 5, TypedNumberFault::kNone},
        {"1,5E3", 1500, TypedNumberFault::kNone},
        {"2e-3", 0.002, TypedNumberFault::kNone},
        {"1E-400", 0, TypedNumberFault::kNone},
        // Grouping is never dropped: two marks, or a grouped number, are refused.
        {"1,234.5", kNone, TypedNumberFault::kGrouping},
        {"1.234,5", kNone, TypedNumberFault::kGrouping},
        {"1.234.567", kNone, TypedNumberFault::kGrouping},
        {"1,5,", kNone, TypedNumberFault::kGrouping},
        // What is no number at all.
        {"", kNone, TypedNumberFault::kEmpty},
        {"   ", kNone, TypedNumberFault::kEmpty},
        {"12abc", kNone, TypedNumberFault::kNotNumber},
        {"1 234", kNone, TypedNumberFault::kNotNumber},
        {"-", kNone, TypedNumberFault::kNotNumber},
        {".", kNone, TypedNumberFault::kNotNumber},
        {"E5", kNone, TypedNumberFault::kNotNumber},
        {"5E", kNone, TypedNumberFault::kNotNumber},
        {"0x10", kNone, TypedNumberFault::kNotNumber},
        {"1e400", kNone, TypedNumberFault::kTooLarge},
    };
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("\"") + c.text + "\" under " + symbols.decimal);
            double v = 12345;
            EXPECT_EQ(ParseTypedNumber(c.text, v), c.fault);
            if (std::isnan(c.value))
                EXPECT_EQ(v, 12345) << "a refused text leaves the value alone";
            else
                EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    // A grouping symbol of the locale other than "." or "," is grouping too.
    ScopedRegional swiss({".", "'", ".", "'"});
    double v = 0;
    EXPECT_EQ(ParseTypedNumber("1'234.5", v), TypedNumberFault::kGrouping);
}

// One mark that is not the locale's decimal symbol, before exactly three digits, may group the
// digits or be the decimal mark: refused with both readings in every locale, never read a
// thousand off.
TEST_F(TypedValuesTest, AMarkThatMayGroupThreeDigitsIsRefusedWithBothReadings) {
    constexpr double kAmbiguous = NAN;
    struct Case {
        const char* text;
        double value;  // NaN: refused as ambiguous
    };
    const struct {
        RegionalSymbols symbols;
        std::vector<Case> cases;
    } locales[] = {
        // Decimal point, "," groups.
        {{".", ",", ".", ","},
         {{"1,250", kAmbiguous},
          {"-12,500", kAmbiguous},
          {"999,999", kAmbiguous},
          {"1,250E3", kAmbiguous},
          {"1.250", 1.25},         // the locale's own decimal mark
          {"1,5", 1.5},            // no group of three
          {"1,2500", 1.25},        // four digits: no group
          {"1234,567", 1234.567},  // four digits before: no group
          {"0,250", 0.25},         // a group never starts with 0
          {",250", 0.25}}},
        // Decimal comma, "." groups.
        {{",", ".", ",", "."},
         {{"1.250", kAmbiguous},
          {"+100.000", kAmbiguous},
          {"1,250", 1.25},
          {"1.5", 1.5},  // a pasted 1.5 stays 1.5
          {"2.25", 2.25},
          {"0.125", 0.125}}},
        // Decimal comma grouped by a no-break space, a point grouped by "'", and a point with
        // no grouping at all (the C locale, an install without a language): the mark that is
        // not the decimal symbol groups digits elsewhere, so it is refused all the same.
        {{",", "\xA0", ",", "\xA0"}, {{"1.250", kAmbiguous}, {"1,250", 1.25}, {"1.25", 1.25}}},
        {{".", "'", ".", "'"}, {{"1,250", kAmbiguous}, {"1.250", 1.25}, {"1,25", 1.25}}},
        {{".", "", ".", ""},
         {{"1,250", kAmbiguous}, {"-12,500", kAmbiguous}, {"1.250", 1.25}, {"0,250", 0.25}}},
    };
    for (const auto& locale : locales) {
        ScopedRegional regional(locale.symbols);
        for (const Case& c : locale.cases) {
            SCOPED_TRACE(std::string(c.text) + " under " + locale.symbols.decimal + " grouped by " +
                         locale.symbols.grouping);
            double v = 12345;
            const TypedNumberFault fault = ParseTypedNumber(c.text, v);
            if (std::isnan(c.value)) {
                EXPECT_EQ(fault, TypedNumberFault::kAmbiguous);
                EXPECT_EQ(v, 12345);
            } else {
                EXPECT_EQ(fault, TypedNumberFault::kNone);
                EXPECT_DOUBLE_EQ(v, c.value);
            }
        }
    }
    // The reason names both readings as they would be typed without doubt.
    {
        ScopedRegional point(PointSymbols());
        EXPECT_EQ(TypedNumberRefusal(" 1,250 "),
                  "\"1,250\" can be read as 1250 or as 1.25: type the number you mean.");
        EXPECT_EQ(TypedNumberRefusal("-12,500"),
                  "\"-12,500\" can be read as -12500 or as -12.5: type the number you mean.");
    }
    ScopedRegional comma(CommaSymbols());
    EXPECT_EQ(TypedNumberRefusal("1.250"),
              "\"1.250\" can be read as 1250 or as 1,25: type the number you mean.");
    // A field's reading gives the reason before what the field takes.
    EXPECT_EQ(ReadFieldNumber(ValueField::kPipeDiameter, "1.250", "Diameter").reason,
              "Diameter: \"1.250\" can be read as 1250 or as 1,25: type the number you mean. Type a number "
              "above 0, up to 100000.");
}

TEST_F(TypedValuesTest, TheReasonQuotesTheTextAndSaysWhatIsWrong) {
    ScopedRegional regional(CommaSymbols());
    EXPECT_EQ(TypedNumberRefusal("2,5"), "");
    EXPECT_EQ(TypedNumberRefusal("1.234,5"),
              "\"1.234,5\" is not read as a number: type it without digit grouping and with one decimal mark "
              "(\",\", or a point or comma).");
    EXPECT_EQ(TypedNumberRefusal(" x1 "), "\"x1\" is not a number.");
    EXPECT_EQ(TypedNumberRefusal("1e999"), "\"1e999\" is too large a number.");
    EXPECT_EQ(TypedNumberRefusal(""), "Enter a number.");
}

TEST_F(TypedValuesTest, FieldsTakeWhatTheReadersAndTheEngineTake) {
    struct Case {
        ValueField field;
        double value;
        bool held;
    } cases[] = {
        {ValueField::kPipeLength, 0, false},
        {ValueField::kPipeLength, 1e-6, true},
        {ValueField::kPipeLength, -1, false},
        {ValueField::kPipeLength, 1e-46, false},   // a Single's 0
        {ValueField::kPipeLength, 1.5e-45, true},  // a Single's smallest
        {ValueField::kPipeRoughness, 0, false},
        {ValueField::kPipeRoughness, 1e-46, false},
        {ValueField::kPipeDiameter, 0, false},
        {ValueField::kPipeDiameter, 1e-46, false},
        {ValueField::kPipeDiameter, 1e5, true},
        {ValueField::kPipeDiameter, 1e30, false},
        {ValueField::kValveDiameter, 0, false},
        {ValueField::kLocalLoss, 0, true},
        {ValueField::kLocalLoss, -0.1, false},
        {ValueField::kPipeLength, 1e6, true},
        {ValueField::kPipeLength, double(FLT_MAX), false},
        {ValueField::kPipeLength, 1e39, false},
        {ValueField::kGroundLevel, 1e5, true},
        {ValueField::kGroundLevel, -1e5, true},
        {ValueField::kGroundLevel, 100000.5, false},
        {ValueField::kGroundLevel, 1e-46, true},  // a coordinate file's Double
        {ValueField::kCoordinate, 1e10, true},
        {ValueField::kCoordinate, -2e10, false},
        {ValueField::kPatternNumber, 999, true},
        {ValueField::kPatternNumber, 1000, false},
        {ValueField::kPatternNumber, 2.5, false},
        {ValueField::kTankDiameter, 0, false},
        {ValueField::kDemand, -5, true},
        {ValueField::kDemand, 1e30, false},
        {ValueField::kDemand, -1e30, false},
        {ValueField::kDemand, 1e-46, true},  // 0 is a demand
        {ValueField::kDemand, NAN, false},
        {ValueField::kValveSetting, 1e9, true},  // a throttle valve's coefficient
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithinRange(c.field, c.value), c.held) << int(c.field) << " " << c.value;
}

// A zero typed with a sign is zero in every field that takes 0: the files keep no sign of zero,
// so a model that kept one would differ from the same project opened again.
TEST_F(TypedValuesTest, ASignedZeroIsKeptAsZeroInEveryField) {
    int taken = 0;
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        for (int32_t f = 0; f < kValueFieldCount; ++f)
            for (const std::string& typed :
                 {std::string("-0"), "-0" + d + "0", std::string("-0E5"), "-" + d + "0"}) {
                const FieldNumber n = ReadFieldNumber(ValueField(f), typed, "Box");
                if (!n.ok) continue;
                ++taken;
                EXPECT_FALSE(std::signbit(n.value)) << "field " << f << ", " << typed;
                EXPECT_EQ(n.value, 0) << "field " << f << ", " << typed;
            }
    }
    EXPECT_GT(taken, 40);  // most fields take 0
}

TEST_F(TypedValuesTest, AFieldNumberIsRefusedWithTheFieldAndWhatItTakes) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        FieldNumber n = ReadFieldNumber(ValueField::kPipeLength, "2.5", "Length");
        EXPECT_TRUE(n.ok);
        EXPECT_DOUBLE_EQ(n.value, 2.5);
        n = ReadFieldNumber(ValueField::kPipeLength, "0", "Length");
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.reason, "Length: Type a number above 0, up to 1000000.");
        // Within the range as typed, 0 as the field keeps it.
        n = ReadFieldNumber(ValueField::kPipeLength, "1E-46", "Length");
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.reason,
                  "Length: \"1E-46\" would become 0 in its field. Type a number above 0, up to 1000000.");
        n = ReadFieldNumber(ValueField::kPipeDiameter, "0" + d + std::string(45, '0') + "1", "Diameter");
        EXPECT_FALSE(n.ok);
        EXPECT_NE(n.reason.find("would become 0 in its field."), std::string::npos) << n.reason;
        // More digits than the field keeps: refused, saying what the file would keep; as many
        // as it keeps, taken as typed.
        n = ReadFieldNumber(ValueField::kPipeDiameter, "3" + d + "0000001", "Diameter");
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.reason, "Diameter: \"3" + d +
                                "0000001\" cannot be kept as typed: the file would keep 3. Type a number of "
                                "no more digits than the field keeps.");
        n = ReadFieldNumber(ValueField::kLocalLoss, "10000000001", "Local loss");
        EXPECT_FALSE(n.ok);
        EXPECT_NE(n.reason.find("the file would keep 1E+10."), std::string::npos) << n.reason;
        for (const std::string& kept :
             {"3" + d + "000001", std::string("1E10"), "0" + d + "1", "12345" + d + "67", "1" + d + "50"}) {
            n = ReadFieldNumber(ValueField::kLocalLoss, kept, "Local loss");
            EXPECT_TRUE(n.ok) << kept << ": " << n.reason;
        }
        n = ReadFieldNumber(ValueField::kCoordinate, "1000000001" + d + "25", "X");
        EXPECT_TRUE(n.ok) << n.reason;  // a Double keeps it
        EXPECT_EQ(n.value, 1000000001.25);
        n = ReadFieldNumber(ValueField::kPipeRoughness, "1,234.5", "Roughness");
        EXPECT_EQ(n.reason,
                  "Roughness: \"1,234.5\" is not read as a number: type it without digit grouping and "
                  "with one decimal mark (\"" +
                      d + "\", or a point or comma). Type a number above 0, up to 10000.");
        n = ReadFieldNumber(ValueField::kGroundLevel, "2E6", "Ground level");
        EXPECT_EQ(n.reason, "Ground level: Type a number from -100000 to 100000.");
        n = ReadFieldNumber(ValueField::kPatternNumber, "7" + d + "5", "Hour");
        EXPECT_EQ(n.reason, "Hour: Type a whole number from 0 to 999.");
        n = ReadFieldNumber(ValueField::kLocalLoss, "1E39", "Local loss");
        EXPECT_EQ(n.reason, "Local loss: Type a number from 0 to 1E+10.");
        n = ReadFieldNumber(ValueField::kDemand, std::string(39, '9'), "Demand");
        EXPECT_EQ(n.reason, "Demand: Type a number from -1000000 to 1000000.");
        n = ReadFieldNumber(ValueField::kValveSetting, "-1E10");
        EXPECT_TRUE(n.ok);
        // An empty box that stands for a value.
        const double zero = 0;
        EXPECT_TRUE(ReadFieldNumber(ValueField::kQualityValue, " ", "Bulk", &zero).ok);
        EXPECT_EQ(ReadFieldNumber(ValueField::kQualityValue, " ", "Bulk").reason,
                  "Bulk: Type a number from -1000000 to 1000000.");
    }
}

// Each field's limits, typed as the range text shows them, are taken: a limit that a Single
// holds only near (0.001 is 0.00100000005 there) is held as the field keeps it too. What lies
// beyond, as kept, is still refused.
TEST_F(TypedValuesTest, EveryFieldTakesItsLimitsTypedAsTheyAreShown) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        for (int32_t f = 0; f < kValueFieldCount; ++f) {
            const ValueField field = ValueField(f);
            const ValueRange& r = RangeOf(field);
            SCOPED_TRACE(FieldName(field));
            if (r.high >= double(FLT_MAX)) continue;  // any Single or Double: no limit to type
            std::vector<double> limits = {r.high};
            if (r.lowIncluded) limits.push_back(r.low);
            for (const double limit : limits) {
                const std::string typed = RegionalNumberText(limit, r.whole ? 15 : 7);
                const FieldNumber n = ReadFieldNumber(field, typed, "Field");
                EXPECT_TRUE(n.ok) << typed << ": " << n.reason;
            }
            if (!r.single) continue;
            const double beyond = double(std::nextafter(float(r.high), INFINITY));
            EXPECT_FALSE(WithinRange(field, beyond)) << beyond;
        }
    }
    const FieldNumber diffusion = ReadFieldNumber(ValueField::kDiffusivity, "0.001", "Diffusion");
    EXPECT_TRUE(diffusion.ok) << diffusion.reason;
    EXPECT_EQ(diffusion.value, double(0.001f));
    EXPECT_FALSE(ReadFieldNumber(ValueField::kDiffusivity, "0.0010001", "Diffusion").ok);
}

// A message that names one limit names the one the value crossed: every field's values just
// beyond each limit and far beyond it, in the user's words (both languages) and the engine's;
// a value that crosses neither (within, no number) is told the whole range.
TEST_F(TypedValuesTest, TheLimitAValueCrossedIsTheOneNamed) {
    for (int32_t f = 0; f < kValueFieldCount; ++f) {
        const ValueField field = ValueField(f);
        const ValueRange& r = RangeOf(field);
        SCOPED_TRACE(FieldName(field));
        auto next = [&r](double v, double toward) {
            return r.single && std::fabs(v) < double(FLT_MAX)
                       ? double(std::nextafter(float(v), float(toward)))
                       : std::nextafter(v, toward);
        };
        auto limitText = [&r](double v) { return RegionalNumberText(v, r.whole ? 15 : 7); };
        auto limitWords = [&r](double v) {
            char text[32];
            std::snprintf(text, sizeof text, r.whole ? "%.15g" : "%.7g", v);
            return std::string(text);
        };
        struct Case {
            double value;
            int32_t crossed;
        };
        std::vector<Case> cases = {{(r.low + r.high) / 2, 0}, {NAN, 0}};
        if (r.high < DBL_MAX)
            cases.push_back({next(r.high, INFINITY), 1}), cases.push_back({-r.low + 2 * r.high + 1, 1});
        if (r.low > -DBL_MAX) {
            cases.push_back({r.lowIncluded ? next(r.low, -INFINITY) : r.low, -1});
            cases.push_back({2 * r.low - r.high - 1, -1});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            if (!std::isfinite(c.value) && !std::isnan(c.value)) continue;
            EXPECT_EQ(CrossedLimit(field, c.value), c.crossed);
            if (c.crossed != 0) {
                EXPECT_FALSE(WithinRange(field, c.value));
            }
            for (const int32_t language : {0, 3000}) {
                LanguageOffset = language;
                const std::string text = CrossedLimitText(field, c.value);
                const std::string expected =
                    c.crossed > 0 ? StrFilled(1954, {limitText(r.high)})
                    : c.crossed < 0
                        ? StrFilled(r.lowIncluded ? 1955 : 1956, {limitText(r.low)})
                        : StrFilled(r.lowIncluded ? 1957 : 1958, {limitText(r.low), limitText(r.high)});
                EXPECT_EQ(text, expected);
            }
            LanguageOffset = 3000;
            const std::string words = CrossedLimitWords(field, c.value);
            EXPECT_EQ(words, c.crossed > 0   ? "at most " + limitWords(r.high)
                             : c.crossed < 0 ? (r.lowIncluded ? "at least " : "above ") + limitWords(r.low)
                             : r.lowIncluded
                                 ? "from " + limitWords(r.low) + " to " + limitWords(r.high)
                                 : "above " + limitWords(r.low) + ", up to " + limitWords(r.high));
        }
    }
    EXPECT_EQ(CrossedLimitText(ValueField::kCurveValue, -2.25e10), "at least -1000000");
    EXPECT_EQ(CrossedLimitText(ValueField::kPipeDiameter, 1e-46), "above 0");
}

TEST_F(TypedValuesTest, CharactersOutsideTheCodePageAreNamedByTheirCodePoint) {
    EXPECT_EQ(FirstOutsideCp1252("N\xC5\x81"
                                 "1"),
              "U+0141");                                            // NŁ1
    EXPECT_EQ(FirstOutsideCp1252("caf\xC3\xA9 \xE2\x82\xAC"), "");  // "café €": all in the code page
    EXPECT_EQ(FirstOutsideCp1252("a\xE2\x80\x8E"), "U+200E");       // a left-to-right mark
    EXPECT_EQ(FirstOutsideCp1252("\xF0\x9F\x98\x80"), "U+1F600");   // beyond the first plane
    EXPECT_EQ(FirstNonCp1252Byte("P\x81Q"), "0x81");
    EXPECT_EQ(FirstNonCp1252Byte("caf\xE9 \x80"), "");
    EXPECT_EQ(OutsideCodePageText("Name", "U+0141"),
              "Name: the character U+0141 cannot be kept in the project's files, which hold the characters "
              "of Windows-1252 only.");
}

}  // namespace
}  // namespace pelmo::test
