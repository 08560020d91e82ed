#include "sim/crowd_check.h"

#include <cmath>
#include <cstring>

#include "sim/pushes.h"
#include "world/scene.h"

namespace {

constexpr float kGridHalfWidth = 1.8f;  // world units: the grid spans the window less a margin

// Two obstacles near the middle, each as two clicks make it: corner P, then corner Q.
struct CheckedObstaculo {
    float px, py, qx, qy;  // world units
};
constexpr CheckedObstaculo kCheckedObstaculos[] = {{-0.6f, 0.5f, -0.2f, 0.3f},
                                                   {0.25f, -0.2f, 0.5f, -0.6f}};

}  // namespace

void CrowdDigest::Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(bits);
}

void CrowdDigest::Add(const AgenteList& agentes) {
    for (const Agente* a = agentes.head; a != nullptr; a = a->next) {
        Add(a->x);
        Add(a->y);
        Add(a->heading);
        Add(uint32_t{a->moving});
    }
}

uint64_t StepCheckedCrowd(size_t agentes, int frames, StepSchedule schedule,
                          StepCounters* counters) {
    ResetScene();
    for (const CheckedObstaculo& o : kCheckedObstaculos) {
        InsertObstaculo(scene.obstaculoList,
                        CreateObstaculo(o.px, o.py, o.qx, o.py, o.qx, o.qy, o.px, o.qy));
    }
    // Whole numbers and one division each, so every build places the agents on the same floats.
    const size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(agentes))));
    const float spacing = 2 * kGridHalfWidth / static_cast<float>(side);
    for (size_t i = 0; i < agentes; ++i) {
        const float x = -kGridHalfWidth + (static_cast<float>(i % side) + 0.5f) * spacing;
        const float y = kGridHalfWidth - (static_cast<float>(i / side) + 0.5f) * spacing;
        InsertAgente(scene.agenteList, CreateAgente(x, y, 0, 1, 0, 0));
    }
    scene.fps = kCheckedCrowdFps;
    CrowdDigest digest;
    for (int frame = 0; frame < frames; ++frame) {
        StepSimulationWith(schedule, ChosenBatches(), counters);
        digest.Add(*scene.agenteList);
    }
    return digest.value;
}
