#pragma once
// The map as an editing and picking surface, without windows: the interaction state (mode
// flags and the map window's pick, zoom, pan and rubber-line fields), the dispatch of every
// press on the map to the armed mode, the right-button protocol, the mode starters, the
// highlight markers and selection sets, the zoom, pan and rubber-line gestures, and adding
// and changing nodes and links. The window side implements MapEditView; the handlers that
// other windows own are reached through MapEditHooks. The controller's members live in
// map_interaction*.cpp, one concern a file, and in the files named at their declarations.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "map/map_view.h"
#include "mapedit/invert_overlay.h"
#include "mapedit/plane_geometry.h"
#include "platform/varray.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Interaction state shared with other windows

extern bool ChangeNodeMode, ChangeLinkMode, RemoveNodeMode, RemoveLinkMode;
extern bool ReliabilityPipePick, SectionSelectMode, PolygonDrawing, CoordinatePickMode;
extern int32_t AddedLinkIndex;     // the link the add-link dialog just created, 0 none
extern double NewNodeX, NewNodeY;  // click point of a node being added
extern float NearestNodeDistance;  // of the last search that did not ask the user
extern float NearestLinkDistance;
// The vertices of a selection polygon or a new polyline at 1 .. DigitizedPointCount;
// element 0 is never a vertex.
extern int32_t DigitizedPointCount;
extern std::vector<MapPoint> DigitizedPoints;

// The last highlight marker drawn.
struct MarkerRecord {
    bool Shown = false;
    double X = 0, Y = 0;
};
extern MarkerRecord HighlightMarker;

// The map window's own interaction fields (one map window exists).
struct MapInteraction {
    bool AddNodeMode = false, AddLinkMode = false;  // read by the node editor
    bool LinkStartPicked = false;
    // The first node of the new link, by number and name: other windows (the magnifier's
    // popups, the find dialog) move the highlight between the two clicks.
    int32_t LinkStartNode = 0;
    std::string LinkStartName;
    bool LinkStartAdded = false;  // the first click put it into SelectedNodes
    bool MoveNodePicked = false;
    // The node being moved, by number and name (looked up again when numbers changed).
    int32_t MoveNodeIndex = 0;
    std::string MoveNodeName;
    int32_t NodeInfoPick = 0, LinkInfoPick = 0;  // 1 = on
    int32_t NodeSeriesPick = 0, LinkSeriesPick = 0, CurvePick = 0;
    bool ZoomGesture = false;  // the box started as a Shift gesture
    bool PanActive = false;
    double PanStartX = 0, PanStartY = 0, PanEndX = 0, PanEndY = 0;
    double RubberLineStartX = 0, RubberLineStartY = 0, RubberLineEndX = 0, RubberLineEndY = 0;
    // Names of the equally near elements of the last search (choice list).
    std::vector<std::string> NodeChoices, LinkChoices;
};
MapInteraction& MapModes();
// Puts the state above (and the flags of shell_state.h that the map arms) back to rest.
void ResetMapInteraction();
// The network may be changed on the map: a project is open, not results.
bool NetworkEditable();
// Every mode, pick and collection of the map back to rest (ResetMapInteraction, the area
// removal, the selection sets, the sections shown), the toolkit's check marks and the Select
// button released, and the location search ended (its button released, its dialog and mark
// gone) unless keepLocationSearch: what EndAllModes does to the state, also without a map
// window.
void EndMapModes(bool keepLocationSearch = false);

// Mouse arguments as the map receives them.
enum : int32_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum : int32_t { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };
// Map pointers.
enum : int32_t {
    kPointerDefault = 0,
    kPointerCross = 2,
    kPointerSizeAll = 5,
    kPointerUpArrow = 10,
    kPointerHourglass = 11,
    kPointerClosedHand = 99,
};

// ---------------------------------------------------------------------------------------
// What the map window supplies

