#include "sim/edge.h"

#include <new>

constexpr float kSampleStep = static_cast<float>(kEdgeSampleSpacing);  // world units
constexpr float kFarther = 1000000.0f;        // world units, beyond any distance in a scene
constexpr EdgeSpan kNoEdge{0, 0, 0, kAxisX};  // lo equals hi: pushes nothing

float SpanMax(float a, float b, float c) {
    if (a != b) return a > b ? a : b;
    return a > c ? a : c;
}

float SpanMin(float a, float b, float c) {
    if (a != b) return a < b ? a : b;
    return a < c ? a : c;
}

namespace {

struct NearestSoFar {
    float distance;
    EdgeSpan edge;
};

// Visits the samples of one edge from `first` by `step` while the running coordinate has not
// passed `last`, keeping the nearest in `nearest`. Returns false if a step leaves the
// coordinate as it was: the walk would never end.
bool ScanEdge(Vec2 point, const EdgeSpan& edge, float first, float step, float last,
              NearestSoFar* nearest) {
    for (float t = first; step > 0 ? t <= last : t >= last;) {
        const float distance = Vec2Length(Vec2Diff(EdgeSample(edge, t), point));
        if (distance < nearest->distance) *nearest = NearestSoFar{distance, edge};
        const float next = t + step;
        if (next == t) return false;
        t = next;
    }
    return true;
}

}  // namespace

EdgeSpan FindNearestEdge(Vec2 point, const Obstaculo& o) {
    const float xMax = SpanMax(o.x0, o.x1, o.x3);
    const float xMin = SpanMin(o.x0, o.x1, o.x3);
    const float yMax = SpanMax(o.y0, o.y1, o.y3);
    const float yMin = SpanMin(o.y0, o.y1, o.y3);
    const EdgeSpan top{xMin, xMax, yMax, kAxisX};
    const EdgeSpan right{yMin, yMax, xMax, kAxisY};
    const EdgeSpan bottom{xMin, xMax, yMin, kAxisX};
    const EdgeSpan left{yMin, yMax, xMin, kAxisY};

    // One clockwise walk from the top-left corner.
    NearestSoFar nearest{kFarther, kNoEdge};
    const bool ended = ScanEdge(point, top, xMin, kSampleStep, xMax, &nearest) &&
                       ScanEdge(point, right, yMax, -kSampleStep, yMin, &nearest) &&
                       ScanEdge(point, bottom, xMax, -kSampleStep, xMin, &nearest) &&
                       ScanEdge(point, left, yMin, kSampleStep, yMax, &nearest);
    return ended ? nearest.edge : kNoEdge;
}

EdgeSpan* NearestEdge(const Vec2* point, const Obstaculo* obstaculo) {
    if (point == nullptr || obstaculo == nullptr) return nullptr;
    return new (std::nothrow) EdgeSpan(FindNearestEdge(*point, *obstaculo));
}

void FreeEdgeSpan(EdgeSpan* edge) { delete edge; }
