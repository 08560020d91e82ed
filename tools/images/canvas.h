// Anti-aliased drawing for the image generator: shapes as signed distances, painted by
// supersampling into a floating-point picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Point {
    float x;
    float y;
};

// Straight (not premultiplied) colour, every channel 0 to 1.
struct Colour {
    float r;
    float g;
    float b;
    float a;
};

// Rows from the bottom up: row 0 is the first row a TGA file with a bottom-left origin stores,
// the one the program maps to texture coordinate t = 0.
struct Canvas {
    int width;
    int height;
    std::vector<Colour> pixels;  // premultiplied by alpha while drawing
};

// Which rectangle of design space the canvas shows. Design space is isotropic: a circle there
// is round on screen, even when the texture is squeezed on its way there.
struct View {
    float left;
    float bottom;
    float right;
    float top;
};

// Signed distance in design units: negative inside, zero on the edge.
using Shape = std::function<float(Point)>;
// The colour of a design point, straight alpha.
using Shader = std::function<Colour(Point)>;

Canvas MakeCanvas(int width, int height, Colour fill);

// Paints colour wherever the shape's distance is at most `grow` (a positive grow draws the shape
// fattened, which makes outlines), composited over what is there.
void FillShape(Canvas& canvas, const View& view, const Shape& shape, Colour colour,
               float grow = 0.0f);
// Paints a per-point colour over the whole canvas, composited over what is there.
void FillShader(Canvas& canvas, const View& view, const Shader& shader);
// Paints the shape with a colour that depends on the point.
void FillShapeShaded(Canvas& canvas, const View& view, const Shape& shape, const Shader& shader);

// The straight colour of a pixel; a fully transparent pixel takes `matte`, so that filtering
// across a sprite's edge blends toward that colour rather than black.
Colour PixelColour(const Canvas& canvas, int x, int y, Colour matte);

// Colours.
Colour Rgb(uint32_t hex, float alpha = 1.0f);
Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float factor);  // brighter above 1, darker below; alpha kept

// Scalar helpers.
float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float v);
float Length(Point p);
// Sine, cosine and e^x from plain arithmetic: the maths library's results, and the compiler's
// folding of calls with constant arguments, may differ in the last bit between builds, and the
// images must not.
float Sine(float radians);
float Cosine(float radians);
float Exponential(float x);
Point Rotate(Point p, float degrees);
Point Sub(Point a, Point b);

// Shapes. Distances are exact or close enough for anti-aliasing and outlines.
Shape Circle(Point centre, float radius);
Shape Ellipse(Point centre, float radiusX, float radiusY);
Shape Capsule(Point a, Point b, float radius);
Shape RoundedBox(Point centre, float halfWidth, float halfHeight, float radius);
Shape Polygon(std::vector<Point> corners);  // convex or not, in either winding
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Grown(Shape a, float amount);

// Value noise that repeats every `period` lattice cells in both directions, 0 to 1. The same
// seed and point give the same value on every run.
float TileNoise(Point p, int period, uint32_t seed);
// Several octaves of TileNoise, each twice as fine and half as strong, 0 to 1.
float TileFractalNoise(Point p, int period, int octaves, uint32_t seed);
