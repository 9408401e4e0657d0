#include "map/qt/map_print.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "calc/run_line.h"
#include "map/draw_faults.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/print_layout.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/common_dialog.h"
#include "platform/end_guard.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/long_task.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/printer_commands.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

constexpr int32_t kBlack = 0;

// What a page changes of the map's colours, put back however the page ends.
class PageColours {
public:
    explicit PageColours(bool colour) : scheme_(MapColorScheme) {
        for (int32_t i = 0; i <= 9; ++i) {
            node_[std::size_t(i)] = NodeLegendColors(i);
            link_[std::size_t(i)] = LinkLegendColors(i);
        }
        MapColorScheme = 3;
        if (!colour)
            for (int32_t i = 0; i <= 9; ++i) NodeLegendColors(i) = LinkLegendColors(i) = GreyLegendColors(i);
    }
    ~PageColours() {
        MapColorScheme = scheme_;
        AtEnd([this] {
            for (int32_t i = 0; i <= 9; ++i) {
                NodeLegendColors(i) = node_[std::size_t(i)];
                LinkLegendColors(i) = link_[std::size_t(i)];
            }
        });
    }
    PageColours(const PageColours&) = delete;
    PageColours& operator=(const PageColours&) = delete;

private:
    int32_t scheme_;
    std::array<int32_t, 10> node_{}, link_{};
};

void PrintCaptionAt(DrawTarget& t, double x, double y) {
    t.CurrentX = x;
    t.CurrentY = y;
    t.FontSize = 8;
    t.ForeColor = kBlack;
    t.Print(ToQ(StatisticsCaption()));
}

bool StatisticsShown() {
    return NodeStatMode >= 1 || LinkStatMode >= 1;
}

// A unit caption of a table, empty for a quantity the table has no entry for.
std::string UnitOf(const VArray<std::string>& table, int32_t quantity) {
    return table.InRange(quantity) ? table(quantity) : std::string();
}

int32_t PrintedLinkTitleId() {
    if (int32_t id = NodeFollowingLinkTitleId(LinkParamChoice)) return id;
    static const int32_t kByQuantity[] = {0, 1319, 1320, 1110, 1090, 1323, 1350};
    const int32_t q = LinkMapParameter;
    return q >= 1 && q <= 6 ? kByQuantity[q] : 0;
}

// A printed legend measured before it is drawn: the measures of its font and its frame.
struct LegendMeasures {
    double h = 0, e = 0, q = 0, w1 = 0;  // text height, small step, swatch height, line height
    double width = 0, height = 0;        // the frame (W + w1 by H)
};

// The measures of a legend of this title and limits at a font size.
LegendMeasures MeasureLegend(DrawTarget& t, double s, double fontSize, const std::string& title,
                             float (*limit)(int32_t), bool boxSwatches) {
    t.FontName = "Arial";
    t.FontSize = fontSize;
    t.FontBold = false;
    LegendMeasures m;
    m.h = std::fabs(t.TextHeight("I"));
    m.e = m.h / 8, m.q = m.h / (4 * s), m.w1 = m.h / s;
    double w = std::max(0.0, t.TextWidth(ToQ(title)));
    for (int32_t k = 9; k >= 1; --k) w = std::max(w, t.TextWidth(ToQ(LegendLimitText(limit(k)))) + m.w1);
    w = std::max(w, 3 * m.w1);
    m.width = w + m.w1;
    // From the top: 2q to the title, its line, e, nine rows of 2e and a line, e, then 4e. A
    // box swatch leaves the write position at its lower edge, q further down each time.
    const double drop = boxSwatches ? m.q : 0;
    m.height = 2 * m.q + m.h + m.e + 9 * (2 * m.e + m.h + drop) + m.e + drop + 4 * m.e;
    return m;
}

