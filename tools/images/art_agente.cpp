// The agent sprite: a person seen from above, walking toward the bottom of the image.
#include <algorithm>
#include <utility>

#include "tools/images/art.h"

// The sprite quad is 0.12 by 0.2 world units. Design units are hundredths of a world unit, so
// the texture's squeeze on screen is undone here and circles stay round where they are seen.
constexpr int kSpriteWidth = 32;   // texels; the screen shows about 19 by 31 pixels
constexpr int kSpriteHeight = 64;  // texels
constexpr View kSpriteView{-6.0f, -10.0f, 6.0f, 10.0f};

constexpr float kOutline = 0.6f;        // design units around the silhouette
constexpr float kInnerOutline = 0.45f;  // design units between overlapping parts
constexpr float kBodyY = 0.4f;          // design units: the line of shoulders and hips

constexpr float kTorsoHalfSpan = 2.1f;  // design units from the middle to a shoulder's centre
constexpr float kTorsoRadius = 2.45f;   // design units: half the depth of the chest
constexpr float kHeadRadius = 2.6f;     // design units
constexpr float kHeadForward = 0.3f;    // design units the head sits ahead of the shoulders
constexpr float kHairBack = 1.15f;      // design units the hairline sits behind the head's middle
constexpr float kNoseRadius = 0.6f;     // design units
constexpr float kHairVolume = 0.2f;     // design units the hair's outline bulges past the head's
constexpr Point kCrownOffset{-0.5f, 0.6f};  // design units from the head's middle: the lit crown
constexpr float kCrownSpread = 0.8f;  // of the head's radius: how far the crown's light reaches
constexpr float kShirtRim = 0.45f;    // of the torso's half depth: the shaded band along its rim
constexpr float kShirtSheen = 0.45f;  // strength of the light along the torso's middle

constexpr float kShoulderX = 3.5f;    // design units: where an arm hangs from
constexpr float kHandX = 3.8f;        // design units
constexpr float kArmRadius = 0.8f;    // design units
constexpr float kHandRadius = 0.82f;  // design units

constexpr float kHipX = 1.3f;               // design units
constexpr float kLegRadius = 0.85f;         // design units
constexpr float kShoeHalfWidth = 0.95f;     // design units
constexpr float kShoeHalfLength = 1.5f;     // design units
constexpr float kLiftedFootGrowth = 0.15f;  // how much larger a foot looks at the top of its swing

constexpr float kStandingFootY = -1.5f;  // design units ahead of the body line, toes just showing
constexpr float kStandingHandY = 0.3f;   // design units
constexpr float kStrideReach = 4.4f;     // design units a foot reaches ahead of or behind the hips
constexpr float kArmReach = 2.6f;        // design units a hand swings
constexpr float kShoulderTwist = 7.0f;   // degrees the shoulders turn with the arms
constexpr float kTwoPi = 6.2831853f;

const Colour kAgenteMatte = Rgb(0x16181e);
const Colour kOutlineColour = Rgb(0x16181e);
const Colour kShirt = Rgb(0xee6a2a);
const Colour kShirtShade = Rgb(0xb8421c);
const Colour kShirtLight = Rgb(0xffa35a);
const Colour kSleeve = Rgb(0xd65a24);
const Colour kTrousers = Rgb(0x4a5f8c);
const Colour kShoe = Rgb(0xe4ded2);
const Colour kSkin = Rgb(0xf2c39a);
const Colour kHair = Rgb(0x7a4a2a);
const Colour kHairLight = Rgb(0xa8703f);

