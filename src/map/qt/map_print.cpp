#include "map/qt/map_print.h"

#include <QAction>
#include <QPushButton>
#include <array>
#include <cmath>
#include <stdexcept>

#include "calc/results_readers.h"
#include "calc/results_times.h"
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
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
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
        for (int32_t i = 0; i <= 9; ++i) {
            NodeLegendColors(i) = node_[std::size_t(i)];
            LinkLegendColors(i) = link_[std::size_t(i)];
        }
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

// The steps both printed legends share; `swatch` draws colour index k at the write position.
template <class Swatch>
void PrintLegend(MapForm& form, DrawTarget& t, double s, int index, const std::string& title, double swatchDx,
                 float (*limit)(int32_t), Swatch swatch) {
    t.FontName = "Arial";
    t.FontSize = 8;
    t.FontBold = false;
    const double h = std::fabs(t.TextHeight("I"));
    const double e = h / 8, q = h / (4 * s), w1 = h / s;
    const QWidget* box = form.LegendBoxes[std::size_t(index)];
    double left = 0, top = 0;
    form.MapPointOf(QPointF(box->x(), box->y()), left, top);
    const double x0 = left + 2 * q, y0 = top - 2 * q;
    t.CurrentX = x0;
    t.CurrentY = y0;
    t.ForeColor = kBlack;
    t.Print(ToQ(title));
    double w = std::max(0.0, t.TextWidth(ToQ(title)));
    t.CurrentY -= e;
    t.FillSolid = true;
    for (int32_t k = 9; k >= 1; --k) {
        t.CurrentX = x0 + swatchDx * q;
        t.CurrentY -= e;
        swatch(k, q, w1);
        t.CurrentX = x0 + w1 + q;
        t.CurrentY -= e;
        const QString label = ToQ(LegendLimitText(limit(k)));
        t.ForeColor = kBlack;
        t.Print(label);
        w = std::max(w, t.TextWidth(label) + w1);
    }
    w = std::max(w, 3 * w1);
    t.CurrentX = x0 + swatchDx * q;
    t.CurrentY -= e;
    swatch(0, q, w1);
    t.FillSolid = false;
    const double yb = t.CurrentY;
    const double height = (top - yb) + 4 * e;
    t.Box(left + q, top - q, left + q + w + w1, top - q - height, kBlack);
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

void PrintNodeLegend(MapForm& form, DrawTarget& t, double scale) {
    const std::string title = WithUnit(NodeLegendTitleId(), UnitOf(UnitLabels, NodeMapParameter));
    PrintLegend(form, t, scale, 0, title, 1, NodeLimit, [&t](int32_t k, double q, double) {
        t.FillColor = NodeLegendColors(k);
        t.Circle(t.CurrentX, t.CurrentY, q, kBlack);
    });
}

void PrintLinkLegend(MapForm& form, DrawTarget& t, double scale) {
    const bool followsNode = LinkParamChoice >= 21 && LinkParamChoice <= 23;
    const std::string unit =
        followsNode ? UnitOf(UnitLabels, NodeMapParameter) : UnitOf(LinkUnitLabels, LinkMapParameter);
    const std::string title = WithUnit(PrintedLinkTitleId(), unit);
    PrintLegend(form, t, scale, 1, title, 0, LinkLimit, [&t](int32_t k, double q, double w1) {
        const int32_t c = LinkLegendColors(k);
        t.FillColor = c;
        t.Box(t.CurrentX, t.CurrentY, t.CurrentX + w1, t.CurrentY - q, c);
    });
}

void DrawMapPage(MapForm& form, DrawTarget& t, double widthInches, double heightInches,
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
    const bool results = AppObject().Status == 2;
    if (results) DrawStep([&] { ReadLinkStatus(CurrentStep, LinkStatus); });
    DrawStep([&] { MapQualityParameter(); });
    const int32_t savedNodeParameter = NodeMapParameter;
    const int32_t grey = GreyLegendColors(6);
    for (int32_t i = 1; i <= LinkCount; ++i) {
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
    for (int32_t i = first; i <= NodeCount; ++i) {
        DrawStep([&] {
            if (IsPointOutsideView(v, NodeX(i), NodeY(i))) return;
            if (HiddenByName(NodeNames(i))) return;
            const bool greyNode = LinkParamChoice == 13 && (!project || NodeParamChoice == 8);
            const int32_t color =
                greyNode ? grey : ColorElements(i, NodeParamChoice == 8 ? &firstLinks : nullptr);
            r.DrawNode(t, i, color);
        });
    }
    if (LinkSymbolSize >= 1) {
        for (int32_t i = 1; i <= LinkCount; ++i)
            if (LinkKinds(i) != kLinkPipe) DrawStep([&] { r.DrawLinkSymbol(t, i); });
        for (int32_t i = 1; i <= LinkCount; ++i)
            if (LinkStatus.InRange(i) && LinkStatus(i) == kStatusClosed)
                DrawStep([&] { r.DrawLinkStatusMarks(t, i); });
    }
    if (!form.LegendBoxes[0]->isHidden()) PrintNodeLegend(form, t, 1.0);
    if (!form.LegendBoxes[1]->isHidden()) PrintLinkLegend(form, t, 1.0);
    r.DrawScaleBarAndTime(t);
    if (AppObject().Status != 0 && DataPointsLoaded) r.DrawDataFilePoints(t);
    t.FontName = ToQ(MapFontName);
    t.FontSize = MapFontSize;
    r.DrawLinkLabels(t, 0, 1);
    r.DrawNodeLabels(t, 0, 1);
    // As after a screen pass: the polylines switch turns over.
    if (MapOptionFlags(20) != 0) MapOptionFlags(20) = ~MapOptionFlags(20);
    if (StatisticsShown()) PrintCaptionAt(t, cornerX, cornerY);
    t.FontSize = 10;
    t.ForeColor = kBlack;
    t.CurrentY = v.ymin - std::fabs(t.TextHeight("T"));
    if (o.withText) {
        for (int32_t i = 0; i <= 9; ++i) {
            t.CurrentX = v.xmin;
            const std::string line(PrintTextLines(i).str());
            t.Print(ToQ(line.substr(0, line.find('\0'))));
        }
    }
    if (StatisticsShown()) PrintCaptionAt(t, v.xmin + 0.5, v.ymax - 0.5);
    t.DrawWidth = 1;
    t.FontSize = MapFontSize > 0 ? MapFontSize : 8;
    t.FontName = printerFont;
    t.FontBold = printerBold;
}

bool PrintMap(MapForm& form, const MapPageOptions& options) {
    form.Map->setCursor(Qt::WaitCursor);
    PrinterPort& printer = PrinterPort::Current();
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
            form.Map->unsetCursor();
            return false;
        }
        if (!painter) throw std::runtime_error("the printer did not start");
        {
            DrawTarget t(*painter, true);
            DrawMapPage(form, t, w, h, options);
        }
        if (!printer.EndDoc()) throw std::runtime_error("the printer did not take the page");
    } catch (const std::exception&) {
        ok = false;
        printer.KillDoc();
        MsgBox("Cannot print to " + printer.DeviceName() + ".", vbExclamation, "Error printing");
    }
    form.Map->unsetCursor();
    return ok;
}