// The steps both printed legends share, with (left, top) the corner of the legend box;
// `swatch` draws colour index k at the write position.
template <class Swatch>
void PrintLegendAt(DrawTarget& t, const LegendMeasures& m, double fontSize, double left, double top,
                   const std::string& title, double swatchDx, float (*limit)(int32_t), Swatch swatch) {
    t.FontName = "Arial";
    t.FontSize = fontSize;
    t.FontBold = false;
    const double e = m.e, q = m.q, w1 = m.w1;
    const double x0 = left + 2 * q, y0 = top - 2 * q;
    t.CurrentX = x0;
    t.CurrentY = y0;
    t.ForeColor = kBlack;
    t.Print(ToQ(title));
    t.CurrentY -= e;
    t.FillSolid = true;
    for (int32_t k = 9; k >= 1; --k) {
        t.CurrentX = x0 + swatchDx * q;
        t.CurrentY -= e;
        swatch(k, q, w1);
        t.CurrentX = x0 + w1 + q;
        t.CurrentY -= e;
        t.ForeColor = kBlack;
        t.Print(ToQ(LegendLimitText(limit(k))));
    }
    t.CurrentX = x0 + swatchDx * q;
    t.CurrentY -= e;
    swatch(0, q, w1);
    t.FillSolid = false;
    t.Box(left + q, top - q, left + q + m.width, top - q - m.height, kBlack);
}

float NodeLimit(int32_t k) {
    return InBounds(NodeClassLimits, k, NodeMapParameter) ? NodeClassLimits(k, NodeMapParameter) : 0;
}

float LinkLimit(int32_t k) {
    if (LinkParamChoice >= 21 && LinkParamChoice <= 27) {
        const int32_t p = NodeQuantityForLinkChoice(LinkParamChoice);
        return InBounds(NodeClassLimits, k, p) ? NodeClassLimits(k, p) : 0;
    }
    return InBounds(LinkClassLimits, k, LinkMapParameter) ? LinkClassLimits(k, LinkMapParameter) : 0;
}

std::string WithUnit(int32_t titleId, const std::string& unit) {
    std::string title = titleId ? Str(titleId) : std::string();
    if (!unit.empty()) title += ", " + unit;
    return title;
}

}  // namespace

namespace {

// One legend of the page: what it shows and how its swatches are drawn.
struct PageLegend {
    int index = 0;  // 0 nodes, 1 links
    std::string title;
    double swatchDx = 0;
    float (*limit)(int32_t) = nullptr;
};

PageLegend NodePageLegend() {
    return {0, WithUnit(NodeLegendTitleId(), UnitOf(UnitLabels, NodeMapParameter)), 1, NodeLimit};
}

PageLegend LinkPageLegend() {
    const bool followsNode = LinkParamChoice >= 21 && LinkParamChoice <= 23;
    const std::string unit =
        followsNode ? UnitOf(UnitLabels, NodeMapParameter) : UnitOf(LinkUnitLabels, LinkMapParameter);
    return {1, WithUnit(PrintedLinkTitleId(), unit), 0, LinkLimit};
}

void PrintPageLegend(DrawTarget& t, const PageLegend& l, const LegendMeasures& m, double fontSize,
                     double left, double top) {
    if (l.index == 0) {
        PrintLegendAt(t, m, fontSize, left, top, l.title, l.swatchDx, l.limit,
                      [&t](int32_t k, double q, double) {
                          t.FillColor = NodeLegendColors(k);
                          t.Circle(t.CurrentX, t.CurrentY, q, kBlack);
                      });
    } else {
        PrintLegendAt(t, m, fontSize, left, top, l.title, l.swatchDx, l.limit,
                      [&t](int32_t k, double q, double w1) {
                          const int32_t c = LinkLegendColors(k);
                          t.FillColor = c;
                          t.Box(t.CurrentX, t.CurrentY, t.CurrentX + w1, t.CurrentY - q, c);
                      });
    }
}

// The legend box's top left corner on the map.
void BoxCorner(MapForm& form, int index, double& left, double& top) {
    const QWidget* box = form.LegendBoxes[std::size_t(index)];
    form.MapPointOf(QPointF(box->x(), box->y()), left, top);
}

}  // namespace

