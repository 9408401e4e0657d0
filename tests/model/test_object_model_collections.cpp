// The object model's auxiliary elements and collections.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/model_test_util.h"
#include "model/object_model.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

class ObjectCollectionsTest : public ModelTest {
protected:
    ScopedRecordingUi ui_;
};

// Pump and valve labels are trimmed and upper-cased, and a pump's is also cut at the first NUL. A
// tank comment is trimmed but keeps its case, a category label is stored as given, and a control
// rule has both its text and its comment upper-cased.
TEST_F(ObjectCollectionsTest, ElementWriteRules) {
    CPump pump;
    pump.SetLabel(std::string(" ab\0cd", 6));
    EXPECT_EQ(pump.Label(), "AB");
    CValve valve;
    valve.SetLabel(" pr1 ");
    EXPECT_EQ(valve.Label(), "PR1");
    CTank tank;
    tank.SetComment(" low ");
    EXPECT_EQ(tank.Comment(), "low");
    CCategory cat;
    cat.SetLabel(" a ");
    EXPECT_EQ(cat.Label(), " a ");
    CControl rule;
    rule.SetCtlText(" link p1 open ");
    rule.SetComment("note");
    EXPECT_EQ(rule.CtlText(), "LINK P1 OPEN");
    EXPECT_EQ(rule.Comment(), "NOTE");

    CHourPat hour;
    // The index is a float that holds whole numbers. Halves go to the even neighbour, so 2.5 gives
    // 2 while 3.5 gives 4.
    for (auto [in, out] : {std::pair{2.5f, 2.0f}, {3.5f, 4.0f}, {7.4f, 7.0f}}) {
        hour.SetIndex(in);
        EXPECT_EQ(hour.Index(), out);
    }
    // 3e9 is beyond a signed 32-bit integer. The conversion fails before the field is written, so
    // the 7 from the loop is still there.
    EXPECT_THROW(hour.SetIndex(3e9f), std::overflow_error);
    EXPECT_EQ(hour.Index(), 7);

    tank.SetTType(2);
    // The tank type has the range of a signed 16-bit integer: 40000 is above 32767 and is refused,
    // while -32768, the lowest value, is accepted.
    EXPECT_THROW(tank.SetTType(40000), std::overflow_error);
    EXPECT_EQ(tank.TType(), 2);
    tank.SetTType(-32768);
    EXPECT_EQ(tank.TType(), -32768);

    CPatPoint point;
    EXPECT_EQ(point.Key, "");
    EXPECT_EQ(point.nr(), 0);
    CCurve curve;
    EXPECT_EQ(curve.Index, "");
    EXPECT_EQ(curve.TypeCurve(), 0);
}

TEST_F(ObjectCollectionsTest, LazyChildren) {
    CDayPat day;
    ColPatPoint* first = &day.point();
    EXPECT_EQ(first, &day.point());
    auto other = std::make_shared<ColPatPoint>();
    other->add(1, 2);
    day.Setpoint(other);
    // The collection handed in is shared, not copied, so later changes through other would show in
    // the day pattern too.
    EXPECT_EQ(&day.point(), other.get());
    day.Setpoint(nullptr);
    EXPECT_EQ(day.point().Count(), 0);
}

TEST_F(ObjectCollectionsTest, PatternCollections) {
    ColHourPat hours;
    ASSERT_NE(hours.add(3), nullptr);
    EXPECT_EQ(hours.add(3), nullptr);
    EXPECT_EQ(ui_.messages.back().prompt, "The following hour pattern already exists: 3");
    EXPECT_TRUE(hours.Exist(3));
    EXPECT_FALSE(hours.Exist(4));
    EXPECT_FALSE(ColDayPat().Exist(1));

    ColCorrPat corr;
    corr.add(1, 0.5f);
    auto dup = std::make_shared<CCorrPat>();
    dup->SetIndex(1);
    size_t shown = ui_.messages.size();
    // ColCorrPat's AddClass throws on a duplicate without showing a message, whereas add on the
    // hour patterns above shows one and returns null.
    EXPECT_THROW(corr.AddClass(dup), std::invalid_argument);
    EXPECT_EQ(ui_.messages.size(), shown);

    // Pattern points are stored without keys. Equal points may therefore repeat, and they are
    // reached by position; the text "1" is taken as a key and finds nothing.
    ColPatPoint points;
    points.add(1, 0.5f);
    points.add(1, 0.5f);
    EXPECT_EQ(points.Count(), 2);
    EXPECT_EQ(points.Item(2)->nr(), 1);
    EXPECT_THROW(points.Item("1"), std::out_of_range);
}

