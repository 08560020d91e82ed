#include "sim/pushes.h"

#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "sim/field.h"

// World units between the pushing samples of an edge, added in double (the nearest-edge scans
// step in float).
constexpr double kEdgeSampleSpacing = 0.1;
// Edge samples whose pushes are computed together.
constexpr size_t kEdgeBatch = 64;

// On x86-64 the batches of pushes use the widest vectors the processor offers, chosen as the
// program loads. ThreadSanitizer cannot run that choice (it runs before the sanitizer is ready),
// so its build keeps the baseline instructions, as every other target does.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define WIDE_VECTORS
#endif

namespace {

template <float (*Factor)(float)>
Vec2 PushFrom(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    return Vec2Scaled(Vec2Normalized(away), Factor(Vec2Length(away)));
}

// The vector from a source to the agent it pushes, its length and the length's inverse.
struct Away {
    Vec2 v;
    float length;
    float inverse;
};

inline __attribute__((always_inline)) Away AwayOf(Vec2 source, Vec2 p) {
    const Vec2 v = Vec2Diff(source, p);
    const float length = Vec2Length(v);
    return Away{v, length, 1.0f / length};
}

// One lane of the agents' batches: the same operations as PushFrom<AgentFactor> up to the
// factor, which comes from the refined quotient. That gives AgentFactor's float wherever
// RefinedQuotientNeedsPow(quotient) is false; where it is true, AgentFactor must decide.
struct LanePush {
    Vec2 push;
    double quotient;
};

inline __attribute__((always_inline)) LanePush PushAlong(const Away& away) {
    // Vec2Normalized, with the inverse already at hand.
    const Vec2 direction = away.length == 0 ? away.v : Vec2Scaled(away.v, away.inverse);
    const double quotient = RefinedAgentQuotient(away.length, away.inverse);
    return LanePush{Vec2Scaled(direction, static_cast<float>(quotient)), quotient};
}

// Whether the lane of `source` pushing p cannot keep its fast push.
bool NeedsExactPush(Vec2 source, Vec2 p) {
    return RefinedQuotientNeedsPow(PushAlong(AwayOf(source, p)).quotient);
}

// The first half of a batch of pushes, lane by lane. The batch is computed in two loops so that
// each loop's chain of dependent operations stays short enough for the processor to overlap
// many lanes.
constexpr size_t kWidestBatch = kSpareSlots;
struct Aways {
    alignas(64) float x[kWidestBatch];
    alignas(64) float y[kWidestBatch];
    alignas(64) float length[kWidestBatch];
    alignas(64) float inverse[kWidestBatch];
};

inline __attribute__((always_inline)) void SetAway(Aways* aways, size_t i, const Away& away) {
    aways->x[i] = away.v.x;
    aways->y[i] = away.v.y;
    aways->length[i] = away.length;
    aways->inverse[i] = away.inverse;
}

// Where a batch writes its pushes: push i at x[i * stride] and y[i * stride].
struct PushesOut {
    float* x;
    float* y;
    size_t stride;
};

// The second half: the pushes of lanes [0, kLanes), written with the given stride. Returns
// whether some lane may need its exact push instead.
template <size_t kLanes, size_t kStride>
inline __attribute__((always_inline)) bool PushesFromAways(const Aways& aways, float* x, float* y) {
    uint32_t midpointKey = ~uint32_t{0};
    uint32_t farthestKey = 0;
    for (size_t i = 0; i < kLanes; ++i) {
        const Away away{Vec2{aways.x[i], aways.y[i]}, aways.length[i], aways.inverse[i]};
        const LanePush lane = PushAlong(away);
        x[i * kStride] = lane.push.x;
        y[i * kStride] = lane.push.y;
        const uint32_t midpoint = MidpointKey(lane.quotient);
        const uint32_t distance = DistanceKey(away.length);
        midpointKey = midpoint < midpointKey ? midpoint : midpointKey;
        farthestKey = distance > farthestKey ? distance : farthestKey;
    }
    return midpointKey < kMidpointKeyLimit || farthestKey >= DistanceKey(kFarthestRefinedDistance);
}

struct Positions {
    const float* x;
    const float* y;
};

// Gives each of the first `count` lanes whose fast push cannot be trusted its exact push: the
// pushes of sources[i] on p, or of source on agents[i], whichever array is given. Kept out of
// line: it runs for about one batch in ten thousand.
__attribute__((noinline)) void FixRarePushes(PushesOut out, size_t count, Positions sources,
                                             Vec2 source, Positions agents, Vec2 p,
                                             size_t* exactLanes) {
    *exactLanes += count;
    for (size_t i = 0; i < count; ++i) {
        const Vec2 from = sources.x ? Vec2{sources.x[i], sources.y[i]} : source;
        const Vec2 on = agents.x ? Vec2{agents.x[i], agents.y[i]} : p;
        if (!NeedsExactPush(from, on)) continue;
        const Vec2 push = ExactAgentPush(from, on);
        out.x[i * out.stride] = push.x;
        out.y[i * out.stride] = push.y;
    }
}

// A batch of pushes on one agent, stored as (x, y) pairs for the chain that adds them.
struct PushPairs {
    alignas(64) float xy[2 * kTermBatch];
};

// Makes the push of source `left` in the batch of sources from `start` a push of -0, which
// adding leaves every sum as it was (even -0), if the batch holds it.
inline void LeaveOut(float* xy, size_t start, size_t left) {
    if (left < start || left >= start + kTermBatch) return;
    xy[2 * (left - start)] = -0.0f;
    xy[2 * (left - start) + 1] = -0.0f;
}

#if defined(__wasm_simd128__)

// WebAssembly has 128-bit vectors only, and its compiler lays the batches above out with a scalar
// store for every float of every pair and builds each term it adds from a 64-bit integer load.
// There the agents' pushes are written in its vectors, four lanes at a time: the same operations
// in the same order, rounded the same way, and the same keys (but for one operation that changes
// no push, below). Computing a push costs a few times as much as adding it, much of it waiting for
// divisions, square roots and products in double, so a batch is computed in two passes, as above:
// the first puts the divisions and square roots of the whole batch back to back, and the second
// computes the quotients in double and the pushes a vector at a time, each followed by the
// additions of as many terms of the batch before, so that the chain of additions and the chains
// of products overlap.
constexpr size_t kVectorLanes = 4;
static_assert(kTermBatch % kVectorLanes == 0, "a batch fills whole vectors");

// The keys of a batch's lanes computed so far: MidpointKey shifted up past the bits of the low
// word above the dropped ones, which orders as MidpointKey does and takes two operations (the
// xor that flips the midpoint's bit adds it instead, as the shift drops its carry), and
// DistanceKey.
struct BatchKeys {
    v128_t midpoint = wasm_u32x4_splat(~uint32_t{0});
    v128_t farthest = wasm_u32x4_splat(0);
};
constexpr int kMidpointKeyShift = 32 - kDroppedBits;
constexpr uint32_t kMidpointKeyOffset = kMidpointGuard + (uint32_t{1} << (kDroppedBits - 1));

// The first pass over sources [0, kTermBatch): AwayOf on p, and the distance keys.
inline __attribute__((always_inline)) void AwaysOfBatch(const float* sourceX, const float* sourceY,
                                                        Vec2 p, Aways* aways, BatchKeys* keys) {
    const v128_t one = wasm_f32x4_splat(1.0f);
    for (size_t i = 0; i < kTermBatch; i += kVectorLanes) {
        const v128_t vx = wasm_f32x4_sub(wasm_f32x4_splat(p.x), wasm_v128_load(sourceX + i));
        const v128_t vy = wasm_f32x4_sub(wasm_f32x4_splat(p.y), wasm_v128_load(sourceY + i));
        const v128_t length =
            wasm_f32x4_sqrt(wasm_f32x4_add(wasm_f32x4_mul(vx, vx), wasm_f32x4_mul(vy, vy)));
        wasm_v128_store(aways->x + i, vx);
        wasm_v128_store(aways->y + i, vy);
        wasm_v128_store(aways->length + i, length);
        wasm_v128_store(aways->inverse + i, wasm_f32x4_div(one, length));
        keys->farthest = wasm_u32x4_max(keys->farthest, length);
    }
}

// RefinedAgentQuotient of two lanes, from their distances and inverses in double.
inline __attribute__((always_inline)) v128_t RefinedQuotients(v128_t d, v128_t r) {
    const v128_t halfSquare = wasm_f64x2_mul(
        wasm_f64x2_mul(r, r), wasm_f64x2_sub(wasm_f64x2_splat(1.5), wasm_f64x2_mul(d, r)));
    return wasm_f64x2_mul(wasm_f64x2_splat(4 * static_cast<double>(kAgentGain)),
                          wasm_f64x2_mul(halfSquare, halfSquare));
}

// The second pass over lanes [first, first + kVectorLanes): their pushes as pairs at xy, and their
// midpoint keys.
inline __attribute__((always_inline)) void PairsOfLanes(const Aways& aways, size_t first, float* xy,
                                                        BatchKeys* keys) {
    const v128_t length = wasm_v128_load(aways.length + first);
    const v128_t inverse = wasm_v128_load(aways.inverse + first);
    const v128_t lowQuotients = RefinedQuotients(wasm_f64x2_promote_low_f32x4(length),
                                                 wasm_f64x2_promote_low_f32x4(inverse));
    const v128_t highQuotients = RefinedQuotients(
        wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(length, length, 2, 3, 2, 3)),
        wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(inverse, inverse, 2, 3, 2, 3)));
    const v128_t factor =
        wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(lowQuotients),
                           wasm_f32x4_demote_f64x2_zero(highQuotients), 0, 1, 4, 5);
    // PushAlong, but for a length of 0 the direction scales by the infinite inverse, not by 1: the
    // quotient is NaN there (0 times infinity), which makes the push NaN either way.
    const v128_t pushX =
        wasm_f32x4_mul(wasm_f32x4_mul(wasm_v128_load(aways.x + first), inverse), factor);
    const v128_t pushY =
        wasm_f32x4_mul(wasm_f32x4_mul(wasm_v128_load(aways.y + first), inverse), factor);
    wasm_v128_store(xy + 2 * first, wasm_i32x4_shuffle(pushX, pushY, 0, 4, 1, 5));
    wasm_v128_store(xy + 2 * first + kVectorLanes, wasm_i32x4_shuffle(pushX, pushY, 2, 6, 3, 7));
    const v128_t lowWords = wasm_i32x4_shuffle(lowQuotients, highQuotients, 0, 2, 4, 6);
    const v128_t midpointKey = wasm_i32x4_shl(
        wasm_i32x4_add(lowWords, wasm_u32x4_splat(kMidpointKeyOffset)), kMidpointKeyShift);
    keys->midpoint = wasm_u32x4_min(keys->midpoint, midpointKey);
}