namespace {

// Where one side's foot and hand are, along the walking direction (negative is ahead).
struct Limbs {
    float footY;
    float footLift;  // 0 on the ground to 1 at the top of its swing
    float handY;
};

// Left and right as the image shows them.
struct Pose {
    Limbs left;
    Limbs right;
    float twist;  // degrees the shoulders are turned, counter-clockwise as seen
};

Pose PoseOf(int pose) {
    if (pose == 0) {
        const Limbs standing{kStandingFootY, 0.0f, kStandingHandY};
        return {standing, standing, 0.0f};
    }
    const float phase = kTwoPi * static_cast<float>(pose - 1) / static_cast<float>(kWalkingPoses);
    const float swing = Sine(phase);
    // The foot on its way forward is off the ground, so it looks a little larger from above.
    const float forward = Cosine(phase);
    // The left foot leads while the right hand does, and the shoulders turn with the arms.
    const Limbs left{kBodyY - swing * kStrideReach, std::max(0.0f, forward),
                     kBodyY + swing * kArmReach};
    const Limbs right{kBodyY + swing * kStrideReach, std::max(0.0f, -forward),
                      kBodyY - swing * kArmReach};
    return {left, right, -swing * kShoulderTwist};
}

Point Body(Point p, float twist) {
    const Point q = Rotate({p.x, p.y - kBodyY}, twist);
    return {q.x, q.y + kBodyY};
}

Shape Leg(float side, float footY) {
    return Capsule({side * kHipX, kBodyY}, {side * kHipX, footY}, kLegRadius);
}

Shape Shoe(float side, float footY, float lift) {
    const float scale = 1.0f + lift * kLiftedFootGrowth;
    return Ellipse({side * kHipX, footY}, kShoeHalfWidth * scale, kShoeHalfLength * scale);
}

Shape Arm(float side, float handY, float twist) {
    return Capsule(Body({side * kShoulderX, kBodyY}, twist), Body({side * kHandX, handY}, twist),
                   kArmRadius);
}

Shape Hand(float side, float handY, float twist) {
    return Circle(Body({side * kHandX, handY}, twist), kHandRadius);
}

Shape Torso(float twist) {
    return Capsule(Body({-kTorsoHalfSpan, kBodyY}, twist), Body({kTorsoHalfSpan, kBodyY}, twist),
                   kTorsoRadius);
}

Point HeadCentre() { return {0.0f, kBodyY - kHeadForward}; }

Shape Head() { return Circle(HeadCentre(), kHeadRadius); }

Shape Nose() { return Circle({0.0f, HeadCentre().y - kHeadRadius}, kNoseRadius); }

Shape Hair() {
    const Point c = HeadCentre();
    return Intersect(Circle(c, kHeadRadius),
                     Circle({c.x, c.y + kHairBack}, kHeadRadius + kHairVolume));
}

// One side's leg, foot, arm and hand.
Shape SideLimbs(float side, const Limbs& limbs, float twist) {
    const Shape leg = Union(Leg(side, limbs.footY), Shoe(side, limbs.footY, limbs.footLift));
    return Union(leg, Union(Arm(side, limbs.handY, twist), Hand(side, limbs.handY, twist)));
}

Shape Silhouette(const Pose& pose) {
    const Shape body = Union(Torso(pose.twist), Union(Head(), Nose()));
    return Union(body,
                 Union(SideLimbs(-1, pose.left, pose.twist), SideLimbs(1, pose.right, pose.twist)));
}

void DrawOutlined(Canvas& canvas, const Shape& shape, Colour fill) {
    FillShape(canvas, kSpriteView, shape, kOutlineColour, kInnerOutline);
    FillShape(canvas, kSpriteView, shape, fill);
}

void DrawLegs(Canvas& canvas, const Pose& pose) {
    for (const auto& [side, limbs] : {std::pair{-1.0f, pose.left}, std::pair{1.0f, pose.right}}) {
        DrawOutlined(canvas, Leg(side, limbs.footY), kTrousers);
        DrawOutlined(canvas, Shoe(side, limbs.footY, limbs.footLift), kShoe);
    }
}

void DrawArms(Canvas& canvas, const Pose& pose) {
    for (const auto& [side, limbs] : {std::pair{-1.0f, pose.left}, std::pair{1.0f, pose.right}}) {
        DrawOutlined(canvas, Arm(side, limbs.handY, pose.twist), kSleeve);
        DrawOutlined(canvas, Hand(side, limbs.handY, pose.twist), kSkin);
    }
}

// Rounded shading: lit along the middle, darker toward the rim.
void DrawTorso(Canvas& canvas, const Pose& pose) {
    const Shape torso = Torso(pose.twist);
    FillShape(canvas, kSpriteView, torso, kOutlineColour, kInnerOutline);
    FillShapeShaded(canvas, kSpriteView, torso, [&](Point p) {
        const float depth = Clamp01(-torso(p) / kTorsoRadius);
        const Colour body = Mix(kShirtShade, kShirt, SmoothStep(0.0f, kShirtRim, depth));
        const float sheen = SmoothStep(1.0f - kShirtRim, 1.0f, depth) * kShirtSheen;
        return Mix(body, kShirtLight, sheen);
    });
}

void DrawHead(Canvas& canvas) {
    DrawOutlined(canvas, Union(Head(), Nose()), kSkin);
    const Point c = HeadCentre();
    FillShapeShaded(canvas, kSpriteView, Hair(), [&](Point p) {
        const float toCrown =
            Length(Sub(p, {c.x + kCrownOffset.x, c.y + kCrownOffset.y})) / kHeadRadius;
        return Mix(kHairLight, kHair, SmoothStep(0.0f, kCrownSpread, toCrown));
    });
}

}  // namespace

Canvas DrawAgente(int pose) {
    const Pose p = PoseOf(pose);
    Canvas canvas = MakeCanvas(kSpriteWidth, kSpriteHeight, {0, 0, 0, 0});
    FillShape(canvas, kSpriteView, Silhouette(p), kOutlineColour, kOutline);
    DrawLegs(canvas, p);
    DrawArms(canvas, p);
    DrawTorso(canvas, p);
    DrawHead(canvas);
    return canvas;
}
