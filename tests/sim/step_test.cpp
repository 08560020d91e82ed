// The potential-field step on small scenes whose outcome can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sim/step.h"
#include "tests/sim/sim_scene.h"
#include "tests/support/row_name.h"
#include "world/scene.h"

namespace {

class StepTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetScene();
        scene.fps = 60;
    }
    void TearDown() override { ResetScene(); }
};

TEST_F(StepTest, LoneAgentBelowTheLimitStepsItsWholePull) {
    Agente* a = AddAgente(0, 0, 1, 0);
    StepSimulation();
    EXPECT_EQ(scene.maxStep, 0.025f);
    EXPECT_EQ(a->x, 0.01f);
    EXPECT_EQ(a->y, 0.0f);
    EXPECT_EQ(a->heading, 90.0f);
    EXPECT_EQ(a->moving, 1);
}

TEST_F(StepTest, LoneAgentAboveTheLimitIsCutToIt) {
    Agente* a = AddAgente(0, 0, 0, -4);  // an unlimited step of 0.08
    StepSimulation();
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_EQ(a->y, -0.025f);
    EXPECT_NEAR(a->heading, 0.0f, 1e-5);
    EXPECT_EQ(a->moving, 1);
}

TEST_F(StepTest, ApproachesItsGoalWithoutOvershooting) {
    Agente* a = AddAgente(-1, 0.5f, 1, 0.5f);
    float before = a->x;
    for (int frame = 0; frame < 2000; ++frame) {
        StepSimulation();
        ASSERT_GE(a->x, before);
        ASSERT_LE(a->x, 1.0f);
        before = a->x;
    }
    EXPECT_GT(a->x, 0.9f);
}

TEST_F(StepTest, AShortStepStillMovesButDoesNotCountAsMoving) {
    Agente* a = AddAgente(0, 0, 0.01f, 0);  // a pull of 0.01 x 0.01^1.5 = 1e-5 < 0.016 / 60
    StepSimulation();
    EXPECT_EQ(a->moving, 0);
    EXPECT_NEAR(a->x, 1e-5, 1e-9);
}

struct HeadingCase {
    const char* name;
    float goalX, goalY;  // the agent stands at the origin, facing 37
    float heading;
};

