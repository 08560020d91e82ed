// The fixed camera: a perspective view from straight in front of the scene plane (z = 0), so
// that the square window shows a square of that plane about the origin.
#pragma once

#include <cmath>

#include "world/vec2.h"

constexpr double kFieldOfViewDegrees = 45.0;  // vertical
constexpr double kNearPlane = 1.0;            // world units from the eye
constexpr double kFarPlane = 1000.0;          // world units from the eye
constexpr double kEyeDistance = 5.0;          // world units in front of the scene plane

// Half the side of the square of the scene plane that the window shows: 5 × tan(22.5°), about
// 2.07 world units.
inline double ViewHalfExtent() {
    return kEyeDistance * std::tan(kFieldOfViewDegrees / 2.0 * kRadiansPerDegree);
}
