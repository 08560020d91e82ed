#include "sim/step.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "world/scene.h"
#include "sim/edge.h"
#include "sim/field.h"
#include "world/vec2.h"

constexpr float kSpeedLimitPerSecond = 1.5f;  // world units per second
constexpr double kMovingPerSecond = 0.016;    // world units per second: slower counts as standing
constexpr float kHeadingOffset = 90.0f;       // degrees from a step's polar angle to the heading
// World units between the pushing samples of an edge, added in double (the nearest-edge scans
// step in float).
constexpr double kEdgeSampleSpacing = 0.1;

// Agents whose chains one core at a time may extend, and which the stepping core takes together.
constexpr size_t kBlock = 16;
// Blocks whose chains the second core extends with one batch of pushes.
constexpr size_t kBlocksPerBand = 4;
constexpr size_t kBand = kBlocksPerBand * kBlock;
// Pushes on one agent computed together before the additions that use them: enough for wide
// vectors, few enough that the processor can compute the next ones while it adds these.
constexpr size_t kTermBatch = 64;
// Pushes the second core adds to one band before it lets the stepping core take its blocks:
// bounds how long that core can wait for one.
constexpr size_t kColumnsPerClaim = 64;
// Agents the stepping core moves between telling the second core: a cache line of new positions,
// so that the second core mostly reads lines the stepping core has finished writing and the
// stepping core's stores rarely wait for the line to come back.
constexpr size_t kMovedPublished = 16;
// Spins (with a pause each) before a waiting core gives its time slice away.
constexpr int kSpinsBeforeYield = 4096;

// The order of the sum, which fixes every bit of the result. Agent k's step is
//     goal pull, then the push of agent 0, 1, ..., k-1 (already moved this frame),
//     then k+1, ..., n-1 (not yet moved), then the edge samples of each obstacle,
// added one term at a time in that order, and a term joins only if the sum stays finite.
// Why the work can overlap and still give those bits:
// - A term depends only on two positions, never on the sum, so terms compute in any order and
//   in wide vectors, as long as each is added at its own place in its own agent's chain.
// - Agent k's chain needs agent j's new position only at term j. So once agent j has moved,
//   term j can join the chain of every later agent. The second core carries the chains of the
//   agents not yet stepped that far (one vector lane per agent, adding in the same order), a
//   band of blocks of agents at a time; when the stepping core reaches a block it takes it
//   over, continues each chain from wherever it was left, and the second core leaves it alone.
//   Who added which term changes no bit, so nothing depends on how the threads are scheduled.
// - An agent's heading comes from its step alone and feeds nothing else in the frame, so it is
//   set after the step, by whichever core is free.
// - Infinity and NaN are sticky under addition: if a chain added without the finiteness test
//   ends finite, every partial sum was finite and every term was accepted, so the unchecked
//   chain gave the checked chain's bits. Otherwise that agent's chain is redone with the test.

// On x86-64 the batches of pushes use the widest vectors the processor offers, chosen as the
// program loads. ThreadSanitizer cannot run that choice (it runs before the sanitizer is ready),
// so its build keeps the baseline instructions, as every other target does.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define WIDE_VECTORS
#endif

// The browser build has no threads: there the stepping core does all the work itself.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kSecondThread = false;
#else
constexpr bool kSecondThread = true;
#endif

namespace {

// Allocates on cache-line boundaries, so that a block of agents' floats fills whole lines and the
// two cores never write into one line by turns.
constexpr size_t kCacheLine = 64;  // bytes
template <typename T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{kCacheLine}));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{kCacheLine}); }
    template <typename U>
    bool operator==(const LineAligned<U>&) const { return true; }
    template <typename U>
    bool operator!=(const LineAligned<U>&) const { return false; }
};
template <typename T>
using LineVector = std::vector<T, LineAligned<T>>;
static_assert(kBlock * sizeof(float) == kCacheLine, "a block's floats fill one line");
static_assert(kMovedPublished * sizeof(float) == kCacheLine,
              "the positions the second core hears of at once fill one line");

