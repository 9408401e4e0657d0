// The in-memory record set: its builder, the conversion of written values, the view with its
// cursor, the changes against the original values, and the closed criteria parser.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model/model_test_util.h"
#include "resources/string_table.h"
#include "tables/data_texts.h"
#include "tables/record_set.h"

namespace pelmo::test {
namespace {

class RecordSetTest : public ModelTest {
protected:
    // The expected error texts below are the English ones, so the language is set here, before
    // each test and after the base class has done its own set-up.
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
    }
};

// naam (text), x (double), d (single), p (integer), c (text); the records A1, A2, B1, b3, C'.
std::unique_ptr<RecordSet> Sample() {
    // The tests address fields by number in this order: naam 0, x 1, d 2, p 3, c 4. Moving a
    // column breaks them.
    clsRsInMem b;
    b.AddColumn("naam", kFieldText, 16, true);
    b.AddColumn("x", kFieldDouble, 20, true);
    b.AddColumn("d", kFieldSingle, 20, true);
    b.AddColumn("p", kFieldInteger, 20, true);
    b.AddColumn("c", kFieldText, 80, true);
    auto rs = b.Create();
    // The values are picked for the criteria below: 110.3 has no exact binary form, B1 holds an
    // empty text in c, which is not Null, b3 has a Null x, and several texts contain single quotes
    // or a percent sign.
    rs->Append({"A1", 50.0, 110.3f, 1, "first"});
    rs->Append({"A2", 150.0, 200.0f, 2, "O'Brien"});
    rs->Append({"B1", 100.0, 110.0f, 3, ""});
    rs->Append({"b3", FieldValue{}, 90.5f, 12, "x' OR naam LIKE '%"});
    rs->Append({"C'", -12.5, 0.0f, 0, "quote in name"});
    return rs;
}

// Walks the view with its own cursor, so it gives the filtered records in view order and leaves
// the cursor at the end.
std::vector<std::string> ViewNamesOf(RecordSet& rs) {
    std::vector<std::string> names;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) names.push_back(TextOf(rs.FieldAt("naam")));
    return names;
}

TEST_F(RecordSetTest, BuilderMakesIndependentRecordSetsOfItsColumns) {
    clsRsInMem b;
    // A null pointer, not an exception, tells that there is nothing to build.
    EXPECT_EQ(b.Create(), nullptr) << "no columns, no record set";
    b.AddColumn("ID", kFieldText, 20, true);
    auto one = b.Create();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->FieldCount(), 1);
    EXPECT_EQ(one->RecordCount(), 0);
    EXPECT_TRUE(one->Eof());

    // The builder keeps its columns after Create: these two join ID, so the next record sets have
    // three fields.
    b.AddColumn("n", kFieldInteger, 20, true);
    b.AddColumn("v", kFieldSingle, 20, false);
    auto a = b.Create(), c = b.Create();
    ASSERT_EQ(a->FieldCount(), 3);
    EXPECT_EQ(a->Field(0).name, "ID") << "field 0 is the first column added";
    EXPECT_EQ(a->Field(2).name, "v");
    EXPECT_FALSE(a->Field(2).nullable);
    EXPECT_EQ(a->FieldIndex("N"), 1) << "names found without regard to case";
    EXPECT_EQ(a->FieldIndex("w"), -1);
    a->Append({"X", 1, 2.0f});
    EXPECT_EQ(a->RecordCount(), 1);
    EXPECT_EQ(c->RecordCount(), 0) << "records of one record set do not appear in another";

    // Clear starts the builder over. Without it, "only" would be the fourth field instead of the
    // first.
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    b.AddColumn("only", kFieldDouble, 20, true);
    auto d = b.Create();
    ASSERT_EQ(d->FieldCount(), 1);
    EXPECT_EQ(d->Field(0).name, "only");
}

TEST_F(RecordSetTest, BuilderRefusesWhatItCannotHold) {
    clsRsInMem b;
    // A type has to fit 16 bits, -32768 to 32767. The refused column is not added, so the count
    // stays 0.
    EXPECT_THROW(b.AddColumn("t", 40000, 1, true), std::overflow_error);
    EXPECT_THROW(b.AddColumn("t", -40000, 1, true), std::overflow_error);
    EXPECT_EQ(b.Count(), 0);
    // The count of columns has the same upper limit, 32767. The loop also shows that the builder
    // takes the same name repeatedly.
    for (int i = 0; i < std::numeric_limits<int16_t>::max(); ++i) b.AddColumn("c", kFieldText, 1, true);
    EXPECT_THROW(b.AddColumn("one too many", kFieldText, 1, true), std::overflow_error);
    EXPECT_EQ(b.Count(), std::numeric_limits<int16_t>::max());

    clsRsInMem odd;
    // 7 fits 16 bits, so AddColumn takes it. The check for a type that can be stored comes only in
    // Create.
    odd.AddColumn("date", 7, 8, true);
    try {
        odd.Create();
        FAIL() << "a type the record set does not hold";
    } catch (const RecordSetError& e) {
        EXPECT_EQ(std::string(e.what()), "A record set holds no fields of type 7.");
    }
}

