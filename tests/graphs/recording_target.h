#pragma once
// A drawing surface that keeps what is drawn on it, in the user coordinates of the moment,
// for the graph tests: lines with their colour, style and width, filled boxes and texts
// with their font. Every character is 100 twips wide and a line of text 200 twips high,
// so that positions computed from text sizes can be checked by hand. Also a printer whose
// documents are such surfaces.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphs/graph_printing.h"
#include "graphs/plot_target.h"

namespace pelmo::test {

class RecordingTarget : public PlotTarget {
public:
    struct LineOp {
        double x1, y1, x2, y2;
        int32_t color, style, width;
    };
    struct TextOp {
        double x, y;
        std::string text;
        PlotFont font;
        int32_t color;
    };
    struct FillOp {
        double x1, y1, x2, y2;
        int32_t color;
    };

    RecordingTarget(double widthTwips = 9000, double heightTwips = 6000, bool printer = false)
        : w_(widthTwips), h_(heightTwips), printer_(printer) {}
    double WidthTwips() const override { return w_; }
    double HeightTwips() const override { return h_; }
    bool IsPrinter() const override { return printer_; }

    std::vector<LineOp> lines;
    std::vector<TextOp> texts;
    std::vector<FillOp> fills;
    std::vector<int32_t> clears;
    double charTwips = 100, lineTwips = 200;

    // The texts drawn with exactly this content.
    std::vector<TextOp> TextsOf(const std::string& text) const {
        std::vector<TextOp> found;
        for (const TextOp& t : texts)
            if (t.text == text) found.push_back(t);
        return found;
    }
    bool HasText(const std::string& text) const { return !TextsOf(text).empty(); }
    std::vector<LineOp> LinesOfColor(int32_t color) const {
        std::vector<LineOp> found;
        for (const LineOp& l : lines)
            if (l.color == color) found.push_back(l);
        return found;
    }
    void Reset() {
        lines.clear();
        texts.clear();
        fills.clear();
        clears.clear();
    }

protected:
    void DeviceLine(double x1, double y1, double x2, double y2, int32_t color, int32_t style,
                    int32_t width) override {
        lines.push_back({x1, y1, x2, y2, color, style, width});
    }
    void DeviceFill(double x1, double y1, double x2, double y2, int32_t color) override {
        fills.push_back({x1, y1, x2, y2, color});
    }
    void DeviceText(double x, double y, const std::string& text, const PlotFont& font,
                    int32_t color) override {
        texts.push_back({x, y, text, font, color});
    }
    void DeviceClear(int32_t color) override { clears.push_back(color); }
    double DeviceTextWidth(const std::string& text, const PlotFont&) override {
        return charTwips * double(text.size());
    }
    double DeviceTextHeight(const PlotFont&) override { return lineTwips; }

private:
    double w_, h_;
    bool printer_;
};

// A printer of recorded pages: every document is a page of its own (A4 in twips).
class RecordingPrinter : public GraphPrinter {
public:
    // Every page, of every document, in turn.
    std::vector<std::unique_ptr<RecordingTarget>> documents;
    int32_t repaints = 0, begun = 0, ended = 0;
    bool refuse = false;

    PlotTarget* BeginDoc() override {
        if (refuse) return nullptr;
        ++begun;
        return NewPage();
    }
    PlotTarget* NewPage() override {
        documents.push_back(std::make_unique<RecordingTarget>(11906, 16838, true));
        return documents.back().get();
    }
    void EndDoc() override { ++ended; }
    void Repaint() override { ++repaints; }
};

}  // namespace pelmo::test
