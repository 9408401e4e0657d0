#pragma once
// Plane geometry of the map's editing tools, without windows: the angle-sum point-in-polygon
// test of the selection polygon (in single precision, as the map's coordinates are kept on
// the screen) and the node positions of the pipe toolkit.
#include <cstdint>
#include <vector>

namespace pelmo {

// A vertex of a digitised polygon or polyline, in map coordinates.
struct MapPoint {
    float X = 0, Y = 0;
    bool operator==(const MapPoint&) const = default;
};

// The angle of the vector (x, y) in (-pi, pi]; |x| below 1E-4 counts as zero (pi / 2 with
// the sign of y), so a zero vector gives pi / 2.
float Atan2(float y, float x);
// (A - O) x (B - O) and (A - O) . (B - O).
float CrossProduct(float ax, float ay, float ox, float oy, float bx, float by);
float DotProduct(float ax, float ay, float ox, float oy, float bx, float by);
// The signed angle at O from the direction O->A to O->B.
float VectorAngle(float ax, float ay, float ox, float oy, float bx, float by);
// Whether (x, y) lies inside the polygon of points[1 .. count] (points[0] is not a vertex):
// the sum of the angles that its edges, the closing edge first, subtend at the point is
// above 1E-6 in magnitude. A point on a vertex counts as inside.
bool PointInPolygon(float x, float y, int32_t count, const std::vector<MapPoint>& points);

// The toolkit's three ways of moving a node of two pipes that share node S; F is the far end
// of the reference pipe, G the far end of the pipe being moved, lr and lq their drawn half
// lengths. Mode 1 puts G on the line F-S beyond S at 2 lq from S; mode 2 puts G at 2 lq from
// S at a right angle to S-F, counter-clockwise first and on the other side when G is there
// already; mode 3 puts S on the line F-G, at the foot of its perpendicular. False (nothing
// to move) for another mode and for geometry that fixes no position: lr 0 in modes 1 and 2,
// F on G in mode 3.
enum : int32_t { kPipeInline = 1, kPipePerpendicular = 2, kNodeInline = 3 };
bool PipeGeometryPoint(int32_t mode, MapPoint f, MapPoint s, MapPoint g, float lr, float lq, MapPoint& moved);

}  // namespace pelmo
