/*
 * Draws the two scenes ClipScene::Make can build. Each constructor prepares what stays the same in
 * all frames, such as sine tables, ridge lines and stars, and Draw, which is const, then works out
 * a whole frame from its number alone, so frames can be asked for in any order and repeated with
 * the same result. Painting goes from back to front straight into the caller's RGB rows, with
 * FrameBlocks::Draw last so the number blocks lie on top. Mix blends colours as doubles and Put
 * turns them into bytes.
 */
#include "tools/ClipScene.h"

#include "tools/FrameBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tovik {
namespace {

using Colour = std::array<double, 3>;

// Does not clamp t: 0 gives a, 1 gives b, and values outside that range run past the two colours.
// Put brings the result back into byte range.
Colour Mix(const Colour& a, const Colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Clamps before the cast, because converting an out-of-range double to a byte is undefined.
// Fractions are cut off, so 239.9 becomes 239.
void Put(std::uint8_t* pixel, const Colour& colour) {
    for (int i = 0; i < 3; ++i) {
        pixel[i] = static_cast<std::uint8_t>(std::clamp(colour[i], 0.0, 255.0));
    }
}

// A slow colour plasma with a drifting ring and a progress bar, the same at every size; its
// pattern repeats every 256 frames, so the numbers in the bar are what tells frames apart.
class Swirl final : public ClipScene {
public:
    // One full turn is 256 table steps, so an index masked with & 255 wraps without a seam. Sines
    // run from -127 to 127; palette channels run from 18 to 238, shifted about a third of a turn
    // against each other.
    Swirl(int width, int height, int frames) : m_Width(width), m_Height(height), m_Frames(frames) {
        for (int i = 0; i < 256; ++i) {
            m_Sine[i] = static_cast<int>(std::lround(127.0 * std::sin(i * M_PI / 128.0)));
            const double a = i * M_PI / 128.0;
            m_Palette[i] = {static_cast<std::uint8_t>(128 + 110 * std::sin(a)),
                            static_cast<std::uint8_t>(128 + 110 * std::sin(a + 2.1)),
                            static_cast<std::uint8_t>(128 + 110 * std::sin(a + 4.2))};
        }
    }

    void Draw(std::uint8_t* rgb, int stride, int number) const override {
        const int t = number;
        // Halving the sine keeps the ring's centre between 65 and 191 on a 256-unit grid. At t = 0
        // it sits at (128, 191), since m_Sine[0] is 0 and m_Sine[64] is 127.
        const int cx = 128 + m_Sine[(t * 2) & 255] / 2;
        const int cy = 128 + m_Sine[(t * 3 + 64) & 255] / 2;
        for (int y = 0; y < m_Height; ++y) {
            std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            // Maps rows to 0-255 whatever the height, as u does for columns: row 48 of 96 gives
            // 128.
            const int v = y * 256 / m_Height;
            // Depends on the row alone, so it is kept out of the inner loop. The mask also wraps
            // negative indices: -3 & 255 is 253.
            const int sy = m_Sine[(v * 2 - t * 3) & 255];
            for (int x = 0; x < m_Width; ++x) {
                const int u = x * 256 / m_Width;
                const int dx = u - cx;
                const int dy = v - cy;
                // The squared distance makes the rings narrower further out, and subtracting t * 4
                // moves them outward over time.
                const int ring = m_Sine[((dx * dx + dy * dy) / 24 - t * 4) & 255];
                const int value = m_Sine[(u * 3 + t * 2) & 255] + sy + m_Sine[((u + v) + t) & 255] + ring;
                // Four sines add up to at most 508 either way, so the shift by 2 gives -127 to
                // 127, about one trip round the palette. Adding t turns the palette with time.
                const auto& colour = m_Palette[((value >> 2) + t) & 255];
                row[3 * x] = colour[0];
                row[3 * x + 1] = colour[1];
                row[3 * x + 2] = colour[2];
            }
        }
        const int barHeight = std::min(m_Height, std::max(2, m_Height / 48));
        // Empty on frame 0 and full on the last one: at width 160 and 60 frames, frame 30 fills
        // 160 * 30 / 59 = 81 pixels. A clip of one frame is shown full, which also avoids dividing
        // by zero.
        const int filled = m_Frames > 1 ? m_Width * number / (m_Frames - 1) : m_Width;
        for (int y = m_Height - barHeight; y < m_Height; ++y) {
            std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < filled; ++x) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 240;
            }
        }
        FrameBlocks::Draw(rgb, m_Width, m_Height, stride, number, FrameBlocks::Layout::Bar);
    }