// Once a batch's pushes are all computed, gives the first `wanted` of them (all if `wanted` is
// larger) their exact value where they need it.
inline __attribute__((always_inline)) void FixRarePairs(const BatchKeys& keys, const float* sourceX,
                                                        const float* sourceY, size_t wanted, Vec2 p,
                                                        float* xy, size_t* exactLanes) {
    const v128_t rare = wasm_v128_or(
        wasm_u32x4_lt(keys.midpoint, wasm_u32x4_splat(kMidpointKeyLimit << kMidpointKeyShift)),
        wasm_u32x4_ge(keys.farthest, wasm_u32x4_splat(DistanceKey(kFarthestRefinedDistance))));
    if (!wasm_v128_any_true(rare)) return;
    const size_t count = wanted < kTermBatch ? wanted : kTermBatch;
    FixRarePushes(PushesOut{xy, xy + 1, 2}, count, Positions{sourceX, sourceY}, Vec2{},
                  Positions{nullptr, nullptr}, p, exactLanes);
}

// Adds the first `count` pushes stored as pairs at xy to the sum in the low lanes, in order,
// without the finiteness test: each term one 64-bit load, whose upper lanes add zeros.
inline __attribute__((always_inline)) v128_t AddPairs(v128_t sum, const float* xy, size_t count) {
    for (size_t j = 0; j < count; ++j) sum = wasm_f32x4_add(sum, wasm_v128_load64_zero(xy + 2 * j));
    return sum;
}

