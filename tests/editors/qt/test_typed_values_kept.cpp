// A value typed into a cell of the curves, demand patterns or polylines is stored as typed,
// not rounded to the decimals the cell shows, or refused with a word naming the cell where the
// file's field cannot keep it. A grouped number is refused in every locale. A valve shut by a
// slip of its diameter (1 mm or less) opens again when the diameter is mended.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "editor_window_test.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/link_form.h"
#include "editors/qt/patterns_form.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "options/qt/contour_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

class TypedValuesKeptTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("typed");
        StartWorkbench();
    }
    void Save() {
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
    }
    std::string File(const char* name) const { return test::ReadFileBytes(dir_ / name); }
    // The link's editor, as the map's Edit on the link opens it.
    void EditLink(const char* name, std::function<void(LinkForm&)> work) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0) << name;
        ModalScript::Push([work](QDialog* d) {
            auto* form = dynamic_cast<LinkForm*>(d);
            ASSERT_TRUE(form);
            work(*form);
            if (form->isVisible()) form->close();
        });
        HighlightLinkIndex = link;
        mnuPopEL_Click();
    }
};

// Each window's cell: a value of more decimals than the cell shows is stored exactly as typed
// and saved so; one its field cannot keep is refused, naming the cell, nothing stored.
TEST_F(TypedValuesKeptTest, ATypedValueIsStoredAsTypedOrRefusedNamingTheCell) {
    const std::string tiny = "0." + std::string(45, '0') + "1";  // a Single's 0
    struct Case {
        const char* window;
        std::string typed;
        bool kept;
    } cases[] = {
        {"curves", "-0.0000004", true}, {"curves", "-" + tiny, false},   {"patterns", "0.12345", true},
        {"patterns", "0.46875", true},  {"patterns", tiny, false},       {"polylines", "1200.125", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.typed);
        messages_.clear();
        float stored = 0;
        double storedX = 0;
        std::string cell;  // the cell as a message names it
        if (std::string(c.window) == "curves") {
            const float before = PumpCurves(1).Column4[0];
            OpenFromMenu<CurveForm>({"mnuEdit"}, "mnuEditCurve", [&](CurveForm& form) {
                if (!c.kept) ExpectMessage();
                cell = form.Grid2->CellName(4, 1);
                TypeKeys(form.Grid2, 4, 1, c.typed);
                if (!c.kept) {
                    EXPECT_NE(OpenEditorOf(form.Grid2), nullptr) << "the cell is edited again";
                    return;  // closed, nothing stored
                }
                form.cmdOK->click();
                EXPECT_FALSE(form.isVisible());
            });
            stored = PumpCurves(1).Column4[0];
            if (!c.kept) {
                EXPECT_EQ(stored, before);
            }
        } else if (std::string(c.window) == "patterns") {
            const float before = HourPatternValues(1, 1);
            OpenFromMenu<PatternsForm>({"mnuEdit"}, "mnuEditDemand", [&](PatternsForm& form) {
                if (!c.kept) ExpectMessage();
                cell = form.PatGrid[kHourPatterns]->CellName(2, 1);
                TypeKeys(form.PatGrid[kHourPatterns], 2, 1, c.typed);
                if (!c.kept) {
                    EXPECT_NE(OpenEditorOf(form.PatGrid[kHourPatterns]), nullptr);
                    return;  // closed, nothing stored
                }
                form.OK->click();
                EXPECT_FALSE(form.isVisible());
            });
            stored = HourPatternValues(1, 1);
            if (!c.kept) {
                EXPECT_EQ(stored, before);
            }
        } else {
            OpenFromMenu<ContourForm>({"mnuEdit"}, "mnuEditContour", [&](ContourForm& form) {
                ASSERT_GE(form.Grid1->MaxRows(), 1) << "no polyline shown";
                TypeKeys(form.Grid1, 1, 1, c.typed);
                form.cmdOK->click();
                EXPECT_FALSE(form.isVisible());
            });
            storedX = ContourLines(1).Points(1).X;
        }
        if (c.kept) {
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            if (std::string(c.window) == "polylines")
                EXPECT_EQ(storedX, std::stod(c.typed));
            else
                EXPECT_EQ(stored, std::stof(c.typed));
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_NE(messages_[0].find(cell), std::string::npos) << cell << ": " << messages_[0];
            EXPECT_NE(messages_[0].find("the file would keep 0"), std::string::npos) << messages_[0];
        }
    }
    Save();
    EXPECT_NE(File("TOWN.PHF").find(" -0.0000004 "), std::string::npos) << File("TOWN.PHF");
    EXPECT_NE(File("TOWN.PAT").find(".46875"), std::string::npos) << File("TOWN.PAT");
    EXPECT_NE(File("TOWN.CON").find("1200.125"), std::string::npos) << File("TOWN.CON");
}

// "1,250" pasted into a pipe's length reads as 1250 or as 1.25: refused in every locale, the
// box keeping its length; under a decimal comma "1.250" likewise.
TEST_F(TypedValuesKeptTest, AGroupedNumberIsRefusedInEveryLocale) {
    struct Locale {
        const char* name;
        RegionalSymbols symbols;
        const char* grouped;
    } locales[] = {
        {"C.UTF-8", {".", "", ".", ""}, "1,250"},
        {"en_US", {".", ",", ".", ","}, "1,250"},
        {"nl_NL", {",", ".", ",", "."}, "1.250"},
        {"fr_FR", {",", "\xA0", ",", "\xA0"}, "1.250"},
    };
    for (const Locale& l : locales) {
        SCOPED_TRACE(l.name);
        test::ScopedRegional regional(l.symbols);
        messages_.clear();
        const float before = LinkLengths(FindLinkIndex("P10"));
        EditLink("P10", [&](LinkForm& form) {
            const QString kept = form.Lgth->text();
            ExpectMessage();
            test::PasteInto(form.Lgth, l.grouped);
            EXPECT_EQ(form.Lgth->text(), kept);
            // Typed key by key, OK refuses it.
            test::TypeOverText(form.Lgth, l.grouped);
            ExpectMessage();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 2u);
        for (const std::string& m : messages_)
            EXPECT_NE(m.find("can be read as 1250 or as 1"), std::string::npos) << m;
        EXPECT_EQ(LinkLengths(FindLinkIndex("P10")), before);
    }
}

// A valve's diameter typed as a slip (1 mm, or metres) shuts it, which its editor shows no box
// for; the diameter mended in a second visit opens it again: the controls file holds no CLOSED
// for it.
TEST_F(TypedValuesKeptTest, AValveShutByASlipOfItsDiameterOpensWhenTheDiameterIsMended) {
    ASSERT_EQ(File("TOWN.STF").find("PRV1"), std::string::npos);
    for (const char* slip : {"1", "0.11"}) {
        SCOPED_TRACE(slip);
        for (const char* diameter : {slip, "110"}) {
            EditLink("PRV1", [&](LinkForm& form) {
                test::TypeOverText(form.Diam, diameter);
                form.OK->click();
                EXPECT_FALSE(form.isVisible());
            });
            Save();
            const std::string stf = File("TOWN.STF");
            const std::size_t initial = stf.find("[INITIAL]"), next = stf.find("[", initial + 1);
            const bool closed = stf.substr(initial, next - initial).find("PRV1") != std::string::npos;
            EXPECT_EQ(closed, diameter == slip) << stf.substr(initial, next - initial);
        }
        EXPECT_NE(File("TOWN.BAS").find("PRV1"), std::string::npos);
    }
    // The sample's own CLOSED pipe stays as the file gives it.
    EXPECT_NE(File("TOWN.STF").find("P23  CLOSED"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