class HeadingTest : public StepTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(HeadingTest, IsThePolarAngleOfTheStepPlus90) {
    const HeadingCase c = GetParam();
    Agente* a = AddAgente(0, 0, c.goalX, c.goalY);
    a->heading = 37;
    StepSimulation();
    EXPECT_NEAR(a->heading, c.heading, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, HeadingTest,
    ::testing::Values(HeadingCase{"East", 1, 0, 90}, HeadingCase{"North", 0, 1, 180},
                      HeadingCase{"West", -1, 0, 270}, HeadingCase{"South", 0, -1, 0},
                      HeadingCase{"NorthWest", -1, 1, 225},
                      // A zero step has no angle: the agent keeps facing the way it faced.
                      HeadingCase{"OnTheGoal", 0, 0, 37}),
    RowName());

TEST_F(StepTest, WithoutAFrameRateNobodyMoves) {
    scene.fps = 0;
    Agente* a = AddStandingAgente(0, 0);
    Agente* b = AddAgente(0.01f, 0, 2, 2);  // close enough to be flung by an unlimited step
    b->heading = 12;
    StepSimulation();
    EXPECT_EQ(scene.maxStep, std::numeric_limits<float>::infinity());
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_EQ(b->x, 0.01f);
    EXPECT_EQ(b->y, 0.0f);
    EXPECT_EQ(b->heading, 12.0f);
    EXPECT_EQ(b->moving, 0);
}

TEST_F(StepTest, WithNoAgentsOnlyTheLimitIsRefreshed) {
    scene.fps = 30;
    StepSimulation();
    EXPECT_EQ(scene.maxStep, 0.05f);
    EXPECT_EQ(scene.agenteList->count, 0);
}

struct PushCase {
    const char* name;
    float distance;  // world units between two standing agents
    int fps;
    float push;  // how far the first one moves, away from the second
};

class AgentPushTest : public StepTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(AgentPushTest, FallsWithTheFourthPowerOfTheDistance) {
    const PushCase c = GetParam();
    scene.fps = c.fps;
    Agente* a = AddStandingAgente(0, 0);
    AddStandingAgente(c.distance, 0);
    StepSimulation();
    EXPECT_NEAR(a->x, -c.push, c.push * 1e-5);
    EXPECT_EQ(a->y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Distances, AgentPushTest,
                         ::testing::Values(PushCase{"Tenth", 0.1f, 60, 0.004f},
                                           PushCase{"Twentieth", 0.05f, 1, 0.064f},
                                           PushCase{"TwentiethLimited", 0.05f, 60, 0.025f}),
                         RowName());

TEST_F(StepTest, LaterAgentsSeeTheNewPositionsOfEarlierOnes) {
    Agente* a = AddStandingAgente(0, 0);
    Agente* b = AddStandingAgente(0.1f, 0);
    StepSimulation();
    // a was pushed from b where b stood; b from where a has just moved to.
    const double aPush = 4e-7 / std::pow(0.1, 4);
    const double bPush = 4e-7 / std::pow(0.1 + aPush, 4);
    EXPECT_NEAR(a->x, -aPush, 1e-8);
    EXPECT_NEAR(b->x, 0.1 + bPush, 1e-8);
}

TEST_F(StepTest, AgentsOnOnePointDoNotPushEachOther) {
    Agente* a = AddAgente(0.5f, 0.5f, 1.5f, 0.5f);
    Agente* b = AddAgente(0.5f, 0.5f, 1.5f, 0.5f);
    StepSimulation();
    EXPECT_EQ(a->x, 0.5f + 0.01f);  // its pull alone: b stood on the same point
    EXPECT_EQ(a->y, 0.5f);
    EXPECT_TRUE(std::isfinite(b->x));
    EXPECT_LT(b->x, 0.5f);  // b was pushed back by a, which had moved on
}

TEST_F(StepTest, StandingAgentsOnOnePointStayThere) {
    Agente* a = AddStandingAgente(-1, -1);
    Agente* b = AddStandingAgente(-1, -1);
    StepSimulation();
    for (const Agente* agente : {a, b}) {
        EXPECT_EQ(agente->x, -1.0f);
        EXPECT_EQ(agente->y, -1.0f);
        EXPECT_EQ(agente->moving, 0);
    }
}

TEST_F(StepTest, AnEdgeIsPushedFromByItsSamplesBelowHi) {
    scene.fps = 1;                  // a limit of 1.5: nothing is cut
    AddObstaculo(0, 0, 0.25f, -1);  // the top edge runs from x 0 to 0.25 at y 0
    Agente* a = AddStandingAgente(0.1f, 0.1f);
    StepSimulation();
    double x = 0;
    double y = 0;
    for (double t : {0.0, 0.1, 0.2}) {
        const double dx = 0.1 - t;
        const double dy = 0.1;
        const double d = std::hypot(dx, dy);
        x += 5e-7 / std::pow(d, 5) * dx / d;
        y += 5e-7 / std::pow(d, 5) * dy / d;
    }
    // A sample at 0.25 would add about -0.0022 to x.
    EXPECT_NEAR(a->x - 0.1f, x, 1e-6);
    EXPECT_NEAR(a->y - 0.1f, y, 1e-6);
}

TEST_F(StepTest, AnEdgeWithoutLengthPushesNothing) {
    AddObstaculo(0.5f, 0, 0.5f, 1);  // zero width: seen from above, its nearest edge has lo == hi
    Agente* a = AddStandingAgente(0.5f, 1.05f);
    a->heading = 12;
    StepSimulation();
    EXPECT_EQ(a->x, 0.5f);
    EXPECT_EQ(a->y, 1.05f);
    EXPECT_EQ(a->heading, 12.0f);
    EXPECT_EQ(a->moving, 0);
}

TEST_F(StepTest, AnAgentInsideARectangleIsPushedFurtherIn) {
    AddObstaculo(0, 0, 1, 1);
    Agente* a = AddStandingAgente(0.55f, 0.9f);
    StepSimulation();
    EXPECT_LT(a->y, 0.9f);
    EXPECT_GT(a->y, 0.0f);
}

TEST_F(StepTest, AnAgentOnASamplePointIsPushedOnlyByTheOthers) {
    AddObstaculo(-1, 0, 1, -1);  // top edge at y 0, sampled at -1, -0.9, ...
    Agente* a = AddStandingAgente(-1, 0);
    StepSimulation();
    EXPECT_TRUE(std::isfinite(a->x));
    EXPECT_LT(a->x, -1.0f);  // the later samples, all to its right, push it left
    EXPECT_EQ(a->y, 0.0f);
}

}  // namespace
