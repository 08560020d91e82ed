// The crowd moves bit for bit the same in every build, under every schedule of the step's threads
// and at every width of its batches: digests of random scenes stepped many frames, and of many
// headings, compared with the values stored in cross_build_digests.txt. The desktop build wrote
// them; the browser build (compiled to WebAssembly, with another C library) must meet them too.
//
// The stored values were written by this test with CORVANE_WRITE_DIGESTS=1 in the environment;
// write them again only for an intended change of the step or of the scenes, and say why in the
// commit.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sim/crowd_check.h"
#include "sim/pushes.h"
#include "sim/step.h"
#include "tests/sim/random_scene.h"
#include "tests/sim/stored_values.h"
#include "tests/sim/widths.h"
#include "tests/support/row_name.h"
#include "world/vec2.h"

namespace {

constexpr int kScenes = 30;
constexpr uint32_t kFirstSeed = 500;
constexpr int kFrames = 200;
// Vectors whose headings are digested: from every 4096th float bit pattern, both signs.
constexpr uint32_t kHeadingStride = 4096;
constexpr uint32_t kFiniteFloatPatterns = 0x7f800000;
const std::string kDigestPath =
    std::string(CORVANE_SOURCE_DIR) + "/tests/sim/cross_build_digests.txt";

uint64_t SceneDigest(uint32_t seed, const StepWay& way) {
    BuildRandomScene(seed, RandomSceneOptions{60, 6, false});
    CrowdDigest digest;
    for (int frame = 0; frame < kFrames; ++frame) {
        StepSimulationWith(way.schedule, way.batches, nullptr);
        digest.Add(*scene.agenteList);
    }
    ResetScene();
    return digest.value;
}

float FloatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The polar angle of (x, y) for x and y of every magnitude and sign, which takes the arctangent
// over its whole range.
uint64_t HeadingDigest() {
    CrowdDigest digest;
    for (uint32_t bits = 0; bits < kFiniteFloatPatterns; bits += kHeadingStride) {
        const float y = FloatOfBits(bits);
        for (const float x : {1.0f, -1.0f, 0.5f, 3e-3f, 7e5f}) {
            digest.Add(Vec2Polar(Vec2{x, y}).x);
            digest.Add(Vec2Polar(Vec2{x, -y}).x);
        }
    }
    return digest.value;
}

std::map<std::string, uint64_t> ComputeDigests(const StepWay& way) {
    std::map<std::string, uint64_t> digests;
    for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kScenes; ++seed) {
        digests["scene-" + std::to_string(seed)] = SceneDigest(seed, way);
    }
    digests["headings"] = HeadingDigest();
    return digests;
}

std::map<std::string, uint64_t> ReadDigests() {
    std::map<std::string, uint64_t> digests;
    for (const StoredRecord& r : ReadStoredRecords(kDigestPath)) {
        if (r.size() != 2) return {};
        digests[r[0]] = std::strtoull(r[1].c_str(), nullptr, 16);
    }
    return digests;
}

void WriteDigests(const std::map<std::string, uint64_t>& digests) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : digests)
        lines.push_back(StoredLine("%s %016" PRIx64, name.c_str(), value));
    const std::string comment = StoredLine(
        "Digests of %d random scenes stepped %d frames, and of headings.", kScenes, kFrames);
    ASSERT_TRUE(WriteStoredRecords(kDigestPath, comment, lines)) << kDigestPath;
}

class CrossBuildTest : public ::testing::TestWithParam<StepWay> {
   protected:
    void SetUp() override {
        const std::string why = WhyNotHere(GetParam());
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

TEST_P(CrossBuildTest, ScenesAndHeadingsMatchTheStoredDigests) {
    const std::map<std::string, uint64_t> digests = ComputeDigests(GetParam());
    if (std::getenv("CORVANE_WRITE_DIGESTS") != nullptr) {
        if (TheProgramsWay(GetParam())) WriteDigests(digests);
        GTEST_SKIP() << "wrote " << kDigestPath;
    }
    const std::map<std::string, uint64_t> stored = ReadDigests();
    ASSERT_EQ(stored.size(), digests.size()) << kDigestPath;
    for (const auto& [name, value] : digests) {
        ASSERT_EQ(stored.count(name), 1u) << name;
        EXPECT_EQ(value, stored.at(name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, CrossBuildTest, ::testing::ValuesIn(EveryScheduleAtEveryWidth()),
                         RowName());

}  // namespace
