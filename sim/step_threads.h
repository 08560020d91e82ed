// The step's two threads: the frame they share, the blocks and bands it is cut into, and the
// second thread, which carries the chains of the agents not yet stepped and sets headings.
//
// The words the step's code uses (sim/step.cpp, sim/step_threads.*):
//   chain      one agent's sum, its terms added one at a time in the order of sim/step.cpp
//   column     one moved agent's push, added to every chain of a run of blocks
//   block      kBlock agents in list order whose chains one thread at a time extends; the
//              stepping thread takes them in order, for good
//   open       a block the stepping thread has not taken yet: the second thread may claim it
//   band       kBlocksPerBand blocks, whose open blocks' chains the second thread extends with
//              one batch of pushes, a lane per agent
//   published  agents [0, moved) have moved, and their new positions and steps are readable by
//              the other thread: the stepping thread publishes every kMovedPublished agents
//   claim      to take work by one atomic exchange, so that nobody else does it: the second
//              thread claims a band's open blocks while it adds columns; either thread claims
//              a run of published agents to turn (the second thread kTurnsPerClaim at a time
//              as they are published, the stepping thread every one left once all have moved)
//   turn       to set an agent's heading from its step (HeadingAfter)
//   carry      the second thread's work: extending the chains of open blocks
//   caught up  (kCarryFirst only) the second thread has carried every chain and turned every
//              agent it could for the agents published so far
//
// Each field has one writer at a time, and one atomic makes its writes visible to the other
// thread:
//
// | field                               | written by                        | published by     |
// |-------------------------------------|-----------------------------------|------------------|
// | crowd's old positions, goals,       | GatherFrame, before the second    | the mutex that   |
// |   obstacles; schedule, batches,     |   thread is handed the frame      |   hands it over  |
// |   shared, bandsToCarry              |                                   |                  |
// | crowd.newX[k], newY[k]; steps[k]    | the stepping thread, as agent k   | moved            |
// |                                     |   moves                           |                  |
// | a block's chains (sumX, sumY), its  | the thread that holds the block   | the block's      |
// |   agents' nearest edges, started,   |   (its owner)                     |   owner          |
// |   columns                           |                                   |                  |
// | headings[k]                         | the thread that claimed agent k's | turnsDone        |
// |                                     |   heading (turnsClaimed)          |                  |
// | carriedPushes, carriedExactLanes    | the second thread, before it lets | the blocks'      |
// |                                     |   go of blocks                    |   owners         |
// | caughtUp (kCarryFirst only)         | the second thread                 | itself           |
//
// The stepping thread reads the carried counts once it holds every block, so every block the
// second thread ever let go of has passed it their writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "sim/edge.h"
#include "sim/pushes.h"
#include "sim/step.h"
#include "world/agente.h"
#include "world/obstaculo.h"
#include "world/vec2.h"

// Agents whose chains one thread at a time may extend, and which the stepping thread takes
// together: the lanes of one group, whose floats fill one cache line.
constexpr size_t kBlock = kLaneGroup;
// Blocks whose chains the second thread extends with one batch of pushes.
constexpr size_t kBlocksPerBand = kLaneGroups;
constexpr size_t kBand = kBlocksPerBand * kBlock;
// Agents the stepping thread moves between telling the second thread: a cache line of new
// positions, so that the second thread mostly reads lines the stepping thread has finished
// writing and the stepping thread's stores rarely wait for the line to come back.
constexpr size_t kMovedPublished = 16;

// Allocates on cache-line boundaries, so that a block of agents' floats fills whole lines and the
// two threads never write into one line by turns.
constexpr size_t kCacheLine = 64;  // bytes
template <typename T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) {
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{kCacheLine}));
    }
    void deallocate(T* p, size_t) { ::operator delete (p, std::align_val_t{kCacheLine}); }
    template <typename U>
    bool operator==(const LineAligned<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const LineAligned<U>&) const {
        return false;
    }
};
template <typename T>
using LineVector = std::vector<T, LineAligned<T>>;
static_assert(kBlock * sizeof(float) == kCacheLine, "a block's floats fill one line");
static_assert(kMovedPublished * sizeof(float) == kCacheLine,
              "the positions the second thread hears of at once fill one line");