TEST_F(ObjectCollectionsTest, TankKeysAndCleanedLookUp) {
    ColTank tanks;
    auto t = tanks.add(" t1 ", 1, 2.5f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Label(), "T1");
    EXPECT_EQ(tanks.Item(" t1 ")->Label(), "");  // the key kept its blanks
    EXPECT_EQ(tanks.Item(1)->Label(), "T1");
    // The type 40000 does not fit the 16-bit field. add turns that overflow into a null result,
    // and the half-filled tank does not enter the collection.
    EXPECT_EQ(tanks.add("T2", 40000, 0), nullptr);  // a failing write is reported as well
    EXPECT_EQ(tanks.Count(), 1);
}

TEST_F(ObjectCollectionsTest, CurvesCategoriesAndRenames) {
    ColPCurve curves;
    for (int i = 1; i <= 4; ++i) curves.add(i);
    auto dup = std::make_shared<CPCurve>();
    dup->SetIndex(2);
    EXPECT_EQ(curves.AddClass(dup), nullptr);
    EXPECT_EQ(ui_.messages.back().prompt, "The following curve already exists: 2");
    // Text selects by key and a number by position. With key 3 removed the order is 1, 2, 4, so
    // Remove(3) takes curve 4. Mixing up the two forms removes a different curve.
    curves.Remove("3");  // the key "3"
    EXPECT_EQ(curves.Count(), 3);
    EXPECT_FALSE(curves.Exist("3"));
    curves.Remove(3);  // the third in order: curve 4
    EXPECT_FALSE(curves.Exist("4"));
    EXPECT_THROW(curves.Remove(" 2 "), std::out_of_range);

    ColCategory cats;
    cats.add("HOUSE", 1, 1, 0, 0, 0);
    cats.add("SHOP", 1, 1, 0, 0, 0);
    // PatExists searches by the five numbers and returns the label. HOUSE and SHOP have equal
    // numbers, and the first one added wins.
    EXPECT_EQ(cats.PatExists(1, 1, 0, 0, 0), "HOUSE");
    EXPECT_EQ(cats.PatExists(1, 2, 0, 0, 0), "");
    // Category look-ups trim blanks but respect case, in line with labels that are stored as
    // given.
    EXPECT_TRUE(cats.Exists(" HOUSE "));
    EXPECT_FALSE(cats.Exists("house"));
    cats.Rename("HOUSE", "SHOP");  // onto a label in use: the old entry stays
    EXPECT_TRUE(cats.Exists("HOUSE"));
    EXPECT_THROW(cats.Item("NONE"), std::out_of_range);

    ColCurve refs;
    refs.add(2, 7);
    // Renaming changes the key and the element's own Index together and keeps the curve type 7. An
    // unknown key throws and adds no entry, as the final count shows.
    refs.Rename(2, 5);
    EXPECT_EQ(refs.Item("5")->TypeCurve(), 7);
    EXPECT_EQ(refs.Item("5")->Index, "5");
    EXPECT_THROW(refs.Item("2"), std::out_of_range);
    EXPECT_THROW(refs.Rename(7, 8), std::out_of_range);
    EXPECT_EQ(refs.Count(), 1);
}

// The key is the text of the first number, written with the regional decimal symbol, so a look-up
// has to use the same symbol. The second add differs in its other values but still collides on
// 1,5.
TEST_F(ObjectCollectionsTest, NumberKeysFollowTheDecimalSymbol) {
    ScopedRegional comma(CommaSymbols());
    ColFormula formulas;
    formulas.add(1.5f, 3, 1, 2, 3);
    EXPECT_TRUE(formulas.Exist("1,5"));
    EXPECT_EQ(formulas.add(1.5f, 4, 0, 0, 0), nullptr);
    EXPECT_EQ(ui_.messages.back().prompt, "The following formula already exists: Qmin = 1,5");
}

}  // namespace
}  // namespace pelmo::test
