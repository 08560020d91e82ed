// The step timed by a plain clock, for builds without Google Benchmark: the WebAssembly ones, run
// under node as the page's step runs, with its second thread or on one. Prints the median of
// several rounds per scene, as a Markdown table.
//
//   step_timing [AGENTS,AGENTS,...] [OBSTACLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "sim/step.h"

namespace {

constexpr int kRounds = 7;
constexpr double kRoundSeconds = 0.3;  // each round steps about this long
constexpr int kWarmUpSteps = 3;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median seconds per step over the rounds, each round as many steps as fit in its time.
double MedianStepSeconds(int agentes, int obstaculos) {
    BuildScene(agentes, obstaculos);
    const Clock::time_point warmUp = Clock::now();
    for (int i = 0; i < kWarmUpSteps; ++i) StepSimulation();
    const double firstGuess = SecondsSince(warmUp) / kWarmUpSteps;
    const int steps = std::max(1, static_cast<int>(kRoundSeconds / std::max(firstGuess, 1e-6)));
    std::vector<double> perStep;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) StepSimulation();
        perStep.push_back(SecondsSince(start) / steps);
    }
    std::sort(perStep.begin(), perStep.end());
    return perStep[perStep.size() / 2];
}

std::vector<int> NumberList(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::atoi(item.c_str()));
    return numbers;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> counts = NumberList(argc > 1 ? argv[1] : "1000,2000");
    const int obstaculos = argc > 2 ? std::atoi(argv[2]) : 0;
    std::printf("| Agents | Obstacles | Per step (median) | Per agent pair |\n|---|---|---|---|\n");
    for (const int agentes : counts) {
        const double seconds = MedianStepSeconds(agentes, obstaculos);
        const double pairs = static_cast<double>(agentes) * std::max(agentes - 1, 1);
        std::printf("| %d | %d | %.2f ms | %.2f ns |\n", agentes, obstaculos, seconds * 1e3,
                    seconds * 1e9 / pairs);
        std::fflush(stdout);
    }
    return 0;
}