// Every agent's position at the start of the frame and, for those that have moved, after their
// step, in list order.
struct Crowd {
    std::vector<Agente*> agentes;
    LineVector<float> oldX, oldY;  // before this frame's step
    LineVector<float> newX, newY;  // after it: valid for the agents that have moved
    std::vector<float> goalX, goalY;
    std::vector<Obstaculo> obstaculos;  // copies, in list order
    std::vector<EdgeSpan> nearest;      // agent k's nearest edge of obstacle o at k * count + o
};

const EdgeSpan* NearestEdges(const Crowd& crowd, size_t k) {
    return crowd.nearest.data() + k * crowd.obstaculos.size();
}

// One push, and whether its float factor must come from pow instead (the quotient lies next to
// a float rounding edge, or the rounding cannot be trusted).
struct AgentTerm {
    Vec2 push;
    bool rare;
};

// The push of the agent at `source` on the agent at `p`, the kernel of the whole step. The same
// operations as PushFrom<AgentFactor> up to the factor, which comes from the refined quotient:
// the same float wherever `rare` is false; where it is true, AgentFactor must decide.
inline AgentTerm AgentPush(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    const float length = Vec2Length(away);
    const float inverse = 1.0f / length;
    const Vec2 direction = length == 0 ? away : Vec2Scaled(away, inverse);  // Vec2Normalized
    const double quotient = RefinedAgentQuotient(length, inverse);
    const Vec2 push = Vec2Scaled(direction, static_cast<float>(quotient));
    return AgentTerm{push, RefinedQuotientNeedsPow(quotient)};
}

template <float (*Factor)(float)>
Vec2 PushFrom(Vec2 source, Vec2 p) {
    const Vec2 away = Vec2Diff(source, p);
    return Vec2Scaled(Vec2Normalized(away), Factor(Vec2Length(away)));
}

Vec2 ExactAgentPush(Vec2 source, Vec2 p) { return PushFrom<AgentFactor>(source, p); }

Vec2 GoalPull(Vec2 p, Vec2 goal) {
    const Vec2 toward = Vec2Diff(p, goal);
    const Vec2 pull = Vec2Scaled(Vec2Normalized(toward), GoalFactor(Vec2Length(toward)));
    return Vec2IsFinite(pull) ? pull : Vec2{0, 0};
}

// A term joins the step only while the sum stays finite. A push from distance 0 has an infinite
// factor, so it (like any push whose factor is not finite) is not finite and is left out; so is
// a term that would overflow the sum.
Vec2 AddTerm(Vec2 step, Vec2 term) {
    const Vec2 sum = Vec2Sum(step, term);
    return Vec2IsFinite(sum) ? sum : step;
}

// The batches always compute all their lanes, so that the compiler lays the loops out for
// their full width with no remainder loop; lanes past the wanted count read the spare slots
// at the end of the crowd's arrays, and their pushes are never added.
constexpr size_t kWidestBatch = kBand > kTermBatch ? kBand : kTermBatch;
constexpr size_t kSpareSlots = kWidestBatch;
// Where the spare slots lie: far from any agent, so that their unwanted pushes are ordinary
// numbers (world units).
constexpr float kSpareSlotCoordinate = 1e4f;

// The first half of a batch of pushes: the vector from each pusher to the agent it pushes, its
// length and the length's inverse. The batch is computed in two loops so that each loop's chain
// of dependent operations stays short enough for the processor to overlap many lanes.
struct Aways {
    alignas(64) float x[kWidestBatch];
    alignas(64) float y[kWidestBatch];
    alignas(64) float length[kWidestBatch];
    alignas(64) float inverse[kWidestBatch];
};

inline void SetAway(Aways* aways, size_t i, Vec2 away) {
    const float length = Vec2Length(away);
    aways->x[i] = away.x;
    aways->y[i] = away.y;
    aways->length[i] = length;
    aways->inverse[i] = 1.0f / length;
}

// Where a batch writes its pushes: push i at x[i * stride] and y[i * stride].
struct PushesOut {
    float* x;
    float* y;
    size_t stride;
};

