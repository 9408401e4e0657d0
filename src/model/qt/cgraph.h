#pragma once
// The chart object model: puts series of points (model/graph_series.h) on a chart control
// with axis titles, a header and a border. The curve and pattern editors give it their chart,
// fill its series and call Draw.
#include <cstdint>
#include <memory>
#include <string>

#include "model/graph_series.h"

namespace pelmo {

class ChartControl;

class CGraph {
public:
    CGraph();

    // The chart that Draw fills (not owned).
    void SetContainer(ChartControl* chart) { container_ = chart; }

    // Never none: a graph without a collection makes a new one first.
    ColGraphSeries& Series();
    // Stores the collection and gives the chart that many series. Needs the container.
    void SetSeries(std::shared_ptr<ColGraphSeries> series);

    CGraphAxis& AxisX() { return *axisX_; }
    CGraphAxis& AxisY() { return *axisY_; }

    std::string DataFile;     // stored only
    bool ShowLegend = false;  // stored only
    int32_t SeriesType = 0;   // stored only
    int32_t GraphType = 0;    // the chart type Draw gives the chart

    // An empty title hides the chart's header; another shows it with the text. Needs the container.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    // Gives the chart its frame, whatever the value. Needs the container.
    void SetShowBorder(bool show);

    // Hands every series and point, the markers and the axis titles to the chart and draws
    // it. Without a container std::logic_error.
    void Draw();
    // The chart's picture to the clipboard.
    void CopyToClipboard();

private:
    ChartControl& Chart() const;

    ChartControl* container_ = nullptr;
    std::shared_ptr<ColGraphSeries> series_;
    std::shared_ptr<CGraphAxis> axisX_, axisY_;
    std::string title_;
};

}  // namespace pelmo
