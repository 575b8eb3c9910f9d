/*
 * Draws a fixed set of grey UI shapes from formulas, at the size asked for. Draw picks the shape
 * by name, and each part of it is a distance function, negative inside, which Layers::Paint turns
 * into coverage and blends over what is already there, so the order of the Paint calls decides
 * what lies on top. Layers::To then writes the result as RGBA bytes. Shapes meant for stretching
 * also report the borders that must keep their size.
 */
#include "engine/render/ArtKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace Engine::ArtKit {
namespace {

struct P {
    float x, y;
};

float Len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distances in pixels: negative inside.
float Circle(P p, P c, float r) {
    return Len(p.x - c.x, p.y - c.y) - r;
}

// `half` is the full half size, rounding included. The box is shrunk by `r`, measured, then grown
// again by `r`: with half 10 and r 4, a point 12 to the right of the centre has qx = 6 and gives 6
// - 4 = 2, and the centre itself gives -6 - 4 = -10.
float RoundBox(P p, P c, P half, float r) {
    const float qx = std::abs(p.x - c.x) - half.x + r;
    const float qy = std::abs(p.y - c.y) - half.y + r;
    return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Capsule(P p, P a, P b, float r) {
    const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    // Projects the point onto the line from `a` to `b` and clamps it to the ends, which makes the
    // caps round. The two points must differ, or this divides zero by zero.
    const float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
    return Len(px - bx * h, py - by * h) - r;
}

float Triangle(P p, P a, P b, P c) {
    const std::array<P, 3> v{a, b, c};
    float d = 1e9f;
    float s = 1;
    // `j` trails `i` by one corner, so the pairs are 0-2, 1-0 and 2-1 and the outline closes.
    for (int i = 0, j = 2; i < 3; j = i, ++i) {
        const P e{v[j].x - v[i].x, v[j].y - v[i].y};
        const P w{p.x - v[i].x, p.y - v[i].y};
        const float h = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        d = std::min(d, Len(w.x - e.x * h, w.y - e.y * h));
        // Winding test: inside when every edge sees the point on the same side.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        // The sign flips for each edge that a ray going right from the point crosses, so an odd
        // number of crossings means inside, whichever way round the corners are given. One >= and
        // one < make a corner shared by two edges count once.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
            s = -s;
        }
    }
    return s * d;
}

// Grey and opacity a pixel, composited back to front.
class Layers {
public:
    // Both buffers start at zero, so the picture begins fully transparent.
    Layers(int width, int height)
        : m_W(width), m_H(height), m_Grey(static_cast<size_t>(width * height)),
          m_Alpha(static_cast<size_t>(width * height)) {}

