/*
 * Adds points and series to a chart's collections, turning a failed add into a message and a null
 * result that the caller must check.
 */
#include "model/graph_series.h"

#include <stdexcept>

#include "model/conversions.h"
#include "platform/ui_port.h"

namespace pelmo {

template <class T>
std::string GraphCollection<T>::TrimKey(const std::string& key) {
    return CleanString(key, false);
}
// The header's look-ups call TrimKey, whose body is only here, so each item type needs its
// instantiation.
template class GraphCollection<CGraphPoint>;
template class GraphCollection<CGraphSeries>;

std::shared_ptr<CGraphPoint> ColGraphPoints::add(double x, double y, const std::string& label) {
    try {
        auto point = std::make_shared<CGraphPoint>();
        point->x = x;
        point->y = y;
        point->Label = label;
        items_.Add(point);
        return point;
    } catch (const std::exception&) {
        MsgBox("Error in graphpoints: x = " + RegionalNumberText(x) + " , y = " + RegionalNumberText(y),
               vbOKOnly);
        return nullptr;
    }
}

ColGraphPoints& CGraphSeries::Points() {
    if (!points_) points_ = std::make_shared<ColGraphPoints>();
    return *points_;
}

std::shared_ptr<CGraphSeries> ColGraphSeries::add(const std::string& label) {
    try {
        auto series = std::make_shared<CGraphSeries>();
        // A repeated label, case ignored, throws here before anything is stored; an empty one sets
        // no key, so unlabelled series never clash.
        items_.Add(series, label);
        return series;
    } catch (const std::exception&) {
        MsgBox("The following graph serie already exists: " + label, vbOKOnly);
        return nullptr;
    }
}

}  // namespace pelmo