// Below the frame: the run the map shows, then the extra text lines when they are asked for.
static void PrintLinesBelowFrame(DrawTarget& t, const MapWindow& v, const MapPageOptions& o) {
    t.FontSize = 10;
    t.ForeColor = kBlack;
    t.CurrentY = v.ymin - std::fabs(t.TextHeight("T"));
    if (!o.runLine.empty()) {
        t.CurrentX = v.xmin;
        t.Print(ToQ(o.runLine));
    }
    if (!o.withText) return;
    for (int32_t i = 0; i <= 9; ++i) {
        t.CurrentX = v.xmin;
        const std::string line(PrintTextLines(i).str());
        t.Print(ToQ(line.substr(0, line.find('\0'))));
    }
}

static std::vector<MapWindow> PrintLegends(MapForm& form, DrawTarget& t, const MapWindow& frame) {
    std::vector<PageLegend> legends;
    if (!form.LegendBoxes[0]->isHidden()) legends.push_back(NodePageLegend());
    if (!form.LegendBoxes[1]->isHidden()) legends.push_back(LinkPageLegend());
    if (legends.empty()) return {};
    // A frame too small for the legends at 8 points takes them smaller, down to 4 points.
    double fontSize = 8;
    for (const PageLegend& l : legends) {
        const LegendMeasures m = MeasureLegend(t, 1, 8, l.title, l.limit, l.index == 1);
        const double fit =
            std::min((frame.ymax - frame.ymin) / m.height, (frame.xmax - frame.xmin) / m.width);
        fontSize = std::min(fontSize, std::max(4.0, 8 * fit * 0.95));
    }
    std::vector<LegendMeasures> measures;
    std::vector<MapWindow> wanted;
    for (const PageLegend& l : legends) {
        const LegendMeasures m = MeasureLegend(t, 1, fontSize, l.title, l.limit, l.index == 1);
        double left = 0, top = 0;
        BoxCorner(form, l.index, left, top);
        measures.push_back(m);
        wanted.push_back({left + m.q, left + m.q + m.width, top - m.q - m.height, top - m.q});
    }
    const std::vector<MapWindow> placed = PlaceLegends(frame, wanted, measures.front().h / 2);
    for (std::size_t i = 0; i < legends.size(); ++i) {
        const double q = measures[i].q;
        PrintPageLegend(t, legends[i], measures[i], fontSize, placed[i].xmin - q, placed[i].ymax + q);
    }
    return placed;
}

namespace {

// The nodes' circles of a page in their order, a run of one colour drawn as one call: the
// printed document then holds a point a node, in the order the nodes overlap on the screen.
class CircleRuns {
public:
    CircleRuns(DrawTarget& t, double r) : t_(t), r_(r) {}
    ~CircleRuns() {
        AtEnd([this] { Flush(); });
    }
    CircleRuns(const CircleRuns&) = delete;
    CircleRuns& operator=(const CircleRuns&) = delete;
    void Add(double x, double y, int32_t color) {
        if (color != color_) Flush();
        color_ = color;
        centres_ << QPointF(t_.PxX(x), t_.PxY(y));
    }
    void Flush() {
        DrawStep([&] { t_.Discs(centres_, r_, color_); });
        centres_.clear();
    }

private:
    DrawTarget& t_;
    double r_;
    int32_t color_ = -1;
    QPolygonF centres_;
};

// Says how far the page is every so many elements; false once the page is to stop.
class PageSteps {
public:
    PageSteps(const PageProgress& progress, int64_t total) : progress_(progress), total_(total) {}
    bool Next() {
        if (!progress_ || ++done_ % 1024 != 0) return going_;
        going_ = going_ && progress_(done_, total_);
        return going_;
    }

private:
    const PageProgress& progress_;
    int64_t total_, done_ = 0;
    bool going_ = true;
};

}  // namespace