    // Paints grey `grey` at opacity `alpha` where the distance is below 0, with an edge `soft`
    // pixels wide (1: anti-aliased; wider: blurred).
    void Paint(const std::function<float(P)>& distance, float grey, float alpha = 1, float soft = 1) {
        for (int y = 0; y < m_H; ++y) {
            for (int x = 0; x < m_W; ++x) {
                // Distances are taken at pixel centres, hence the half pixel.
                const float d = distance({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
                // Coverage is half on the edge itself and runs out `soft` / 2 to either side: with
                // soft 1 a distance of -0.5 is full and 0.5 is nothing.
                float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
                if (soft > 1) {
                    cover = cover * cover * (3 - 2 * cover); // a soft shadow falls off smoothly
                }
                const float a = cover * alpha;
                // Skipping empty pixels also keeps `out` above zero for the division below.
                if (a <= 0) {
                    continue;
                }
                const size_t i = static_cast<size_t>(y * m_W + x);
                const float below = m_Alpha[i] * (1 - a);
                const float out = a + below;
                // The grey is stored without its opacity multiplied in, so it is divided by the
                // new total. White at 0.5 over solid 0.12 gives 0.5 + 0.06 = 0.56, still solid.
                m_Grey[i] = (grey * a + m_Grey[i] * below) / out;
                m_Alpha[i] = out;
            }
        }
    }

    // Replaces the size and pixels of `image`. Red, green and blue get the same value, and the
    // colour is not premultiplied by alpha.
    void To(PixelImage& image) const {
        image.width = m_W;
        image.height = m_H;
        image.rgba.resize(static_cast<size_t>(m_W * m_H * 4));
        for (size_t i = 0; i < m_Grey.size(); ++i) {
            const auto v = static_cast<uint8_t>(std::lround(std::clamp(m_Grey[i], 0.0f, 1.0f) * 255));
            image.rgba[i * 4] = image.rgba[i * 4 + 1] = image.rgba[i * 4 + 2] = v;
            image.rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(m_Alpha[i], 0.0f, 1.0f) * 255));
        }
    }

private:
    int m_W, m_H;
    std::vector<float> m_Grey, m_Alpha;
};

constexpr float OUTLINE_GREY = 0.12f;

// A part of an outlined drawing: its outline first, then its fill over it.
void Outlined(Layers& l, const std::function<float(P)>& d, float width, float grey = 1) {
    // Subtracting `width` from a distance grows the shape by that much on all sides; the fill then
    // covers all but the rim.
    l.Paint([&](P p) { return d(p) - width; }, OUTLINE_GREY);
    l.Paint(d, grey);
}

void Hand(Layers& l, float s) {
    // Coordinates are fractions of the picture's side with y going down: at s = 100, (0.42, 0.15)
    // is pixel (42, 15).
    auto u = [s](float x, float y) { return P{x * s, y * s}; };
    const float w = 0.035f * s;
    Outlined(l, [&](P p) { return Capsule(p, u(0.78f, 0.52f), u(0.78f, 0.63f), 0.058f * s); }, w);
    Outlined(l, [&](P p) { return Capsule(p, u(0.67f, 0.47f), u(0.67f, 0.60f), 0.064f * s); }, w);
    Outlined(l, [&](P p) { return Capsule(p, u(0.55f, 0.44f), u(0.55f, 0.58f), 0.068f * s); }, w);
    // Painted after the three capsules above, so it overlaps their lower ends; the two capsules
    // that follow lie over it in turn. Changing the order changes which outlines show.
    Outlined(l, [&](P p) { return RoundBox(p, u(0.58f, 0.71f), u(0.24f, 0.17f), 0.12f * s); }, w);
    Outlined(l, [&](P p) { return Capsule(p, u(0.40f, 0.75f), u(0.24f, 0.59f), 0.065f * s); }, w);
    Outlined(l, [&](P p) { return Capsule(p, u(0.42f, 0.15f), u(0.42f, 0.58f), 0.075f * s); }, w);
    Outlined(l, [&](P p) { return RoundBox(p, u(0.60f, 0.92f), u(0.19f, 0.055f), 0.03f * s); }, w, 0.8f);
}

void Replay(Layers& l, float s) {
    const P c{0.5f * s, 0.52f * s};
    const float radius = 0.30f * s, thick = 0.11f * s;
    // A ring open at the upper right, its end carrying the arrow head.
    l.Paint([&](P p) {
        const float ring = std::abs(Len(p.x - c.x, p.y - c.y) - radius) - thick / 2;
        const float angle = std::atan2(c.y - p.y, p.x - c.x); // 0 right, up positive
        const bool gap = angle > 0.15f && angle < 1.2f;
        // At soft 1 a distance of 0.5 is exactly no coverage, so raising the value to that cuts
        // the gap out of the ring.
        return gap ? std::max(ring, 0.5f) : ring;
    }, 1);
    const float a = 1.2f;
    // The end of the ring, at the upper limit of the gap, and the middle of the arrow head's base.
    // The base reaches `h` to both sides across the ring, and the point lies 1.1 h against
    // `along`, so clockwise into the gap.
    const P tip{c.x + radius * std::cos(a), c.y - radius * std::sin(a)};
    const P out{std::cos(a), -std::sin(a)};          // away from the centre
    const P along{-std::sin(a), -std::cos(a)};       // the ring's direction, counter-clockwise
    const float h = 0.17f * s;
    l.Paint([&](P p) {
        return Triangle(p, {tip.x + out.x * h, tip.y + out.y * h}, {tip.x - out.x * h, tip.y - out.y * h},
                        {tip.x - along.x * h * 1.1f, tip.y - along.y * h * 1.1f});
    }, 1);
}

} // namespace

bool IsKitPath(std::string_view path) {
    return path.starts_with(PREFIX);
}

// Takes the name with or without the prefix, as Draw does. These are the names for which Draw
// fills in a border, so the two must change together.
bool IsSliced(std::string_view name) {
    if (IsKitPath(name)) {
        name.remove_prefix(PREFIX.size());
    }
    return name == "panel" || name == "button" || name == "button-pressed" || name == "shadow";
}

// Bare names without the prefix. The array is static, so the span stays valid after the return. A
// new shape needs an entry here as well as a branch in Draw.
std::span<const std::string_view> Names() {
    static constexpr std::array<std::string_view, 10> names{
        "round", "knob", "play", "pause", "replay", "hand", "panel", "button", "button-pressed", "shadow"};
    return names;
}