// The second half: the pushes of lanes [0, kLanes), as AgentPush gives them, written with the
// given stride. Returns whether some lane may need its exact push instead.
template <size_t kLanes, size_t kStride>
inline __attribute__((always_inline)) bool PushesFromAways(const Aways& aways, float* x,
                                                           float* y) {
    uint32_t midpointKey = ~uint32_t{0};
    uint32_t farthestKey = 0;
    for (size_t i = 0; i < kLanes; ++i) {
        const Vec2 away{aways.x[i], aways.y[i]};
        const float length = aways.length[i];
        const float inverse = aways.inverse[i];
        const Vec2 direction = length == 0 ? away : Vec2Scaled(away, inverse);  // Vec2Normalized
        const double quotient = RefinedAgentQuotient(length, inverse);
        const Vec2 push = Vec2Scaled(direction, static_cast<float>(quotient));
        x[i * kStride] = push.x;
        y[i * kStride] = push.y;
        const uint32_t midpoint = MidpointKey(quotient);
        const uint32_t distance = DistanceKey(length);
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
                                             Vec2 source, Positions agents, Vec2 p) {
    for (size_t i = 0; i < count; ++i) {
        const Vec2 from = sources.x ? Vec2{sources.x[i], sources.y[i]} : source;
        const Vec2 on = agents.x ? Vec2{agents.x[i], agents.y[i]} : p;
        if (!AgentPush(from, on).rare) continue;
        const Vec2 push = ExactAgentPush(from, on);
        out.x[i * out.stride] = push.x;
        out.y[i * out.stride] = push.y;
    }
}

// A batch of pushes on one agent, stored as (x, y) pairs for the chain that adds them.
struct PushPairs {
    alignas(64) float xy[2 * kTermBatch];
};

// The first half of the pushes of sources [0, kTermBatch) on p.
inline __attribute__((always_inline)) void AwaysFromSources(const float* sourceX,
                                                            const float* sourceY, Vec2 p,
                                                            Aways* aways) {
    for (size_t j = 0; j < kTermBatch; ++j) {
        SetAway(aways, j, Vec2Diff(Vec2{sourceX[j], sourceY[j]}, p));
    }
}

// The second half: the pushes as pairs at xy, of which the first `wanted` (all of them if
// `wanted` is larger) will be added and so get their exact value where they need it.
inline __attribute__((always_inline)) void PairsFromAways(const Aways& aways,
                                                          const float* sourceX,
                                                          const float* sourceY, size_t wanted,
                                                          Vec2 p, float* xy) {
    if (PushesFromAways<kTermBatch, 2>(aways, xy, xy + 1)) {
        const size_t count = wanted < kTermBatch ? wanted : kTermBatch;
        FixRarePushes(PushesOut{xy, xy + 1, 2}, count, Positions{sourceX, sourceY}, Vec2{},
                      Positions{nullptr, nullptr}, p);
    }
}

// Adds the first `count` pushes stored as pairs at xy, in order, without the finiteness test.
inline __attribute__((always_inline)) Vec2 AddPushPairs(Vec2 step, const float* xy,
                                                        size_t count) {
    for (size_t j = 0; j < count; ++j) {
        Vec2 push;
        std::memcpy(&push, xy + 2 * j, sizeof push);  // one load per term
        step = Vec2Sum(step, push);
    }
    return step;
}

// Makes the push of source `left` in the batch of sources from `start` a push of -0, which
// adding leaves every sum as it was (even -0), if the batch holds it.
inline void LeaveOut(float* xy, size_t start, size_t left) {
    if (left < start || left >= start + kTermBatch) return;
    xy[2 * (left - start)] = -0.0f;
    xy[2 * (left - start) + 1] = -0.0f;
}

// Adds, without the finiteness test, the pushes of sources [first, end) on p in order, but for
// that of source `left` (p's own, when it lies in the range). Each batch is computed while the
// one before it is being added, in one function, its two halves each followed by half of the
// additions, so that the processor works on the pushes in the shadow of the chain of additions.
WIDE_VECTORS
Vec2 AddAgentPushes(Vec2 step, Vec2 p, const float* sourceX, const float* sourceY, size_t first,
                    size_t end, size_t left) {
    if (first >= end) return step;
    PushPairs batches[2];
    Aways aways;
    AwaysFromSources(sourceX + first, sourceY + first, p, &aways);
    PairsFromAways(aways, sourceX + first, sourceY + first, end - first, p, batches[0].xy);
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
                       batches[current ^ 1].xy);
        LeaveOut(batches[current ^ 1].xy, next, left);
        step = AddPushPairs(step, xy + 2 * half, count - half);
    }
    return step;
}

