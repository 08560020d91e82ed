// Cost of one simulation step, of one nearest-edge search and of one animation advance.
#include <benchmark/benchmark.h>

#include <random>

#include "world/scene.h"
#include "sim/clock.h"
#include "sim/edge.h"
#include "sim/step.h"

namespace {

constexpr int32_t kBenchFps = 60;          // frames per second the scene is paced at
constexpr float kSceneHalfWidth = 2.0f;    // world units: the window spans -2 to 2
constexpr float kObstacleMaxSide = 0.5f;   // world units

// A scene of `agentes` agents heading for random goals among `obstaculos` small rectangles, all
// inside the window, as a user would build it.
void BuildScene(int agentes, int obstaculos) {
    ResetScene();
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> coordinate(-kSceneHalfWidth, kSceneHalfWidth);
    std::uniform_real_distribution<float> side(0.1f, kObstacleMaxSide);
    for (int i = 0; i < agentes; ++i) {
        InsertAgente(scene.agenteList, CreateAgente(coordinate(random), coordinate(random), 0, 1,
                                                    coordinate(random), coordinate(random)));
    }
    for (int i = 0; i < obstaculos; ++i) {
        const float x = coordinate(random);
        const float y = coordinate(random);
        const float xb = x + side(random);
        const float yb = y + side(random);
        InsertObstaculo(scene.obstaculoList, CreateObstaculo(x, y, xb, y, xb, yb, x, yb));
    }
    scene.fps = kBenchFps;
}

void BM_StepSimulation(benchmark::State& state) {
    const int agentes = static_cast<int>(state.range(0));
    BuildScene(agentes, static_cast<int>(state.range(1)));
    for (auto _ : state) StepSimulation();
    const double pairs = static_cast<double>(agentes) * (agentes - 1);
    state.counters["pair"] = benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepSimulation)
    ->ArgNames({"agentes", "obstaculos"})
    ->ArgsProduct({{100, 500, 1000, 2000}, {0, 20}})
    ->Unit(benchmark::kMillisecond);

void BM_NearestEdge(benchmark::State& state) {
    // A 0.5 by 0.5 rectangle: about 24 samples per search.
    const Obstaculo obstaculo{0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, nullptr, nullptr};
    Vec2 point{1.0f, 0.3f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(FindNearestEdge(point, obstaculo));
    }
}
BENCHMARK(BM_NearestEdge);

void BM_AnimateScene(benchmark::State& state) {
    BuildScene(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) AnimateScene();
}
BENCHMARK(BM_AnimateScene)->ArgName("agentes")->Arg(1000);

}  // namespace
