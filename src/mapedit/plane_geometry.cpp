/*
 * Computes signed angles, tests whether a point lies in a polygon and finds the new node positions
 * for the pipe toolkit. PointInPolygon sums VectorAngle over the edges, which in turn feeds a
 * cross and a dot product to Atan2.
 */
#include "mapedit/plane_geometry.h"

#include <cmath>

namespace pelmo {
namespace {

constexpr double kPi = 3.141592654;

}  // namespace

float Atan2(float y, float x) {
    float t;
    if (std::fabs(x) < 1E-4f)
        t = float(kPi / 2);
    else
        t = float(std::fabs(std::atan(double(y / x))));
    // Mirroring at the y axis must precede the sign: (-1, -1) goes from pi / 4 to 3 pi / 4 and
    // then to -3 pi / 4.
    if (x < 0) t = float(kPi - t);
    if (y < 0) t = -t;
    return t;
}

float CrossProduct(float ax, float ay, float ox, float oy, float bx, float by) {
    return (ax - ox) * (by - oy) - (bx - ox) * (ay - oy);
}

float DotProduct(float ax, float ay, float ox, float oy, float bx, float by) {
    return (ax - ox) * (bx - ox) + (ay - oy) * (by - oy);
}

float VectorAngle(float ax, float ay, float ox, float oy, float bx, float by) {
    // Both products carry the factor |OA| |OB|, which cancels in the quotient, so the vectors need
    // no scaling.
    return Atan2(CrossProduct(ax, ay, ox, oy, bx, by), DotProduct(ax, ay, ox, oy, bx, by));
}

bool PointInPolygon(float x, float y, int32_t count, const std::vector<MapPoint>& points) {
    // Vertices start at 1, so count vertices need count + 1 entries.
    if (count < 1 || int32_t(points.size()) <= count) return false;
    const MapPoint& last = points[std::size_t(count)];
    const MapPoint& first = points[1];
    float sum = VectorAngle(last.X, last.Y, x, y, first.X, first.Y);
    for (int32_t i = 1; i < count; ++i) {
        const MapPoint& a = points[std::size_t(i)];
        const MapPoint& b = points[std::size_t(i + 1)];
        sum = sum + VectorAngle(a.X, a.Y, x, y, b.X, b.Y);
    }
    // The centre of a square sees four angles of pi / 2, together 2 pi; the magnitude makes the
    // drawing direction irrelevant.
    return std::fabs(sum) > 1E-6f;
}

bool PipeGeometryPoint(int32_t mode, MapPoint f, MapPoint s, MapPoint g, float lr, float lq,
                       MapPoint& moved) {
    switch (mode) {
        case kPipeInline:
        case kPipePerpendicular: {
            if (!(lr > 0)) return false;
            // Divided by half the length, this vector has length 2, so lq times it spans the whole
            // pipe. With F (0, 0), S (10, 0), lr 5 and lq 3, inline gives (16, 0).
            const float ux = (f.X - s.X) / lr, uy = (f.Y - s.Y) / lr;
            if (mode == kPipeInline) {
                moved = {s.X - lq * ux, s.Y - lq * uy};
                return true;
            }
            moved = {s.X + lq * -uy, s.Y + lq * ux};
            // Already there: the other side.
            if (std::fabs(moved.X - g.X) < 1E-4f && std::fabs(moved.Y - g.Y) < 1E-4f)
                moved = {s.X + lq * uy, s.Y + lq * -ux};
            return true;
        }
        case kNodeInline: {
            const float dfg =
                float(std::sqrt(double(g.X - f.X) * (g.X - f.X) + double(g.Y - f.Y) * (g.Y - f.Y)));
            const float dfs =
                float(std::sqrt(double(s.X - f.X) * (s.X - f.X) + double(s.Y - f.Y) * (s.Y - f.Y)));
            const float dsg =
                float(std::sqrt(double(g.X - s.X) * (g.X - s.X) + double(g.Y - s.Y) * (g.Y - s.Y)));
            if (!(dfg > 0)) return false;
            // The distance from G to the foot, by the law of cosines. F (0, 0), G (10, 0), S (4,
            // 3) give t = 6, k = 0.4 and the foot (4, 0).
            const float t = float((double(dfg) * dfg + double(dsg) * dsg - double(dfs) * dfs) / (2.0 * dfg));
            const double k = (double(dfg) - t) / dfg;
            moved = {float(f.X + k * (g.X - f.X)), float(f.Y + k * (g.Y - f.Y))};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pelmo