// Adds the push of `source` to the chains of agents [0, count), one lane each, unchecked,
// computing kLanes >= count lanes.
template <size_t kLanes>
inline __attribute__((always_inline)) void AddPushesOnLanes(Vec2 source, const float* px,
                                                            const float* py, size_t count,
                                                            float* sumX, float* sumY) {
    Aways aways;
    for (size_t k = 0; k < kLanes; ++k) SetAway(&aways, k, Vec2Diff(source, Vec2{px[k], py[k]}));
    alignas(64) float x[kLanes];
    alignas(64) float y[kLanes];
    if (PushesFromAways<kLanes, 1>(aways, x, y)) {
        FixRarePushes(PushesOut{x, y, 1}, count, Positions{nullptr, nullptr}, source,
                      Positions{px, py}, Vec2{});
    }
    for (size_t k = 0; k < count; ++k) {
        sumX[k] += x[k];
        sumY[k] += y[k];
    }
}

// AddPushesOnLanes for up to a band of agents, in as many blocks of lanes as they fill.
WIDE_VECTORS
void AddPushesOnAgents(Vec2 source, const float* px, const float* py, size_t count, float* sumX,
                       float* sumY) {
    static_assert(kBlocksPerBand == 4, "one width of batch for each number of blocks");
    switch ((count + kBlock - 1) / kBlock) {
        case 0: return;
        case 1: return AddPushesOnLanes<kBlock>(source, px, py, count, sumX, sumY);
        case 2: return AddPushesOnLanes<2 * kBlock>(source, px, py, count, sumX, sumY);
        case 3: return AddPushesOnLanes<3 * kBlock>(source, px, py, count, sumX, sumY);
        default: return AddPushesOnLanes<kBand>(source, px, py, count, sumX, sumY);
    }
}

// Walks an edge's pushing samples from lo towards hi, calling visit(sample) for each.
template <typename Visit>
void WalkEdgeSamples(const EdgeSpan& edge, Visit visit) {
    if (!(edge.hi > edge.lo)) return;
    float t = edge.lo;
    do {
        visit(edge.axis == kAxisX ? Vec2{t, edge.fixed} : Vec2{edge.fixed, t});
        t = static_cast<float>(t + kEdgeSampleSpacing);
    } while (t < edge.hi);
}

// The pushes of one edge's samples, one at a time with the finiteness test.
Vec2 AddEdgePushesChecked(Vec2 step, Vec2 p, const EdgeSpan& edge) {
    WalkEdgeSamples(edge, [&step, p](Vec2 sample) {
        step = AddTerm(step, PushFrom<EdgeFactor>(sample, p));
    });
    return step;
}

// The pushes of each obstacle's nearest edge to p, in the order of the obstacles, one sample at
// a time with the finiteness test: the definition, for the checked path.
Vec2 AddObstaclePushesChecked(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos) {
    for (size_t o = 0; o < obstaculos; ++o) step = AddEdgePushesChecked(step, p, nearest[o]);
    return step;
}

// Edge samples whose pushes are computed together.
constexpr size_t kEdgeBatch = 64;

struct EdgeSamples {
    alignas(64) float x[kEdgeBatch];
    alignas(64) float y[kEdgeBatch];
    size_t count = 0;
};