#else

// The first half of the pushes of sources [0, kTermBatch) on p.
inline __attribute__((always_inline)) void AwaysFromSources(const float* sourceX,
                                                            const float* sourceY, Vec2 p,
                                                            Aways* aways) {
    for (size_t j = 0; j < kTermBatch; ++j) {
        SetAway(aways, j, AwayOf(Vec2{sourceX[j], sourceY[j]}, p));
    }
}

// The second half: the pushes as pairs at xy, of which the first `wanted` (all of them if
// `wanted` is larger) will be added and so get their exact value where they need it.
inline __attribute__((always_inline)) void PairsFromAways(const Aways& aways, const float* sourceX,
                                                          const float* sourceY, size_t wanted,
                                                          Vec2 p, float* xy, size_t* exactLanes) {
    if (PushesFromAways<kTermBatch, 2>(aways, xy, xy + 1)) {
        const size_t count = wanted < kTermBatch ? wanted : kTermBatch;
        FixRarePushes(PushesOut{xy, xy + 1, 2}, count, Positions{sourceX, sourceY}, Vec2{},
                      Positions{nullptr, nullptr}, p, exactLanes);
    }
}

// Adds the first `count` pushes stored as pairs at xy, in order, without the finiteness test.
inline __attribute__((always_inline)) Vec2 AddPushPairs(Vec2 step, const float* xy, size_t count) {
    for (size_t j = 0; j < count; ++j) {
        Vec2 push;
        std::memcpy(&push, xy + 2 * j, sizeof push);  // one load per term
        step = Vec2Sum(step, push);
    }
    return step;
}

