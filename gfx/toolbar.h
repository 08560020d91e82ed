// The toolbar's three buttons: where they are drawn, in world units, and which scene pixels
// answer a press. The pixels are the program's own bounds, just inside the drawn squares.
#pragma once

constexpr int kToolbarButtons = 3;  // buttons 1 to 3 stand for modes 1 to 3

// Drawn: squares side by side along the bottom edge of the view.
constexpr float kButtonHalfSize = 0.2f;                                 // world units
constexpr float kButtonCentreY = -1.87f;                                // world units
constexpr float kButtonCentreX[kToolbarButtons] = {-0.4f, 0.0f, 0.4f};  // world units

// A run of scene pixels along one axis, both ends included.
struct PixelSpan {
    int first, last;  // pixels
    constexpr bool Holds(int p) const { return first <= p && p <= last; }
    constexpr int Middle() const { return (first + last) / 2; }
};

// Pressed: the band the buttons share, in pixels from the scene's top-left corner. A border
// column between two buttons belongs to the later one.
constexpr PixelSpan kToolbarRows{580, 640};
constexpr PixelSpan kButtonColumns[kToolbarButtons] = {{228, 287}, {288, 349}, {350, 410}};
