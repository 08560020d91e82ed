// The camera's two matrices, the perspective and the look-at, as GL's utility library defines
// them, computed without a GL context: the page's drawer multiplies them in itself, since WebGL
// has neither that library nor a matrix stack, and the tests check their entries.
#pragma once

#include <array>
#include <cmath>

#include "world/vec2.h"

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

// Column-major, as glMultMatrixd takes it: gluPerspective's matrix, which takes the frustum seen
// from the origin down the negative z axis, `fovYDegrees` from its bottom to its top and `aspect`
// times as wide as tall, between the planes `zNear` and `zFar` in front of the eye, onto the cube
// from -1 to 1. In doubles, as that library computes it.
inline std::array<double, 16> PerspectiveMatrix(double fovYDegrees, double aspect, double zNear,
                                                double zFar) {
    const double f = 1 / std::tan(fovYDegrees / 2 * kRadiansPerDegree);
    const double nearMinusFar = zNear - zFar;
    const double scaleZ = (zFar + zNear) / nearMinusFar;
    const double moveZ = 2 * zFar * zNear / nearMinusFar;
    return {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, scaleZ, -1, 0, 0, moveZ, 0};
}