class MapEditView {
public:
    virtual ~MapEditView() = default;
    // The view of the picture: its displayed window (view) and zoom state.
    virtual MapView& View() = 0;
    // The visible picture shows the image again (after an overlay change).
    virtual void Refresh() = 0;
    // Full redraw into the off-screen image, then onto the visible picture.
    virtual void DrawMap() = 0;
    // Copies the off-screen image onto the visible picture (temporary figures go).
    virtual void BlitMapImage() = 0;
    virtual void SetPointer(int32_t pointer) = 0;
    virtual int32_t NodeSymbolRadius() = 0;  // pixels
    virtual int32_t BackColor() = 0;
    // Zoom history operations of the view, each with its redraw.
    virtual void ZoomToWindow(double x1, double y1, double x2, double y2) = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomAll() = 0;
    // Pushes the requested window on the zoom history, requests `window` and redraws.
    virtual void PanTo(const MapWindow& window) = 0;
    virtual void ShowCoordinates(const std::string& text) = 0;
    virtual void AnnotationNodeLink() = 0;
    // Incremental drawing on the off-screen image of a node just added (with its labels by
    // the mask) and of a link just added.
    virtual void DrawAddedNode(int32_t node, int32_t labelMask) = 0;
    virtual void DrawAddedLink(int32_t link) = 0;
    // Draws a link over the map in a colour (0xBBGGRR) and width of its own until the next
    // full redraw (the toolkit's reference pipe).
    virtual void DrawPickedLink(int32_t /*link*/, int32_t /*color*/, int32_t /*width*/) {}
};

// ---------------------------------------------------------------------------------------
// Handlers and windows of other parts of the program

struct ClickArgs {
    float x = 0, y = 0;
    int32_t shift = 0;
    bool flag = false;  // the toolkit's quick mode, RLSelectSection's argument
};

struct MapEditHooks {
    // The choice list among equally near elements (caption id 1900 node, 1902 pipe);
    // returns the chosen name, "" when none.
    std::function<std::string(const std::vector<std::string>& names, int32_t captionId)> chooseElement;
    // The modal editors: node editor (add mode while AddNodeMode), add-link dialog for the
    // slot at LinkCount, link editor for CurrentLinkIndex. Each sets DialogCancelled.
    std::function<void()> nodeForm, addLinkForm, linkForm;
    // Click handlers, popups and windows owned elsewhere, by their procedure names
    // ("MapClickRemoveNode", "ShowNodeLinkPopupInput", "OpenChartWindow", "DemandForm" ...).
    // A name nobody registered does nothing.
    std::map<std::string, std::function<void(const ClickArgs&)>> handlers;
};
MapEditHooks& MapEditHooksOf();
// Runs a named handler; false when none is registered.
bool RunMapHandler(const std::string& name, const ClickArgs& args = {});
bool HasMapHandler(const std::string& name);

// ---------------------------------------------------------------------------------------
// The controller of the one map window

class MapEditController {
public:
    explicit MapEditController(MapEditView& view) : view_(view) {}

    // Mouse and focus events of the visible picture, in map coordinates.
    void Map_MouseDown(int32_t button, int32_t shift, float x, float y);
    void Map_MouseMove(int32_t button, int32_t shift, float x, float y);
    void Map_MouseUp(int32_t button, int32_t shift, float x, float y);
    void Map_LostFocus();

    // Finishes or cancels the running activity.
    void RightButton();
    // Ends every mode, pick and collection armed on the map and hands nothing on: the edit
    // modes, the toolkit, the selection polygon, the annotation, graph, demand, table and
    // section picks, the zoom box, the area removal and the selection sets. With giveBack
    // (Escape) the map is redrawn and a window hidden while it waits for a pick (the
    // control-rule editor, the coordinate search, the failure list, the polyline editor)
    // is shown again without one; without it (the map's view changes: a project or
    // results opened or closed, a calculation) only the state goes back to rest.
    void EndAllModes(bool giveBack);
    // The status text (string id) of what waits for the next click -- the zoom box or an
    // area removal's box, any mode or pick of this map or of another window --, 0 when
    // nothing does.
    int32_t ArmedModeStatusId() const;
    // The map's pointer for what waits (the default when nothing does).
    int32_t ArmedPointer() const;
    // True when a left press with Alt held would pan: nothing armed takes it first.
    bool AltPressPans() const;
    // The text of the mode that waits for a click, else "Ready".
    void ShowReadyOrArmedMode();
    void MapClickDefault();
    // Mode starters of the Edit menu and the toolbox.
    void StartAddNode();
    void StartAddLink();
    void ChangeNode();
    void ChangeLink();
    void StartRemoveNode();
    void StartRemoveLink();
    void StartMoveNode();

    // Highlight markers and selection sets.
    void HiliteNode();
    void Hilitelink();
    void RestoreHighlights();
    void ResetSelectedNodes();
    void ResetSelectedLinks();
    void ResetPolygon();
    void MapClickToggleNode(float x, float y);
    void MapClickToggleLink(float x, float y);

    // Adding and changing.
    void MapClickAddNode(float x, float y);
    void MapClickAddLink(float x, float y);
    void MapClickChangeNode(float x, float y);
    void MapClickChangeLink(float x, float y);
    // The control-rule editor's pick: the nearest node (link by its midpoint) becomes the
    // current one, is marked, and the editor is shown again.
    void MapClickCtrlRuleNode(float x, float y);
    void MapClickCtrlRuleLink(float x, float y);

