// Cost of one simulation step beside its floor, of one nearest-edge search and of one animation
// advance.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_scene.h"
#include "sim/clock.h"
#include "sim/edge.h"
#include "sim/field.h"
#include "sim/pushes.h"
#include "sim/step.h"
#include "world/scene.h"
#include "world/vec2.h"

namespace {

// Per agent pair, per call: a rate over the pairs each call works through, inverted.
void CountPairs(benchmark::State& state, int agentes) {
    const double pairs = static_cast<double>(agentes) * (agentes - 1);
    state.counters["pair"] =
        benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Timed by the clock on the wall: the step shares its work with a second thread, whose time the
// calling thread's processor time would leave out.
void BM_StepSimulation(benchmark::State& state) {
    const int agentes = static_cast<int>(state.range(0));
    BuildScene(agentes, static_cast<int>(state.range(1)));
    for (auto _ : state) StepSimulation();
    CountPairs(state, agentes);
}
BENCHMARK(BM_StepSimulation)
    ->ArgNames({"agentes", "obstaculos"})
    ->ArgsProduct({{100, 500, 1000, 2000, 4000}, {0, 20}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The step on the calling thread alone: what the batches cost, without the second thread's share.
void BM_StepOneThread(benchmark::State& state) {
    const int agentes = static_cast<int>(state.range(0));
    BuildScene(agentes, 0);
    for (auto _ : state) StepSimulationWith(StepSchedule::kOneThread, ChosenBatches(), nullptr);
    CountPairs(state, agentes);
}
BENCHMARK(BM_StepOneThread)
    ->ArgName("agentes")
    ->Arg(1000)
    ->Arg(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The floor under the step: as many additions as it makes, in one dependent chain, one agent
// after another, of pushes computed beforehand (those of every agent on the first), with nothing
// computed or tested in between.
void BM_SequentialSumFloor(benchmark::State& state) {
    const int agentes = static_cast<int>(state.range(0));
    BuildScene(agentes, 0);
    const Agente* first = scene.agenteList->head;
    const Vec2 p{first->x, first->y};
    std::vector<Vec2> pushes;
    for (const Agente* a = first->next; a != nullptr; a = a->next) {
        const Vec2 away = Vec2Diff(Vec2{a->x, a->y}, p);
        pushes.push_back(Vec2Scaled(Vec2Normalized(away), AgentFactor(Vec2Length(away))));
    }
    for (auto _ : state) {
        Vec2 sum{0, 0};
        for (int agente = 0; agente < agentes; ++agente) {
            for (const Vec2 push : pushes) sum = Vec2Sum(sum, push);
        }
        benchmark::DoNotOptimize(sum);
    }
    CountPairs(state, agentes);
}
BENCHMARK(BM_SequentialSumFloor)
    ->ArgName("agentes")
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->UseRealTime()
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