// Adds the pushes of the samples on p in order, without the finiteness test: the same operations
// as PushFrom<EdgeFactor>, computed together, and the exact factor wherever a quotient may lie
// near a float rounding edge.
WIDE_VECTORS
Vec2 AddEdgeSamplePushes(Vec2 step, Vec2 p, const EdgeSamples& samples) {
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
        for (size_t i = 0; i < samples.count; ++i) {
            const Vec2 push = PushFrom<EdgeFactor>(Vec2{samples.x[i], samples.y[i]}, p);
            x[i] = push.x;
            y[i] = push.y;
        }
    }
    for (size_t i = 0; i < samples.count; ++i) step = Vec2Sum(step, Vec2{x[i], y[i]});
    return step;
}

// The pushes of each obstacle's nearest edge to p, in the order of the obstacles and of the
// samples along each edge, without the finiteness test.
Vec2 AddObstaclePushes(Vec2 step, Vec2 p, const EdgeSpan* nearest, size_t obstaculos) {
    EdgeSamples samples;
    for (size_t o = 0; o < obstaculos; ++o) {
        WalkEdgeSamples(nearest[o], [&step, &samples, p](Vec2 sample) {
            if (samples.count == kEdgeBatch) {
                step = AddEdgeSamplePushes(step, p, samples);
                samples.count = 0;
            }
            samples.x[samples.count] = sample.x;
            samples.y[samples.count] = sample.y;
            ++samples.count;
        });
    }
    return samples.count > 0 ? AddEdgeSamplePushes(step, p, samples) : step;
}

// Agent k's whole chain, one term at a time with the finiteness test: the definition of the
// step, taken only when the unchecked chain did not end finite.
Vec2 CheckedStep(const Crowd& crowd, size_t k) {
    const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
    Vec2 step = GoalPull(p, Vec2{crowd.goalX[k], crowd.goalY[k]});
    for (size_t j = 0; j < k; ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.newX[j], crowd.newY[j]}, p));
    }
    for (size_t j = k + 1; j < crowd.agentes.size(); ++j) {
        step = AddTerm(step, ExactAgentPush(Vec2{crowd.oldX[j], crowd.oldY[j]}, p));
    }
    return AddObstaclePushesChecked(step, p, NearestEdges(crowd, k), crowd.obstaculos.size());
}

// Limits the step, sets the moving flag and moves the agent; returns the step taken.
Vec2 MoveAgent(Agente* a, Vec2 step, float maxStep, double movingThreshold) {
    const float length = Vec2Length(step);
    if (length > maxStep) step = Vec2Scaled(Vec2Normalized(step), maxStep);
    a->moving = length >= movingThreshold ? 1 : 0;
    a->x += step.x;
    a->y += step.y;
    return step;
}

// The heading of an agent that faced `heading` after a step: the way the step went. A step
// without a polar angle (of length 0) leaves the agent facing the way it faced.
float HeadingAfter(float heading, Vec2 step) {
    const Vec2 polar = Vec2Polar(step);
    return polar.y > 0 ? polar.x + kHeadingOffset : heading;
}

// Who may extend a block's chains: nobody at the moment, the second core, or (for good) the
// stepping core.
constexpr int kBlockFree = 0;
constexpr int kBlockCarried = 1;
constexpr int kBlockStepping = 2;

struct alignas(64) Block {
    std::atomic<int> owner{kBlockFree};
    bool started = false;  // the chains hold their goal pulls; the agents' nearest edges are known
    size_t columns = 0;    // the pushes of agents [0, columns) have been added to every chain
};

// One frame's work, shared by the stepping core and the second core, which may still hold it
// for a moment after the step has returned.
struct Frame {
    Crowd crowd;
    LineVector<float> sumX, sumY;  // each agent's chain, carried
    std::vector<Block> blocks;
    alignas(64) std::atomic<size_t> moved{0};  // agents [0, moved) have their new positions
    // The agents' headings wait for whichever core has the time: nothing later in the frame
    // needs them, and their arctangent and divisions would hold up the stepping core.
    LineVector<Vec2> steps;      // each agent's step, once moved
    LineVector<float> headings;  // each agent's heading before the step, and then after it
    alignas(64) std::atomic<size_t> turnsClaimed{0};  // agents [0, turnsClaimed) are someone's
    std::atomic<size_t> turnsDone{0};                  // agents whose headings are set
};

