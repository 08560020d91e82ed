// Planar vectors of single-precision floats: as values for the simulation's inner loops and as
// heap records that the operations make and the caller releases with FreeVec2.
#pragma once

#include <cmath>

// Angles are kept in degrees; the trigonometry of double precision takes radians.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct Vec2 {
    float x;
    float y;
};

// The arithmetic of every vector operation, written once. The heap operations below apply
// these to their records and the simulation applies them to values, so both give the same bits.
// Every sum, difference and product is rounded to single precision.

// The vector from a to b.
inline Vec2 Vec2Diff(Vec2 a, Vec2 b) { return Vec2{b.x - a.x, b.y - a.y}; }
inline Vec2 Vec2Sum(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
inline Vec2 Vec2Scaled(Vec2 v, float k) { return Vec2{v.x * k, v.y * k}; }
inline float Vec2Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline bool Vec2IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A vector of length 0 comes back unchanged, so a zero vector is never divided by zero.
inline Vec2 Vec2Normalized(Vec2 v) {
    const float length = Vec2Length(v);
    if (length == 0) return v;
    return Vec2Scaled(v, 1.0f / length);
}

// (angle in degrees counter-clockwise from +x, length), from the half-angle form
// tan(angle / 2) = y / (length + x). That form has no value where length + x is 0, so:
// a vector of length 0 gives (0, 0), and one along -x gives the angle 180.
Vec2 Vec2Polar(Vec2 v);
// The inverse of Vec2Polar: p holds (angle in degrees, length).
Vec2 Vec2Cartesian(Vec2 p);

// Heap records. When memory runs out the operations that make a vector return none (nullptr);
// every operation accepts none in place of a vector: those that make one return none again,
// LengthVec2 gives NaN, and ScaleVec2, NormalizeVec2 and FreeVec2 do nothing.
Vec2* MakeVec2(float x, float y);
// The vector from a to b, that is b - a.
Vec2* DiffVec2(const Vec2* a, const Vec2* b);
Vec2* AddVec2(const Vec2* a, const Vec2* b);
// Scales v in place and returns it.
Vec2* ScaleVec2(Vec2* v, float k);
float LengthVec2(const Vec2* v);
// In place; a vector of length 0 is left as it is.
void NormalizeVec2(Vec2* v);
Vec2* Vec2ToPolar(const Vec2* v);
Vec2* PolarToVec2(const Vec2* p);
// Zeroes the components, then releases the record.
void FreeVec2(Vec2* v);
