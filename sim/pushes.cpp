#include "sim/pushes.h"

#include <cstdint>

#include "sim/field.h"
#include "sim/lanes.h"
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

namespace {

// Whether the fast push of `source` on p cannot be trusted: the agents' batches compute it as
// ExactAgentPush does up to the factor, which comes from the refined quotient. That gives
// AgentFactor's float wherever RefinedQuotientNeedsPow(quotient) is false.
bool NeedsExactPush(Vec2 source, Vec2 p) {
    const float length = Vec2Length(Vec2Diff(source, p));
    return RefinedQuotientNeedsPow(RefinedAgentQuotient(length, 1.0f / length));
}

// How a batch of pushes on one agent adds the batch before while it computes: computing a push
// costs a few times as much as adding it, much of it waiting for divisions, square roots and
// products in double, so the chain of additions runs in the shadow of the computing. The first
// `afterFirstPass` of the batch before are added between the two passes, the rest spread evenly
// over the second pass, after each run of `lanesBetween` of its pushes.
struct Interleaving {
    size_t afterFirstPass;
    size_t lanesBetween;
};
#if defined(__wasm_simd128__)
// For WebAssembly's lanes: each vector of pushes followed by as many additions.
constexpr Interleaving kAfterEachVector{0, WasmLanes::kWidth};
#else
// For plain lanes, whose loops the compiler widens as a whole: half of the batch before between
// the passes, half after the second.
constexpr Interleaving kHalfBetweenPasses{kTermBatch / 2, kTermBatch};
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

// The distance keys of lengths (DistanceKey in sim/field.h): their bits.
template <typename Lanes>
ALWAYS_INLINE typename Lanes::Words DistanceKeys(typename Lanes::Floats lengths) {
    return Lanes::BitsOf(lengths);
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
    keys->farthest = Lanes::Max(keys->farthest, DistanceKeys<Lanes>(length));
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

// The factors of lanes of lengths d and their inverses r from the refined quotients, computed in
// double (RefinedAgentQuotients), and the smallest of the quotients' midpoint keys so far.
template <typename Lanes, typename Floats = typename Lanes::Floats>
ALWAYS_INLINE Floats RefinedFactors(Floats d, Floats r, typename Lanes::Words* midpointKeys) {
    using Doubles = typename Lanes::Doubles;
    Doubles wideD[Lanes::kDoubleVectors];
    Doubles wideR[Lanes::kDoubleVectors];
    Lanes::Widen(d, wideD);
    Lanes::Widen(r, wideR);
    Doubles quotients[Lanes::kDoubleVectors];
    for (size_t v = 0; v < Lanes::kDoubleVectors; ++v) {
        quotients[v] = RefinedAgentQuotients(wideD[v], wideR[v]);
    }
    *midpointKeys = Lanes::Min(*midpointKeys, MidpointKeysOfLowWords(Lanes::LowWords(quotients)));
    return Lanes::Narrow(quotients);
}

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
            RefinedFactors<Lanes>(Lanes::Load(aways.length + i), inverse, &keys->midpoint);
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
// With kAdding, the pairs at `adding`, the batch before, are added to *sum in between, as
// kInterleaving says.
template <typename Lanes, const Interleaving& kInterleaving, bool kAdding>
ALWAYS_INLINE void PairsOfBatch(const float* sourceX, const float* sourceY, size_t wanted, Vec2 p,
                                Aways* aways, float* xy, const float* adding,
                                typename Lanes::Sum* sum, size_t* exactLanes) {
    constexpr size_t kRun = kInterleaving.lanesBetween;
    static_assert(kTermBatch % kRun == 0 && kRun % Lanes::kWidth == 0, "whole runs of vectors");
    constexpr size_t kFirst = kInterleaving.afterFirstPass;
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

// AgentPushesBatch: each batch is computed while the one before it is being added, so that the
// processor works on the pushes in the shadow of the chain of additions.
template <typename Lanes, const Interleaving& kInterleaving>
ALWAYS_INLINE Vec2 AgentPushesIn(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY,
                                 size_t first, size_t end, size_t left, size_t* exactLanes) {
    if (first >= end) return step;
    PushPairs batches[2];
    Aways aways;
    typename Lanes::Sum sum = Lanes::StartSum(step);
    PairsOfBatch<Lanes, kInterleaving, false>(sourceX + first, sourceY + first, end - first, p,
                                              &aways, batches[0].xy, nullptr, &sum, exactLanes);
    LeaveOut(batches[0].xy, first, left);
    size_t current = 0;
    size_t start = first;
    for (; start + kTermBatch < end; start += kTermBatch, current ^= 1) {
        const size_t next = start + kTermBatch;
        float* nextXY = batches[current ^ 1].xy;
        PairsOfBatch<Lanes, kInterleaving, true>(sourceX + next, sourceY + next, end - next, p,
                                                 &aways, nextXY, batches[current].xy, &sum,
                                                 exactLanes);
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

// PushesOnAgentsBatch: in as many groups of lanes as the agents fill, one width of batch for each.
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

// ObstaclePushesBatch: the samples of the edges, kEdgeBatch at a time.
ALWAYS_INLINE Vec2 ObstaclePushesIn(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos,
                                    size_t* exactLanes) {
    EdgeSamples samples;
    const auto gather = [&step, &samples, p, exactLanes](Vec2 sample) ALWAYS_INLINE_LAMBDA {
        if (samples.count == kEdgeBatch) {
            step = EdgeSamplePushesIn(step, p, samples, exactLanes);
            samples.count = 0;
        }
        samples.x[samples.count] = sample.x;
        samples.y[samples.count] = sample.y;
        ++samples.count;
    };
    for (size_t o = 0; o < obstaculos; ++o) WalkEdgeSamples(nearest[o], gather);
    return samples.count > 0 ? EdgeSamplePushesIn(step, p, samples, exactLanes) : step;
}

// The instructions a width's batches are compiled for: Run<kBatch> is the batch kBatch with
// everything it calls on its way inlined into it, and so compiled for those instructions too.
// Its parameters are the batch's, taken from the type of the table's entry.
struct OnTheBuildsInstructions {
    template <auto kBatch, typename... Parameters>
    static auto Run(Parameters... parameters) {
        return kBatch(parameters...);
    }
};

#if defined(__x86_64__)

// GCC names the levels of x86-64; clang 14 takes them in the attribute but not in the choice, and
// is given the features instead.
#if defined(__clang__)
#define AVX512_TARGET __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
#define AVX2_TARGET __attribute__((target("avx2")))
#else
#define AVX512_TARGET __attribute__((target("arch=x86-64-v4")))
#define AVX2_TARGET __attribute__((target("arch=x86-64-v3")))
#endif

struct OnAvx512 {
    template <auto kBatch, typename... Parameters>
    static AVX512_TARGET auto Run(Parameters... parameters) {
        return kBatch(parameters...);
    }
};

struct OnAvx2 {
    template <auto kBatch, typename... Parameters>
    static AVX2_TARGET auto Run(Parameters... parameters) {
        return kBatch(parameters...);
    }
};

bool ProcessorHasAvx512() {
    __builtin_cpu_init();
#if defined(__clang__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
#else
    return __builtin_cpu_supports("x86-64-v4");
#endif
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init();
#if defined(__clang__)
    return __builtin_cpu_supports("avx2");
#else
    return __builtin_cpu_supports("x86-64-v3");
#endif
}

#endif

bool EveryProcessor() { return true; }

// One width's batches, compiled by Target over Lanes.
template <typename Target, typename Lanes, const Interleaving& kInterleaving>
constexpr Batches BatchesFor(const char* name, unsigned vectorBits, bool (*runsHere)()) {
    return Batches{name,
                   vectorBits,
                   runsHere,
                   &Target::template Run<AgentPushesIn<Lanes, kInterleaving>>,
                   &Target::template Run<PushesOnAgentsIn<Lanes>>,
                   &Target::template Run<ObstaclePushesIn>};
}

}  // namespace

#if defined(__x86_64__)
// The widest vectors the processor offers, chosen the first time the batches run.
const Batches kCompiledBatches[] = {
    BatchesFor<OnAvx512, PlainLanes, kHalfBetweenPasses>("AVX512", 512, ProcessorHasAvx512),
    BatchesFor<OnAvx2, PlainLanes, kHalfBetweenPasses>("AVX2", 256, ProcessorHasAvx2),
    BatchesFor<OnTheBuildsInstructions, PlainLanes, kHalfBetweenPasses>("SSE2", 128,
                                                                        EveryProcessor),
};
#elif defined(__wasm_simd128__)
const Batches kCompiledBatches[] = {
    BatchesFor<OnTheBuildsInstructions, WasmLanes, kAfterEachVector>("WasmSIMD128", 128,
                                                                     EveryProcessor)};
#else
// Every other target has one width: NEON's and 32-bit x86's SSE vectors hold 128 bits; elsewhere
// the batches may stay scalar.
#if defined(__ARM_NEON)
constexpr const char* kTargetInstructions = "NEON";
constexpr unsigned kTargetVectorBits = 128;
#elif defined(__SSE2__)
constexpr const char* kTargetInstructions = "SSE2";
constexpr unsigned kTargetVectorBits = 128;
#else
constexpr const char* kTargetInstructions = "Scalar";
constexpr unsigned kTargetVectorBits = 0;
#endif
const Batches kCompiledBatches[] = {
    BatchesFor<OnTheBuildsInstructions, PlainLanes, kHalfBetweenPasses>(
        kTargetInstructions, kTargetVectorBits, EveryProcessor)};
#endif
const size_t kCompiledBatchCount = sizeof kCompiledBatches / sizeof kCompiledBatches[0];

namespace {

const Batches& ChooseBatches() {
    for (size_t i = 0; i < kCompiledBatchCount; ++i) {
        if (kCompiledBatches[i].runsHere()) return kCompiledBatches[i];
    }
    return kCompiledBatches[kCompiledBatchCount - 1];
}

}  // namespace

const Batches& ChosenBatches() {
    static const Batches& chosen = ChooseBatches();
    return chosen;
}
