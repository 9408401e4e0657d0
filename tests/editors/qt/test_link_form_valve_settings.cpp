// A valve's setting in the link windows, by its kind: Edit > Link > Modify and a click on the
// sample's valve, its type chosen and its setting typed. A pressure valve takes a head up to
// 1E5 m either way, a flow-control valve a flow forward from 0 to 1E6 m3/h, a throttle valve a
// loss coefficient up to 1E10; OK refuses what lies beyond, saying why and keeping what was
// typed. A change of kind checks the setting again at once. What OK takes is saved, opens
// again without a word and is calculated.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "editor_map_test.h"
#include "editors/qt/link_form.h"
#include "editors/qt/link_frm2.h"
#include "engine_results.h"
#include "mapedit/map_interaction.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/number_rows.h"
#include "model/value_limits.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

const std::string kHeads = "Settings (pressure, flow, losses): Type a number from -100000 to 100000.";
const std::string kFlows = "Settings (pressure, flow, losses): Type a number from 0 to 1000000.";
const std::string kThrottle = "Settings (pressure, flow, losses): Type a number from -1E+10 to 1E+10.";

class LinkFormValveSettingsTest : public test::EditorMapTest {
protected:
    // Edit > Link > Modify, a click on the middle of the link; the editor to `work`.
    void EditFromMenu(const char* name, std::function<void(LinkForm&)> work) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0) << name;
        Menu("mnuEdit", "mnuEditLinkModify");
        OnForm<LinkForm>(std::move(work));
        Click((At(LinkNode1(link)) + At(LinkNode2(link))) / 2);
    }
    // Edit > Link > Add, a click on each node; the add-link dialog to `work`.
    void AddFromMenu(const char* from, const char* to, std::function<void(LinkFrm2&)> work) {
        Menu("mnuEdit", "mnuEditLinkAdd");
        Click(At(FindNodeIndex(from)));
        ASSERT_TRUE(MapModes().LinkStartPicked);
        OnForm<LinkFrm2>(std::move(work));
        Click(At(FindNodeIndex(to)));
    }
    static std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
};

// Each kind at its limits and beyond them; the kinds in the order of their widening limits, so
// that the setting a change of kind shows is one the new kind takes.
TEST_F(LinkFormValveSettingsTest, EachKindTakesItsSettingUpToItsLimitAndRefusesWhatLiesBeyond) {
    struct Case {
        int32_t kind;
        const char* typed;
        float stored;         // what OK stores
        std::string refusal;  // "" when OK takes it
    } cases[] = {
        {kLinkPRV, "-1E5", -1e5f, ""},
        {kLinkPRV, "100001", 0, kHeads},
        {kLinkPSV, "100000", 1e5f, ""},
        {kLinkPSV, "-100001", 0, kHeads},
        {kLinkPBV, "1E5", 1e5f, ""},
        {kLinkPBV, "1E6", 0, kHeads},
        {kLinkFCV, "0", 0, ""},
        {kLinkFCV, "-1", 0, kFlows},
        {kLinkFCV, "1000000", 1e6f, ""},
        {kLinkFCV, "-1000001", 0, kFlows},
        {kLinkFCV, "1E9", 0, kFlows},
        {kLinkTCV, "1E10", 1e10f, ""},
        {kLinkTCV, "1.00001E10", 0, kThrottle},
        {kLinkTCV, "1E9", 1e9f, ""},
    };
    const int32_t valve = FindLinkIndex("PRV1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed);
        const float before = Valves(1).Setting;
        const int32_t kindBefore = LinkKinds(valve);
        messages_.clear();
        EditFromMenu("PRV1", [&](LinkForm& form) {
            form.TypeBox->setCurrentIndex(c.kind);
            // The setting box carries the row of the kind's limits.
            EXPECT_EQ(NumberRowOf(form.VSet), RowName(ValveSettingField(c.kind)));
            test::TypeOverText(form.VSet, c.typed);
            if (!c.refusal.empty()) Answer();
            form.OK->click();
            EXPECT_EQ(form.isVisible(), !c.refusal.empty());
            if (c.refusal.empty()) return;
            EXPECT_EQ(Text(form.VSet), c.typed);
            form.Cancel->click();
        });
        if (c.refusal.empty()) {
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            EXPECT_EQ(LinkKinds(valve), c.kind);
            EXPECT_EQ(Valves(1).KindCode, float(c.kind));
            EXPECT_EQ(Valves(1).Setting, c.stored);
        } else {
            EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
            EXPECT_EQ(LinkKinds(valve), kindBefore);
            EXPECT_EQ(Valves(1).Setting, before);
        }
    }
}

