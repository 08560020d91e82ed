// Mouse editing: sequences of presses and pointer moves through the real callbacks, and the
// scene state they must leave.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/keys.h"
#include "app/mouse.h"
#include "gfx/toolbar.h"
#include "tests/support/row_name.h"
#include "world/scene.h"

namespace {

// Tests set it around a single input and clear it straight after, so only that input runs without
// memory.
bool failAllocations =
    false;  // makes the records' nothrow allocations fail, as on exhausted memory

}  // namespace

// Replaces the standard nothrow allocation for this test program, so that a test can run out
// of memory on demand. Otherwise it behaves as the standard one does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // While the flag is set, every nothrow new in the whole test program returns null, not only
    // those of the scene's records.
    if (failAllocations) return nullptr;
    // The throwing form does the real allocation; its bad_alloc becomes null here, as the nothrow
    // form requires of a replacement.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Used as an agent position or box bound, where every comparison with it is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One event as the toolkit delivers it.
struct Input {
    // kMove and kDrag differ only in which motion callback Play calls; kRelease reaches OnMouse
    // with kButtonUp.
    enum Kind { kPress, kRelease, kMove, kDrag } kind;
    // Unused for kMove and kDrag, which Move and Drag fill with 0.
    int button;
    // Window pixels, passed to the callbacks unchanged; the cases include negatives and values
    // past the window's edges.
    int px, py;
};

Input Left(int px, int py) { return Input{Input::kPress, kButtonLeft, px, py}; }
Input Right(int px, int py) { return Input{Input::kPress, kButtonRight, px, py}; }
Input Middle(int px, int py) { return Input{Input::kPress, kButtonMiddle, px, py}; }
// The button is given explicitly, so a release of any button can be played.
Input Up(int button, int px, int py) { return Input{Input::kRelease, button, px, py}; }
// The pointer moves with every button up.
Input Move(int px, int py) { return Input{Input::kMove, 0, px, py}; }
// The pointer moves with a button held.
Input Drag(int px, int py) { return Input{Input::kDrag, 0, px, py}; }

// Amid each toolbar button.
const Input kAgenteButton = Left(kButtonColumns[0].Middle(), kToolbarRows.Middle());
const Input kObstaculoButton = Left(kButtonColumns[1].Middle(), kToolbarRows.Middle());
// The way into mode 3, where a left press opens a selection box and a right press sets the goal.
const Input kRunButton = Left(kButtonColumns[2].Middle(), kToolbarRows.Middle());

// Feeds the inputs, in order, to the same callbacks the toolkit would call, so each test goes
// through the real dispatch on mode, button and press state.
void Play(const std::vector<Input>& inputs) {
    for (const Input& i : inputs) {
        switch (i.kind) {
            // Press and release share OnMouse and differ only in the state argument.
            case Input::kPress: OnMouse(i.button, kButtonDown, i.px, i.py); break;
            case Input::kRelease: OnMouse(i.button, kButtonUp, i.px, i.py); break;
            case Input::kMove: OnPassiveMotion(i.px, i.py); break;
            case Input::kDrag: OnMotion(i.px, i.py); break;
        }
    }
}

// Uses the application's own conversion; the expected values below fit x = px / 160 − 2 and y = 2
// − py / 160, so pixel (160, 480) is world (−1, −1) and (100, 100) is (−1.375, 1.375).
float WorldX(int px) { return static_cast<float>(PixelToWorldX(px)); }
float WorldY(int py) { return static_cast<float>(PixelToWorldY(py)); }

// Walks from head through next, so index 0 is the head; the tests expect each new agent at the
// tail.
std::vector<Agente*> Agentes() {
    std::vector<Agente*> all;
    for (Agente* a = scene.agenteList->head; a != nullptr; a = a->next) all.push_back(a);
    return all;
}

std::vector<Obstaculo*> Obstaculos() {
    std::vector<Obstaculo*> all;
    for (Obstaculo* o = scene.obstaculoList->head; o != nullptr; o = o->next) all.push_back(o);
    return all;
}

// The selected flags of all agents, head to tail, as a string of 0s and 1s.
std::string Selection() {
    // One character per agent in list order: "1100" means the first two are selected.
    std::string flags;
    for (const Agente* a : Agentes()) flags += a->selected != 0 ? '1' : '0';
    return flags;
}

