#include "sim/pushes.h"

#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "sim/field.h"
#include "sim/push_definition.h"

// 32-bit x86 rounds with the x87 unit's 80 bits unless told otherwise, and the crowd's bits then
// differ from every other processor's.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 needs SSE arithmetic for the step's bits: build with -msse2 -mfpmath=sse"
#endif

// Edge samples whose pushes are computed together.
constexpr size_t kEdgeBatch = 64;
// The widest vector any target has: the batches' arrays start on its boundaries.
constexpr size_t kWidestVectorBytes = 64;

#define ALWAYS_INLINE inline __attribute__((always_inline))
// For a loop whose additions form one chain: unrolled, clang loads every term ahead into
// registers it then spills, and the step ran a third slower than GCC's, which keeps the loop.
#if defined(__clang__)
#define KEEP_LOOP_ROLLED _Pragma("clang loop unroll(disable)")
#else
#define KEEP_LOOP_ROLLED
#endif

namespace {

// Whether the fast push of `source` on p cannot be trusted: the agents' batches compute it as
// ExactAgentPush does up to the factor, which comes from the refined quotient. That gives
// AgentFactor's float wherever RefinedQuotientNeedsPow(quotient) is false.
bool NeedsExactPush(Vec2 source, Vec2 p) {
    const float length = Vec2Length(Vec2Diff(source, p));
    return RefinedQuotientNeedsPow(RefinedAgentQuotient(length, 1.0f / length));
}

// The lanes of a batch: as many as one of the target's vectors holds, and the few operations the
// batches make on them. The batches below are written once over a lane type; each target has its
// own definition of the lanes.

#if defined(__wasm_simd128__)

// WebAssembly's 128-bit vectors, four lanes, written out: its compiler widens the plain loops
// with a scalar store for every float of every pair and builds each term it adds from a 64-bit
// integer load. Computing a push costs a few times as much as adding it, much of it waiting for
// divisions, square roots and products in double, so each vector of pushes is followed by as many
// additions of the batch before, and the chain of additions and the chains of products overlap.
typedef float WasmFloats __attribute__((vector_size(16)));
typedef uint32_t WasmWords __attribute__((vector_size(16)));
typedef double WasmDoubles __attribute__((vector_size(16)));

struct WasmLanes {
    static constexpr size_t kWidth = 4;
    static constexpr size_t kAdditionsAfterFirstPass = 0;
    static constexpr size_t kLanesBetweenAdditions = kWidth;
    using Floats = WasmFloats;
    using Words = WasmWords;
    // The sum in the two low lanes; the upper ones add zeros.
    using Sum = v128_t;