// A throttle valve's 1E9 on a valve made a pressure valve is told as the kind changes, and OK
// refuses it until a head is typed. In the add dialog the typed setting is told at the change
// of kind and kept. The throttle valve of 1E9 is saved, opens again and is calculated.
TEST_F(LinkFormValveSettingsTest, AChangedKindChecksItsSettingAgainAtOnce) {
    EditFromMenu("PRV1", [](LinkForm& form) {
        form.TypeBox->setCurrentIndex(kLinkTCV);
        test::TypeOverText(form.VSet, "1E9");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_TRUE(messages_.empty()) << messages_.front();
    EditFromMenu("PRV1", [this](LinkForm& form) {
        const std::string shown = Text(form.VSet);
        Answer();
        form.TypeBox->setCurrentIndex(kLinkPRV);
        ASSERT_EQ(messages_, std::vector<std::string>{kHeads});
        EXPECT_EQ(Text(form.VSet), shown);
        EXPECT_EQ(NumberRowOf(form.VSet), RowName(ValueField::kPressureValveSetting));
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(LinkKinds(FindLinkIndex("PRV1")), kLinkTCV);
        // Back to a throttle valve: nothing to tell.
        form.TypeBox->setCurrentIndex(kLinkTCV);
        EXPECT_EQ(messages_.size(), 2u);
        Answer();
        form.TypeBox->setCurrentIndex(kLinkPRV);
        ASSERT_EQ(messages_.size(), 3u);
        test::TypeOverText(form.VSet, "50");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(messages_, (std::vector<std::string>{kHeads, kHeads, kHeads}));
    EXPECT_EQ(LinkKinds(FindLinkIndex("PRV1")), kLinkPRV);
    EXPECT_EQ(Valves(1).Setting, 50.0f);

    messages_.clear();
    AddFromMenu("J11", "J16", [this](LinkFrm2& form) {
        form.LinkName->setText("THROTTLE");
        form.TypeBox->setCurrentIndex(kLinkTCV);
        test::TypeOverText(form.VSet, "1E9");
        Answer();
        form.TypeBox->setCurrentIndex(kLinkFCV);
        ASSERT_EQ(messages_, std::vector<std::string>{kFlows});
        EXPECT_EQ(Text(form.VSet), "1E9");
        form.TypeBox->setCurrentIndex(kLinkTCV);
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(messages_.size(), 1u);
    const int32_t throttle = FindLinkIndex("THROTTLE");
    ASSERT_GT(throttle, 0);
    EXPECT_EQ(LinkKinds(throttle), kLinkTCV);
    EXPECT_EQ(Valves(ValveCount).Setting, 1e9f);

    Save();
    EXPECT_NE(File("TOWN.BAS").find("THROTTLE         J11              J16               100     TCV  1E+09"),
              std::string::npos)
        << File("TOWN.BAS");
    main_.reset();
    const int unanswered = ModalScript::UnscriptedCount();
    StartOn(dir_ / "TOWN.PRO");
    form_ = TheMapForm();
    EXPECT_EQ(ModalScript::UnscriptedCount(), unanswered);
    EXPECT_EQ(Valves(ValveCount).Setting, 1e9f);
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
}

}  // namespace
}  // namespace pelmo
