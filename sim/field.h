// The lengths of the potential field's terms at a distance d: each computed in double from the
// distance and rounded to float, exactly as (float)(gain * pow(d, e)) gives it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kGoalGain = 0.01f;    // world units per frame at distance 1 from the goal
constexpr double kGoalExponent = 1.5;
constexpr float kAgentGain = 4e-7f;   // world units^5 per frame: the push at distance 1
constexpr double kAgentExponent = 4;
constexpr float kEdgeGain = 5e-7f;    // world units^6 per frame: one sample's push at distance 1
constexpr double kEdgeExponent = 5;

// Called once per agent: pow costs nothing worth saving here.
inline float GoalFactor(float d) {
    return static_cast<float>(kGoalGain * std::pow(d, kGoalExponent));
}

// Whether rounding q to float could depend on q's last few bits: q lies within a few units in
// its last place of the midpoint between two floats, or below the normal floats (where the
// rounding drops more bits), or is not a number.
inline bool NearFloatRoundingEdge(double q) {
    constexpr double kSmallestNormalFloat = 0x1p-126;
    constexpr int kDroppedBits = 52 - 23;                  // double mantissa less float mantissa
    constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;
    constexpr uint64_t kMidpoint = uint64_t{1} << (kDroppedBits - 1);
    constexpr uint64_t kGuard = 64;                        // double units in the last place
    if (!(q >= kSmallestNormalFloat)) return true;
    uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    return (bits & kDroppedMask) - (kMidpoint - kGuard) <= 2 * kGuard;
}

// gain / d^4 and gain / d^5 without pow on the common path. The products differ from pow's
// power by at most a few units in the last place of a double, which moves the rounded float
// only when the quotient lies next to a float midpoint: there pow decides.
inline double FourthPower(double d) {
    const double square = d * d;  // exact: a float's square fits in a double
    return square * square;
}
inline double AgentQuotient(float d) { return kAgentGain / FourthPower(d); }

inline float AgentFactor(float d) {
    const double q = AgentQuotient(d);
    if (NearFloatRoundingEdge(q)) return static_cast<float>(kAgentGain / std::pow(d, kAgentExponent));
    return static_cast<float>(q);
}

inline float EdgeFactor(float d) {
    const double q = kEdgeGain / (FourthPower(d) * d);
    if (NearFloatRoundingEdge(q)) return static_cast<float>(kEdgeGain / std::pow(d, kEdgeExponent));
    return static_cast<float>(q);
}
