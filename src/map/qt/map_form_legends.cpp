// The map window's legends: each box shown by its quantity and its switch, painted with its
// title, limits and colours, and the legend dialog of its right click.
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "files/project_settings.h"
#include "map/draw_faults.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// The legend dialog of a box under its caption: true when OK took new limits, and the map
// has been drawn again with them.
bool LimitsChanged(MapForm& map, LegendForm& form, const std::string& caption) {
    form.setWindowTitle(ToQ(caption));
    // Cancelled is the starting answer, so any way out of the dialog that leaves the flag alone
    // counts as a cancel and the map is not drawn again.
    DialogCancelled = true;
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    if (DialogCancelled) return false;
    // Set before the call because DrawMap reads it to choose a full pass. DrawMap returns at once
    // while another pass runs or the window is minimized, and the result here is still true.
    FullRedrawNeeded = true;
    map.DrawMap();
    return true;
}

int32_t SchemeFore() {
    // A scheme number outside the colour table gives colour 0 instead of an index out of range.
    return SchemeForeColors.InRange(MapColorScheme) ? SchemeForeColors(MapColorScheme) : 0;
}

// The node symbols' and link lines' places in the legend boxes (twips), swatch 0 at the bottom.
constexpr int kNodeSymbolTop[10] = {1761, 1592, 1423, 1254, 1085, 916, 747, 578, 409, 240};
constexpr int kLinkSymbolY[10] = {1811, 1642, 1473, 1304, 1135, 966, 797, 628, 480, 290};

}  // namespace

// The switch is what the user wants, not what is on screen: a box can be hidden for want of a
// quantity while its switch stays on. Index 0 is the nodes' legend, any other value the links'.
bool MapForm::LegendChecked(int index) const {
    return index == 0 ? ProjectView().nodeLegend : ProjectView().linkLegend;
}

// Changes only the stored switch and the menu. Showing or hiding the box is left to the caller, as
// the double click on a legend box does by hiding it first.
void MapForm::SetLegendChecked(int index, bool checked) {
    (index == 0 ? ProjectView().nodeLegend : ProjectView().linkLegend) = checked;
    // The View menu's check marks follow at once: a click on an item turns over what it shows.
    if (MDIMain* main = MainWindow()) main->ApplyMenuState("mnuView");
}

void MapForm::ShowLegend(int index) {
    // Quantity 0 means nothing is mapped: the box goes, but its switch is kept, so a later call
    // with a quantity brings it back.
    if ((index == 0 ? NodeMapParameter : LinkMapParameter) == 0) {
        LegendBoxes[index]->hide();
        return;
    }
    // A switch that is off does not hide the box here; whoever turns it off hides it.
    if (!LegendChecked(index)) return;
    // Comes before the box is shown, because painting reads the class limits.
    UseAutoLimitsWhenEmpty(index == 0);
    LegendBoxes[index]->show();
    LegendBoxes[index]->update();
}

void MapForm::LegendNode() {
    ShowLegend(0);
}

void MapForm::LegendLink() {
    ShowLegend(1);
}

void MapForm::PaintLegend(int index, QWidget* box) {
    DrawTarget t(box);
    t.SetBackColor(SchemeBack());
    t.ForeColor = SchemeFore();
    const bool node = index == 0;
    const int32_t titleId = node ? NodeLegendTitleId() : LinkLegendTitleId();
    DrawStep([&] {
        t.FontName = "MS Sans Serif";
        // The size shrinks from here in quarter points, at most nine times, down to 6; a title
        // still too wide at 6 is printed as it is.
        t.FontSize = 8.25;
        t.CurrentX = 100 / kTwips;
        t.CurrentY = 0;
        const QString title = titleId ? ToQ(Str(titleId)) : QString();
        // The box keeps its width; a title the local font makes wider than the box is drawn
        // smaller rather than cut off ("Ground Level" in a sans font wider than the original).
        const double room = box->width() - t.CurrentX - 20 / kTwips;
        while (t.FontSize > 6 && t.TextWidth(title) > room) t.FontSize -= 0.25;
        t.Print(title);
    });
    t.FontName = "Arial";
    t.FontSize = 7;
    // Nine limits separate ten classes, so limit k is written between swatches k-1 and k. For
    // nodes, k = 1 starts its text at 1761 - 121.5 = 1639.5 twips, across the gap between swatch
    // 1, which ends at 1727, and swatch 0, which begins at 1761.
    for (int k = 1; k <= 9; ++k) {
        DrawStep([&] {
            const int i = k - 1;
            const float value = node ? NodeClassLimits(k, NodeMapParameter) : LinkLegendLimit(k);
            const QString text = ToQ(LegendLimitText(value));
            const double h = std::fabs(t.TextHeight(text));
            if (node) {
                t.CurrentY = (kNodeSymbolTop[i] - 0.9 * 135) / kTwips;
                t.CurrentX = 255 / kTwips;
            } else {
                // The text height is already in the box's units, so it is added after the twips
                // are converted.
                t.CurrentY = (kLinkSymbolY[i] - 350) / kTwips + h;
                t.CurrentX = 240 / kTwips;
            }
            t.Print(" " + text);
        });
    }
    for (int i = 0; i < 10; ++i) {
        DrawStep([&] {
            if (node) {
                const int32_t c = NodeLegendColors(i);
                t.FillSolid = true;
                t.FillColor = c;
                const QRectF r(120 / kTwips, kNodeSymbolTop[i] / kTwips, 100 / kTwips, 135 / kTwips);
                t.Painter().setPen(MapColor(c));
                t.Painter().setBrush(MapColor(c));
                t.Painter().drawEllipse(r);
            } else {
                t.DrawWidth = 4;
                t.Line(120 / kTwips, kLinkSymbolY[i] / kTwips, 240 / kTwips, kLinkSymbolY[i] / kTwips,
                       LinkLegendColors(i));
                // Back to 1, or the frame drawn at the end would take the thick line of the
                // swatches.
                t.DrawWidth = 1;
            }
        });
    }
    // Filling is turned off first so that the frame does not cover the legend with the last
    // swatch's colour.
    t.FillSolid = false;
    t.Box(0, 0, box->width() - 10 / kTwips, box->height() - 10 / kTwips, SchemeFore());
}