// Prints with whatever flags the stream carries, so inside DescribeScene the corners come out in
// hexfloat.
std::ostream& operator<<(std::ostream& out, const Corners& c) {
    return out << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

// Every value mouse editing may touch, exactly, so that two scenes compare as strings.
std::string DescribeScene() {
    std::ostringstream out;
    // Hexfloat writes each float exactly, so a change of one unit in the last place makes the
    // strings differ, where decimal output could round two values to the same text.
    out << std::hexfloat;
    out << "mode " << scene.mode << ", goal " << scene.goalX << ", " << scene.goalY << "\n";
    // int{} makes the one-byte flags print as numbers rather than as characters.
    out << "obstacle editor " << int{scene.placingObstaculo} << " " << scene.obstaculoCornerSet
        << " " << scene.obstaculoCorners << " " << scene.obstaculoPreview << "\n";
    out << "selection editor " << int{scene.selecting} << " " << scene.selectionCornerSet << " "
        << scene.selectionCorners << " " << scene.selectionPreview << "\n";
    // The count is printed beside the nodes, so a count that disagrees with the list still shows.
    out << scene.agenteList->count << " agents\n";
    for (const Agente* a : Agentes())
        out << a->x << " " << a->y << " " << a->heading << " " << a->frame << " "
            << int{a->selected} << int{a->moving} << " " << a->goalX << " " << a->goalY << "\n";
    out << scene.obstaculoList->count << " obstacles\n";
    for (const Obstaculo* o : Obstaculos())
        out << o->x0 << " " << o->y0 << " " << o->x1 << " " << o->y1 << " " << o->x2 << " " << o->y2
            << " " << o->x3 << " " << o->y3 << "\n";
    return out.str();
}

class MouseTest : public ::testing::Test {
   protected:
    // scene is one global shared by every test, so each starts from a reset.
    void SetUp() override { ResetScene(); }
    // Cleared here too, so a test stopped by a failed assertion while the flag is set cannot leave
    // later tests without memory.
    void TearDown() override { failAllocations = false; }
};

// ---------------------------------------------------------------------------------------------
// The toolbar

struct ToolbarCase {
    const char* name;
    // Empty when the reset's mode 1 already serves; a press meant to pick agents starts from run
    // mode so the change shows.
    std::vector<Input> before;  // brings the scene to its starting mode
    Input press;
    int16_t mode;    // after the press
    int agentsMade;  // a press beside the toolbar acts in the mode: in mode 1 it places an agent
};

class ToolbarTest : public MouseTest, public ::testing::WithParamInterface<ToolbarCase> {};

// A press inside the band only changes the mode; outside it, the press acts in mode 1 and places
// one agent at the pressed point.
TEST_P(ToolbarTest, LeftPressPicksTheModeOnlyInsideTheBand) {
    const ToolbarCase& c = GetParam();
    Play(c.before);
    Play({c.press});
    EXPECT_EQ(scene.mode, c.mode);
    // ASSERT, so the head is read only when an agent was made.
    ASSERT_EQ(scene.agenteList->count, c.agentsMade);
    if (c.agentsMade == 1) {
        EXPECT_EQ(scene.agenteList->head->x, WorldX(c.press.px));
        EXPECT_EQ(scene.agenteList->head->y, WorldY(c.press.py));
    }
    EXPECT_EQ(scene.obstaculoList->count, 0);
}

// The band's bounds written out, as a user would find them pixel by pixel: a change of the
// toolbar's numbers shows here.
INSTANTIATE_TEST_SUITE_P(
    Presses, ToolbarTest,
    ::testing::Values(
        ToolbarCase{"SharedColumn288IsObstacles", {}, Left(288, 600), MODE_OBSTACULO, 0},
        ToolbarCase{"SharedColumn350IsRun", {}, Left(350, 600), MODE_RUN, 0},
        ToolbarCase{"TopLeftCornerIsAgents", {kRunButton}, Left(228, 580), MODE_AGENTE, 0},
        ToolbarCase{"BottomRightCornerIsRun", {}, Left(410, 640), MODE_RUN, 0},
        ToolbarCase{"Column287IsAgents", {kRunButton}, Left(287, 640), MODE_AGENTE, 0},
        ToolbarCase{"Column349IsObstacles", {}, Left(349, 580), MODE_OBSTACULO, 0},
        ToolbarCase{"LeftOfTheBand", {}, Left(227, 600), MODE_AGENTE, 1},
        ToolbarCase{"RightOfTheBand", {}, Left(411, 600), MODE_AGENTE, 1},
        ToolbarCase{"AboveTheBand", {}, Left(300, 579), MODE_AGENTE, 1},
        ToolbarCase{"BelowTheWindow", {}, Left(300, 641), MODE_AGENTE, 1}),
    RowName());

// Calls PickMode directly with the mode set to 2; a point one pixel past each edge of the band
// must leave it at 2.
TEST_F(MouseTest, PickModeIgnoresPointsOffTheButtons) {
    scene.mode = MODE_OBSTACULO;
    for (const Input& i : {Left(227, 600), Left(411, 600), Left(300, 579), Left(300, 641)}) {
        PickMode(i.px, i.py);
        EXPECT_EQ(scene.mode, MODE_OBSTACULO) << i.px << ", " << i.py;
    }
}

// ---------------------------------------------------------------------------------------------
// Agents

struct AgenteCase {
    const char* name;
    int px, py;
    // The cases expect x = px / 160 − 2 and y = 2 − py / 160.
    float x, y;  // world units
    // Degrees; the cases fit px + py taken modulo 360 into 0 to 359, e.g. (700, 660): 1360 − 3 ×
    // 360 = 280.
    float heading;
    // A walking image from 1 to 10; the cases fit px + py taken modulo 10 into 0 to 9, plus 1,
    // e.g. sum 199 gives 10 and sum −8 gives 2 + 1 = 3.
    float frame;
};

class PlaceAgenteTest : public MouseTest, public ::testing::WithParamInterface<AgenteCase> {};

TEST_P(PlaceAgenteTest, LeftPressInModeOneAppendsASelectedAgentCarryingTheGoal) {
    const AgenteCase& c = GetParam();
    // A goal away from the origin, then back to placing agents, after one agent already there.
    Play({kRunButton, Right(480, 160), kAgenteButton, Left(320, 320)});
    // Kept so the test can check that the new agent goes to the tail and the head stays.
    Agente* first = scene.agenteList->head;

    Play({Left(c.px, c.py)});

    ASSERT_EQ(scene.agenteList->count, 2);
    EXPECT_EQ(scene.agenteList->head, first);
    const Agente* a = scene.agenteList->tail;
    EXPECT_EQ(a->x, c.x);
    EXPECT_EQ(a->y, c.y);
    EXPECT_EQ(a->heading, c.heading);
    EXPECT_EQ(a->frame, c.frame);
    EXPECT_EQ(a->selected, 1);
    // Placed agents start still.
    EXPECT_EQ(a->moving, 0);
    // Right(480, 160) made the goal (1, 1); the agent copies the scene's goal at the moment it is
    // placed.
    EXPECT_EQ(a->goalX, 1.0f);
    EXPECT_EQ(a->goalY, 1.0f);
    EXPECT_EQ(scene.mode, MODE_AGENTE);
}

// For INT_MAX twice the sum 4294967294 leaves 254 modulo 360 and 4 modulo 10, so heading 254 and
// frame 5; INT_MIN twice gives −4294967296, hence heading 104 and frame 5. Both need the sum in a
// type wider than int. 2147483647 / 160 − 2 ≈ 13421770.8 rounds to the float 13421771.
INSTANTIATE_TEST_SUITE_P(
    Points, PlaceAgenteTest,
    ::testing::Values(
        AgenteCase{"ClickedPoint", 160, 480, -1.0f, -1.0f, 280, 1},
        AgenteCase{"WindowCorner", 0, 0, -2.0f, 2.0f, 0, 1},
        // 2 - 99 × 0.00625 worked in single precision would end one float lower.
        AgenteCase{"LastWalkingImage", 100, 99, -1.375f, 1.38125f, 199, 10},
        AgenteCase{"PastTheBottomRight", 700, 660, 2.375f, -2.125f, 280, 1},
        // Left of or above the window the sum is negative: the remainders still count up
        // from 0, so the frame stays a walking image from 1 to 10.
        AgenteCase{"AboveAndLeft", -5, -3, -2.03125f, 2.01875f, 352, 3},
        AgenteCase{"OneLeft", -1, 0, -2.00625f, 2.0f, 359, 10},
        AgenteCase{"LeftWithSumMinusTwenty", -30, 10, -2.1875f, 1.9375f, 340, 1},
        // Sums beyond the integer range.
        AgenteCase{"LargestPositions", INT_MAX, INT_MAX, 13421771.0f, -13421771.0f, 254, 5},
        AgenteCase{"SmallestPositions", INT_MIN, INT_MIN, -13421775.0f, 13421775.0f, 104, 5}),
    RowName());

// Places 301 × 181 = 54481 agents straight through PlaceAgente and checks each as it lands at the
// tail.
TEST_F(MouseTest, EveryAgentStartsOnAWalkingImageAndAFullTurnHeading) {
    constexpr int kStep = 7;  // pixels; prime, so every remainder comes up
    for (int px = -700; px <= 1400; px += kStep) {
        for (int py = -700; py <= 560; py += kStep) {
            PlaceAgente(px, py);
            const Agente* a = scene.agenteList->tail;
            // The trunc comparison rejects a value such as 3.5, which the range check alone would
            // pass.
            ASSERT_TRUE(a->frame >= 1 && a->frame < 11 && a->frame == std::trunc(a->frame))
                << px << ", " << py << ": frame " << a->frame;
            // Points left of or above the window give negative sums, which must still land in [0,
            // 360).
            ASSERT_TRUE(a->heading >= 0 && a->heading < 360) << px << ", " << py;
        }
    }
}

// Only the first press runs with allocation failing; the second, with memory back, shows the list
// accepts an agent again.
TEST_F(MouseTest, OnExhaustedMemoryNoAgentIsPlaced) {
    failAllocations = true;
    Play({Left(160, 480)});
    failAllocations = false;
    EXPECT_EQ(scene.agenteList->count, 0);
    // A null head with a zero count shows nothing was linked in.
    EXPECT_EQ(scene.agenteList->head, nullptr);
    Play({Left(160, 480)});
    EXPECT_EQ(scene.agenteList->count, 1);
}

// ---------------------------------------------------------------------------------------------
// The two two-click rectangles: obstacles in mode 2, selection boxes in mode 3

struct EditorCase {
    const char* name;
    Input modeButton;
    // Pointers to members let one test body read either editor's fields, as scene.*e.open; open is
    // 1 while a rectangle waits for its second click.
    uint8_t SceneState::*open;
    Corners SceneState::*corners;
    // Set by the first click; the tests expect it to stay 1 after the second.
    int32_t SceneState::*cornerSet;
    // The first corner paired with the pointer's last passive position.
    Corners SceneState::*preview;
    Corners SceneState::*otherPreview;  // the other editor's, which must not move
};

// Obstacle rectangles open in mode 2, entered with the obstacle button.
const EditorCase kObstaculoEditor{"Obstacle",
                                  kObstaculoButton,
                                  &SceneState::placingObstaculo,
                                  &SceneState::obstaculoCorners,
                                  &SceneState::obstaculoCornerSet,
                                  &SceneState::obstaculoPreview,
                                  &SceneState::selectionPreview};
// Selection boxes open from a left press in run mode, so the run button is the way in.
const EditorCase kSelectionEditor{"Selection",
                                  kRunButton,
                                  &SceneState::selecting,
                                  &SceneState::selectionCorners,
                                  &SceneState::selectionCornerSet,
                                  &SceneState::selectionPreview,
                                  &SceneState::obstaculoPreview};

// EXPECT rather than ASSERT, so every wrong coordinate is reported, not only the first.
void ExpectCorners(const Corners& c, float x1, float y1, float x2, float y2) {
    EXPECT_EQ(c.x1, x1);
    EXPECT_EQ(c.y1, y1);
    EXPECT_EQ(c.x2, x2);
    EXPECT_EQ(c.y2, y2);
}

class EditorTest : public MouseTest, public ::testing::WithParamInterface<EditorCase> {};

// (100, 100) maps to (−1.375, 1.375) and fills the first corner and both preview corners, so the
// preview starts as a point.
TEST_P(EditorTest, FirstClickOpensARectangleOfNoSizeAtThePoint) {
    const EditorCase& e = GetParam();
    Play({e.modeButton, Left(100, 100)});
    EXPECT_EQ(scene.*e.open, 1);
    EXPECT_EQ(scene.*e.cornerSet, 1);
    EXPECT_EQ((scene.*e.corners).x1, -1.375f);
    EXPECT_EQ((scene.*e.corners).y1, 1.375f);
    ExpectCorners(scene.*e.preview, -1.375f, 1.375f, -1.375f, 1.375f);
    // The first click makes no obstacle in either editor.
    EXPECT_EQ(scene.obstaculoList->count, 0);
}

TEST_P(EditorTest, PreviewCornerFollowsThePointerOnlyWhileNoButtonIsHeld) {
    const EditorCase& e = GetParam();
    // Move(300, 200) maps to (−0.125, 0.75), which becomes the preview's second corner.
    Play({e.modeButton, Left(100, 100), Move(300, 200)});
    ExpectCorners(scene.*e.preview, -1.375f, 1.375f, -0.125f, 0.75f);
    // The other editor's preview stays at its reset zeros.
    ExpectCorners(scene.*e.otherPreview, 0, 0, 0, 0);

    // A drag goes through OnMotion and leaves the preview where the last passive move put it.
    Play({Drag(500, 500)});
    ExpectCorners(scene.*e.preview, -1.375f, 1.375f, -0.125f, 0.75f);

    // Over the toolbar band too: only a press there means anything.
    Play({Move(320, 620)});
    // (320, 620), inside the toolbar band, maps to (0, −1.875).
    ExpectCorners(scene.*e.preview, -1.375f, 1.375f, 0.0f, -1.875f);
    EXPECT_EQ(scene.*e.open, 1);
}

// Once the second click has closed the rectangle, a passive move must change nothing DescribeScene
// prints.
TEST_P(EditorTest, PointerMovesWithNoRectangleOpenChangeNothing) {
    const EditorCase& e = GetParam();
    Play({e.modeButton, Left(100, 100), Left(200, 50)});
    const std::string before = DescribeScene();
    Play({Move(300, 200)});
    EXPECT_EQ(DescribeScene(), before);
}

// The second corner comes from the click (200, 50), i.e. (−0.75, 1.6875), not from the preview's
// (−0.125, 0.75).
TEST_P(EditorTest, SecondClickStoresTheSecondCornerAndClosesTheRectangle) {
    const EditorCase& e = GetParam();
    Play({e.modeButton, Left(100, 100), Move(300, 200), Left(200, 50)});
    EXPECT_EQ(scene.*e.open, 0);
    ExpectCorners(scene.*e.corners, -1.375f, 1.375f, -0.75f, 1.6875f);
    // Nothing clears the flag but a reset, and the preview keeps where it last was.
    EXPECT_EQ(scene.*e.cornerSet, 1);
    ExpectCorners(scene.*e.preview, -1.375f, 1.375f, -0.125f, 0.75f);
}

// Right(480, 160) would set the goal (1, 1); a goal still at its reset value shows the press only
// closed the rectangle, in run mode as in mode 2.
TEST_P(EditorTest, RightPressBetweenTheClicksDropsTheRectangle) {
    const EditorCase& e = GetParam();
    const float goalX = scene.goalX;
    const float goalY = scene.goalY;
    Play({e.modeButton, Left(160, 480), Right(480, 160)});
    EXPECT_EQ(scene.*e.open, 0);
    EXPECT_EQ(scene.goalX, goalX);
    EXPECT_EQ(scene.goalY, goalY);

    // The next left press starts a new rectangle rather than finishing the old one.
    Play({Left(100, 100)});
    EXPECT_EQ(scene.*e.open, 1);
    EXPECT_EQ((scene.*e.corners).x1, -1.375f);
    EXPECT_EQ((scene.*e.corners).y1, 1.375f);
    EXPECT_EQ(scene.obstaculoList->count, 0);
}

// The fixture resets only once, so each button gets its own ResetScene; each press hits a toolbar
// button while a rectangle is open.
TEST_P(EditorTest, ToolbarPressClosesAnOpenRectangleEvenOnTheCurrentModesButton) {
    const EditorCase& e = GetParam();
    const struct {
        Input button;
        int16_t mode;
    } presses[] = {
        {kAgenteButton, MODE_AGENTE}, {kObstaculoButton, MODE_OBSTACULO}, {kRunButton, MODE_RUN}};
    for (const auto& p : presses) {
        ResetScene();
        Play({e.modeButton, Left(100, 100), p.button});
        EXPECT_EQ(scene.*e.open, 0) << p.mode;
        EXPECT_EQ(scene.mode, p.mode);
        // The toolbar press neither completes the open rectangle as an obstacle nor places an
        // agent.
        EXPECT_EQ(scene.obstaculoList->count, 0);
        EXPECT_EQ(scene.agenteList->count, 0);
    }
}

// A reset with a rectangle open and its preview moved must zero the open flag, the corner flag and
// the preview.
TEST_P(EditorTest, ResetDropsAnOpenRectangle) {
    const EditorCase& e = GetParam();
    Play({e.modeButton, Left(100, 100), Move(300, 200)});
    ResetScene();
    EXPECT_EQ(scene.*e.open, 0);
    EXPECT_EQ(scene.*e.cornerSet, 0);
    ExpectCorners(scene.*e.preview, 0, 0, 0, 0);

    // After the reset, reopening starts from the new point: (160, 480) maps to (−1, −1).
    Play({e.modeButton, Left(160, 480)});
    EXPECT_EQ(scene.*e.open, 1);
    EXPECT_EQ((scene.*e.corners).x1, -1.0f);
    EXPECT_EQ((scene.*e.corners).y1, -1.0f);
}

// Each EditorTest body runs once for the obstacle editor and once for the selection editor.
INSTANTIATE_TEST_SUITE_P(Editors, EditorTest, ::testing::Values(kObstaculoEditor, kSelectionEditor),
                         RowName());

// ---------------------------------------------------------------------------------------------
// Obstacles

TEST_F(MouseTest, TwoClicksAppendTheObstacleAfterTheExistingOnes) {
    // A first obstacle, kept to check that the head stays when the second is appended.
    Play({kObstaculoButton, Left(10, 10), Left(20, 30)});
    Obstaculo* first = scene.obstaculoList->head;

    // The move to (400, 400) changes only the preview.
    Play({Left(100, 100), Move(400, 400), Left(200, 50)});

    ASSERT_EQ(scene.obstaculoList->count, 2);
    EXPECT_EQ(scene.obstaculoList->head, first);
    const Obstaculo* o = scene.obstaculoList->tail;
    // From the two clicked points, unsorted, whatever the preview showed last.
    EXPECT_EQ(o->x0, -1.375f);
    EXPECT_EQ(o->y0, 1.375f);
    EXPECT_EQ(o->x1, -0.75f);
    EXPECT_EQ(o->y1, 1.375f);
    EXPECT_EQ(o->x2, -0.75f);
    EXPECT_EQ(o->y2, 1.6875f);
    EXPECT_EQ(o->x3, -1.375f);
    EXPECT_EQ(o->y3, 1.6875f);
    // Mode 2 presses place no agents.
    EXPECT_EQ(scene.agenteList->count, 0);
}

TEST_F(MouseTest, ObstacleAfterARightPressIsMadeFromTheClicksThatFollowIt) {
    // The right press drops the rectangle opened at (100, 100); (200, 50) → (−0.75, 1.6875) opens
    // a new one and (300, 300) → (−0.125, 0.125) closes it.
    Play({kObstaculoButton, Left(100, 100), Right(150, 150), Left(200, 50), Left(300, 300)});
    ASSERT_EQ(scene.obstaculoList->count, 1);
    const Obstaculo* o = scene.obstaculoList->head;
    EXPECT_EQ(o->x0, -0.75f);
    EXPECT_EQ(o->y0, 1.6875f);
    EXPECT_EQ(o->x2, -0.125f);
    EXPECT_EQ(o->y2, 0.125f);
}

// Only the closing click runs without memory: no obstacle is linked, and the editor is closed all
// the same.
TEST_F(MouseTest, OnExhaustedMemoryTheSecondClickPlacesNoObstacle) {
    Play({kObstaculoButton, Left(100, 100)});
    failAllocations = true;
    Play({Left(200, 50)});
    failAllocations = false;
    EXPECT_EQ(scene.obstaculoList->count, 0);
    EXPECT_EQ(scene.obstaculoList->head, nullptr);
    EXPECT_EQ(scene.placingObstaculo, 0);
}

// ---------------------------------------------------------------------------------------------
// Selection boxes

// Agents at world (-1, -1), (0, 0), (1, 1) and (0.5, -0.5), then run mode.
const std::vector<Input> kFourAgentsThenRun = {Left(160, 480), Left(320, 320), Left(480, 160),
                                               Left(400, 400), kRunButton};

struct BoxCase {
    const char* name;
    Input first, second;
    const char* selection;  // of the four agents, in order
};

class SelectionBoxTest : public MouseTest, public ::testing::WithParamInterface<BoxCase> {};

// Every placed agent starts selected, so "1100" also shows that the box deselected the two outside
// it.
TEST_P(SelectionBoxTest, SelectsTheAgentsInsideAndDeselectsTheRest) {
    const BoxCase& c = GetParam();
    Play(kFourAgentsThenRun);
    // Move(10, 10) between the clicks shifts only the preview, which must not stand in for the
    // second corner.
    Play({c.first, Move(10, 10), c.second});
    EXPECT_EQ(Selection(), c.selection);
    EXPECT_EQ(scene.selecting, 0);
    EXPECT_EQ(scene.mode, MODE_RUN);
}

// (150, 150)–(330, 490) spans x −1.0625 to 0.0625 and y 1.0625 to −1.0625, holding (−1, −1) and
// (0, 0) but not (1, 1) or (0.5, −0.5). Edges count: (160, 160)–(320, 480) reaches (−1, −1) at a
// corner and (0, 0) on an edge, while 161 moves the left edge to −0.99375 and loses the first
// agent.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SelectionBoxTest,
    ::testing::Values(BoxCase{"TopLeftToBottomRight", Left(150, 150), Left(330, 490), "1100"},
                      BoxCase{"BottomRightToTopLeft", Left(330, 490), Left(150, 150), "1100"},
                      BoxCase{"BottomLeftToTopRight", Left(150, 490), Left(330, 150), "1100"},
                      BoxCase{"TopRightToBottomLeft", Left(330, 150), Left(150, 490), "1100"},
                      BoxCase{"AgentsOnCornerAndEdge", Left(160, 160), Left(320, 480), "1100"},
                      BoxCase{"AgentOnCornerAndOneInside", Left(480, 480), Left(320, 320), "0101"},
                      BoxCase{"OnePixelShortOfAnAgent", Left(161, 160), Left(320, 480), "0100"},
                      BoxCase{"OnePointOnAnAgent", Left(320, 320), Left(320, 320), "0100"},
                      BoxCase{"OnePointOnNoAgent", Left(10, 10), Left(10, 10), "0000"},
                      BoxCase{"WholeWindowAboveTheToolbar", Left(0, 0), Left(639, 575), "1111"}),
    RowName());

