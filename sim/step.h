// The potential-field step that moves every agent by one frame.
#pragma once

#include <cstddef>

// From this many agents on, the step shares its work with a second thread, which sleeps between
// frames (where the platform has threads). Results are the same bits either way.
constexpr size_t kStepSharedFromAgentes = 384;

// Whether this build has the second thread. The browser's one-thread build, for pages the
// browser shares no memory with a worker, has none: there every schedule below runs on the
// stepping thread alone.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kStepHasSecondThread = false;
#else
constexpr bool kStepHasSecondThread = true;
#endif

// Refreshes maxStep from fps, then moves each agent in list order, in place, by its goal pull,
// the other agents' pushes and the pushes of each obstacle's nearest edge, limited to maxStep.
// A term that is not finite (at distance 0, or with an infinite factor) or that would make the
// sum overflow is left out, so positions stay finite. A step of length 0 keeps the heading.
// While fps is 0 (or below) nobody moves: the limit would be infinite.
void StepSimulation();

// How the step shares its work between its two threads. The program always steps as kShared;
// the others let tests run each way of sharing on purpose, and every one gives the same bits.
enum class StepSchedule {
    kShared,           // the second thread from kStepSharedFromAgentes agents on
    kOneThread,        // the stepping thread alone, at any size
    kSharedAtAnySize,  // the second thread from one agent on
    kCarryFirst,       // the stepping thread waits for the second to carry each block it takes
                       // as far as it can, and to set the headings of moved agents
    kCarryNothing,     // the second thread sets headings only and carries no chain
};

// What steps did, added up over the steps that were handed the record.
struct StepCounters {
    size_t checkedAgents = 0;  // agents whose step was redone one term at a time with the
                               // finiteness test, as their fast sum did not end finite
    size_t exactLanes = 0;     // pushes decided by the exact path, in batches that held a factor
                               // next to a float rounding edge or from very far
    size_t carriedBlocks = 0;  // blocks whose sums the second thread had extended when the
                               // stepping thread took them
    size_t carriedPushes = 0;  // agents' pushes the second thread added to other agents' sums
    size_t sharedFrames = 0;   // steps whose work the second thread shared
    size_t handedBands = 0;    // bands whose chains the second thread was handed to carry
};

// What the program's own steps (StepSimulation) have done since it started: its schedule is a
// choice no result shows, so this is where a test sees it.
extern StepCounters programStepCounters;

// The batches of pushes compiled for one width of vector (sim/pushes.h).
struct Batches;

// StepSimulation run with the given schedule and batches, adding what it did to *counters (if
// given). The program steps with ChosenBatches(), the widest this processor runs; the tests step
// with each width it runs, and every one gives the same bits.
void StepSimulationWith(StepSchedule schedule, const Batches& batches, StepCounters* counters);
