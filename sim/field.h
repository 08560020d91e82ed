// The lengths of the potential field's terms at a distance d: each computed in double from the
// distance and rounded to float, exactly as (float)(gain * pow(d, e)) gives it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kGoalGain = 0.01f;  // world units per frame at distance 1 from the goal
constexpr double kGoalExponent = 1.5;
constexpr float kAgentGain = 4e-7f;  // world units^5 per frame: the push at distance 1
constexpr double kAgentExponent = 4;
constexpr float kEdgeGain = 5e-7f;  // world units^6 per frame: one sample's push at distance 1
constexpr double kEdgeExponent = 5;

// Called once per agent: pow costs nothing worth saving here.
inline float GoalFactor(float d) {
    return static_cast<float>(kGoalGain * std::pow(d, kGoalExponent));
}

// Whether rounding q to float could depend on q's last few bits: q lies within `guard` units in
// its last place of the midpoint between two floats, or below the normal floats (where the
// rounding drops more bits), or is not a number.
constexpr double kSmallestNormalFloat = 0x1p-126;
constexpr int kDroppedBits = 52 - 23;  // bits of a double's mantissa that a float's lacks
inline bool NearFloatRoundingEdgeWithin(double q, uint64_t guard) {
    constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;
    constexpr uint64_t kMidpoint = uint64_t{1} << (kDroppedBits - 1);
    if (!(q >= kSmallestNormalFloat)) return true;
    uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    return (bits & kDroppedMask) - (kMidpoint - guard) <= 2 * guard;
}

constexpr uint64_t kRoundingEdgeGuard = 64;  // double units in the last place
inline bool NearFloatRoundingEdge(double q) {
    return NearFloatRoundingEdgeWithin(q, kRoundingEdgeGuard);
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
    if (NearFloatRoundingEdge(q))
        return static_cast<float>(kAgentGain / std::pow(d, kAgentExponent));
    return static_cast<float>(q);
}

inline double EdgeQuotient(float d) { return kEdgeGain / (FourthPower(d) * d); }

inline float EdgeFactor(float d) {
    const double q = EdgeQuotient(d);
    if (NearFloatRoundingEdge(q)) return static_cast<float>(kEdgeGain / std::pow(d, kEdgeExponent));
    return static_cast<float>(q);
}

// AgentQuotient without a division in double, for a distance d > 0 and r = 1.0f / d (which
// normalising a vector computes anyway). With e = 1 - d * r, |e| <= 2^-24 and 1 / d^2 =
// r^2 / (1 - e)^2 = r^2 (1 + 2e + 3e^2 + ...), of which r^2 (1 + 2e) = 2 r^2 (1.5 - d * r) is
// within 2^-46.4. r * r, d * r and 1.5 - d * r are exact in double, so the quotient, 4 gain
// (r^2 (1.5 - d * r))^2, takes three roundings and lies within 2^-45.3 of AgentQuotient(d): 204
// units in its last place at most. Where that quotient is not a normal float the reciprocal may
// be cruder, but the quotient then lies below the normal floats, which the rounding-edge test
// flags anyway.
constexpr uint64_t kRefinedQuotientDrift = 256;  // double units in the last place, with room
// In double or in a vector of doubles, the same operations in the same order.
template <typename Doubles>
inline Doubles RefinedAgentQuotients(Doubles d, Doubles r) {
    const Doubles halfSquare = r * r * (1.5 - d * r);  // half of 1 / d^2
    return (4 * static_cast<double>(kAgentGain)) * (halfSquare * halfSquare);
}
inline double RefinedAgentQuotient(float d, float inverse) {
    return RefinedAgentQuotients<double>(d, inverse);
}

// Whether a refined quotient could round to another float than AgentQuotient(d), or lie near
// enough to a rounding edge that AgentFactor would take pow: then AgentFactor must decide.
inline bool RefinedQuotientNeedsPow(double q) {
    return !(q >= 2 * kSmallestNormalFloat) ||
           NearFloatRoundingEdgeWithin(q, kRoundingEdgeGuard + kRefinedQuotientDrift);
}

// RefinedQuotientNeedsPow (or NearFloatRoundingEdge, whose guard is narrower) asked of many
// quotients at once: each quotient gives two 32-bit keys, and a batch needs pow somewhere only if
// the smallest of either key lies below its limit (the agents' batches replace the second key,
// below). Minimums of 32-bit words vectorise where the 64-bit test does not. The midpoint key
// watches a wider guard (512 units), so the keys flag every quotient the exact tests flag, except
// NaN and infinity: their pushes are not finite, which sends the whole step to its checked path
// anyway.
constexpr uint32_t kMidpointGuard = 512;  // double units in the last place
// The dropped bits of q's low word, moved up to the top of the word, with kMidpointGuard and
// the midpoint added: below kMidpointKeyLimit when they lie within kMidpointGuard below or at
// most kMidpointGuard - 1 above the midpoint. Two operations on each word, the same for a 32-bit
// integer and for a vector of them, so every batch computes its keys by this one formula.
constexpr int kMidpointKeyShift = 32 - kDroppedBits;
constexpr uint32_t kMidpointKeyOffset = kMidpointGuard + (uint32_t{1} << (kDroppedBits - 1));
constexpr uint32_t kMidpointKeyLimit = (2 * kMidpointGuard) << kMidpointKeyShift;
template <typename Words>
inline Words MidpointKeysOfLowWords(Words lowWords) {
    return (lowWords + kMidpointKeyOffset) << kMidpointKeyShift;
}
inline uint32_t MidpointKey(double q) {
    uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    return MidpointKeysOfLowWords(static_cast<uint32_t>(bits));
}
// Below kExponentKeyLimit when q < 2^-125 (q is never negative): q's high word.
constexpr uint32_t kExponentKeyLimit = uint32_t{1023 - 125} << 20;
inline uint32_t ExponentKey(double q) {
    uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    return static_cast<uint32_t>(bits >> 32);
}

// The agents' batches watch their distances in place of the exponent key: a refined quotient
// falls below 2^-125 only from about 6.4e7 world units on, so a batch none of whose distances
// reaches kFarthestRefinedDistance holds no quotient the exponent test would flag. Distances are
// never negative, so their bits order as they do, and a batch finds its farthest with an integer
// maximum, which vectorises where a float maximum does not (NaN's bits lie above them all).
constexpr float kFarthestRefinedDistance = 1e7f;  // world units
inline uint32_t DistanceKey(float d) {
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}