// The second box spans x 0.9375 to 1.0625 and y 1.0625 to 0.9375, around (1, 1) only; the two the
// first box selected lose their selection.
TEST_F(MouseTest, ANewBoxReplacesThePreviousSelection) {
    Play(kFourAgentsThenRun);
    Play({Left(150, 150), Left(330, 490)});
    ASSERT_EQ(Selection(), "1100");
    Play({Left(470, 150), Left(490, 170)});
    EXPECT_EQ(Selection(), "0010");
}

TEST_F(MouseTest, NotANumberInTheAgentOrTheBoxDeselects) {
    // SelectInRect is called directly because the mouse path cannot produce NaN; the two later
    // agents carry NaN in one of CreateAgente's first two arguments.
    InsertAgente(scene.agenteList, CreateAgente(0, 0, 0, 1, 0, 0));
    InsertAgente(scene.agenteList, CreateAgente(kNaN, 0, 0, 1, 0, 0));
    InsertAgente(scene.agenteList, CreateAgente(0, kNaN, 0, 1, 0, 0));
    // This finite box selects only the first agent, the one with no NaN.
    SelectInRect(-1, 1, -1, 1);
    EXPECT_EQ(Selection(), "100");

    const float boxes[][4] = {
        {kNaN, 1, -1, 1}, {-1, kNaN, -1, 1}, {-1, 1, kNaN, 1}, {-1, 1, -1, kNaN}};
    for (const auto& b : boxes) {
        // The first agent is reselected before each NaN box, so "000" shows that box cleared it.
        SelectInRect(-1, 1, -1, 1);
        SelectInRect(b[0], b[1], b[2], b[3]);
        EXPECT_EQ(Selection(), "000") << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
    }
}

