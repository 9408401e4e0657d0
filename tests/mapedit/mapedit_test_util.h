/*
 * Runs the MapEditController against a view that has no window, so a test can compare what the
 * controller asked for as plain text. Drawing, zoom and pan requests go into the view's log and
 * handler names into the fixture's trace, and Trace and Log join them with commas in order of
 * arrival. The interaction state and the hooks live outside the fixture, so SetUp and TearDown
 * both reset them. Both lists keep growing until Clear empties them, so call it before the step to
 * be checked.
 */
#pragma once
// The map's interaction controller over a recording view: every redraw, zoom, pan, pointer
// and incremental drawing is logged; the handlers the controller runs are traced by name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "map/map_test_util.h"
#include "mapedit/map_interaction.h"
#include "platform/recording_ui.h"
#include "shell/shell_test_util.h"

namespace pelmo::test {

class RecordingMapView : public MapEditView {
public:
    MapView view;
    std::vector<std::string> log;
    int32_t pointer = 0;

    MapView& View() override { return view; }
    void Refresh() override {}
    // FullRedrawNeeded is read at the moment of the call and is not reset here, so the log shows
    // whether the flag was already set when the redraw was asked for.
    void DrawMap() override { log.push_back(FullRedrawNeeded ? "DrawMap full" : "DrawMap"); }
    // A blit paints over whatever was drawn on top of the map, so the overlay and the marker flag
    // are dropped with it. Otherwise HighlightMarker.Shown would stay true for a marker no longer
    // in the picture.
    void BlitMapImage() override {
        log.push_back("Blit");
        if (controller) controller->Overlay().Clear();
        HighlightMarker.Shown = false;
    }
    void SetPointer(int32_t p) override { pointer = p; }
    int32_t NodeSymbolRadius() override { return 3; }
    int32_t BackColor() override { return 0xFFFFFF; }
    void ZoomToWindow(double x1, double y1, double x2, double y2) override {
        std::ostringstream s;
        s << "ZoomToWindow " << x1 << " " << y1 << " " << x2 << " " << y2;
        log.push_back(s.str());
    }
    void ZoomOut() override { log.push_back("ZoomOut"); }
    void ZoomAll() override { log.push_back("ZoomAll"); }
    void PanTo(const MapWindow& w) override {
        std::ostringstream s;
        s << "PanTo " << w.xmin << " " << w.xmax << " " << w.ymin << " " << w.ymax;
        log.push_back(s.str());
    }
    void ShowCoordinates(const std::string& text) override { coordinates = text; }
    void AnnotationNodeLink() override { log.push_back("AnnotationNodeLink"); }
    void DrawAddedNode(int32_t node, int32_t mask) override {
        log.push_back("DrawAddedNode " + std::to_string(node) + " " + std::to_string(mask));
    }
    void DrawAddedLink(int32_t link) override { log.push_back("DrawAddedLink " + std::to_string(link)); }
    void DrawPickedLink(int32_t link, int32_t color, int32_t width) override {
        std::ostringstream s;
        s << "DrawPickedLink " << link << " " << std::hex << color << std::dec << " " << width;
        log.push_back(s.str());
    }

    // Not owned, and null until the fixture's SetUp sets it, hence the check in BlitMapImage.
    MapEditController* controller = nullptr;
    std::string coordinates;
};

// The map fixture of tests/map (J1..J4 on a square 10..90, R1, T2, "$$HID", pipes and a
// pump, hydrant and valve) shown whole in a 0..100 window, English texts, nothing armed.
class MapEditTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ResetMapInteraction();
        MapEditHooksOf() = MapEditHooks();
        SetMapFixture();
        view_.view.view = {0, 100, 0, 100};
        view_.view.requested = view_.view.view;
        view_.controller = &edit_;
        edit_.Trace = [this](const std::string& name) { trace_.push_back(name); };
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
    }
    void TearDown() override {
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        ShellTest::TearDown();
    }
    std::string Trace() const {
        std::string s;
        for (const std::string& t : trace_) s += (s.empty() ? "" : ",") + t;
        return s;
    }
    std::string Log() const {
        std::string s;
        for (const std::string& t : view_.log) s += (s.empty() ? "" : ",") + t;
        return s;
    }
    void Clear() {
        trace_.clear();
        view_.log.clear();
    }

    ScopedRecordingUi ui_;
    RecordingMapView view_;
    // Must stay declared after view_: it is built on a reference to it, and members are destroyed
    // in reverse order.
    MapEditController edit_{view_};
    std::vector<std::string> trace_;
};

}  // namespace pelmo::test
