// The potential-field step that moves every agent by one frame.
#pragma once

#include <cstddef>

// From this many agents on, the step shares its work with a second thread, which sleeps between
// frames (where the platform has threads). Results are the same bits either way.
constexpr size_t kStepSharedFromAgentes = 384;

// Refreshes maxStep from fps, then moves each agent in list order, in place, by its goal pull,
// the other agents' pushes and the pushes of each obstacle's nearest edge, limited to maxStep.
// A term that is not finite (at distance 0, or with an infinite factor) or that would make the
// sum overflow is left out, so positions stay finite. A step of length 0 keeps the heading.
// While fps is 0 (or below) nobody moves: the limit would be infinite.
void StepSimulation();