// ---------------------------------------------------------------------------------------------
// The goal

TEST_F(MouseTest, RightPressInRunModeSendsTheSelectedAgentsToTheGoal) {
    Play(kFourAgentsThenRun);
    // The box selects the first two, and Right(480, 160) sets the goal to world (1, 1).
    Play({Left(150, 150), Left(330, 490), Right(480, 160)});
    EXPECT_EQ(scene.goalX, 1.0f);
    EXPECT_EQ(scene.goalY, 1.0f);
    const std::vector<Agente*> a = Agentes();
    for (size_t i = 0; i < a.size(); ++i) {
        const float expected = i < 2 ? 1.0f : 0.0f;  // the first two are in the box
        EXPECT_EQ(a[i]->goalX, expected) << i;
        EXPECT_EQ(a[i]->goalY, expected) << i;
    }
}

TEST_F(MouseTest, AgentsPlacedAfterTheLastBoxFollowTheNextGoalWithThoseInside) {
    Play(kFourAgentsThenRun);
    Play({Left(150, 150), Left(170, 490)});  // only the first agent
    // (240, 240) → (−0.5, 0.5) is placed selected; Right(400, 240) → (0.5, 0.5) then becomes the
    // goal of every selected agent.
    Play({kAgenteButton, Left(240, 240), kRunButton, Right(400, 240)});
    // The fifth agent is selected from placement, though the last box never covered it.
    ASSERT_EQ(Selection(), "10001");
    for (const Agente* a : Agentes()) {
        const float expected = a->selected != 0 ? 0.5f : 0.0f;
        EXPECT_EQ(a->goalX, expected);
        EXPECT_EQ(a->goalY, expected);
    }
}

