#pragma once
// The graphs' drawing surface over a QPainter: an image shown on the screen (96 dots per
// inch, one line width unit a pixel) or the page of the printer (its own resolution, one line
// width unit 1/600 inch).
#include <QPainter>

#include "graphs/plot_target.h"

class QImage;

namespace pelmo {

class PainterPlotTarget : public PlotTarget {
public:
    // Draws on the image (which gets 96 dots per inch).
    explicit PainterPlotTarget(QImage& image);
    // Draws with a painter already begun on a printer page.
    explicit PainterPlotTarget(QPainter& printerPainter);
    ~PainterPlotTarget() override;
    PainterPlotTarget(const PainterPlotTarget&) = delete;
    PainterPlotTarget& operator=(const PainterPlotTarget&) = delete;

    double WidthTwips() const override { return widthTwips_; }
    double HeightTwips() const override { return heightTwips_; }
    bool IsPrinter() const override { return printer_; }

protected:
    void DeviceLine(double x1, double y1, double x2, double y2, int32_t color, int32_t style,
                    int32_t width) override;
    void DeviceFill(double x1, double y1, double x2, double y2, int32_t color) override;
    void DeviceText(double x, double y, const std::string& text, const PlotFont& font,
                    int32_t color) override;
    void DeviceClear(int32_t color) override;
    double DeviceTextWidth(const std::string& text, const PlotFont& font) override;
    double DeviceTextHeight(const PlotFont& font) override;

private:
    QPointF Pixel(double x, double y) const;
    QFont FontOf(const PlotFont& font) const;

    QPainter own_;
    QPainter& painter_;
    bool printer_;
    double dpiX_ = 96, dpiY_ = 96;
    double widthTwips_ = 0, heightTwips_ = 0;
};

}  // namespace pelmo