#endif

// The pushes of source on agents [0, count), added to their sums, computing kLanes >= count
// lanes.
template <size_t kLanes>
inline __attribute__((always_inline)) void AddPushesOnLanes(Vec2 source, const float* px,
                                                            const float* py, size_t count,
                                                            float* sumX, float* sumY,
                                                            size_t* exactLanes) {
    Aways aways;
    for (size_t k = 0; k < kLanes; ++k) SetAway(&aways, k, AwayOf(source, Vec2{px[k], py[k]}));
    alignas(64) float x[kLanes];
    alignas(64) float y[kLanes];
    if (PushesFromAways<kLanes, 1>(aways, x, y)) {
        FixRarePushes(PushesOut{x, y, 1}, count, Positions{nullptr, nullptr}, source,
                      Positions{px, py}, Vec2{}, exactLanes);
    }
    for (size_t k = 0; k < count; ++k) {
        sumX[k] += x[k];
        sumY[k] += y[k];
    }
}

// Walks an edge's pushing samples from lo towards hi, calling visit(sample) for each.
template <typename Visit>
void WalkEdgeSamples(const EdgeSpan& edge, Visit visit) {
    if (!(edge.hi > edge.lo)) return;
    float t = edge.lo;
    do {
        visit(EdgeSample(edge, t));
        t = static_cast<float>(t + kEdgeSampleSpacing);
    } while (t < edge.hi);
}

// The pushes of one edge's samples, one at a time with the finiteness test.
Vec2 AddEdgePushesChecked(Vec2 step, Vec2 p, const EdgeSpan& edge) {
    WalkEdgeSamples(
        edge, [&step, p](Vec2 sample) { step = AddTerm(step, PushFrom<EdgeFactor>(sample, p)); });
    return step;
}

