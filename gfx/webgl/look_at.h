// The camera matrix of a look-at, as GL's utility library defines it, computed without a GL
// context: the browser build multiplies it in itself, and the tests check its entries.
#pragma once

#include <array>
#include <cmath>

struct Vec3d {
    double x, y, z;
};

inline Vec3d Cross(Vec3d a, Vec3d b) {
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3d Normalized(Vec3d v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0) return v;
    return Vec3d{v.x / length, v.y / length, v.z / length};
}

inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Column-major, as glMultMatrixf takes it: the rotation whose rows are side, up and the reversed
// forward direction, followed by the move of the eye to the origin.
inline std::array<float, 16> LookAtMatrix(Vec3d eye, Vec3d centre, Vec3d up) {
    const Vec3d forward = Normalized(Vec3d{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
    const Vec3d side = Normalized(Cross(forward, up));
    const Vec3d trueUp = Cross(side, forward);
    const auto f = [](double v) { return static_cast<float>(v); };
    return {f(side.x),          f(trueUp.x),          f(-forward.x),        0,
            f(side.y),          f(trueUp.y),          f(-forward.y),        0,
            f(side.z),          f(trueUp.z),          f(-forward.z),        0,
            f(-Dot(side, eye)), f(-Dot(trueUp, eye)), f(Dot(forward, eye)), 1};
}
