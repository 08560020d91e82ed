// The edge of an obstacle's rectangle nearest to a point, found by sampling its outline.
#pragma once

#include "world/obstaculo.h"
#include "world/vec2.h"

// World units between the samples of an edge. The nearest-edge scans step in float and the
// pushing samples in double: both walks end because this step moves a float coordinate along any
// edge the scans return.
constexpr double kEdgeSampleSpacing = 0.1;

constexpr char kAxisX = 'x';  // a horizontal edge: from (lo, fixed) to (hi, fixed)
constexpr char kAxisY = 'y';  // a vertical edge: from (fixed, lo) to (fixed, hi)

// One whole edge of a rectangle: lo and hi are the rectangle's full extent along the axis.
struct EdgeSpan {
    float lo;
    float hi;
    float fixed;  // the coordinate that is the same all along the edge
    char axis;    // kAxisX or kAxisY
};

// The point of the edge at coordinate t along its axis.
inline Vec2 EdgeSample(const EdgeSpan& edge, float t) {
    return edge.axis == kAxisX ? Vec2{t, edge.fixed} : Vec2{edge.fixed, t};
}

// The bounds of three corner coordinates where two of them may be equal: if a differs from b
// the larger (smaller) of the two, otherwise the larger (smaller) of a and c.
float SpanMax(float a, float b, float c);
float SpanMin(float a, float b, float c);

// The edge holding the sample nearest to the point; on equal distances the sample visited first
// wins. When no sample is nearer than 1,000,000, when a coordinate is not a number, or when the
// rectangle lies so far out that a step of 0.1 no longer moves a float along an edge, the
// result is an edge with lo equal to hi, which pushes nothing. Any other result can be walked
// from lo to hi in steps of 0.1.
EdgeSpan FindNearestEdge(Vec2 point, const Obstaculo& obstaculo);

// The heap form: a new record for the caller to release with FreeEdgeSpan. When memory runs
// out, or either argument is missing, it returns none (nullptr).
EdgeSpan* NearestEdge(const Vec2* point, const Obstaculo* obstaculo);
void FreeEdgeSpan(EdgeSpan* edge);