struct EdgeSamples {
    alignas(64) float x[kEdgeBatch];
    alignas(64) float y[kEdgeBatch];
    size_t count = 0;
};

// Adds the pushes of the samples on p in order, without the finiteness test: the same operations
// as PushFrom<EdgeFactor>, computed together, and the exact factor wherever a quotient may lie
// near a float rounding edge.
WIDE_VECTORS
Vec2 AddEdgeSamplePushes(Vec2 step, Vec2 p, const EdgeSamples& samples, size_t* exactLanes) {
    alignas(64) float x[kEdgeBatch];
    alignas(64) float y[kEdgeBatch];
    uint32_t midpointKey = ~uint32_t{0};
    uint32_t exponentKey = ~uint32_t{0};
    for (size_t i = 0; i < samples.count; ++i) {
        const Vec2 away = Vec2Diff(Vec2{samples.x[i], samples.y[i]}, p);
        const double quotient = EdgeQuotient(Vec2Length(away));
        const Vec2 push = Vec2Scaled(Vec2Normalized(away), static_cast<float>(quotient));
        x[i] = push.x;
        y[i] = push.y;
        const uint32_t midpoint = MidpointKey(quotient);
        const uint32_t exponent = ExponentKey(quotient);
        midpointKey = midpoint < midpointKey ? midpoint : midpointKey;
        exponentKey = exponent < exponentKey ? exponent : exponentKey;
    }
    if (midpointKey < kMidpointKeyLimit || exponentKey < kExponentKeyLimit) {
        *exactLanes += samples.count;
        for (size_t i = 0; i < samples.count; ++i) {
            const Vec2 push = PushFrom<EdgeFactor>(Vec2{samples.x[i], samples.y[i]}, p);
            x[i] = push.x;
            y[i] = push.y;
        }
    }
    for (size_t i = 0; i < samples.count; ++i) step = Vec2Sum(step, Vec2{x[i], y[i]});
    return step;
}

}  // namespace

Vec2 GoalPull(Vec2 p, Vec2 goal) {
    const Vec2 toward = Vec2Diff(p, goal);
    const Vec2 pull = Vec2Scaled(Vec2Normalized(toward), GoalFactor(Vec2Length(toward)));
    return Vec2IsFinite(pull) ? pull : Vec2{0, 0};
}

Vec2 AddTerm(Vec2 step, Vec2 term) {
    const Vec2 sum = Vec2Sum(step, term);
    return Vec2IsFinite(sum) ? sum : step;
}

Vec2 ExactAgentPush(Vec2 source, Vec2 p) { return PushFrom<AgentFactor>(source, p); }

#if defined(__wasm_simd128__)

// As below, each batch is computed while the one before it is being added; here each vector of
// the second pass is followed by as many additions.
Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end, size_t left, size_t* exactLanes) {
    if (first >= end) return step;
    PushPairs batches[2];
    Aways aways;
    BatchKeys firstKeys;
    AwaysOfBatch(sourceX + first, sourceY + first, p, &aways, &firstKeys);
    for (size_t lane = 0; lane < kTermBatch; lane += kVectorLanes) {
        PairsOfLanes(aways, lane, batches[0].xy, &firstKeys);
    }
    FixRarePairs(firstKeys, sourceX + first, sourceY + first, end - first, p, batches[0].xy,
                 exactLanes);
    LeaveOut(batches[0].xy, first, left);
    v128_t sum = wasm_f32x4_make(step.x, step.y, 0, 0);
    size_t current = 0;
    size_t start = first;
    for (; start + kTermBatch < end; start += kTermBatch, current ^= 1) {
        const float* xy = batches[current].xy;
        const size_t next = start + kTermBatch;
        float* nextXY = batches[current ^ 1].xy;
        BatchKeys keys;
        AwaysOfBatch(sourceX + next, sourceY + next, p, &aways, &keys);
        for (size_t lane = 0; lane < kTermBatch; lane += kVectorLanes) {
            PairsOfLanes(aways, lane, nextXY, &keys);
            sum = AddPairs(sum, xy + 2 * lane, kVectorLanes);
        }
        FixRarePairs(keys, sourceX + next, sourceY + next, end - next, p, nextXY, exactLanes);
        LeaveOut(nextXY, next, left);
    }
    sum = AddPairs(sum, batches[current].xy, end - start);
    return Vec2{wasm_f32x4_extract_lane(sum, 0), wasm_f32x4_extract_lane(sum, 1)};
}

