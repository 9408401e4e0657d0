// The link editors' fields without windows: the status and name rules, renames with their
// questions, reaction records by water-quality mode, and what each kind of link and each
// type chosen shows in the fields.
#include <gtest/gtest.h>

#include "editors/link_edit.h"
#include "editors/link_edit_test.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// Status and name rules

TEST_F(LinkEditTest, TheStatusRuleByTypeDiameterAndTheClosedBox) {
    struct Case {
        int32_t type;
        const char* diameter;
        bool shown, ticked;
        int32_t kept;
        int32_t status;
    } cases[] = {
        {kLinkPipe, "0.5", false, false, 0, kStatusClosed},
        {kLinkPipe, "1", true, false, 0, kStatusClosed},
        {kLinkPipe, "1.01", true, false, 0, kStatusOpen},
        {kLinkPipe, "1.01", true, true, 0, kStatusClosed},
        {kLinkPipe, "1.01", false, true, 0, kStatusOpen},
        {kLinkCheckValvePipe, "0.5", false, false, 0, kStatusClosed},
        {kLinkPRV, "1", false, false, 0, kStatusClosed},
        {kLinkPRV, "200", false, false, 0, kStatusOpen},
        {kLinkPump, "0", false, false, 0, kStatusOpen},
        {kLinkHydrant, "0.5", true, true, 0, kStatusOpen},
        // A status the controls file gives and no box shows stays with an edit.
        {kLinkPump, "0", false, false, kStatusClosed, kStatusClosed},
        {kLinkCheckValvePipe, "200", false, false, kStatusClosed, kStatusClosed},
        {kLinkPipe, "200", true, false, kStatusClosed, kStatusOpen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkStatusAfterOk(c.type, c.diameter, c.shown, c.ticked, c.kept), c.status)
            << c.type << " " << c.diameter << " " << c.shown << c.ticked << c.kept;
    // Through the commits: a pump closed by the controls file stays closed, a pipe follows
    // its box, and without a controls file a pump is opened.
    TwelveLinks();
    ControlsLoaded = true;
    LinkStatus(4) = kStatusClosed;
    ASSERT_FALSE(Edit(4, LinkFieldsOf(4)).refusal);
    EXPECT_EQ(LinkStatus(4), kStatusClosed);
    LinkFields f = LinkFieldsOf(1);
    EXPECT_TRUE(f.closedShown);
    f.closed = true;
    ASSERT_FALSE(Edit(1, f).refusal);
    EXPECT_EQ(LinkStatus(1), kStatusClosed);
    EXPECT_TRUE(LinkFieldsOf(1).closed);
    ControlsLoaded = false;
    ASSERT_FALSE(Edit(4, LinkFieldsOf(4)).refusal);
    EXPECT_EQ(LinkStatus(4), kStatusOpen);
}

// A diameter that shuts a link (1 mm or less), then the diameter it had put back, each with
// OK: the link ends with the status a plain OK gives it, whatever closed it before (the
// controls file, the closed box) and through a rename between the two. Every link of each
// kind x open or closed x with and without a controls file x two shutting texts x renamed
// or not.
TEST_F(LinkEditTest, AShuttingDiameterPutBackGivesBackTheStatusAPlainOkGives) {
    int cases = 0;
    for (int32_t l = 1; l <= 12; ++l)
        for (int32_t status : {kStatusOpen, kStatusClosed})
            for (bool controls : {false, true})
                for (const char* shut : {"1", "0.5"})
                    for (bool rename : {false, true}) {
                        auto start = [&] {
                            TwelveLinks();
                            ControlsLoaded = controls;
                            LinkStatus(l) = status;
                        };
                        start();
                        ASSERT_FALSE(Edit(l, LinkFieldsOf(l)).refusal);
                        const int32_t plain = LinkStatus(l);
                        start();
                        LinkFields f = LinkFieldsOf(l);
                        const std::string name = f.name, diameter = f.diameter;
                        f.diameter = shut;
                        if (rename) f.name = "X" + name;
                        ASSERT_FALSE(Edit(l, f).refusal);
                        f = LinkFieldsOf(l);
                        f.diameter = diameter;
                        f.name = name;
                        ASSERT_FALSE(Edit(l, f).refusal);
                        EXPECT_EQ(LinkStatus(l), plain)
                            << name << (status == kStatusClosed ? " closed" : " open")
                            << (controls ? " with" : " without") << " controls, " << shut
                            << (rename ? " renamed" : "");
                        ++cases;
                    }
    EXPECT_EQ(cases, 12 * 2 * 2 * 2 * 2);
    // The closed box untouched while shut keeps the status beneath; ticked off, the pipe
    // opens once the diameter no longer shuts it.
    TwelveLinks();
    ControlsLoaded = true;
    LinkStatus(1) = kStatusClosed;
    LinkFields f = LinkFieldsOf(1);
    const std::string diameter = f.diameter;
    f.diameter = "1";
    f.closed = false;
    ASSERT_FALSE(Edit(1, f).refusal);
    EXPECT_EQ(LinkStatus(1), kStatusClosed);
    f = LinkFieldsOf(1);
    EXPECT_TRUE(f.closed);
    f.diameter = diameter;
    ASSERT_FALSE(Edit(1, f).refusal);
    EXPECT_EQ(LinkStatus(1), kStatusOpen);
}

TEST_F(LinkEditTest, TheNameRuleCutsBlanksAndLengthWithAMessageEach) {
    struct Case {
        const char* typed;
        bool signBlank;
        const char* name;
        std::vector<std::string> messages;
    } cases[] = {
        {"AB", false, "AB", {}},
        {"A B C", false, "ABC", {"Blanks are not allowed in a name!", "Blanks are not allowed in a name!"}},
        {"ABCDEFGHIJKLMNOP", false, "ABCDEFGHIJKLMNO", {"Length of link name > 15 characters"}},
        {"ABCDEFGHIJKLMNOP", true, "ABCDEFGHIJKLMNO", {"Length of link name >  15 characters"}},
        {"ABCDEFGH IJKLMNO", false, "ABCDEFGHIJKLMNO", {"Blanks are not allowed in a name!"}},
    };
    for (const Case& c : cases) {
        const RepairedLinkName r = RepairLinkName(c.typed, c.signBlank);
        EXPECT_EQ(r.text, c.name) << c.typed;
        EXPECT_EQ(r.messages, c.messages) << c.typed;
    }
}

// ---------------------------------------------------------------------------------------
// Renames

class LinkRenameTest : public LinkEditTest {
protected:
    void SetUp() override {
        LinkEditTest::SetUp();
        TwelveLinks();
        // P1 among names that only look alike.
        LinkNames(2) = "P10";
        LinkNames(3) = "AP1";
        BuildLinkIndex();
        ControlsLoaded = WqiFileLoaded = true;
        AppObject().Settings().Qualflag = 1;
        GlobalBulkCoeff = -0.5f;
        ControlRules.ReDim(0, 3);
        ControlRules(1).RuleText = "LINK P1 CLOSED IF NODE J1 ABOVE 5";
        ControlRules(2).RuleText = "LINK P1 PERCENTAGE 50 LINK P1";
        ControlRules(3).RuleText = "LINK P10 OPEN AT TIME 2";
        BulkReactions.ReDim(0, 3);
        BulkReactions(1).ElementName = " p1";
        BulkReactions(1).Coefficient = -0.8f;
        BulkReactions(2).ElementName = "P10";
        BulkReactions(3).ElementName = "AP1";
        WallReactions.ReDim(0, 0);
        ReliabilityItems.ReDim(0, 2);
        ReliabilityItems(1).Name = "P1";
        ReliabilityItems(2).Name = "P10";
        ReliabilityItemCount = 2;
    }
    static std::string Rule(int32_t i) { return ControlRules(i).RuleText.Trimmed(); }
};

TEST_F(LinkRenameTest, YesCarriesTheNameEverywhereItIsUsed) {
    std::vector<int32_t> asked;
    LinkFields f = LinkFieldsOf(1);
    EXPECT_EQ(f.bulk, "-0.8");  // its own record over the global coefficient
    f.name = "main1";
    const LinkCommit r = Edit(1, f, &asked, true);
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(asked, (std::vector<int32_t>{1199, 1200}));
    EXPECT_EQ(LinkNames(1), "MAIN1");
    EXPECT_EQ(FindLinkIndex("MAIN1"), 1);
    EXPECT_EQ(FindLinkIndex("P1"), 0);
    EXPECT_EQ(Rule(1), "LINK MAIN1 CLOSED IF NODE J1 ABOVE 5");
    EXPECT_EQ(Rule(2), "LINK MAIN1 PERCENTAGE 50 LINK MAIN1");  // both uses in the rule
    EXPECT_EQ(Rule(3), "LINK P10 OPEN AT TIME 2");
    EXPECT_EQ(BulkReactions(1).ElementName.Trimmed(), "MAIN1");
    EXPECT_FLOAT_EQ(BulkReactions(1).Coefficient, -0.8f);
    EXPECT_EQ(BulkReactions(2).ElementName.Trimmed(), "P10");
    EXPECT_EQ(BulkReactions(3).ElementName.Trimmed(), "AP1");
    EXPECT_EQ(BulkReactions.UBound(), 3);  // no second record
    EXPECT_EQ(ReliabilityItems(1).Name.Trimmed(), "MAIN1");
    EXPECT_EQ(ReliabilityItems(2).Name.Trimmed(), "P10");
    EXPECT_EQ(Invariants(), "");
}

TEST_F(LinkRenameTest, NoLeavesRulesAndRecordsUnderTheOldName) {
    std::vector<int32_t> asked;
    LinkFields f = LinkFieldsOf(1);
    f.name = "MAIN1";
    f.bulk = "-0.9";
    ASSERT_FALSE(Edit(1, f, &asked, false).refusal);
    EXPECT_EQ(asked, (std::vector<int32_t>{1199, 1200}));
    EXPECT_EQ(Rule(1), "LINK P1 CLOSED IF NODE J1 ABOVE 5");
    EXPECT_EQ(BulkReactions(1).ElementName.Trimmed(), "p1");
    // The link's value is written under its new name, the selection follows it anyway.
    ASSERT_EQ(BulkReactions.UBound(), 4);
    EXPECT_EQ(BulkReactions(4).ElementName.Trimmed(), "MAIN1");
    EXPECT_FLOAT_EQ(BulkReactions(4).Coefficient, -0.9f);
    EXPECT_EQ(ReliabilityItems(1).Name.Trimmed(), "MAIN1");
}

TEST_F(LinkRenameTest, QuestionsOnlyWhereTheOldNameIsUsed) {
    struct Case {
        int32_t link;
        bool controls, quality;
        std::vector<int32_t> asked;
    } cases[] = {
        {4, true, true, {}},            // U1: named nowhere
        {2, true, true, {1199, 1200}},  // P10
        {2, false, true, {1200}},       // no controls file loaded
        {2, true, false, {1199}},       // no water-quality file loaded
        {3, true, true, {1200}},        // AP1: a record, no rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        SetUp();
        ControlsLoaded = c.controls;
        WqiFileLoaded = c.quality;
        std::vector<int32_t> asked;
        LinkFields f = LinkFieldsOf(c.link);
        f.name = "NEWNAME";
        ASSERT_FALSE(Edit(c.link, f, &asked, false).refusal);
        EXPECT_EQ(asked, c.asked);
    }
    // The same name in other letters is no rename and asks nothing.
    SetUp();
    std::vector<int32_t> asked;
    LinkFields f = LinkFieldsOf(1);
    f.name = "p1 ";
    ASSERT_FALSE(Edit(1, f, &asked).refusal);
    EXPECT_TRUE(asked.empty());
}

TEST_F(LinkRenameTest, ARuleThatWouldOutgrowItsFieldRefusesTheRename) {
    // "LINK P1 PERCENTAGE 50 LINK P1" with both uses renamed: 60 characters fit, 61 do not.
    LinkFields f = LinkFieldsOf(1);
    f.name = std::string(15, 'Q');
    ControlRules(2).RuleText = "LINK P1 PERCENTAGE 50.00000 LINK P1";
    const std::string before = Snapshot();
    LinkCommit r = Edit(1, f);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->messageId, 2646);
    EXPECT_NE(r.refusal->message.find("control rule 2 longer than 60"), std::string::npos)
        << r.refusal->message;
    EXPECT_EQ(Snapshot(), before);
    ControlRules(2).RuleText = "LINK P1 PERCENTAGE 50.0000 LINK P1";
    r = Edit(1, f);
    ASSERT_FALSE(r.refusal) << r.refusal->message;
    EXPECT_EQ(Rule(2).size(), 60u);
}