void PrintButton_Click(MapForm& form) {
    try {
        if (!PrinterSettings) {
            PrinterPort& port = PrinterPort::Current();
            PrinterFacts facts;
            facts.installed = true;
            facts.deviceName = port.DeviceName();
            facts.colorMode = port.ColorMode();
            facts.copies = port.Copies();
            facts.orientation = port.Orientation();
            CreatePrinterSettings(facts, AppObject().Status == 2 ? FormatTimeLabel() : std::string());
            // The print options live as long as the map window; printer.cfg keeps them.
            QObject::connect(&form, &QObject::destroyed, [] { ReleasePrinterSettings(); });
        }
        MapPageOptions options;
        std::array<float, 5> margins{};
        if (SetPrintOptions(true, options.header, margins)) {
            form.repaint();
            options.marginLeft = margins[1];
            options.marginRight = margins[2];
            options.marginTop = margins[3];
            options.marginBottom = margins[4];
            options.aspect = MapAspectRatio;
            options.colour = PrinterSettings->ColorMode;
            options.withText = PrinterSettings->WithTextValue;
            if (MDIMain* main = MainWindow())
                if (QAction* contour = main->Item("mnuViewContour"))
                    options.showContours = contour->isChecked();
            const int32_t copies = PrinterSettings->Copies;
            for (int32_t copy = 1; copy <= copies; ++copy)
                if (!PrintMap(form, options) && PrinterPort::Current().BeginCancelled()) break;
        }
        for (int32_t i = 0; i <= 9; ++i) PrintTextLines(i) = std::string(80, '\0');
        UnloadPageForm();
    } catch (const std::exception&) {
        MsgBox("There was a problem printing to your printer...", vbExclamation, AppObject().Name);
    }
}

}  // namespace pelmo