TEST_F(MouseTest, RightPressWithNoAgentSelectedStillMovesTheGlobalGoal) {
    Play(kFourAgentsThenRun);
    // A one-point box on empty space deselects all four, yet the right press still moves the
    // scene's goal.
    Play({Left(10, 10), Left(10, 10), Right(480, 160)});
    ASSERT_EQ(Selection(), "0000");
    EXPECT_EQ(scene.goalX, 1.0f);
    EXPECT_EQ(scene.goalY, 1.0f);
    for (const Agente* a : Agentes()) EXPECT_EQ(a->goalX, 0.0f);

    // An agent placed later picks up the moved goal.
    Play({kAgenteButton, Left(200, 200)});
    EXPECT_EQ(scene.agenteList->tail->goalX, 1.0f);
    EXPECT_EQ(scene.agenteList->tail->goalY, 1.0f);
}

TEST_F(MouseTest, RightPressWhileABoxIsOpenOnlyClosesItAndASecondSetsTheGoal) {
    Play(kFourAgentsThenRun);
    // Left(150, 150) opens a box; the right press only closes it.
    Play({Left(150, 150), Right(480, 160)});
    EXPECT_EQ(scene.selecting, 0);
    EXPECT_EQ(scene.goalX, 0.0f);
    EXPECT_EQ(scene.goalY, 0.0f);
    EXPECT_EQ(Selection(), "1111");  // the dropped box selected nothing

    // With no box open the same press sets the goal, and all four, still selected from placement,
    // follow it.
    Play({Right(480, 160)});
    EXPECT_EQ(scene.goalX, 1.0f);
    EXPECT_EQ(scene.goalY, 1.0f);
    for (const Agente* a : Agentes()) EXPECT_EQ(a->goalX, 1.0f);
}