// ---------------------------------------------------------------------------------------
// Reaction records

TEST_F(LinkEditTest, ReactionRecordsByWaterQualityMode) {
    // The water-quality file keeps no line for a link at the global rate: the link keeps no
    // record then, and a comment of its own there is refused in its box.
    struct Case {
        int32_t qualflag;
        const char* bulk;
        const char* comment;
        bool refused;
        int32_t bulkRecords;  // after the edit of P1, which has none, and of P2, which has one
        float p2;             // the first record's (P2's) coefficient, where one is left
    } cases[] = {
        {0, "-2", "", false, 1, -0.7f},      {1, "-0.5", "", false, 0, 0},   {1, "-2", "", false, 2, -2},
        {1, "-0.5", "mine", true, 1, -0.7f}, {2, "-2", "", false, 1, -0.7f}, {3, "-2", "", false, 1, -0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.qualflag) + c.bulk + c.comment);
        TwelveLinks();
        AppObject().Settings().Qualflag = c.qualflag;
        GlobalBulkCoeff = -0.5f;
        BulkReactions.ReDim(0, 1);
        BulkReactions(1).ElementName = "P2";
        BulkReactions(1).Coefficient = -0.7f;
        for (int32_t l : {1, 2}) {
            LinkFields f = LinkFieldsOf(l);
            f.bulk = c.bulk;
            f.bulkComment = c.comment;
            const LinkCommit commit = Edit(l, f);
            ASSERT_EQ(bool(commit.refusal), c.refused);
            if (c.refused) {
                EXPECT_EQ(commit.refusal->field, LinkField::kBulkComment);
                EXPECT_EQ(
                    commit.refusal->message,
                    "Bulk r.c., Comment: the water-quality file keeps a reaction comment of the link's own "
                    "only with a rate of its own, and -0.5 is the global rate. Clear the comment, or type "
                    "a rate of the link's own.");
            }
        }
        ASSERT_EQ(BulkReactions.UBound(), c.bulkRecords);
        if (c.bulkRecords > 0) {
            EXPECT_FLOAT_EQ(BulkReactions(1).Coefficient, c.p2);
        }
        EXPECT_EQ(WallReactions.UBound(), 0);  // the wall boxes held the global 0
    }
    // A link moved to another group keeps its records under its name; no other changes.
    TwelveLinks();
    AppObject().Settings().Qualflag = 1;
    BulkReactions.ReDim(0, 2);
    BulkReactions(1).ElementName = "P2";
    BulkReactions(1).Coefficient = -0.7f;
    BulkReactions(2).ElementName = "P3";
    BulkReactions(2).Coefficient = -0.3f;
    ASSERT_FALSE(Edit(2, Typed(2, kLinkPump)).refusal);
    EXPECT_EQ(BulkReactions(1).ElementName.Trimmed(), "P2");
    EXPECT_FLOAT_EQ(BulkReactions(1).Coefficient, -0.7f);
    EXPECT_FLOAT_EQ(BulkReactions(2).Coefficient, -0.3f);
}

