// The two decisions of a window reshape, apart from the GL calls that carry them out.
#pragma once

constexpr int kWindowSize = 640;  // pixels, both sides

// Only a change of both sides snaps back to the square; one changed side is kept.
constexpr bool ShouldSnapToSquare(int width, int height) {
    return height != kWindowSize && width != kWindowSize;
}

// The projection's aspect ratio. A minimised window reports height 0: it keeps a square
// projection instead of dividing by it.
constexpr float ProjectionAspect(int width, int height) {
    return height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
}
