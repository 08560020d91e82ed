// The potential-field step that moves every agent by one frame.
#pragma once

void StepSimulation();