bool DrawPageNetwork(MapRenderer& r, DrawTarget& t, const MapWindow& v, const PageProgress& progress) {
    const bool results = AppObject().Status == 2;
    if (results) DrawStep([&] { ReadLinkStatus(CurrentStep, LinkStatus); });
    DrawStep([&] { MapQualityParameter(); });
    const bool symbols = LinkSymbolSize >= 1;
    PageSteps steps(progress, int64_t(LinkCount) * (symbols ? 3 : 1) + NodeCount);
    const int32_t savedNodeParameter = NodeMapParameter;
    const int32_t grey = GreyLegendColors(6);
    for (int32_t i = 1; i <= LinkCount && steps.Next(); ++i) {
        DrawStep([&] { r.DrawLinkOfPass(t, i); });
        t.DrawWidth = 1;
    }
    NodeMapParameter = savedNodeParameter;
    const int32_t first = NodeMapParameter == 0 ? JunctionCount + 1 : 1;
    std::vector<int32_t> firstLinks;
    if (NodeParamChoice == 8) firstLinks = FirstLinkOfEachNode();
    const bool project = AppObject().Status == 1;
    if (!project) {
        r.NodeStepDemands.ReDim(1, NodeCount);
        DrawStep([&] { ReadNodeStepValues(6, CurrentStep, r.NodeStepDemands); });
    }
    {
        CircleRuns circles(t, r.NodeDrawSize * 8.0);
        const bool circlesShown = NodeSymbolSize > 0 && AppObject().Status != 0;
        for (int32_t i = first; i <= NodeCount && steps.Next(); ++i) {
            DrawStep([&] {
                if (IsPointOutsideView(v, NodeX(i), NodeY(i))) return;
                if (HiddenByName(NodeNames(i))) return;
                const bool greyNode = LinkParamChoice == 13 && (!project || NodeParamChoice == 8);
                const int32_t color =
                    greyNode ? grey : ColorElements(i, NodeParamChoice == 8 ? &firstLinks : nullptr);
                const bool placed = NodeX(i) != kNoCoordinate && NodeY(i) != kNoCoordinate;
                if (NodeKinds(i) != kNodeTank && circlesShown && placed && !r.NodeHollow(i))
                    return circles.Add(NodeX(i), NodeY(i), color);
                // A tank's shape or a hollow circle, drawn on its own in its turn.
                circles.Flush();
                r.DrawNode(t, i, color);
            });
        }
    }
    if (symbols) {
        for (int32_t i = 1; i <= LinkCount && steps.Next(); ++i)
            if (LinkKinds(i) != kLinkPipe) DrawStep([&] { r.DrawLinkSymbol(t, i); });
        for (int32_t i = 1; i <= LinkCount && steps.Next(); ++i)
            if (LinkStatus.InRange(i) && LinkStatus(i) == kStatusClosed)
                DrawStep([&] { r.DrawLinkStatusMarks(t, i); });
    }
    return steps.Next();
}

