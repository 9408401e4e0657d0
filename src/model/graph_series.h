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

// What the point and series collections share: items in the order they were added,
// positions from 1, keys compared without regard to case.
template <class T>
class GraphCollection {
public:
    // By position, or by key (trimmed first); nothing (silently) when there is none.
    std::shared_ptr<T> Item(int32_t position) const {
        return position >= 1 && position <= items_.Count() ? items_.Item(position) : nullptr;
    }
    std::shared_ptr<T> Item(const std::string& key) const {
        const std::string k = TrimKey(key);
        return items_.Exists(k) ? items_.Item(k) : nullptr;
    }
    int32_t Count() const { return items_.Count(); }
    // Throws std::out_of_range for a position or key that does not exist.
    void Remove(int32_t position) { items_.Remove(position); }
    void Remove(const std::string& key) { items_.Remove(TrimKey(key)); }
    void RemoveAll() { items_.Clear(); }
    // Every item in order.
    std::vector<std::shared_ptr<T>> Items() const {
        std::vector<std::shared_ptr<T>> all;
        all.reserve(std::size_t(items_.Count()));
        items_.ForEach([&all](const std::shared_ptr<T>& item) { all.push_back(item); });
        return all;
    }

protected:
    static std::string TrimKey(const std::string& key);
    KeyedCollection<std::shared_ptr<T>> items_;
};

// The points of one series. Points have no keys: an index given as text finds nothing.
class ColGraphPoints : public GraphCollection<CGraphPoint> {
public:
    // Appends a new point and returns it; on an error a message is shown and nothing is added.
    std::shared_ptr<CGraphPoint> add(double x, double y, const std::string& label = "");
};

class CGraphSeries {
public:
    // Never none: a series without a collection makes a new, empty one first.
    ColGraphPoints& Points();
    // KEEP-UNUSED: tests set up a series' points with it.
    void SetPoints(std::shared_ptr<ColGraphPoints> points) { points_ = std::move(points); }

private:
    std::shared_ptr<ColGraphPoints> points_;
};

// The series of one chart; a series added with a label has it as its key.
class ColGraphSeries : public GraphCollection<CGraphSeries> {
public:
    // A new series; a label that is already a key shows "The following graph serie already
    // exists: " with the label and adds nothing (the result is then no series).
    std::shared_ptr<CGraphSeries> add(const std::string& label = "");

    // Whether the chart marks the points of its first series.
    bool ShowMarkers() const { return showMarkers_; }
    // KEEP-UNUSED: tests set up point markers with it.
    void SetShowMarkers(bool show) { showMarkers_ = show; }

private:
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
