#include "model/graph_series.h"

#include <stdexcept>

#include "model/conversions.h"
#include "platform/ui_port.h"

namespace pelmo {
namespace {
std::string TrimmedKey(const std::string& key) {
    return CleanString(key, false);
}
}  // namespace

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

std::shared_ptr<CGraphPoint> ColGraphPoints::Item(int32_t position) const {
    if (position < 1 || position > items_.Count()) return nullptr;
    return items_.Item(position);
}

std::shared_ptr<CGraphPoint> ColGraphPoints::Item(const std::string& key) const {
    std::string k = TrimmedKey(key);
    return items_.Exists(k) ? items_.Item(k) : nullptr;
}

void ColGraphPoints::Remove(int32_t position) {
    items_.Remove(position);
}
void ColGraphPoints::Remove(const std::string& key) {
    items_.Remove(TrimmedKey(key));
}

std::vector<std::shared_ptr<CGraphPoint>> ColGraphPoints::Items() const {
    std::vector<std::shared_ptr<CGraphPoint>> all;
    all.reserve(size_t(items_.Count()));
    items_.ForEach([&all](const std::shared_ptr<CGraphPoint>& p) { all.push_back(p); });
    return all;
}

ColGraphPoints& CGraphSeries::Points() {
    if (!points_) points_ = std::make_shared<ColGraphPoints>();
    return *points_;
}

std::shared_ptr<CGraphSeries> ColGraphSeries::add(const std::string& label) {
    try {
        auto series = std::make_shared<CGraphSeries>();
        items_.Add(series, label);
        return series;
    } catch (const std::exception&) {
        MsgBox("The following graph serie already exists: " + label, vbOKOnly);
        return nullptr;
    }
}

std::shared_ptr<CGraphSeries> ColGraphSeries::Item(int32_t position) const {
    if (position < 1 || position > items_.Count()) return nullptr;
    return items_.Item(position);
}

std::shared_ptr<CGraphSeries> ColGraphSeries::Item(const std::string& key) const {
    std::string k = TrimmedKey(key);
    return items_.Exists(k) ? items_.Item(k) : nullptr;
}

void ColGraphSeries::Remove(int32_t position) {
    items_.Remove(position);
}
void ColGraphSeries::Remove(const std::string& key) {
    items_.Remove(TrimmedKey(key));
}

std::vector<std::shared_ptr<CGraphSeries>> ColGraphSeries::Items() const {
    std::vector<std::shared_ptr<CGraphSeries>> all;
    all.reserve(size_t(items_.Count()));
    items_.ForEach([&all](const std::shared_ptr<CGraphSeries>& s) { all.push_back(s); });
    return all;
}

}  // namespace pelmo