// ---------------------------------------------------------------------------------------
// Showing

TEST_F(LinkEditTest, FieldsOfEachKindAndWhatATypeChoicePutsInThem) {
    TwelveLinks();
    ControlsLoaded = true;
    LinkStatus(3) = kStatusClosed;
    LinkFields f = LinkFieldsOf(3);  // the closable pipe
    EXPECT_EQ(f.type, "Pipe");
    EXPECT_TRUE(f.closable);
    EXPECT_TRUE(f.closed);
    EXPECT_TRUE(f.closedShown);
    f = LinkFieldsOf(2);  // the check valve
    EXPECT_EQ(f.type, "Checkvalve");
    EXPECT_FALSE(f.closedShown);
    EXPECT_EQ(f.diameter, "102");
    EXPECT_EQ(f.length, "20");
    EXPECT_EQ(f.roughness, "1002");
    EXPECT_EQ(f.pipeLoss, "0.5");
    // Pumps: their library's numbers with the link's own chosen, the first for curve 0,
    // none without a library.
    f = LinkFieldsOf(5);
    EXPECT_EQ(f.curveItems, (std::vector<std::string>{" 3", " 7", " 9"}));
    EXPECT_EQ(f.curve, " 7");
    LinkCurveNumbers(5) = 0;
    EXPECT_EQ(LinkFieldsOf(5).curve, " 3");
    LinkCurveNumbers(5) = 4;  // not in the library: shown as it is, and OK refuses it
    EXPECT_EQ(LinkFieldsOf(5).curve, "4");
    EXPECT_EQ(Edit(5, LinkFieldsOf(5)).refusal->messageId, 1196);
    PumpCurves.ReDim(0, 0);
    LinkCurveNumbers(5) = 0;
    EXPECT_TRUE(LinkFieldsOf(5).curveItems.empty());
    EXPECT_EQ(LinkFieldsOf(5).curve, "");
    // A valve from its record.
    f = LinkFieldsOf(11);
    EXPECT_EQ(f.type, "PSV");
    EXPECT_EQ(f.diameter, "111");
    EXPECT_EQ(f.setting, "22");
    EXPECT_EQ(f.valveLoss, "2.75");
    EXPECT_EQ(f.node1, "J2");
    // A pump made a pipe: the default diameter, length 25, the roughness offered.
    f = LinkFieldsOf(5);
    ApplyLinkType(5, kLinkPipe, f);
    EXPECT_EQ(f.diameter, "100");
    EXPECT_EQ(f.length, "25");
    EXPECT_EQ(f.roughness, "0.1");
    // A pipe made a PRV: setting and loss 0, its diameter and its nodes.
    f = LinkFieldsOf(1);
    ApplyLinkType(1, kLinkPRV, f);
    EXPECT_EQ(f.setting, "0");
    EXPECT_EQ(f.valveLoss, "0");
    EXPECT_EQ(f.diameter, "101");
    EXPECT_EQ(f.node1, "J1");
    // The units beside a valve's setting.
    EXPECT_EQ(ValveSettingUnit(kLinkPRV, "kPa"), "m head (+MSL)");
    EXPECT_EQ(ValveSettingUnit(kLinkPBV, "kPa"), "kPa");
    EXPECT_EQ(ValveSettingUnit(kLinkFCV, "kPa"), "m3/hr");
    EXPECT_EQ(ValveSettingUnit(kLinkTCV, "kPa"), "");
    AppObject().Settings().QUnits = 7;
    EXPECT_EQ(ValveSettingUnit(kLinkFCV, "kPa"), "");
}

TEST_F(LinkEditTest, NumbersUnderACommaDecimalSymbol) {
    ScopedRegional comma(CommaSymbols());
    TwelveLinks();
    LinkFields f = LinkFieldsOf(2);
    EXPECT_EQ(f.pipeLoss, "0,5");
    f.length = "12,5";
    f.roughness = "0,25";
    ASSERT_FALSE(Edit(2, f).refusal);
    EXPECT_FLOAT_EQ(LinkLengths(2), 12.5f);
    EXPECT_FLOAT_EQ(LinkRoughness(2), 0.25f);
    PrepareSlot("J1", "J8");
    EXPECT_EQ(NewLinkFields().length, "156,5");
}

}  // namespace
}  // namespace pelmo::test
