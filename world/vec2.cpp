#include "world/vec2.h"

#include <new>

constexpr float kPi = 3.1415927f;              // single precision, as the angles are computed
constexpr float kDegreesPerHalfTurn = 180.0f;  // degrees

// The arctangent in double, rounded to float. The single-precision arctangents of the desktop's
// and the browser's C libraries round differently, but these values agree for every float: so
// agents face the same way in both. They differ from the desktop's single-precision arctangent
// in about one argument in two hundred, by one unit in the last place.
static float HalfAngleOf(float q) { return static_cast<float>(std::atan(static_cast<double>(q))); }

Vec2 Vec2Polar(Vec2 v) {
    const float r = Vec2Length(v);
    if (r == 0) return Vec2{0, 0};
    if (v.y == 0 && v.x < 0) return Vec2{kDegreesPerHalfTurn, r};
    const float q = (v.y / r) / (v.x / r + 1);
    return Vec2{2 * HalfAngleOf(q) * kDegreesPerHalfTurn / kPi, r};
}

Vec2 Vec2Cartesian(Vec2 p) {
    const float radians = p.x * kPi / kDegreesPerHalfTurn;
    return Vec2{p.y * std::cos(radians), p.y * std::sin(radians)};
}

static Vec2* NewVec2(Vec2 value) { return new (std::nothrow) Vec2(value); }

Vec2* MakeVec2(float x, float y) { return NewVec2(Vec2{x, y}); }

Vec2* DiffVec2(const Vec2* a, const Vec2* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    return NewVec2(Vec2Diff(*a, *b));
}

Vec2* AddVec2(const Vec2* a, const Vec2* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    return NewVec2(Vec2Sum(*a, *b));
}

Vec2* ScaleVec2(Vec2* v, float k) {
    if (v != nullptr) *v = Vec2Scaled(*v, k);
    return v;
}

float LengthVec2(const Vec2* v) { return v == nullptr ? std::nanf("") : Vec2Length(*v); }

void NormalizeVec2(Vec2* v) {
    if (v != nullptr) *v = Vec2Normalized(*v);
}

Vec2* Vec2ToPolar(const Vec2* v) { return v == nullptr ? nullptr : NewVec2(Vec2Polar(*v)); }

Vec2* PolarToVec2(const Vec2* p) { return p == nullptr ? nullptr : NewVec2(Vec2Cartesian(*p)); }

void FreeVec2(Vec2* v) {
    if (v == nullptr) return;
    *v = Vec2{0, 0};
    delete v;
}