TEST_F(RecordSetTest, WrittenValuesTakeTheFieldsType) {
    struct Case {
        int16_t type;
        bool nullable;
        FieldValue in;
        bool comma;
        FieldValue expected;  // Null with `error` set: refused
        const char* error;
    };
    // Numbers go into an integer field rounded with ties to even: 2.5 gives 2 and 3.5 gives 4.
    // Text is read as a decimal number, with spaces around it and leading zeros allowed, so "012"
    // is 12. Out of range is refused, not cut off: 3e9 is above 2147483647, and 1e39 is above the
    // largest Single, about 3.4e38. Between numbers and text the decimal sign of the region is
    // used both ways. Null passes unless the field is not nullable.
    const Case cases[] = {
        {kFieldInteger, true, std::string("012"), false, int32_t(12), nullptr},
        {kFieldInteger, true, std::string(" 7 "), false, int32_t(7), nullptr},
        {kFieldInteger, true, 2.5, false, int32_t(2), nullptr},
        {kFieldInteger, true, 3.5f, false, int32_t(4), nullptr},
        {kFieldInteger, true, std::string("1,5"), true, int32_t(2), nullptr},
        {kFieldInteger,
         true,
         std::string("abc"),
         false,
         {},
         "The field f holds numbers: 'abc' is no number."},
        {kFieldInteger, true, 3e9, false, {}, "The number 3000000000 does not fit the field f."},
        {kFieldSingle, true, std::string("12,5"), true, 12.5f, nullptr},
        {kFieldSingle, true, std::string("12.5"), false, 12.5f, nullptr},
        {kFieldSingle, true, 1e39, false, {}, "The number 1E+39 does not fit the field f."},
        {kFieldDouble, true, int32_t(3), false, 3.0, nullptr},
        {kFieldDouble, true, std::string("-0,25"), true, -0.25, nullptr},
        {kFieldText, true, 12.5, false, std::string("12.5"), nullptr},
        {kFieldText, true, 12.5, true, std::string("12,5"), nullptr},
        {kFieldText, true, int32_t(40), false, std::string("40"), nullptr},
        {kFieldText, true, FieldValue{}, false, FieldValue{}, nullptr},
        {kFieldText, false, FieldValue{}, false, {}, "The field f needs a value."},
    };
    for (const Case& c : cases) {
        // The region has to be in place before the conversion, as it decides whether "12,5" or
        // "12.5" is the number.
        ScopedRegional regional(c.comma ? CommaSymbols() : PointSymbols());
        const FieldDef f{"f", c.type, 20, c.nullable};
        SCOPED_TRACE(TextOf(c.in) + " into type " + std::to_string(c.type));
        if (c.error) {
            try {
                ConvertToField(f, c.in);
                FAIL() << "not refused";
            } catch (const RecordSetError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        } else {
            EXPECT_EQ(ConvertToField(f, c.in), c.expected);
        }
    }
    // The record set converts on every write, the appended record included.
    auto rs = Sample();
    rs->SetValue(0, 3, std::string("012"));
    EXPECT_EQ(rs->Value(0, 3), FieldValue(int32_t(12)));
    EXPECT_THROW(rs->SetValue(0, 1, std::string("x")), RecordSetError);
    EXPECT_EQ(rs->Value(0, 1), FieldValue(50.0)) << "a refused write leaves the value";
    // The new record is filled by field name and joins the set with Update. The unknown name
    // throws, but the record stays open, so the next SetField and Update still work on it. It
    // becomes record 5, after the five of the sample.
    rs->AddNew();
    EXPECT_THROW(rs->SetField("nope", 1), RecordSetError);
    rs->SetField("p", std::string("033"));
    rs->Update();
    EXPECT_EQ(rs->Value(5, 3), FieldValue(int32_t(33)));
}

TEST_F(RecordSetTest, AFilterKeepsTheOrderAppendedAndAnEmptyViewIsAtItsEnd) {
    auto rs = Sample();
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_FALSE(rs->HasFilter());
    EXPECT_EQ(rs->Filter(), "") << "no filter reads as nothing";

    // The highest p in the sample is 12, so no record passes.
    rs->SetFilter("p > 100");
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->MoveFirst();
    EXPECT_TRUE(rs->Eof()) << "an empty view is at its end at once";
    // With no current record there is no field to read, so the call throws rather than giving
    // Null.
    EXPECT_THROW(rs->FieldAt(0), RecordSetError);
    EXPECT_EQ(rs->Filter(), "p > 100");

    // An empty text takes the filter away; it is not parsed as criteria.
    rs->SetFilter("");
    EXPECT_EQ(ViewNamesOf(*rs), (std::vector<std::string>{"A1", "A2", "B1", "b3", "C'"}))
        << "every record back, in the order appended";

    rs->SetFilter("d >= 110");
    EXPECT_EQ(ViewNamesOf(*rs), (std::vector<std::string>{"A1", "A2", "B1"}))
        << "the filter keeps the order appended";
}

TEST_F(RecordSetTest, ChangesAreToldAgainstTheOriginalValues) {
    auto rs = Sample();
    EXPECT_FALSE(rs->AnyChanged());
    // The Double 200.0 is converted to the field's Single first and then equals the value already
    // there. Compared before the conversion, a change of type alone could count as a change.
    rs->SetValue(1, 2, 200.0);  // the same Single
    EXPECT_FALSE(rs->RecordChanged(1)) << "writing the value it holds changes nothing";
    rs->SetValue(1, 4, std::string("new"));
    EXPECT_TRUE(rs->Changed(1, 4));
    EXPECT_FALSE(rs->Changed(1, 2));
    EXPECT_EQ(rs->Original(1, 4), FieldValue(std::string("O'Brien")));
    EXPECT_TRUE(rs->AnyChanged());
    // A change is a difference from the original value, not a mark set by writing, so putting the
    // old text back clears it.
    rs->SetValue(1, 4, std::string("O'Brien"));
    EXPECT_FALSE(rs->AnyChanged()) << "a value typed back is no change";
    rs->SetValue(2, 3, 7);
    // Accepting makes the current value the new original: for B1, p was 3 and is 7 from here on.
    // Later changes are told against 7.
    rs->AcceptChanges(2);
    EXPECT_FALSE(rs->AnyChanged());
    EXPECT_EQ(rs->Original(2, 3), FieldValue(int32_t(7)));
}

// Each criteria text with the records it lets through, or the reason it is refused.
TEST_F(RecordSetTest, CriteriaTable) {
    struct Case {
        // LIKE ignores case and takes both % and * for any run of characters, while _ is an
        // ordinary character, so 'A_' finds neither A1 nor A2. With the other operators % is
        // ordinary too: 'A%' sorts before 'A1', so nothing is below it. A doubled quote stands for
        // one quote inside the text, so the OR in 'x'' OR naam LIKE ''%' is part of the value and
        // no condition.
        const char* criteria;
        // A Null x passes only x = NULL: b3 is missing from x > -.5e1 and also from x <> null. AND
        // binds before OR: in x < 60 OR p >= 12 AND d > 1 the record C' passes on x = -12.5 alone,
        // but with brackets around the OR its d of 0 drops it.
        std::vector<std::string> names;
        // Null for criteria that are accepted. Positions in the messages count from 1, and a
        // missing part is reported one past the end: "x > 1 AND" has 9 characters, so position 10.
        const char* error;
    };
    // A number is brought to the type of a Single field before comparing, or d = 110.3 would miss
    // the stored 110.3f. For an integer field it is not rounded: p = 1.5 finds nothing, where
    // rounding to 2 would find A2.
    const std::vector<Case> cases = {
        {"x >  100", {"A2"}, nullptr},
        {"naam LIKE 'A%'", {"A1", "A2"}, nullptr},
        {"x >  100 AND naam LIKE 'A%'", {"A2"}, nullptr},
        {"naam < 'A%'", {}, nullptr},
        {"naam < 'B'", {"A1", "A2"}, nullptr},
        {"naam like 'b*'", {"B1", "b3"}, nullptr},
        {"naam = 'B3'", {"b3"}, nullptr},
        {"naam LIKE '%1'", {"A1", "B1"}, nullptr},
        {"naam LIKE 'A_'", {}, nullptr},
        {"c = 'O''Brien'", {"A2"}, nullptr},
        {"naam = 'C'''", {"C'"}, nullptr},
        {"naam = 'x'' OR naam LIKE ''%'", {}, nullptr},
        {"d = 110.3", {"A1"}, nullptr},
        {"d = 110.30", {"A1"}, nullptr},
        // Beyond a Single: compared as the number it is, never as 0.
        {"d < 1E200", {"A1", "A2", "B1", "b3", "C'"}, nullptr},
        {"d < 999999999999999999999999999999999999999", {"A1", "A2", "B1", "b3", "C'"}, nullptr},
        {"d > -1E+39", {"A1", "A2", "B1", "b3", "C'"}, nullptr},
        {"d > 1E39 OR d = 1E39", {}, nullptr},
        {"d <> 1E39", {"A1", "A2", "B1", "b3", "C'"}, nullptr},
        {"d > 1e-50", {"A1", "A2", "B1", "b3"}, nullptr},  // a Single's 0, as the field keeps it
        {"x = '100'", {"B1"}, nullptr},
        {"x = -12.5", {"C'"}, nullptr},
        {"x > -.5e1", {"A1", "A2", "B1"}, nullptr},
        {"p = 1.5", {}, nullptr},
        {"p <> 2", {"A1", "B1", "b3", "C'"}, nullptr},
        {"x = NULL", {"b3"}, nullptr},
        {"x <> null", {"A1", "A2", "B1", "C'"}, nullptr},
        {"x < 60 OR p >= 12", {"A1", "b3", "C'"}, nullptr},
        {"(x < 60 OR p >= 12) and d > 1", {"A1", "b3"}, nullptr},
        {"x < 60 OR p >= 12 AND d > 1", {"A1", "b3", "C'"}, nullptr},
        {"[naam] = 'A1'", {"A1"}, nullptr},
        {"c = ''", {"B1"}, nullptr},
        {"p = 12 AND naam = 'b3'", {"b3"}, nullptr},
        {"knoop1 = 'N1'", {}, "Unknown field: knoop1."},
        {"naam = N1", {}, "A value is expected after =: a number, or a text between single quotes."},
        {"x 100", {}, "An operator (<, <=, =, >=, >, <> or LIKE) is expected after x."},
        {"x ! 100", {}, "An operator (<, <=, =, >=, >, <> or LIKE) is expected after x."},
        {"x >", {}, "A value is expected after >: a number, or a text between single quotes."},
        {"x > 1 y", {}, "AND, OR or the end is expected at position 7."},
        {"(x > 1", {}, "A bracket is not closed."},
        {"x > 1)", {}, "A bracket is not closed."},
        {"naam = 'abc", {}, "The text that begins at position 8 has no closing quote."},
        {"x = 'abc'", {}, "The field x holds numbers: 'abc' is no number."},
        {"x = '12,5'", {}, "The field x holds numbers: '12,5' is no number."},
        {"x LIKE '1%'", {}, "LIKE compares text: the field x holds numbers."},
        {"x < NULL", {}, "NULL can only be compared with = or <>."},
        {"= 1", {}, "A field name is expected at position 1."},
        {"x > 1 AND", {}, "A field name is expected at position 10."},
        {"x > 1; DROP", {}, "AND, OR or the end is expected at position 6."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        auto rs = Sample();
        // Lets through A1, A2 and C'. It shows that a refused text leaves the old filter working,
        // and that an accepted one replaces it instead of narrowing it: x = '100' finds B1, whose
        // p of 3 is outside this filter.
        rs->SetFilter("p < 3");
        if (c.error) {
            try {
                rs->SetFilter(c.criteria);
                ADD_FAILURE() << "not refused";
            } catch (const RecordSetError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
            EXPECT_EQ(rs->Filter(), "p < 3") << "a refused filter keeps the one in force";
            EXPECT_EQ(rs->RecordCount(), 3);
        } else {
            rs->SetFilter(c.criteria);
            EXPECT_EQ(ViewNamesOf(*rs), c.names);
            // The text comes back as it was given, double spaces included.
            EXPECT_EQ(rs->Filter(), c.criteria);
        }
    }
}

TEST_F(RecordSetTest, RequeryFiltersTheWrittenValuesAgain) {
    auto rs = Sample();
    rs->SetFilter("d < 150");
    ASSERT_EQ(rs->RecordCount(), 4);
    // ViewRecord turns a place in the view into the record number that SetValue needs. Here it is
    // A1, whose d goes from 110.3 to 300 and no longer meets the filter.
    rs->SetValue(rs->ViewRecord(0), 2, 300.0);
    EXPECT_EQ(rs->RecordCount(), 4) << "the view follows the values only when asked";
    // Runs the filter in force over the current values; only now does A1 leave the view.
    rs->Requery();
    EXPECT_EQ(ViewNamesOf(*rs), (std::vector<std::string>{"B1", "b3", "C'"}));
}

TEST_F(RecordSetTest, MessagesInDutch) {
    // Replaces the 3000 of the fixture for this test only, as SetUp sets it again before the next
    // one. The field name in the message is the one typed in the criteria.
    LanguageOffset = 0;
    auto rs = Sample();
    try {
        rs->SetFilter("onbekend = 1");
        FAIL();
    } catch (const RecordSetError& e) {
        EXPECT_EQ(std::string(e.what()), "Onbekend veld: onbekend.");
    }
}

}  // namespace
}  // namespace pelmo::test