    double ToneHz(int) const override { return 0; }
    bool HasSound() const override { return false; }

private:
    int m_Width;
    int m_Height;
    int m_Frames;
    std::array<int, 256> m_Sine{};
    std::array<std::array<std::uint8_t, 3>, 256> m_Palette{};
};

// A ball bouncing left to right across two rows of hills while the sky turns from day to night.
// The ball only moves on and the light only fades, so no two frames show the same picture, and
// motion reads the same way forward and backward. Each bounce rings a short tone.
class Bounce final : public ClipScene {
public:
    // A bounce lasts 0.8 seconds and its tone 0.1, both in whole frames: 24 and 3 at 30 fps. The
    // minimum of 6 keeps an arc visible at low rates, where 5 fps would give only 4 frames.
    Bounce(int width, int height, int frames, int fps)
        : m_Width(width), m_Height(height), m_Frames(frames),
          m_Period(std::max(6, static_cast<int>(std::lround(0.8 * fps)))),
          m_ToneFrames(std::max(1, static_cast<int>(std::lround(0.1 * fps)))) {
        // One wave across the full width, so the factors below count waves per picture. The far
        // ridge stays between 0.50 and 0.66 of the height and the near one between 0.735 and
        // 0.865, so the far hills show above the grass.
        const double turn = 2 * M_PI / width;
        for (int x = 0; x < width; ++x) {
            m_Far.push_back(height * (0.58 + 0.05 * std::sin(x * turn * 1.7 + 1.0) + 0.03 * std::sin(x * turn * 4.3 + 2.0)));
            m_Near.push_back(height * (0.80 + 0.04 * std::sin(x * turn * 1.1 + 0.3) + 0.025 * std::sin(x * turn * 2.9 + 1.3)));
        }
        // Fixed stars, from a small generator of our own so every build draws the same sky.
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Drops the low 8 bits and divides the other 24 by 2^24, giving 0 up to but not
            // including 1. Star positions therefore stay inside the picture.
            return (seed >> 8) / static_cast<double>(1u << 24);
        };
        for (int i = 0; i < 70; ++i) {
            // The order of the three next() calls decides the sky; swapping them moves the stars.
            const int x = static_cast<int>(next() * width);
            const int y = static_cast<int>(next() * height * 0.5);
            m_Stars.push_back({x, y, 0.5 + 0.5 * next()});
        }
    }

    void Draw(std::uint8_t* rgb, int stride, int number) const override {
        // Share of the clip gone by, 0 on the first frame and 1 on the last. It drives the
        // colours, sun, moon, stars and the ball's way across.
        const double p = m_Frames > 1 ? static_cast<double>(number) / (m_Frames - 1) : 0.0;
        const Colour top = Stop(p, {{{60, 130, 220}, {90, 110, 200}, {40, 40, 110}, {6, 8, 28}}});
        const Colour horizon = Stop(p, {{{175, 215, 245}, {250, 195, 120}, {220, 110, 80}, {30, 34, 80}}});
        const double light = 1.0 - 0.78 * Smooth(p);
        const Colour farHill = Mix({95, 150, 115}, {22, 34, 44}, Smooth(p));
        const Colour grass = Mix({72, 165, 62}, {14, 40, 22}, Smooth(p));
        // The gradient ends at 0.66 of the height, the lowest point the far ridge can reach, so
        // the horizon colour meets the hills.
        const double skyEnd = m_Height * 0.66;

        // Sky, then the sun setting and the moon rising behind the hills, then the hills.
        for (int y = 0; y < m_Height; ++y) {
            std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
            std::uint8_t sky[3];
            Put(sky, Mix(top, horizon, std::min(1.0, y / skyEnd)));
            for (int x = 0; x < m_Width; ++x) {
                std::memcpy(row + 3 * x, sky, 3);
            }
        }
        const double sunRadius = std::max(2.0, m_Height * 0.07);
        Disc(rgb, stride, m_Width * (0.15 + 0.5 * p), m_Height * (0.12 + 0.75 * p), sunRadius,
             Mix({255, 245, 200}, {255, 140, 60}, p));
        // Stars are invisible until p = 0.55 and reach their full brightness at 0.85.
        const double starLight = std::clamp((p - 0.55) / 0.3, 0.0, 1.0);
        for (const Star& star : m_Stars) {
            std::uint8_t* pixel = rgb + static_cast<std::ptrdiff_t>(star.y) * stride + 3 * star.x;
            const Colour here = {double(pixel[0]), double(pixel[1]), double(pixel[2])};
            Put(pixel, Mix(here, {255, 255, 235}, starLight * star.brightness));
        }
        if (p > 0.5) {
            Disc(rgb, stride, m_Width * 0.8, m_Height * (0.62 - 0.45 * (p - 0.5) / 0.5),
                 std::max(2.0, m_Height * 0.05), {232, 232, 212});
        }
        // Each hill darkens with depth below its own ridge: one colour per row of depth.
        std::vector<std::array<std::uint8_t, 3>> farShades(m_Height);
        std::vector<std::array<std::uint8_t, 3>> nearShades(m_Height);
        for (int depth = 0; depth < m_Height; ++depth) {
            Put(farShades[depth].data(), Mix(farHill, {0, 0, 0}, 0.25 * depth / (m_Height * 0.3)));
            // The tables cover the full height, so any depth in the column loop is a valid index.
            // Beyond about 0.71 of the height t passes 1 and the colour turns negative, which Put
            // clamps to black.
            Put(nearShades[depth].data(), Mix(grass, {0, 0, 0}, 0.35 * depth / (m_Height * 0.25)));
        }
        for (int x = 0; x < m_Width; ++x) {
            const int far = std::max(0, static_cast<int>(m_Far[x]));
            const int near = std::max(0, static_cast<int>(m_Near[x]));
            for (int y = far; y < m_Height; ++y) {
                const auto& shade = y < near ? farShades[y - far] : nearShades[y - near];
                std::memcpy(rgb + static_cast<std::ptrdiff_t>(y) * stride + 3 * x, shade.data(), 3);
            }
        }

        // The ball: a parabola per bounce, squashed on the frame it lands, with its shadow.
        const double radius = std::max(3.0, m_Height * 0.055);
        const double x = m_Width * (0.08 + 0.84 * p);
        const int column = std::clamp(static_cast<int>(x), 0, m_Width - 1);
        const double phase = static_cast<double>(number % m_Period) / m_Period;
        // A parabola that is 0 at the landing and highest halfway. With a period of 24, frame 12
        // has phase 0.5 and lifts the ball by 0.38 of the height.
        const double lift = m_Height * 0.38 * 4 * phase * (1 - phase);
        const bool landing = number % m_Period == 0;
        const double squash = landing ? 0.7 : 1.0;
        const double ground = m_Near[column];
        const double shadowWidth = radius * (1.3 - 0.7 * lift / (m_Height * 0.38));
        Ellipse(rgb, stride, x, ground + radius * 0.15, shadowWidth, radius * 0.22, {0, 0, 0}, 0.35);
        // Height shrinks and width grows by the same factor, so the area stays the same: radius 10
        // lands as 7 high and about 14.3 wide. cy uses the squashed ry, which keeps the ball's
        // lowest point on the ground.
        const double ry = radius * squash;
        const double rx = radius / squash;
        const double cy = ground - lift - ry;
        const double ballLight = std::max(0.35, light);
        for (int py = std::max(0, static_cast<int>(cy - ry)); py <= std::min(m_Height - 1, static_cast<int>(cy + ry)); ++py) {
            for (int px = std::max(0, static_cast<int>(x - rx)); px <= std::min(m_Width - 1, static_cast<int>(x + rx)); ++px) {
                const double dx = (px - x) / rx;
                const double dy = (py - cy) / ry;
                if (dx * dx + dy * dy > 1) {
                    continue;
                }
                // Brightest at the upper left, where dx and dy are both negative. The range is
                // 0.55 to 1, and the centre gets 0.55 + 0.45 * 0.3 = 0.685.
                const double shade = 0.55 + 0.45 * std::clamp(-(dx + dy) * 0.7 + 0.3, 0.0, 1.0);
                Put(rgb + static_cast<std::ptrdiff_t>(py) * stride + 3 * px,
                    {225 * shade * ballLight, 55 * shade * ballLight, 40 * shade * ballLight});
            }
        }
        FrameBlocks::Draw(rgb, m_Width, m_Height, stride, number, FrameBlocks::Layout::Strip);
    }

    double ToneHz(int number) const override {
        if (number % m_Period >= m_ToneFrames) {
            return 0;
        }
        // A pentatonic step per bounce, so the sound follows the ball along.
        static constexpr std::array<double, 5> SCALE = {523.25, 587.33, 659.25, 783.99, 880.0};
        // At 30 fps frames 0-2 sound at 523.25 Hz, 3-23 are silent, and frame 24 starts the next
        // step. The scale starts over after five bounces.
        return SCALE[(number / m_Period) % SCALE.size()];
    }

    bool HasSound() const override { return true; }