#else

// Each batch is computed while the one before it is being added, in one function, its two halves
// each followed by half of the additions, so that the processor works on the pushes in the shadow
// of the chain of additions.
WIDE_VECTORS
Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end, size_t left, size_t* exactLanes) {
    if (first >= end) return step;
    PushPairs batches[2];
    Aways aways;
    AwaysFromSources(sourceX + first, sourceY + first, p, &aways);
    PairsFromAways(aways, sourceX + first, sourceY + first, end - first, p, batches[0].xy,
                   exactLanes);
    LeaveOut(batches[0].xy, first, left);
    size_t current = 0;
    for (size_t start = first; start < end; start += kTermBatch, current ^= 1) {
        const float* xy = batches[current].xy;
        const size_t count = end - start < kTermBatch ? end - start : kTermBatch;
        const size_t next = start + kTermBatch;
        if (next >= end) return AddPushPairs(step, xy, count);
        const size_t half = count / 2;
        AwaysFromSources(sourceX + next, sourceY + next, p, &aways);
        step = AddPushPairs(step, xy, half);
        PairsFromAways(aways, sourceX + next, sourceY + next, end - next, p,
                       batches[current ^ 1].xy, exactLanes);
        LeaveOut(batches[current ^ 1].xy, next, left);
        step = AddPushPairs(step, xy + 2 * half, count - half);
    }
    return step;
}

#endif

// In as many groups of lanes as the agents fill: one width of batch for each.
WIDE_VECTORS
void AddPushesOnAgents(Vec2 source, const float* px, const float* py, size_t count, float* sumX,
                       float* sumY, size_t* exactLanes) {
    static_assert(kLaneGroups == 4, "one width of batch for each number of groups");
    switch ((count + kLaneGroup - 1) / kLaneGroup) {
        case 0: return;
        case 1: return AddPushesOnLanes<kLaneGroup>(source, px, py, count, sumX, sumY, exactLanes);
        case 2:
            return AddPushesOnLanes<2 * kLaneGroup>(source, px, py, count, sumX, sumY, exactLanes);
        case 3:
            return AddPushesOnLanes<3 * kLaneGroup>(source, px, py, count, sumX, sumY, exactLanes);
        default: return AddPushesOnLanes<kMostLanes>(source, px, py, count, sumX, sumY, exactLanes);
    }
}

Vec2 AddObstaclePushesChecked(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos) {
    for (size_t o = 0; o < obstaculos; ++o) step = AddEdgePushesChecked(step, p, nearest[o]);
    return step;
}

Vec2 AddObstaclePushes(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos,
                       size_t* exactLanes) {
    EdgeSamples samples;
    for (size_t o = 0; o < obstaculos; ++o) {
        WalkEdgeSamples(nearest[o], [&step, &samples, p, exactLanes](Vec2 sample) {
            if (samples.count == kEdgeBatch) {
                step = AddEdgeSamplePushes(step, p, samples, exactLanes);
                samples.count = 0;
            }
            samples.x[samples.count] = sample.x;
            samples.y[samples.count] = sample.y;
            ++samples.count;
        });
    }
    return samples.count > 0 ? AddEdgeSamplePushes(step, p, samples, exactLanes) : step;
}