PrintedPage DrawMapPage(MapForm& form, DrawTarget& t, double widthInches, double heightInches,
                        const MapPageOptions& o) {
    const MapWindow v = form.View.view;
    PrintPage g;
    if (!ComputePrintPage(v, widthInches, heightInches, o.marginLeft, o.marginRight, o.marginTop,
                          o.marginBottom, o.aspect, g))
        throw std::domain_error("no room between the margins");
    PageColours colours(o.colour);
    MapRenderer& r = form.Renderer;
    r.BeginPass();
    const QString printerFont = t.FontName;
    const bool printerBold = t.FontBold;
    r.PrintWindow = g.page;
    t.SetScale(g.page.xmin, g.page.ymax, g.page.xmax, g.page.ymin);
    const double cornerX = t.ScaleLeft() + 0.5, cornerY = t.ScaleTop();
    if (StatisticsShown()) {
        t.FontName = printerFont;
        PrintCaptionAt(t, cornerX, cornerY);
    }
    // The frame encloses exactly the displayed window.
    t.FillSolid = false;
    t.Box(v.xmin, v.ymin, v.xmax, v.ymax, t.ForeColor);
    t.FontName = "Arial";
    t.FontSize = 12;
    t.FontBold = false;
    const QString header = ToQ(o.header);
    double y = v.ymax + 2 * std::fabs(t.TextHeight(header));
    if (y > t.ScaleTop()) y = t.ScaleTop();
    t.CurrentX = g.centreX - t.TextWidth(header) / 2;
    t.CurrentY = y;
    t.ForeColor = kBlack;
    t.Print(header);

    if (o.showContours && ConFileLoaded) DrawStep([&] { r.DrawContours(t); });
    if (!DrawPageNetwork(r, t, v, o.progress)) return {};
    // The legends where they stand on the map, inside the frame and apart.
    PrintedPage page;
    page.frame = v;
    page.legends = PrintLegends(form, t, v);
    r.DrawScaleBarAndTime(t);
    if (AppObject().Status != 0 && DataPointsLoaded) r.DrawDataFilePoints(t);
    t.FontName = ToQ(MapFontName);
    t.FontSize = MapFontSize;
    r.DrawLinkLabels(t, 0, 1);
    r.DrawNodeLabels(t, 0, 1);
    // As after a screen pass: the polylines switch turns over.
    if (MapOptionFlags(20) != 0) MapOptionFlags(20) = ~MapOptionFlags(20);
    if (StatisticsShown()) PrintCaptionAt(t, cornerX, cornerY);
    PrintLinesBelowFrame(t, v, o);
    if (StatisticsShown()) PrintCaptionAt(t, v.xmin + 0.5, v.ymax - 0.5);
    t.DrawWidth = 1;
    t.FontSize = MapFontSize > 0 ? MapFontSize : 8;
    t.FontName = printerFont;
    t.FontBold = printerBold;
    return page;
}

std::chrono::milliseconds MapPrintProgressAfter{500};