private:
    struct Star {
        int x;
        int y;
        double brightness;
    };

    // Eases in and out between 0 and 1 with no slope at either end; t must lie in that range.
    static double Smooth(double t) { return t * t * (3 - 2 * t); }

    // Day, golden hour, dusk and night at fixed points along the clip.
    static Colour Stop(double p, const std::array<Colour, 4>& stops) {
        static constexpr std::array<double, 4> AT = {0.0, 0.45, 0.68, 1.0};
        for (std::size_t i = 1; i < AT.size(); ++i) {
            if (p <= AT[i]) {
                // Blends within the segment p falls in: 0.565 is halfway from 0.45 to 0.68, so it
                // gives an even mix of the second and third colours.
                return Mix(stops[i - 1], stops[i], (p - AT[i - 1]) / (AT[i] - AT[i - 1]));
            }
        }
        return stops.back();
    }

    void Disc(std::uint8_t* rgb, int stride, double cx, double cy, double r, const Colour& colour) const {
        Ellipse(rgb, stride, cx, cy, r, r, colour, 1.0);
    }

    // Blends over what is already painted, so the order of calls matters. Bounds are cut to the
    // image, which lets shapes hang over an edge; both radii must be above 0.
    void Ellipse(std::uint8_t* rgb, int stride, double cx, double cy, double rx, double ry, const Colour& colour,
                 double alpha) const {
        for (int py = std::max(0, static_cast<int>(cy - ry)); py <= std::min(m_Height - 1, static_cast<int>(cy + ry)); ++py) {
            for (int px = std::max(0, static_cast<int>(cx - rx)); px <= std::min(m_Width - 1, static_cast<int>(cx + rx)); ++px) {
                const double dx = (px - cx) / rx;
                const double dy = (py - cy) / ry;
                if (dx * dx + dy * dy <= 1) {
                    std::uint8_t* pixel = rgb + static_cast<std::ptrdiff_t>(py) * stride + 3 * px;
                    Put(pixel, Mix({double(pixel[0]), double(pixel[1]), double(pixel[2])}, colour, alpha));
                }
            }
        }
    }

    int m_Width;
    int m_Height;
    int m_Frames;
    int m_Period;
    int m_ToneFrames;
    // Ridge heights in pixels from the top, one entry per column.
    std::vector<double> m_Far;
    std::vector<double> m_Near;
    std::vector<Star> m_Stars;
};

} // namespace

// Does not check its numbers: width and height must be at least 1, since the scenes divide by
// them. ClipWriter::Check enforces this before a clip is written.
std::unique_ptr<ClipScene> ClipScene::Make(const std::string& name, int width, int height, int frames, int fps) {
    if (name == "swirl") {
        return std::make_unique<Swirl>(width, height, frames);
    }
    if (name == "bounce") {
        return std::make_unique<Bounce>(width, height, frames, fps);
    }
    return nullptr;
}

} // namespace Tovik
