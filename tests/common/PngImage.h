#pragma once
// Reads a PNG the game wrote and probes its colour at chosen points of the 1080x1920 reference.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    // Each channel within `tolerance` of the other's.
    bool Near(const Rgba& o, int tolerance = 12) const;
    std::string Text() const;
};

class PngImage {
public:
    // False (and an empty image) when the file is missing or not a PNG.
    bool Load(const std::filesystem::path& file);
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // The pixel under a reference point (x from the left, y from the top of 1080x1920).
    Rgba AtReference(float x, float y) const;
    Rgba At(int x, int y) const;

private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint8_t> m_Rgba;
};

} // namespace TestSupport