void MapForm::ColorsNode() {
    const int32_t q = NodeMapParameter;
    if (q == 0) return;
    LegendForm form(1, this);
    std::array<float, 9> limits{};
    for (int32_t k = 1; k <= 9; ++k) {
        // DefaultClassLimits is shared with the link dialog, so it is refilled on every opening
        // with the automatic limits of this quantity, or zeros when none exist.
        DefaultClassLimits(k) = NodeAutoClassLimits.Empty() ? 0 : NodeAutoClassLimits(k, q);
        limits[std::size_t(k - 1)] = NodeClassLimits(k, q);
    }
    std::array<int32_t, 10> colours{};
    for (int i = 0; i < 10; ++i) colours[std::size_t(i)] = NodeLegendColors(i);
    form.Fill(limits, colours);
    static const std::pair<int32_t, int32_t> kTitles[] = {{6, 1260},  {7, 1259},  {8, 1258},
                                                          {10, 1261}, {12, 1263}, {13, 1262}};
    std::string title;
    for (auto [quantity, id] : kTitles)
        if (q == quantity) title = Str(id);
    if (q == 14) {
        const int32_t qual = AppObject().Settings().Qualflag;
        // Qualflag 1, 2 and 3 give strings 1264, 1265 and 1266; any other value leaves the title
        // empty.
        if (qual >= 1 && qual <= 3) title = Str(1263 + qual);
    }
    if (q == 15) title = Str(808) + " (%)";
    if (!LimitsChanged(*this, form, Str(1900) + " - " + title)) return;
    LegendBoxes[0]->update();
    // Link choices 21 to 27 are coloured by node limits, so the links' box shows the new values
    // too.
    if (LinkParamChoice >= 21 && LinkParamChoice <= 27) LegendBoxes[1]->update();
}

void MapForm::ColorsLink() {
    const int32_t p = LinkMapParameter;
    if (p == 0) return;
    LegendForm form(0, this);
    // With these choices the dialog is filled from the node tables under quantity nq, and p serves
    // only for the early return and the title.
    const bool followsNode = LinkParamChoice >= 21 && LinkParamChoice <= 27;
    const int32_t nq = NodeQuantityForLinkChoice(LinkParamChoice);
    std::array<float, 9> limits{};
    for (int32_t k = 1; k <= 9; ++k) {
        if (followsNode) {
            DefaultClassLimits(k) = NodeAutoClassLimits.Empty() ? 0 : NodeAutoClassLimits(k, nq);
            limits[std::size_t(k - 1)] = NodeClassLimits(k, nq);
        } else {
            DefaultClassLimits(k) = LinkAutoClassLimits.Empty() ? 0 : LinkAutoClassLimits(k, p);
            limits[std::size_t(k - 1)] = LinkClassLimits(k, p);
        }
    }
    std::array<int32_t, 10> colours{};
    for (int i = 0; i < 10; ++i)
        colours[std::size_t(i)] = followsNode ? NodeLegendColors(i) : LinkLegendColors(i);
    form.Fill(limits, colours);
    std::string title;
    const int32_t qual = AppObject().Settings().Qualflag;
    // The choice is tested before the quantity: choice 7 takes 1296, while p = 7 reaches 862 only
    // when no earlier case matched. Choice 27 gives 1297 to 1299 by Qualflag, and p from 1 to 5
    // gives 1300 to 1304.
    if (LinkParamChoice == 21)
        title = Str(1293);
    else if (LinkParamChoice == 22)
        title = Str(1294);
    else if (LinkParamChoice == 23)
        title = Str(1295);
    else if (LinkParamChoice == 7)
        title = Str(1296);
    else if (LinkParamChoice == 27)
        title = qual >= 1 && qual <= 3 ? Str(1296 + qual) : "";
    else if (p >= 1 && p <= 5)
        title = Str(1299 + p);
    else if (p == 7)
        title = Str(862);
    if (!LimitsChanged(*this, form, Str(1305) + " - " + title)) return;
    if (LinkParamChoice > 20) LegendBoxes[0]->update();
    LegendBoxes[1]->update();
}

}  // namespace pelmo