TEST_F(MouseTest, RightPressOnTheToolbarBandInRunModeSetsTheGoalThereAndKeepsTheMode) {
    // Only a left press picks a mode: (258, 610) lies on the band's agent column, yet the mode
    // stays run and the goal becomes (258 / 160 − 2, 2 − 610 / 160) = (−0.3875, −1.8125).
    Play({kRunButton, Right(258, 610)});
    EXPECT_EQ(scene.mode, MODE_RUN);
    EXPECT_EQ(scene.goalX, -0.3875f);
    EXPECT_EQ(scene.goalY, -1.8125f);
}

// ---------------------------------------------------------------------------------------------
// Inputs that mean nothing

struct IgnoredCase {
    const char* name;
    std::vector<Input> setUp;  // after a busy scene: its mode and an open rectangle, if any
    Input input;
};

class IgnoredInputTest : public MouseTest, public ::testing::WithParamInterface<IgnoredCase> {};

// Any change to any field DescribeScene prints fails the case.
TEST_P(IgnoredInputTest, LeavesTheSceneUnchanged) {
    const IgnoredCase& c = GetParam();
    // Agents, some selected, an obstacle, and a goal away from the origin.
    Play({Left(160, 480), Left(320, 320), kObstaculoButton, Left(100, 100), Left(200, 50),
          kRunButton, Left(150, 150), Left(330, 490), Right(480, 160)});
    // Each setUp starts from the busy scene, which ends in run mode.
    Play(c.setUp);
    const std::string before = DescribeScene();
    Play({c.input});
    EXPECT_EQ(DescribeScene(), before);
}