    // Moving and removing nodes and links (network_editing.cpp).
    void MapClickNodeMove(float x, float y);
    void MoveNode(int32_t node);
    void MapClickNodeDrop(float x, float y);
    void MapClickRemoveNode(float x, float y);
    void RemoveNode(int32_t node);
    void MapClickRemoveLink(float x, float y);
    void RemoveLink(int32_t link);
    // The pipe toolkit (pipe_toolkit.cpp). MovePipeGeometry is false when the pipes do not fit.
    void MapClickToolkitPipe(float x, float y, bool quick);
    void MapClickToolkitStep2(float x, float y);
    void MapClickToolkitStep4(float x, float y);
    void MapClickToolkitStep5(float x, float y);
    void MapClickToolkitStep6(float x, float y);
    void MapClickSplitPipe(float x, float y);
    bool MovePipeGeometry(float x, float y, int32_t mode);
    void SplitPipe(float x, float y);
    // Polygon selection and polyline digitising (polygon_select.cpp).
    void StartSelectMode(bool pressed);
    void MapClickPolygonPoint(float x, float y);
    void FinishPolygon(int32_t shift);
    void DrawPolygon();
    void RemovePolygon();
    void SelectNodesInPolygon();
    void SelectLinksInPolygon();
    // Picks for other windows (map_picks.cpp): annotation and information picks, the
    // element popups, the demand picks and the supply sections.
    void SelectNode();
    void SelectLink();
    void MapClickNodeInfo(float x, float y);
    void MapClickLinkInfo(float x, float y);
    void UpdateInfoSelection(float x, float y);
    void ShowNodeLinkPopupInput(float x, float y);
    void ShowNodeLinkPopupOutput(float x, float y);
    void CalcTotalDemand();
    void MapClickSumDemand(float x, float y);
    void MapClickReliabilityDemand(float x, float y);
    void RLSelectSection(bool stopOnly);
    void RLCloseSection();
    void MapClickReliability(float x, float y);

    // Gestures.
    void StartZoomWindow(int32_t button, int32_t shift, float x, float y);
    void StartPan(float x, float y);
    void DrawRubberBandBox();
    void DrawRubberBandLine();

    // Hit tests in the displayed window (ties offered through the choice hook).
    int32_t FindNearestNode(float x, float y, bool askChoice);
    int32_t FindNearestLink(float x, float y, int32_t excludedLink, bool askChoice);
    int32_t FindNearestLinkMidpoint(float x, float y, bool askChoice);

    // The temporary figures on the visible picture.
    InvertOverlay& Overlay() { return overlay_; }
    const InvertOverlay& Overlay() const { return overlay_; }
    // Every handler and right-button step the dispatch runs, by procedure name (tests).
    std::function<void(const std::string&)> Trace;

private:
    void Run(const std::string& name, float x, float y, int32_t shift, bool flag = false);
    // The picks above by procedure name; false for another name.
    bool RunPick(const std::string& name, float x, float y, bool flag);
    // The right button's press; true when the press ends there.
    bool RightButtonDown(int32_t shift, float x, float y);
    void DrawHighlightMarker(bool shown);
    void EraseHighlightMarker();
    void PlaceHighlightMarker(int32_t index, int32_t kind);
    bool AnyPickField() const;
    void SetStatus(int32_t id, int32_t mode);
    // A mode starter: in an editable network the mode waits for a click, its twin (the
    // other element's) no longer does, and the status line and pointer say so.
    void ArmMode(bool& mode, bool* twin, int32_t statusId);
    // On Yes to the question: remove(), the map drawn again, and a word on the rules that
    // now name what has gone.
    void RemoveOnYes(const std::string& question, const std::function<void()>& remove);
    void AddLinkCompletion();
    void ToolkitFirstPick(float x, float y, int32_t width);
    void QuickPipeInline(float x, float y);
    void ToolkitSecondPick(float x, float y, int32_t mode, int32_t firstStep);
    // Closes the node or link set and nothing else (a toolkit step keeps its reference pipe).
    void CloseSetKeepingMode();

    MapEditView& view_;
    InvertOverlay overlay_;
};

// The shift of a pan from (x1, y1) to (x2, y2): the displayed window moved by start - end.
MapWindow PannedWindow(const MapWindow& shown, double x1, double y1, double x2, double y2);
// The coordinate read-out of a mouse position.
std::string CoordinateText(float x, float y);

}  // namespace pelmo
