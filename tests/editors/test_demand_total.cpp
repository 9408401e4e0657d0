// The total-demand window's rows and total without the window, under a point and a comma.
#include <gtest/gtest.h>

#include "editors/demand_total.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

class DemandTotalTest : public ModelTest {
protected:
    static VArray<std::string> Rows(const std::vector<std::string>& rows) {
        VArray<std::string> a(0, int32_t(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) a(int32_t(i) + 1) = rows[i];
        return a;
    }
};

TEST_F(DemandTotalTest, RowsAndTotalUnderBothDecimalSymbols) {
    struct Case {
        RegionalSymbols symbols;
        std::vector<std::string> rows;
        std::vector<std::pair<std::string, std::string>> shown;
        const char* total;
    } cases[] = {
        {PointSymbols(), {}, {}, "0.00"},
        {PointSymbols(),
         {"K001                12.50", "K002                 3.25"},
         {{"K001", "12.50"}, {"K002", "3.25"}},
         "15.75"},
        {CommaSymbols(),
         {"K001                12,50", "K002                 3,25"},
         {{"K001", "12,50"}, {"K002", "3,25"}},
         "15,75"},
        // A row without a value (its result could not be read) shows none, and so does the
        // total: a sum of the others would pass for the whole.
        {PointSymbols(), {"K003", "K004      -1.5"}, {{"K003", ""}, {"K004", "-1.5"}}, ""},
    };
    for (const Case& c : cases) {
        ScopedRegional regional(c.symbols);
        const DemandTotal t = DemandTotalOf(Rows(c.rows));
        EXPECT_EQ(t.rows, c.shown);
        EXPECT_EQ(t.totalText, c.total);
    }
}

TEST_F(DemandTotalTest, CaptionShowsTheCurrentResultTime) {
    LanguageOffset = 3000;
    ResultStartTime = 0;
    TimeStepLength = 1;
    CurrentStep = 3;
    EXPECT_EQ(DemandTotalCaption(), "Total calculated consumption at 03:00 hour");
    TimeStepLength = 0.25f;
    CurrentStep = 7;
    EXPECT_EQ(DemandTotalCaption(), "Total calculated consumption at 01:45 hour");
}

}  // namespace
}  // namespace pelmo::test