// Every agent's position at the start of the frame and, for those that have moved, after their
// step, in list order, each array followed by the spare slots the batches read.
struct Crowd {
    std::vector<Agente*> agentes;
    LineVector<float> oldX, oldY;  // before this frame's step
    LineVector<float> newX, newY;  // after it: valid for the agents that have moved
    std::vector<float> goalX, goalY;
    std::vector<Obstaculo> obstaculos;  // copies, in list order
    std::vector<EdgeSpan> nearest;      // agent k's nearest edge of obstacle o at k * count + o
};

inline const EdgeSpan* NearestEdges(const Crowd& crowd, size_t k) {
    return crowd.nearest.data() + k * crowd.obstaculos.size();
}

// Who may extend a block's chains: nobody at the moment, the second thread, or (for good) the
// stepping thread.
constexpr int kBlockFree = 0;
constexpr int kBlockCarried = 1;
constexpr int kBlockStepping = 2;

struct alignas(kCacheLine) Block {
    std::atomic<int> owner{kBlockFree};
    bool started = false;  // the chains hold their goal pulls; the agents' nearest edges are known
    size_t columns = 0;    // the pushes of agents [0, columns) have been added to every chain
};

// One frame's work, shared by the stepping thread and the second thread, which may still hold it
// for a moment after the step has returned.
struct Frame {
    Crowd crowd;
    StepSchedule schedule = StepSchedule::kShared;
    const Batches* batches = nullptr;  // the width both threads compute their pushes at
    bool shared = false;               // the second thread works on it
    size_t bandsToCarry = 0;           // the bands whose chains it carries: none, or every one
    LineVector<float> sumX, sumY;      // each agent's chain, carried
    std::vector<Block> blocks;
    alignas(kCacheLine) std::atomic<size_t> moved{0};  // agents [0, moved) have their new positions
    // The agents' headings wait for whichever thread has the time: nothing later in the frame
    // needs them, and their arctangent and divisions would hold up the stepping thread.
    LineVector<Vec2> steps;      // each agent's step, once moved
    LineVector<float> headings;  // each agent's heading before the step, and then after it
    alignas(kCacheLine) std::atomic<size_t> turnsClaimed{
        0};                            // agents [0, turnsClaimed) are someone's
    std::atomic<size_t> turnsDone{0};  // agents whose headings are set
    // kCarryFirst: the second thread has carried every chain and set every heading it could
    // once agents [0, caughtUp) had moved.
    alignas(kCacheLine) std::atomic<size_t> caughtUp{0};
    alignas(kCacheLine) size_t carriedPushes = 0;  // the second thread's work, for the counters
    size_t carriedExactLanes = 0;
};

// The rules of an agent's step that the threads apply, defined with the rest of the step in
// sim/step.cpp. StartChain starts agent k's chain with its goal pull and finds its nearest edges;
// HeadingAfter gives the heading of an agent that faced `heading` after `step`.
void StartChain(Frame* frame, size_t k);
float HeadingAfter(float heading, Vec2 step);

// Hands the frame to the second thread, which starts carrying it (and is started itself on
// the first call).
void StartCarrying(const std::shared_ptr<Frame>& frame);

// Takes the block for the stepping thread, for good, once the second thread has let go of it;
// its chains then hold their goal pulls, and returns how many pushes they hold besides.
size_t TakeBlock(Frame* frame, size_t block);

// Tells the second thread that agents [0, moved) have moved; with kCarryFirst, waits until it
// has carried all it can of their pushes, unless every agent has moved.
void PublishMoved(Frame* frame, size_t moved);

// Once every agent has moved: sets the headings nobody has, waits for those the second thread
// is setting, and gives every agent its heading.
void TurnRemainingAgents(Frame* frame);
