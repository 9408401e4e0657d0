#pragma once
// The data a chart shows: points, series of points and the collection of a chart's series
// with its marker switch, and the settings of one axis. Plain containers that know nothing
// of charts; CGraph (model/qt/cgraph.h) puts them on the chart control.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/keyed_collection.h"

namespace pelmo {

class CGraphPoint {
public:
    std::string Label;
    double x = 0;
    double y = 0;
};

// The points of one series, in the order they were added; positions from 1.
class ColGraphPoints {
public:
    // Appends a new point and returns it; on an error a message is shown and nothing is added.
    std::shared_ptr<CGraphPoint> add(double x, double y, const std::string& label = "");
    // The point at a position; no point (silently) when there is none. Points have no keys:
    // an index given as text (trimmed first) finds nothing.
    std::shared_ptr<CGraphPoint> Item(int32_t position) const;
    std::shared_ptr<CGraphPoint> Item(const std::string& key) const;
    int32_t Count() const { return items_.Count(); }
    // Throws std::out_of_range for a position or key that does not exist.
    void Remove(int32_t position);
    void Remove(const std::string& key);
    void RemoveAll() { items_.Clear(); }
    // Every point in order.
    std::vector<std::shared_ptr<CGraphPoint>> Items() const;

private:
    KeyedCollection<std::shared_ptr<CGraphPoint>> items_;
};

class CGraphSeries {
public:
    // Never none: a series without a collection makes a new, empty one first.
    ColGraphPoints& Points();
    void SetPoints(std::shared_ptr<ColGraphPoints> points) { points_ = std::move(points); }

private:
    std::shared_ptr<ColGraphPoints> points_;
};

// The series of one chart, in the order they were added; a series added with a label has it
// as its key, compared without regard to case.
class ColGraphSeries {
public:
    // A new series; a label that is already a key shows "The following graph serie already
    // exists: " with the label and adds nothing (the result is then no series).
    std::shared_ptr<CGraphSeries> add(const std::string& label = "");
    // By position from 1, or by key (trimmed first); no series when there is none.
    std::shared_ptr<CGraphSeries> Item(int32_t position) const;
    std::shared_ptr<CGraphSeries> Item(const std::string& key) const;
    int32_t Count() const { return items_.Count(); }
    // Throws std::out_of_range for a position or key that does not exist.
    void Remove(int32_t position);
    void Remove(const std::string& key);
    void RemoveAll() { items_.Clear(); }
    std::vector<std::shared_ptr<CGraphSeries>> Items() const;

    // Whether the chart marks the points of its first series.
    bool ShowMarkers() const { return showMarkers_; }
    void SetShowMarkers(bool show) { showMarkers_ = show; }

private:
    KeyedCollection<std::shared_ptr<CGraphSeries>> items_;
    bool showMarkers_ = false;
};

// The settings of one axis: stored for the graph windows, which give them their meaning.
class CGraphAxis {
public:
    std::string Title;
    bool AutomaticScale = false;
    double Interval = 0;
    double Min = 0;
    double Max = 0;
    std::string NumberFormat;
    bool ShowGrid = false;
    int32_t AxisType = 0;
};

}  // namespace pelmo