size_t BlockEnd(const Frame& frame, size_t block) {
    const size_t end = (block + 1) * kBlock;
    const size_t count = frame.crowd.agentes.size();
    return end < count ? end : count;
}

void StartChains(Frame* frame, size_t block) {
    Block& b = frame->blocks[block];
    if (b.started) return;
    Crowd& crowd = frame->crowd;
    const size_t obstaculos = crowd.obstaculos.size();
    for (size_t k = block * kBlock; k < BlockEnd(*frame, block); ++k) {
        const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
        const Vec2 pull = GoalPull(p, Vec2{crowd.goalX[k], crowd.goalY[k]});
        frame->sumX[k] = pull.x;
        frame->sumY[k] = pull.y;
        for (size_t o = 0; o < obstaculos; ++o) {
            crowd.nearest[k * obstaculos + o] = FindNearestEdge(p, crowd.obstaculos[o]);
        }
    }
    b.started = true;
}

// Adds the push of moved agent j to the chains of the agents from `block` to the end of its
// band, one lane each, unchecked.
void AddColumn(Frame* frame, size_t block, size_t j) {
    const Crowd& crowd = frame->crowd;
    const size_t first = block * kBlock;
    const size_t end = std::min((block / kBlocksPerBand + 1) * kBand, crowd.agentes.size());
    AddPushesOnAgents(Vec2{crowd.newX[j], crowd.newY[j]}, crowd.oldX.data() + first,
                      crowd.oldY.data() + first, end - first, frame->sumX.data() + first,
                      frame->sumY.data() + first);
}

void SpinPause(int* spins) {
    if (++*spins < kSpinsBeforeYield) {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    } else {
        *spins = 0;
        std::this_thread::yield();
    }
}

// Agents whose headings the second core sets at a time: as many as it hears of at once.
constexpr size_t kTurnsPerClaim = kMovedPublished;

void TurnAgents(Frame* frame, size_t first, size_t end) {
    for (size_t k = first; k < end; ++k) {
        frame->headings[k] = HeadingAfter(frame->headings[k], frame->steps[k]);
    }
    frame->turnsDone.fetch_add(end - first, std::memory_order_release);
}

// Sets the headings of the next agents that have moved, if nobody has them yet; returns whether
// it did.
bool TurnMovedAgents(Frame* frame, size_t moved) {
    size_t first = frame->turnsClaimed.load(std::memory_order_relaxed);
    if (first + kTurnsPerClaim > moved) return false;
    if (!frame->turnsClaimed.compare_exchange_strong(first, first + kTurnsPerClaim,
                                                     std::memory_order_relaxed)) {
        return false;
    }
    TurnAgents(frame, first, first + kTurnsPerClaim);
    return true;
}

// The stepping core, once every agent has moved: sets the headings nobody has, and waits for
// those the second core is setting.
void TurnRemainingAgents(Frame* frame) {
    const size_t count = frame->crowd.agentes.size();
    size_t first = frame->turnsClaimed.load(std::memory_order_relaxed);
    while (first < count && !frame->turnsClaimed.compare_exchange_weak(
                                first, count, std::memory_order_relaxed)) {
    }
    if (first < count) TurnAgents(frame, first, count);
    for (int spins = 0; frame->turnsDone.load(std::memory_order_acquire) < count;) {
        SpinPause(&spins);
    }
    for (size_t k = 0; k < count; ++k) frame->crowd.agentes[k]->heading = frame->headings[k];
}

// Claims for the second core the blocks of the band the stepping core has not taken, from the
// band's last block down: the stepping core takes blocks in order and keeps them, so the first
// it holds means it holds every one before. Returns the first block claimed (the band's end if
// none).
size_t BandEnd(const Frame& frame, size_t band) {
    return std::min((band + 1) * kBlocksPerBand, frame.blocks.size());
}

size_t ClaimOpenBlocks(Frame* frame, size_t band) {
    const size_t first = band * kBlocksPerBand;
    size_t claimed = BandEnd(*frame, band);
    while (claimed > first) {
        int expected = kBlockFree;
        if (!frame->blocks[claimed - 1].owner.compare_exchange_strong(
                expected, kBlockCarried, std::memory_order_acquire)) {
            break;
        }
        --claimed;
    }
    return claimed;
}

