// The pipe toolkit's clicks: a reference pipe picked first, the pipe (or node) to move next,
// and the split of a pipe with the names asked for.
#include <cmath>
#include <string>

#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/network_editing.h"
#include "mapedit/plane_geometry.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

constexpr int32_t kReferenceColor = 0xFF0000;  // blue

MapPoint PointOf(int32_t node) {
    return {float(NodeX(node)), float(NodeY(node))};
}

float HalfDistance(MapPoint a, MapPoint b) {
    return float(std::hypot(double(b.X) - a.X, double(b.Y) - a.Y) / 2);
}

// Asks for a new element's name until one can be used; "" when the box is cancelled or left
// empty. A refused name is said why and offered again as typed.
std::string AskNewName(const char* title, const char* prompt, bool node) {
    std::string typed;
    for (;;) {
        if (!Ui().InputBox(prompt, title, typed)) return "";
        // A character the files cannot hold is refused, not kept as "?".
        if (const std::string outside = Ui().InputOutsideCodePage(); !outside.empty()) {
            MsgBox(OutsideCodePageText(CleanString(Str(node ? 1900 : 1902), false), outside), vbExclamation,
                   AppObject().Name);
            continue;
        }
        std::string name = CleanString(typed, false);
        if (name.empty()) return "";
        // Upper-cased as the files are read back, so a link named in lower case is not renamed
        // by the next open.
        name = UCase(name);
        const std::string refusal = SplitNameRefusal(name, node);
        if (refusal.empty()) return name;
        MsgBox(refusal, vbExclamation, AppObject().Name);
    }
}

}  // namespace

void MapEditController::ToolkitFirstPick(float x, float y, int32_t width) {
    SelectedLinks = KeyedCollection<std::string>();
    const int32_t r = FindNearestLink(x, y, 0, true);
    if (r > 0) {
        SelectedLinks.Add(CleanString(LinkNames(r), false));
        view_.DrawPickedLink(r, kReferenceColor, width);
        ++ToolkitStep;
    }
    SetStatus(1483, 0);
}

void MapEditController::MapClickToolkitPipe(float x, float y, bool quick) {
    if (quick) return QuickPipeInline(x, y);
    ToolkitFirstPick(x, y, 3);
}

void MapEditController::MapClickToolkitStep5(float x, float y) {
    ToolkitFirstPick(x, y, 2);
}

void MapEditController::QuickPipeInline(float x, float y) {
    SelectedLinks = KeyedCollection<std::string>();
    const int32_t p = FindNearestLink(x, y, 0, true);
    if (p > 0) {
        const int32_t a = FindNodeIndex(LinkNode1Names(p)), b = FindNodeIndex(LinkNode2Names(p));
        if (ValidNode(a) && ValidNode(b)) {
            // The end further left; the second end when both stand level.
            const int32_t end = NodeX(a) < NodeX(b) ? a : b;
            const auto links = CollectNodeLinks(end, p);
            if (links && links->Count() > 0)
                SelectedLinks.Add(CleanString(LinkNames(std::stoi(links->Item(1))), false));
        }
    }
    if (!SelectedLinks.Empty()) MovePipeGeometry(x, y, kPipeInline);
    SetStatus(1483, 0);
}

// The reference pipe of a second pick is item 1 of the link set and has no marker: it stays.
void MapEditController::CloseSetKeepingMode() {
    std::string reference;
    if ((ToolkitStep == 2 || ToolkitStep == 4 || ToolkitStep == 6) && !SelectedLinks.Empty()) {
        reference = SelectedLinks.Item(1);
        SelectedLinks.Remove(1);
    }
    RightClickFinish = 0;
    ResetSelectedNodes();
    ResetSelectedLinks();
    if (!reference.empty()) SelectedLinks.Add(reference);
}

void MapEditController::ToolkitSecondPick(float x, float y, int32_t mode, int32_t firstStep) {
    if (!MovePipeGeometry(x, y, mode)) return;  // the step stays: another pipe may be clicked
    ToolkitStep = firstStep;
    SetStatus(1484, 0);
}

void MapEditController::MapClickToolkitStep2(float x, float y) {
    ToolkitSecondPick(x, y, kPipeInline, 1);
}

void MapEditController::MapClickToolkitStep4(float x, float y) {
    ToolkitSecondPick(x, y, kNodeInline, 3);
}

void MapEditController::MapClickToolkitStep6(float x, float y) {
    ToolkitSecondPick(x, y, kPipePerpendicular, 5);
}

bool MapEditController::MovePipeGeometry(float x, float y, int32_t mode) {
    if (SelectedLinks.Empty()) return false;
    const int32_t r = FindLinkIndex(SelectedLinks.Item(1));
    if (r < 1) return false;
    const int32_t q = FindNearestLink(x, y, r, true);
    if (q < 1 || q == r) return false;
    const int32_t a1 = LinkNode1(r), a2 = LinkNode2(r), b1 = LinkNode1(q), b2 = LinkNode2(q);
    int32_t s, f;
    if (a2 == b1 || a2 == b2) {
        s = a2;
        f = a1;
    } else if (a1 == b1 || a1 == b2) {
        s = a1;
        f = a2;
    } else {
        SetStatus(2822, 0);
        return false;
    }
    const int32_t g = s == b1 ? b2 : b1;
    if (!ValidNode(s) || !ValidNode(f) || !ValidNode(g)) return false;
    const MapPoint F = PointOf(f), S = PointOf(s), G = PointOf(g);
    MapPoint moved;
    // Parallel pipes share both nodes: moving one far end would move the other pipe too.
    // The half lengths are those drawn now, whatever was stored before the last move.
    if (f == g || !PipeGeometryPoint(mode, F, S, G, HalfDistance(F, S), HalfDistance(G, S), moved)) {
        SetStatus(2823, 0);
        return false;
    }
    // A place beyond what the coordinates file holds would not open again.
    if (!WithinRange(ValueField::kCoordinate, moved.X) || !WithinRange(ValueField::kCoordinate, moved.Y)) {
        SetStatus(2823, 0);
        return false;
    }
    const int32_t node = mode == kNodeInline ? s : g;
    NodeX(node) = moved.X;
    NodeY(node) = moved.Y;
    SelectedLinks = KeyedCollection<std::string>();
    ProjectModified = true;
    FullRedrawNeeded = true;
    view_.DrawMap();
    return true;
}

void MapEditController::MapClickSplitPipe(float x, float y) {
    SplitPipe(x, y);
}

void MapEditController::SplitPipe(float x, float y) {
    const int32_t p = FindNearestLink(x, y, 0, true);
    if (p < 1) return;
    const std::string refused = SplitLinkRefusal(p);
    if (!refused.empty()) {
        MsgBox(refused, vbExclamation, AppObject().Name);
        return;  // another pipe may be clicked
    }
    // A cancelled or empty name ends the tool, so that it cannot stay armed unseen.
    const std::string node = AskNewName("New Node", "Enter new node name:", true);
    const std::string link = node.empty() ? "" : AskNewName("New Link", "Enter new link name:", false);
    if (link.empty()) {
        ToolkitStep = 0;
        SetStatus(1440, 0);
        return;
    }
    SplitPipeAt(p, node, link);
    ToolkitStep = 0;
    ProjectModified = true;
    FullRedrawNeeded = true;
    view_.DrawMap();
    SetStatus(1440, 0);
}

}  // namespace pelmo