    static ALWAYS_INLINE Floats Load(const float* from) {
        return reinterpret_cast<Floats>(wasm_v128_load(from));
    }
    static ALWAYS_INLINE void Store(float* to, Floats v) {
        wasm_v128_store(to, reinterpret_cast<v128_t>(v));
    }
    static ALWAYS_INLINE Floats Splat(float v) {
        return reinterpret_cast<Floats>(wasm_f32x4_splat(v));
    }
    static ALWAYS_INLINE Words SplatWords(uint32_t v) {
        return reinterpret_cast<Words>(wasm_u32x4_splat(v));
    }
    static ALWAYS_INLINE Floats Sqrt(Floats v) {
        return reinterpret_cast<Floats>(wasm_f32x4_sqrt(reinterpret_cast<v128_t>(v)));
    }
    static ALWAYS_INLINE Words Bits(Floats v) { return reinterpret_cast<Words>(v); }
    static ALWAYS_INLINE Words Min(Words a, Words b) {
        return reinterpret_cast<Words>(
            wasm_u32x4_min(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
    }
    static ALWAYS_INLINE Words Max(Words a, Words b) {
        return reinterpret_cast<Words>(
            wasm_u32x4_max(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
    }
    static ALWAYS_INLINE bool AnyBelow(Words keys, uint32_t limit) {
        return wasm_v128_any_true(
            wasm_u32x4_lt(reinterpret_cast<v128_t>(keys), wasm_u32x4_splat(limit)));
    }
    static ALWAYS_INLINE bool AnyAtLeast(Words keys, uint32_t limit) {
        return wasm_v128_any_true(
            wasm_u32x4_ge(reinterpret_cast<v128_t>(keys), wasm_u32x4_splat(limit)));
    }

    // The refined quotients of lanes 0 and 1, or (with the high pair moved down) 2 and 3.
    static ALWAYS_INLINE WasmDoubles QuotientsOfLowPair(v128_t d, v128_t r) {
        return RefinedAgentQuotients(
            reinterpret_cast<WasmDoubles>(wasm_f64x2_promote_low_f32x4(d)),
            reinterpret_cast<WasmDoubles>(wasm_f64x2_promote_low_f32x4(r)));
    }
    static ALWAYS_INLINE Floats RefinedFactors(Floats d, Floats r, Words* midpointKeys) {
        const v128_t dv = reinterpret_cast<v128_t>(d);
        const v128_t rv = reinterpret_cast<v128_t>(r);
        const v128_t low = reinterpret_cast<v128_t>(QuotientsOfLowPair(dv, rv));
        const v128_t high = reinterpret_cast<v128_t>(QuotientsOfLowPair(
            wasm_i32x4_shuffle(dv, dv, 2, 3, 2, 3), wasm_i32x4_shuffle(rv, rv, 2, 3, 2, 3)));
        const Words lowWords = reinterpret_cast<Words>(wasm_i32x4_shuffle(low, high, 0, 2, 4, 6));
        *midpointKeys = Min(*midpointKeys, MidpointKeysOfLowWords(lowWords));
        return reinterpret_cast<Floats>(wasm_i32x4_shuffle(
            wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 1, 4, 5));
    }

    static ALWAYS_INLINE void StorePairs(float* xy, Floats x, Floats y) {
        const v128_t xv = reinterpret_cast<v128_t>(x);
        const v128_t yv = reinterpret_cast<v128_t>(y);
        wasm_v128_store(xy, wasm_i32x4_shuffle(xv, yv, 0, 4, 1, 5));
        wasm_v128_store(xy + kWidth, wasm_i32x4_shuffle(xv, yv, 2, 6, 3, 7));
    }

    static ALWAYS_INLINE Sum StartSum(Vec2 step) { return wasm_f32x4_make(step.x, step.y, 0, 0); }
    static ALWAYS_INLINE Vec2 EndSum(Sum sum) {
        return Vec2{wasm_f32x4_extract_lane(sum, 0), wasm_f32x4_extract_lane(sum, 1)};
    }
    // Each term one 64-bit load.
    static ALWAYS_INLINE Sum AddPairs(Sum sum, const float* xy, size_t count) {
        for (size_t j = 0; j < count; ++j) {
            sum = wasm_f32x4_add(sum, wasm_v128_load64_zero(xy + 2 * j));
        }
        return sum;
    }
};

using TargetLanes = WasmLanes;

#else

// Plain floats, one lane at a time: the compiler widens the batches' loops over them to the
// vectors of the instructions it may use (x86-64 at each level below, NEON), or keeps them scalar
// where there are none. The loops name plain floats only: a compiler may not widen a loop whose
// values are records of two floats.
struct PlainLanes {
    static constexpr size_t kWidth = 1;
    // Half of the batch before is added between the two passes, half after the second.
    static constexpr size_t kAdditionsAfterFirstPass = kTermBatch / 2;
    static constexpr size_t kLanesBetweenAdditions = kTermBatch;
    using Floats = float;
    using Words = uint32_t;
    using Sum = Vec2;

    static ALWAYS_INLINE Floats Load(const float* from) { return *from; }
    static ALWAYS_INLINE void Store(float* to, Floats v) { *to = v; }
    static ALWAYS_INLINE Floats Splat(float v) { return v; }
    static ALWAYS_INLINE Words SplatWords(uint32_t v) { return v; }
    static ALWAYS_INLINE Floats Sqrt(Floats v) { return std::sqrt(v); }
    static ALWAYS_INLINE Words Bits(Floats v) { return DistanceKey(v); }
    static ALWAYS_INLINE Words Min(Words a, Words b) { return a < b ? a : b; }
    static ALWAYS_INLINE Words Max(Words a, Words b) { return a > b ? a : b; }
    static ALWAYS_INLINE bool AnyBelow(Words keys, uint32_t limit) { return keys < limit; }
    static ALWAYS_INLINE bool AnyAtLeast(Words keys, uint32_t limit) { return keys >= limit; }

    // The factors from the refined quotients, and the smallest of the midpoint keys so far.
    static ALWAYS_INLINE Floats RefinedFactors(Floats d, Floats r, Words* midpointKeys) {
        const double quotient = RefinedAgentQuotient(d, r);
        *midpointKeys = Min(*midpointKeys, MidpointKey(quotient));
        return static_cast<float>(quotient);
    }

    // Pushes stored as (x, y) pairs.
    static ALWAYS_INLINE void StorePairs(float* xy, Floats x, Floats y) {
        xy[0] = x;
        xy[1] = y;
    }

    static ALWAYS_INLINE Sum StartSum(Vec2 step) { return step; }
    static ALWAYS_INLINE Vec2 EndSum(Sum sum) { return sum; }
    // Adds the first `count` pairs at xy, in order, without the finiteness test.
    static ALWAYS_INLINE Sum AddPairs(Sum sum, const float* xy, size_t count) {
        KEEP_LOOP_ROLLED
        for (size_t j = 0; j < count; ++j) {
            Vec2 push;
            std::memcpy(&push, xy + 2 * j, sizeof push);  // one load per term
            sum = Vec2Sum(sum, push);
        }
        return sum;
    }
};

using TargetLanes = PlainLanes;

#endif

// The first half of a batch of pushes, lane by lane. A batch is computed in two passes so that
// each pass's chain of dependent operations stays short enough for the processor to overlap many
// lanes: the divisions and square roots of the whole batch back to back, then the products in
// double.
constexpr size_t kWidestBatch = kSpareSlots;
struct Aways {
    alignas(kWidestVectorBytes) float x[kWidestBatch];  // from the source to the pushed agent
    alignas(kWidestVectorBytes) float y[kWidestBatch];
    alignas(kWidestVectorBytes) float length[kWidestBatch];
    alignas(kWidestVectorBytes) float inverse[kWidestBatch];
};

// What a batch's lanes computed so far say of its pushes: the smallest midpoint key and the
// largest distance key.
template <typename Lanes>
struct BatchKeys {
    typename Lanes::Words midpoint = Lanes::SplatWords(~uint32_t{0});
    typename Lanes::Words farthest = Lanes::SplatWords(0);
};

// Whether some lane may need its exact push instead.
template <typename Lanes>
ALWAYS_INLINE bool AnyRare(const BatchKeys<Lanes>& keys) {
    return Lanes::AnyBelow(keys.midpoint, kMidpointKeyLimit) ||
           Lanes::AnyAtLeast(keys.farthest, DistanceKey(kFarthestRefinedDistance));
}

// The first pass over lanes [i, i + kWidth): the vector from each source to the agent it pushes,
// its length and the length's inverse.
template <typename Lanes, typename Floats = typename Lanes::Floats>
ALWAYS_INLINE void AwaysOfLanes(Floats fromX, Floats fromY, Floats toX, Floats toY, size_t i,
                                Aways* aways, BatchKeys<Lanes>* keys) {
    const Floats x = toX - fromX;
    const Floats y = toY - fromY;
    const Floats length = Lanes::Sqrt(x * x + y * y);
    Lanes::Store(aways->x + i, x);
    Lanes::Store(aways->y + i, y);
    Lanes::Store(aways->length + i, length);
    Lanes::Store(aways->inverse + i, Lanes::Splat(1.0f) / length);
    keys->farthest = Lanes::Max(keys->farthest, Lanes::Bits(length));
}

// Where the second pass writes its pushes: as (x, y) pairs for the chain that adds them, or in
// two arrays for the sums they join.
struct PairsOut {
    float* xy;
    template <typename Lanes, typename Floats>
    ALWAYS_INLINE void Store(size_t i, Floats x, Floats y) const {
        Lanes::StorePairs(xy + 2 * i, x, y);
    }
};
struct PlanesOut {
    float* x;
    float* y;
    template <typename Lanes, typename Floats>
    ALWAYS_INLINE void Store(size_t i, Floats pushX, Floats pushY) const {
        Lanes::Store(x + i, pushX);
        Lanes::Store(y + i, pushY);
    }
};

// The second pass over lanes [first, end): the direction scaled by the refined factor. For a
// length of 0 the direction scales by the infinite inverse, which Vec2Normalized would not do:
// the quotient is NaN there (0 times infinity), which makes the push NaN either way.
template <typename Lanes, typename Out>
ALWAYS_INLINE void PushesOfLanes(const Aways& aways, size_t first, size_t end, Out out,
                                 BatchKeys<Lanes>* keys) {
    using Floats = typename Lanes::Floats;
    for (size_t i = first; i < end; i += Lanes::kWidth) {
        const Floats inverse = Lanes::Load(aways.inverse + i);
        const Floats factor =
            Lanes::RefinedFactors(Lanes::Load(aways.length + i), inverse, &keys->midpoint);
        out.template Store<Lanes>(i, Lanes::Load(aways.x + i) * inverse * factor,
                                  Lanes::Load(aways.y + i) * inverse * factor);
    }
}

struct Positions {
    const float* x;
    const float* y;
};

// Gives each of the first `count` lanes whose fast push cannot be trusted its exact push: the
// pushes of sources[i] on p, or of source on agents[i], whichever array is given; push i goes to
// x[i * stride] and y[i * stride]. Kept out of line: it runs for about one batch in ten thousand.
struct PushesOut {
    float* x;
    float* y;
    size_t stride;
};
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
    alignas(kWidestVectorBytes) float xy[2 * kTermBatch];
};

// Makes the push of source `left` in the batch of sources from `start` a push of -0, which
// adding leaves every sum as it was (even -0), if the batch holds it.
inline void LeaveOut(float* xy, size_t start, size_t left) {
    if (left < start || left >= start + kTermBatch) return;
    xy[2 * (left - start)] = -0.0f;
    xy[2 * (left - start) + 1] = -0.0f;
}

// The pushes of sources [0, kTermBatch) on p as pairs at xy, of which the first `wanted` (all of
// them if `wanted` is larger) will be added and so get their exact value where they need it.
// With kAdding, the pairs at `adding`, the batch before, are added to *sum in between: the lane
// type's kAdditionsAfterFirstPass of them after the first pass, and the rest spread evenly after
// each run of kLanesBetweenAdditions pushes of the second.
template <typename Lanes, bool kAdding>
ALWAYS_INLINE void PairsOfBatch(const float* sourceX, const float* sourceY, size_t wanted, Vec2 p,
                                Aways* aways, float* xy, const float* adding,
                                typename Lanes::Sum* sum, size_t* exactLanes) {
    constexpr size_t kRun = Lanes::kLanesBetweenAdditions;
    static_assert(kTermBatch % kRun == 0 && kRun % Lanes::kWidth == 0, "whole runs of vectors");
    constexpr size_t kFirst = Lanes::kAdditionsAfterFirstPass;
    constexpr size_t kPerRun = (kTermBatch - kFirst) / (kTermBatch / kRun);
    static_assert(kFirst + kPerRun * (kTermBatch / kRun) == kTermBatch, "every addition once");
    BatchKeys<Lanes> keys;
    for (size_t i = 0; i < kTermBatch; i += Lanes::kWidth) {
        AwaysOfLanes<Lanes>(Lanes::Load(sourceX + i), Lanes::Load(sourceY + i), Lanes::Splat(p.x),
                            Lanes::Splat(p.y), i, aways, &keys);
    }
    if (kAdding) *sum = Lanes::AddPairs(*sum, adding, kFirst);
    for (size_t run = 0; run < kTermBatch / kRun; ++run) {
        PushesOfLanes<Lanes>(*aways, run * kRun, (run + 1) * kRun, PairsOut{xy}, &keys);
        if (kAdding) *sum = Lanes::AddPairs(*sum, adding + 2 * (kFirst + run * kPerRun), kPerRun);
    }
    if (AnyRare(keys)) {
        const size_t count = wanted < kTermBatch ? wanted : kTermBatch;
        FixRarePushes(PushesOut{xy, xy + 1, 2}, count, Positions{sourceX, sourceY}, Vec2{},
                      Positions{nullptr, nullptr}, p, exactLanes);
    }
}

// AddAgentPushes: each batch is computed while the one before it is being added, so that the
// processor works on the pushes in the shadow of the chain of additions.
template <typename Lanes>
ALWAYS_INLINE Vec2 AgentPushesIn(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY,
                                 size_t first, size_t end, size_t left, size_t* exactLanes) {
    if (first >= end) return step;
    PushPairs batches[2];
    Aways aways;
    typename Lanes::Sum sum = Lanes::StartSum(step);
    PairsOfBatch<Lanes, false>(sourceX + first, sourceY + first, end - first, p, &aways,
                               batches[0].xy, nullptr, &sum, exactLanes);
    LeaveOut(batches[0].xy, first, left);
    size_t current = 0;
    size_t start = first;
    for (; start + kTermBatch < end; start += kTermBatch, current ^= 1) {
        const size_t next = start + kTermBatch;
        float* nextXY = batches[current ^ 1].xy;
        PairsOfBatch<Lanes, true>(sourceX + next, sourceY + next, end - next, p, &aways, nextXY,
                                  batches[current].xy, &sum, exactLanes);
        LeaveOut(nextXY, next, left);
    }
    sum = Lanes::AddPairs(sum, batches[current].xy, end - start);
    return Lanes::EndSum(sum);
}

// The pushes of source on agents [0, count), added to their sums, computing kLanes >= count
// lanes.
template <typename Lanes, size_t kLanes>
ALWAYS_INLINE void PushesOnLanes(Vec2 source, const float* px, const float* py, size_t count,
                                 float* sumX, float* sumY, size_t* exactLanes) {
    Aways aways;
    BatchKeys<Lanes> keys;
    for (size_t k = 0; k < kLanes; k += Lanes::kWidth) {
        AwaysOfLanes<Lanes>(Lanes::Splat(source.x), Lanes::Splat(source.y), Lanes::Load(px + k),
                            Lanes::Load(py + k), k, &aways, &keys);
    }
    alignas(kWidestVectorBytes) float x[kLanes];
    alignas(kWidestVectorBytes) float y[kLanes];
    PushesOfLanes<Lanes>(aways, 0, kLanes, PlanesOut{x, y}, &keys);
    if (AnyRare(keys)) {
        FixRarePushes(PushesOut{x, y, 1}, count, Positions{nullptr, nullptr}, source,
                      Positions{px, py}, Vec2{}, exactLanes);
    }
    for (size_t k = 0; k < count; ++k) {
        sumX[k] += x[k];
        sumY[k] += y[k];
    }
}

// AddPushesOnAgents: in as many groups of lanes as the agents fill, one width of batch for each.
template <typename Lanes>
ALWAYS_INLINE void PushesOnAgentsIn(Vec2 source, const float* px, const float* py, size_t count,
                                    float* sumX, float* sumY, size_t* exactLanes) {
    static_assert(kLaneGroups == 4, "one width of batch for each number of groups");
    switch ((count + kLaneGroup - 1) / kLaneGroup) {
        case 0: return;
        case 1:
            return PushesOnLanes<Lanes, kLaneGroup>(source, px, py, count, sumX, sumY, exactLanes);
        case 2:
            return PushesOnLanes<Lanes, 2 * kLaneGroup>(source, px, py, count, sumX, sumY,
                                                        exactLanes);
        case 3:
            return PushesOnLanes<Lanes, 3 * kLaneGroup>(source, px, py, count, sumX, sumY,
                                                        exactLanes);
        default:
            return PushesOnLanes<Lanes, kMostLanes>(source, px, py, count, sumX, sumY, exactLanes);
    }
}

struct EdgeSamples {
    alignas(kWidestVectorBytes) float x[kEdgeBatch];
    alignas(kWidestVectorBytes) float y[kEdgeBatch];
    size_t count = 0;
};

// Adds the pushes of the samples on p in order, without the finiteness test: the same operations
// as ExactEdgePush, computed together, and the exact factor wherever a quotient may lie
// near a float rounding edge. Few enough per step to leave to the compiler's vectors on every
// target.
ALWAYS_INLINE Vec2 EdgeSamplePushesIn(Vec2 step, Vec2 p, const EdgeSamples& samples,
                                      size_t* exactLanes) {
    alignas(kWidestVectorBytes) float x[kEdgeBatch];
    alignas(kWidestVectorBytes) float y[kEdgeBatch];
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
            const Vec2 push = ExactEdgePush(Vec2{samples.x[i], samples.y[i]}, p);
            x[i] = push.x;
            y[i] = push.y;
        }
    }
    for (size_t i = 0; i < samples.count; ++i) step = Vec2Sum(step, Vec2{x[i], y[i]});
    return step;
}

// The batches compiled for one set of instructions.
struct Batches {
    unsigned vectorBits;
    Vec2 (*agentPushes)(Vec2, Vec2, const float*, const float*, size_t, size_t, size_t, size_t*);
    void (*pushesOnAgents)(Vec2, const float*, const float*, size_t, float*, float*, size_t*);
    Vec2 (*edgeSamplePushes)(Vec2, Vec2, const EdgeSamples&, size_t*);
};

// Defines `name`, the batches compiled with the function attribute `target`: everything they
// call on their way is inlined into them, and so compiled for those instructions too.
#define DEFINE_BATCHES(name, bits, target)                                                        \
    target Vec2 name##AgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY,  \
                                  size_t first, size_t end, size_t left, size_t* exactLanes) {    \
        return AgentPushesIn<TargetLanes>(step, p, sourceX, sourceY, first, end, left,            \
                                          exactLanes);                                            \
    }                                                                                             \
    target void name##PushesOnAgents(Vec2 source, const float* px, const float* py, size_t count, \
                                     float* sumX, float* sumY, size_t* exactLanes) {              \
        PushesOnAgentsIn<TargetLanes>(source, px, py, count, sumX, sumY, exactLanes);             \
    }                                                                                             \
    target Vec2 name##EdgeSamplePushes(Vec2 step, Vec2 p, const EdgeSamples& samples,             \
                                       size_t* exactLanes) {                                      \
        return EdgeSamplePushesIn(step, p, samples, exactLanes);                                  \
    }                                                                                             \
    constexpr Batches name { bits, name##AgentPushes, name##PushesOnAgents, name##EdgeSamplePushes }

#if defined(__x86_64__)

// On x86-64 the batches use the widest vectors the processor offers, chosen the first time they
// run. GCC names the levels of x86-64; clang 14 takes them in the attribute but not in the
// choice, and is given the features instead.
#if defined(__clang__)
#define WIDEST_TARGET __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#define WIDE_TARGET __attribute__((target("avx2")))
#else
#define WIDEST_TARGET __attribute__((target("arch=x86-64-v4")))
#define WIDE_TARGET __attribute__((target("arch=x86-64-v3")))
#endif
DEFINE_BATCHES(kWidestBatches, 512, WIDEST_TARGET);
DEFINE_BATCHES(kWideBatches, 256, WIDE_TARGET);
DEFINE_BATCHES(kBaselineBatches, 128, );

bool ProcessorHasWidestVectors() {
#if defined(__clang__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
#else
    return __builtin_cpu_supports("x86-64-v4");
#endif
}

bool ProcessorHasWideVectors() {
#if defined(__clang__)
    return __builtin_cpu_supports("avx2");
#else
    return __builtin_cpu_supports("x86-64-v3");
#endif
}

const Batches& ChooseBatches() {
    __builtin_cpu_init();
    if (ProcessorHasWidestVectors()) return kWidestBatches;
    if (ProcessorHasWideVectors()) return kWideBatches;
    return kBaselineBatches;
}

#else

// Every other target has one width: NEON's, WebAssembly's and 32-bit x86's SSE vectors hold 128
// bits; elsewhere the batches may stay scalar.
#if defined(__ARM_NEON) || defined(__wasm_simd128__) || defined(__SSE2__)
constexpr unsigned kTargetVectorBits = 128;
#else
constexpr unsigned kTargetVectorBits = 0;
#endif
DEFINE_BATCHES(kTargetBatches, kTargetVectorBits, );

const Batches& ChooseBatches() { return kTargetBatches; }

#endif

const Batches& ChosenBatches() {
    static const Batches& chosen = ChooseBatches();
    return chosen;
}

}  // namespace

unsigned BatchVectorBits() { return ChosenBatches().vectorBits; }

Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end, size_t left, size_t* exactLanes) {
    return ChosenBatches().agentPushes(step, p, sourceX, sourceY, first, end, left, exactLanes);
}

void AddPushesOnAgents(Vec2 source, const float* px, const float* py, size_t count, float* sumX,
                       float* sumY, size_t* exactLanes) {
    ChosenBatches().pushesOnAgents(source, px, py, count, sumX, sumY, exactLanes);
}

Vec2 AddObstaclePushes(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos,
                       size_t* exactLanes) {
    const Batches& batches = ChosenBatches();
    EdgeSamples samples;
    for (size_t o = 0; o < obstaculos; ++o) {
        WalkEdgeSamples(nearest[o], [&step, &samples, &batches, p, exactLanes](Vec2 sample) {
            if (samples.count == kEdgeBatch) {
                step = batches.edgeSamplePushes(step, p, samples, exactLanes);
                samples.count = 0;
            }
            samples.x[samples.count] = sample.x;
            samples.y[samples.count] = sample.y;
            ++samples.count;
        });
    }
    return samples.count > 0 ? batches.edgeSamplePushes(step, p, samples, exactLanes) : step;
}