namespace {

// A print's progress in the status bar, as a calculation shows its own: once the print has
// taken a moment (MapPrintProgressAfter), the share of the elements drawn, with Stop (and Escape, File > Exit
// and the close box asking) while the windows repaint.
class PrintProgress {
public:
    explicit PrintProgress(int32_t copies) : copies_(std::max(1, copies)) {}
    ~PrintProgress() {
        AtEnd([this] { End(); });
    }
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    void Copy(int32_t copy) { copy_ = copy; }
    bool Step(int64_t done, int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (!input_) {
            if (now - start_ < MapPrintProgressAfter) return true;
            input_.emplace(LongTaskWays{[this] { stopped_ = true; }, 2426, true, 2087});
            SetProgressVisible(true, Str(2088));
        } else if (now - shown_ < std::chrono::milliseconds(100)) {
            return !stopped_;
        }
        shown_ = now;
        const int64_t all = std::max<int64_t>(1, total * copies_), at = total * (copy_ - 1) + done;
        Ui().ShowStatusText(Str(2088), 0);
        Ui().ShowProgress(true, int32_t(std::min<int64_t>(100, at * 100 / all)));
        LongTaskInput::LetWindowsPaint();
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }
    // The page drawn, the document is written in one go that nothing can interrupt: said,
    // with Stop gone, rather than a bar standing still beside a Stop that does nothing.
    void Finishing() {
        if (!input_) return;
        input_.reset();
        finishing_ = true;
        Ui().ShowStatusText(Str(2978), 0);
        Ui().ShowProgress(true, 100);
        LongTaskInput::LetWindowsPaint();
    }
    void End() {
        if (!input_ && !finishing_) return;
        input_.reset();
        finishing_ = false;
        SetProgressVisible(false, "");
        SetStatusText(Str(1440), 0);
    }

private:
    const int32_t copies_;
    int32_t copy_ = 1;
    bool stopped_ = false, finishing_ = false;
    std::optional<LongTaskInput> input_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

}  // namespace

bool PrintMap(MapForm& form, const MapPageOptions& options, int32_t copies) {
    form.Map->setCursor(Qt::WaitCursor);
    PrinterPort& printer = PrinterPort::Current();
    PrintProgress progress(copies);
    MapPageOptions page = options;
    page.progress = [&progress](int64_t done, int64_t total) { return progress.Step(done, total); };
    bool ok = true;
    try {
        PrintPage g;
        const double w = printer.PrintableWidthInches(), h = printer.PrintableHeightInches();
        if (!ComputePrintPage(form.View.view, w, h, options.marginLeft, options.marginRight,
                              options.marginTop, options.marginBottom, options.aspect, g))
            throw std::domain_error("no room between the margins");
        QPainter* painter = printer.BeginDoc();
        // Cancelling the PDF file name prints nothing and is no failure.
        if (!painter && printer.BeginCancelled()) {
            form.ShowArmedPointer();
            return false;
        }
        if (!painter) throw std::runtime_error("the printer did not start");
        // The copies are pages of one document: a PDF file is asked for once and holds them all.
        for (int32_t copy = 1; copy <= std::max(1, copies) && !progress.Stopped(); ++copy) {
            if (copy > 1 && !printer.NewPage()) throw std::runtime_error("the printer did not take the page");
            progress.Copy(copy);
            DrawTarget t(*painter, true);
            form.LastPrintedPage = DrawMapPage(form, t, w, h, page);
        }
        if (progress.Stopped()) {
            // Stopped: the document is abandoned, a PDF file begun removed.
            ok = false;
            printer.KillDoc();
            progress.End();
            if (!LongTaskInput::StoppedForExit())
                MsgBox(Str(2089), vbOKOnly | vbInformation, AppObject().Name);
        } else {
            progress.Finishing();
            if (!printer.EndDoc()) throw std::runtime_error("the printer did not take the page");
        }
    } catch (const std::exception&) {
        ok = false;
        printer.KillDoc();
        progress.End();
        MsgBox("Cannot print to " + printer.DeviceName() + ".", vbExclamation, "Error printing");
    }
    progress.End();
    form.ShowArmedPointer();
    return ok;
}

void PrintButton_Click(MapForm& form) {
    // The printer settings run a loop of their own: the map is found again after them.
    const QPointer<MapForm> map(&form);
    try {
        EnsurePrinterSettings(&form, FormatTimeLabel());
        MapPageOptions options;
        std::array<float, 5> margins{};
        const bool chosen = SetPrintOptions(true, options.header, margins);
        if (!map) return;
        if (chosen) {
            form.repaint();
            options.marginLeft = margins[1];
            options.marginRight = margins[2];
            options.marginTop = margins[3];
            options.marginBottom = margins[4];
            options.aspect = MapAspectRatio;
            options.colour = PrinterSettings->ColorMode;
            options.withText = PrinterSettings->WithTextValue;
            // As a graph's or a table's printout names it: the file read and its time then.
            if (AppObject().Status == 2) options.runLine = ResultsRunLine();
            if (MDIMain* main = MainWindow())
                if (QAction* contour = main->Item("mnuViewContour"))
                    options.showContours = contour->isChecked();
            PrintMap(form, options, PrinterSettings->Copies);
        }
        for (int32_t i = 0; i <= 9; ++i) PrintTextLines(i) = std::string(80, '\0');
        UnloadPageForm();
    } catch (const std::exception& e) {
        // What went wrong goes with it.
        MsgBox(std::string("There was a problem printing to your printer...") + "\r\n" + e.what(),
               vbExclamation, AppObject().Name);
    }
}

}  // namespace pelmo
