/*
 * Copies series points, axis titles and the marker setting from the graph's own objects onto a
 * chart that it points to but does not own. SetContainer must come first, because each write to
 * the chart goes through Chart(), which throws without one. Points and axis titles changed later
 * reach the chart at the next Draw.
 */
#include "model/qt/cgraph.h"

#include <stdexcept>

#include "platform/qt/chart_control.h"

namespace pelmo {

CGraph::CGraph()
    : series_(std::make_shared<ColGraphSeries>()),
      axisX_(std::make_shared<CGraphAxis>()),
      axisY_(std::make_shared<CGraphAxis>()) {}

ChartControl& CGraph::Chart() const {
    if (!container_) throw std::logic_error("the graph has no chart");
    return *container_;
}

ColGraphSeries& CGraph::Series() {
    if (!series_) series_ = std::make_shared<ColGraphSeries>();
    return *series_;
}

// KEEP-UNUSED: tests set up a graph's series with it.
void CGraph::SetSeries(std::shared_ptr<ColGraphSeries> series) {
    // Stored before Chart() can throw, so without a container the new collection is kept although
    // the exception goes up.
    series_ = std::move(series);
    Chart().SetNumSeries(series_ ? series_->Count() : 0);
}

// KEEP-UNUSED: tests set up a graph title with it.
void CGraph::SetTitle(const std::string& title) {
    title_ = title;
    Chart().SetHeader(!title.empty(), title);
}

void CGraph::SetShowBorder(bool) {
    ChartControl& chart = Chart();
    chart.SetBorderType(6);
    chart.SetAreaBorder(true);
}

void CGraph::Draw() {
    ChartControl& chart = Chart();
    chart.SetAllowUserChanges(false);
    chart.SetChartType(GraphType);
    ColGraphSeries& all = Series();
    // Without markers only the style changes; the size and colour are read back from the chart and
    // kept.
    if (all.ShowMarkers())
        chart.SetMarker(1, {ChartControl::kMarkerDot, 3, 255});
    else
        chart.SetMarker(1, {ChartControl::kMarkerNone, chart.MarkerOf(1).size, chart.MarkerOf(1).color});
    chart.AxisX().title = axisX_->Title;
    chart.AxisY().title = axisY_->Title;
    chart.AxisY().originPlacement = ChartControl::kOriginZero;

    chart.SetHoldUpdates(true);
    chart.SetNumSeries(all.Count());
    int32_t s = 0;
    // The chart counts from 1: series of 3 and 2 points fill (1,1) to (1,3), then (2,1) and (2,2).
    for (const auto& series : all.Items()) {
        ++s;
        ColGraphPoints& points = series->Points();
        chart.SetNumPoints(s, points.Count());
        int32_t p = 0;
        for (const auto& point : points.Items()) {
            ++p;
            chart.SetX(s, p, point->x);
            chart.SetY(s, p, point->y);
        }
    }
    chart.SetHoldUpdates(false);
}

void CGraph::CopyToClipboard() {
    Chart().CopyToClipboard();
}

}  // namespace pelmo