// Extends the chains of the blocks [claimed, end) of a band, which the second core holds, by
// the pushes of the moved agents up to the first block's first agent (kColumnsPerClaim of them at
// most), and lets the blocks go. Returns how many pushes their chains now hold.
size_t ExtendClaimedBlocks(Frame* frame, size_t claimed, size_t end, size_t moved) {
    for (size_t block = claimed; block < end; ++block) StartChains(frame, block);
    const size_t wanted = std::min(claimed * kBlock, moved);
    size_t columns = frame->blocks[claimed].columns;
    for (size_t n = 0; columns < wanted && n < kColumnsPerClaim; ++n, ++columns) {
        AddColumn(frame, claimed, columns);
    }
    for (size_t block = end; block > claimed; --block) {
        frame->blocks[block - 1].columns = columns;
        frame->blocks[block - 1].owner.store(kBlockFree, std::memory_order_release);
    }
    return columns;
}

// What the second core knows of a band.
struct BandSeen {
    size_t open;           // its first block not known to be the stepping core's
    size_t carried = 0;    // the pushes its open blocks' chains held when last let go of
    bool claimed = false;  // the second core has held it
};

// The second core's share of a frame: it extends the chains of the agents in every block the
// stepping core has not taken, a band at a time, nearest first, by the pushes of the agents that
// have moved, up to the first open block's first agent; and it sets the headings of moved
// agents. The open blocks of a band always hold the same pushes, as they are claimed together.
// It returns once every block is taken or has all it can get, and every heading is someone's.
void CarryChains(Frame* frame) {
    const size_t bandCount = (frame->blocks.size() + kBlocksPerBand - 1) / kBlocksPerBand;
    const size_t agentes = frame->crowd.agentes.size();
    std::vector<BandSeen> bands(bandCount);
    for (size_t band = 0; band < bandCount; ++band) bands[band].open = band * kBlocksPerBand;
    size_t firstOpen = 0;  // bands below it are the stepping core's
    for (int spins = 0;;) {
        const size_t moved = frame->moved.load(std::memory_order_acquire);
        bool anyWork = false;  // some open block can still get pushes
        bool progressed = false;
        for (size_t band = firstOpen; band < bandCount; ++band) {
            BandSeen& seen = bands[band];
            const size_t end = BandEnd(*frame, band);
            if (seen.claimed && seen.carried == (end - 1) * kBlock) continue;  // all it can get
            anyWork = true;
            // Nothing new: no more agents have moved, and its first open block is not taken.
            const size_t limit = seen.open * kBlock;
            if (seen.claimed && moved <= limit && seen.carried == moved) continue;
            const size_t claimed = ClaimOpenBlocks(frame, band);
            if (claimed == end) {
                firstOpen = band + 1;  // the stepping core has all of it, and all before it
                continue;
            }
            seen = BandSeen{claimed, ExtendClaimedBlocks(frame, claimed, end, moved), true};
            progressed = true;
            // New pushes are ready: the nearest blocks, which the stepping core takes next,
            // get them before the farther ones get more.
            if (frame->moved.load(std::memory_order_relaxed) != moved) break;
        }
        // One claim of headings a pass, about one for each time the stepping core reports.
        progressed = TurnMovedAgents(frame, moved) || progressed;
        const bool chainsDone = !anyWork || firstOpen == bandCount;
        if (chainsDone && frame->turnsClaimed.load(std::memory_order_relaxed) >= agentes) return;
        if (progressed) {
            spins = 0;
        } else {
            SpinPause(&spins);
        }
    }
}

// The second core: it sleeps between frames and carries the chains of the frame it is given.
struct SecondThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Frame> frame;  // the frame to carry; none while idle
    bool quit = false;
    std::thread thread;

    ~SecondThread() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }
};

void RunSecondThread(SecondThread* second) {
    std::unique_lock<std::mutex> lock(second->mutex);
    for (;;) {
        second->wake.wait(lock, [second] { return second->quit || second->frame != nullptr; });
        if (second->quit) return;
        const std::shared_ptr<Frame> frame = std::move(second->frame);
        second->frame = nullptr;
        lock.unlock();
        CarryChains(frame.get());
        lock.lock();
    }
}

