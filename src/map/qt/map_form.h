#pragma once
// MapForm: the map window, the one MDI child that shows the network. All drawing goes into
// the off-screen image Imap; the visible picture Map only copies it when it is painted. The
// window carries the scroll bars, the two legend boxes over the map, the side panel, and
// hidden copy and print buttons that the main window presses. Its members live in
// map_form*.cpp, one concern a file.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "map/map_view.h"
#include "map/qt/map_print.h"
#include "map/qt/map_render.h"

class QCheckBox;
class QPushButton;
class QScrollBar;

namespace pelmo {

class MapForm;
class MapEditSession;

// A picture box: paints what its window gives it and hands the mouse, the keys and the loss
// of focus to the window (a press takes the focus first). The map's picture and the
// magnifier's are two of them.
class PictureBox : public QWidget {
public:
    PictureBox(QWidget* parent, Qt::FocusPolicy focus);
    std::function<void(QPainter&)> Paint;
    std::function<void(QMouseEvent*)> MouseDown, MouseMove, MouseUp;
    std::function<void(QKeyEvent*)> KeyDown, KeyUp;
    std::function<void()> LostFocus;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// One legend box (0 nodes, 1 links) over the map.
class LegendBox : public QWidget {
public:
    LegendBox(MapForm* form, int index, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    MapForm* form_;
    int index_;
    bool dragging_ = false;
    QPoint grab_;
};

// The side panel: a title strip, five switches and a bar to drag or double-click.
class Splitter : public QWidget {
public:
    explicit Splitter(QWidget* parent);
    void SetCaption(const QString& text);
    QString Caption() const { return caption_; }
    bool IsChecked(int index) const;
    float Value(int index) const;
    void SetValue(int index, float value);
    void Hide();
    void ChangeLanguage();
    QCheckBox* chkShowElement[5] = {};
    // What the window does when a box is clicked and when the panel changed its width.
    std::function<void(int)> OptionChanged;
    std::function<void(bool)> Resized;
    // The width a drag to `n` pixels gives, for a map window `m` pixels wide.
    static int DragWidth(int n, int m);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnBar(const QPoint& p) const { return p.x() >= width() - 7; }
    QString caption_;
    QWidget* fraShow_ = nullptr;
    float values_[5] = {};
    bool dragging_ = false;
};

class MapForm : public QWidget {
public:
    explicit MapForm(QWidget* parent = nullptr);
    ~MapForm() override;

    // Child controls.
    PictureBox* Map = nullptr;  // the visible picture
    QScrollBar* MapHScroll = nullptr;
    QScrollBar* MapVScroll = nullptr;
    std::array<LegendBox*, 2> LegendBoxes{};
    Splitter* Splitter1 = nullptr;
    QPushButton* ClipButton = nullptr;
    QPushButton* PrintButton = nullptr;

    // The off-screen image and the view.
    QImage Imap;
    MapView View;
    MapRenderer Renderer{View};

    bool LayoutReady = false;
    bool SplitterResizing = false;
    std::array<double, 2> LegendPosX{}, LegendPosY{};
    int32_t StepAtFocusLoss = 0;
    bool HandCursorShown = false;
    bool Panning = false;
    bool ZoomByGesture = false;
    bool ScrollEventsEnabled = false;
    double LegendDragOffsetX = 0, LegendDragOffsetY = 0;
    int DrawCount = 0;  // full or partial passes so far (tests)
    // The results step whose colours the picture shows (-1 before the first drawing); the
    // caption names its time.
    int32_t DrawnStep = -1;
    PrintedPage LastPrintedPage;  // the frame and legends of the last page printed

    void Form_Load();
    void SetMapCaption();
    // The pointer says what the next click on the map does (the armed mode's, the zoom
    // box's, else the default); a pan's or the Alt key's hand stays.
    void ShowArmedPointer();
    void OptionsChanged();
    void ClearNetworkMap();
    void DrawMap();
    void SetMapScale();
    void UpdateScrollBars();
    void ZoomToWindow();
    void ZoomOut();
    void ZoomAll();
    void StartZoomIn();
    void ZoomOnArea(double x1, double y1, double x2, double y2);
    void RightButton();
    void ParamColor();
    void AnnotationNodeLink();
    void LegendNode();
    void LegendLink();
    void ShowLegend(int index);  // 0 nodes, 1 links: shown by its quantity and its switch
    void ColorsNode();
    void ColorsLink();
    void Clipbutton_Click();
    void Form_KeyDown(int keyCode, int shift);
    void Form_KeyUp();
    // The closing question; false keeps the window open.
    bool Form_QueryUnload();
    void Splitter1_OptionChanged(int index);
    void Splitter1_Resize(bool flag);
    void PaintLegend(int index, QWidget* box);
    void ComputeSymbolSizes();
    // The picture's pixel under a map point and back.
    QPointF PixelOf(double x, double y) const;
    void MapPointOf(const QPointF& p, double& x, double& y) const;

    // Mouse on the picture, handed to the map's interaction modes and gestures.
    void Map_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& p);
    void Map_MouseMove(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void Map_MouseUp(Qt::MouseButton button, const QPointF& p);
    void Map_LostFocus();
    // The interaction modes of this window (src/mapedit).
    std::unique_ptr<MapEditSession> Edit;

    // Set when the model is cleared: the window goes without asking.
    bool ClosingByModel = false;
    // The map asked for the keyboard while its window was disabled (a command opening it
    // disables the main window): it takes the keyboard once the window is enabled again.
    bool FocusWhenEnabled = false;

    // The legend (0 nodes, 1 links) wanted on the map, as the project's display settings
    // keep it; setting it renews the View menu's check mark.
    bool LegendChecked(int index) const;
    void SetLegendChecked(int index, bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape reaches the map also when its picture has not the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Form_Load's choice of quantities: the output ones of results (legends shown, the step's
    // values read) or the input ones of a project (pipe diameters, its files' editors offered).
    void LoadResultsChoices();
    void LoadProjectChoices();
    void Form_Resize();
    void MapHScroll_Change();
    void MapVScroll_Change();
    void ScrollMap(bool horizontal);
    bool closing_ = false;
    bool laidOut_ = false;
    bool inResize_ = false;  // the legend boxes have fractions of a real map picture
};

// The map window while it exists.
MapForm* TheMapForm();
// Places a window at the right edge of the screen, as high above its bottom as the map
// window is tall (the windows of node sums read beside the map).
void PlaceRightAsHighAsTheMap(QWidget& window);
// Opens the map window for the loaded network (loading it again when it is open).
void ShowMapWindow();
// Closes the map window without asking (the model is being cleared).
void CloseMapWindow();
// Registers the map's commands, toolbar buttons and hooks with the shell and the project
// operations. Called once at start-up after the main window exists.
void InstallMapWindows();

}  // namespace pelmo
