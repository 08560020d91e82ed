#include "sim/step.h"

// Stand-in until the simulation lands.
void StepSimulation() {}