const std::vector<Input> kAgenteMode = {kAgenteButton};
// A rectangle open at (400, 400) with its preview moved to (420, 430), so an input that touched
// either would show.
const std::vector<Input> kPlacingObstaculo = {kObstaculoButton, Left(400, 400), Move(420, 430)};
const std::vector<Input> kObstaculoIdle = {kObstaculoButton};
// Already in run mode, so a left press opens a selection box without a mode button.
const std::vector<Input> kSelecting = {Left(400, 400), Move(420, 430)};
// Empty: the busy scene is already in run mode with no box open.
const std::vector<Input> kRunIdle = {};

// The cases cover releases of each button, middle presses in each mode, a press of button value 3,
// drags while a rectangle is open, and right presses where they mean nothing: in mode 1 and in
// mode 2 with nothing open.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IgnoredInputTest,
    ::testing::Values(
        IgnoredCase{"RightPressInModeOne", kAgenteMode, Right(300, 300)},
        IgnoredCase{"RightPressOnTheBandInModeOne", kAgenteMode,
                    Right(kRunButton.px, kRunButton.py)},
        IgnoredCase{"RightPressInModeTwoWithNothingOpen", kObstaculoIdle, Right(300, 300)},
        IgnoredCase{"LeftReleaseInModeOne", kAgenteMode, Up(kButtonLeft, 300, 300)},
        IgnoredCase{"LeftReleaseOnTheBand", kAgenteMode,
                    Up(kButtonLeft, kRunButton.px, kRunButton.py)},
        IgnoredCase{"LeftReleaseWhilePlacing", kPlacingObstaculo, Up(kButtonLeft, 300, 300)},
        IgnoredCase{"RightReleaseWhilePlacing", kPlacingObstaculo, Up(kButtonRight, 300, 300)},
        IgnoredCase{"LeftReleaseWhileSelecting", kSelecting, Up(kButtonLeft, 300, 300)},
        IgnoredCase{"RightReleaseWhileSelecting", kSelecting, Up(kButtonRight, 300, 300)},
        IgnoredCase{"RightReleaseInRunMode", kRunIdle, Up(kButtonRight, 300, 300)},
        IgnoredCase{"MiddleReleaseInRunMode", kRunIdle, Up(kButtonMiddle, 300, 300)},
        IgnoredCase{"MiddlePressInModeOne", kAgenteMode, Middle(300, 300)},
        IgnoredCase{"MiddlePressOnTheBand", kAgenteMode, Middle(kRunButton.px, kRunButton.py)},
        IgnoredCase{"MiddlePressWhilePlacing", kPlacingObstaculo, Middle(300, 300)},
        IgnoredCase{"MiddlePressWhileSelecting", kSelecting, Middle(300, 300)},
        IgnoredCase{"MiddlePressInRunMode", kRunIdle, Middle(300, 300)},
        IgnoredCase{"WheelInRunMode", kRunIdle, Input{Input::kPress, 3, 300, 300}},
        IgnoredCase{"DragWhilePlacing", kPlacingObstaculo, Drag(100, 500)},
        IgnoredCase{"DragWhileSelecting", kSelecting, Drag(100, 500)}),
    RowName());

}  // namespace