// Process-wide so that its thread lives from the first large frame to the end of the program,
// when the destructor stops and joins it (also on exit()).
SecondThread secondThread;

void StartCarrying(const std::shared_ptr<Frame>& frame) {
    {
        std::lock_guard<std::mutex> lock(secondThread.mutex);
        secondThread.frame = frame;
    }
    if (!secondThread.thread.joinable()) {
        secondThread.thread = std::thread(RunSecondThread, &secondThread);
    } else {
        secondThread.wake.notify_one();
    }
}

// Takes the block for the stepping core, once the second core has let go of it.
const Block& TakeBlock(Frame* frame, size_t block) {
    Block& b = frame->blocks[block];
    int expected = kBlockFree;
    for (int spins = 0; !b.owner.compare_exchange_weak(expected, kBlockStepping,
                                                        std::memory_order_acquire);
         expected = kBlockFree) {
        SpinPause(&spins);
    }
    StartChains(frame, block);
    return b;
}

std::shared_ptr<Frame> GatherFrame() {
    auto frame = std::make_shared<Frame>();
    Crowd& crowd = frame->crowd;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) {
        crowd.agentes.push_back(a);
        crowd.oldX.push_back(a->x);
        crowd.oldY.push_back(a->y);
        crowd.goalX.push_back(a->goalX);
        crowd.goalY.push_back(a->goalY);
        frame->headings.push_back(a->heading);
    }
    crowd.oldX.resize(crowd.agentes.size() + kSpareSlots, kSpareSlotCoordinate);
    crowd.oldY.resize(crowd.agentes.size() + kSpareSlots, kSpareSlotCoordinate);
    crowd.newX = crowd.oldX;
    crowd.newY = crowd.oldY;
    for (const Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) {
        crowd.obstaculos.push_back(*o);
    }
    const size_t count = crowd.agentes.size();
    crowd.nearest.resize(count * crowd.obstaculos.size());
    frame->sumX.resize(count);
    frame->sumY.resize(count);
    frame->steps.resize(count);
    frame->blocks = std::vector<Block>((count + kBlock - 1) / kBlock);
    return frame;
}

}  // namespace

void StepSimulation() {
    scene.maxStep = kSpeedLimitPerSecond / static_cast<float>(scene.fps);
    // Without a measured frame rate the limit is infinite and a close pair would fling its
    // agents across the scene in one frame: nobody moves until there is one.
    if (scene.fps <= 0) return;
    const double movingThreshold = kMovingPerSecond / scene.fps;

    const std::shared_ptr<Frame> frame = GatherFrame();
    Crowd& crowd = frame->crowd;
    const size_t count = crowd.agentes.size();
    if (kSecondThread && count >= kStepSharedFromAgentes) StartCarrying(frame);
    size_t carried = 0;  // the pushes already in the chains of the current block
    for (size_t k = 0; k < count; ++k) {
        if (k % kBlock == 0) carried = TakeBlock(frame.get(), k / kBlock).columns;
        const Vec2 p{crowd.oldX[k], crowd.oldY[k]};
        Vec2 step{frame->sumX[k], frame->sumY[k]};
        // Agents past k have not moved: their new positions are still their old ones.
        step = AddAgentPushes(step, p, crowd.newX.data(), crowd.newY.data(), carried, count, k);
        step = AddObstaclePushes(step, p, NearestEdges(crowd, k), crowd.obstaculos.size());
        if (!Vec2IsFinite(step)) step = CheckedStep(crowd, k);
        Agente* a = crowd.agentes[k];
        frame->steps[k] = MoveAgent(a, step, scene.maxStep, movingThreshold);
        crowd.newX[k] = a->x;
        crowd.newY[k] = a->y;
        if ((k + 1) % kMovedPublished == 0 || k + 1 == count) {
            frame->moved.store(k + 1, std::memory_order_release);
        }
    }
    TurnRemainingAgents(frame.get());
}