bool Draw(std::string_view name, int pixels, PixelImage& out, SliceBorder& slice) {
    if (IsKitPath(name)) {
        name.remove_prefix(PREFIX.size());
    }
    // Reset first, so icons and unknown names come back with no border. For an unknown name `out`
    // is left as it was.
    slice = {};
    // For icons this is the side of the square picture. Sizes outside 4 to 1024 are drawn at the
    // nearest limit, so `out` may differ from the size asked for.
    const int n = std::clamp(pixels, 4, 1024);
    const float s = static_cast<float>(n);
    const P mid{s / 2, s / 2};
    if (name == "round" || name == "knob" || name == "play" || name == "pause" || name == "replay" ||
        name == "hand") {
        Layers l(n, n);
        if (name == "round") {
            // The radius stops a pixel short of the border, which leaves room for the smooth edge.
            l.Paint([&](P p) { return Circle(p, mid, s / 2 - 1); }, 1);
        } else if (name == "knob") {
            // A blurred dark disc set lower than the knob, so it shows mostly beneath it. Its blur
            // ends right at the bottom border: 0.56 + 0.38 + half of 0.12 is 1.
            l.Paint([&](P p) { return Circle(p, {mid.x, 0.56f * s}, 0.38f * s); }, 0, 0.5f, 0.12f * s);
            l.Paint([&](P p) { return Circle(p, {mid.x, 0.48f * s}, 0.40f * s); }, 0.70f);
            l.Paint([&](P p) { return Circle(p, {mid.x, 0.48f * s}, 0.33f * s); }, 1);
            l.Paint([&](P p) { return Circle(p, {mid.x, 0.48f * s}, 0.11f * s); }, 0.82f);
        } else if (name == "play") {
            const float r = 0.07f * s;
            l.Paint([&](P p) {
                // Taking `r` off the distance rounds the corners and grows the triangle, so it
                // spans 0.26 to 0.87 of the width instead of 0.33 to 0.80.
                return Triangle(p, {0.33f * s, 0.22f * s}, {0.33f * s, 0.78f * s}, {0.80f * s, 0.5f * s}) - r;
            }, 1);
        } else if (name == "pause") {
            l.Paint([&](P p) {
                // The smaller of two distances is the union of the shapes, so both bars are
                // painted in one go.
                return std::min(RoundBox(p, {0.35f * s, mid.y}, {0.1f * s, 0.3f * s}, 0.05f * s),
                                RoundBox(p, {0.65f * s, mid.y}, {0.1f * s, 0.3f * s}, 0.05f * s));
            }, 1);
        } else if (name == "replay") {
            Replay(l, s);
        } else {
            Hand(l, s);
        }
        l.To(out);
        return true;
    }
    // Sliced shapes: `n` is the corner radius; the two middle rows and columns stretch.
    const float r = s;
    if (name == "panel") {
        // Two corners and two rows between them: radius 16 gives 34 pixels. The box fills the
        // picture, and a pixel on a straight border is 0.5 inside, so it is fully covered.
        const int side = 2 * n + 2;
        Layers l(side, side);
        const P c{static_cast<float>(side) / 2, static_cast<float>(side) / 2};
        l.Paint([&](P p) { return RoundBox(p, c, c, r); }, 1);
        l.To(out);
        slice = {n, n, n, n};
        return true;
    }
    if (name == "button" || name == "button-pressed") {
        // How far the darker lower edge sticks out: 6 pixels for radius 16, and never under 2,
        // where radius 4 would give 1.
        const int lip = std::max(2, n * 3 / 8);
        const int side = 2 * n + 2;
        Layers l(side, side + lip);
        const P half{static_cast<float>(side) / 2, static_cast<float>(side) / 2};
        // The pressed face sinks by 0.8 of the lip, 4.8 of 6 pixels at radius 16. The picture and
        // its borders keep the same size in both states, so one can replace the other without a
        // shift.
        const float push = name == "button" ? 0.0f : static_cast<float>(lip) * 0.8f;
        l.Paint([&](P p) { return RoundBox(p, {half.x, half.y + static_cast<float>(lip)}, half, r); }, 0.62f);
        l.Paint([&](P p) { return RoundBox(p, {half.x, half.y + push}, half, r); }, 1);
        l.To(out);
        // The last border takes in the lip, which must not stretch: at radius 16 the rows add up
        // as 16 + 2 + 22 = 40, the picture's height.
        slice = {n, n, n, n + lip};
        return true;
    }
    if (name == "shadow") {
        // Half the radius is the rounded edge, half the blur around it.
        const int side = 2 * n + 2;
        Layers l(side, side);
        const P c{static_cast<float>(side) / 2, static_cast<float>(side) / 2};
        // The box edge lies r / 2 inside the picture and the blur is `r` wide, so it fades out
        // right at the border. At radius 16 the edge is 8 pixels in, with coverage 0 at the border
        // and full 16 pixels in, where the stretched middle begins.
        l.Paint([&](P p) { return RoundBox(p, c, {c.x - r / 2, c.y - r / 2}, r / 2); }, 0, 0.55f, r);
        l.To(out);
        slice = {n, n, n, n};
        return true;
    }
    return false;
}

} // namespace Engine::ArtKit
