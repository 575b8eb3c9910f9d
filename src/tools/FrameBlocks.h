#pragma once
// The frame number stamp of our clips: a row of black and white blocks across the top of a frame,
// written by tovik-clip and read back from decoded frames and screenshots. Pure functions, any thread.
#include <cstdint>
#include <optional>

namespace Tovik {

class FrameBlocks {
public:
    // Frame numbers up to 2^BITS - 1; most significant bit leftmost.
    static constexpr int BITS = 16;

    // The height of the block row for a frame of this height.
    static int RowHeight(int frameHeight);

    // Writes the blocks of `number` into an RGB image (3 bytes a pixel).
    static void Draw(std::uint8_t* rgb, int width, int height, int stride, int number);

    // Reads the number back from the frame that occupies the rectangle (x, y, width, height) of
    // an image with `bytesPerPixel` bytes a pixel (red, green, blue first, in any of 3 or 4 byte
    // layouts, since only brightness is read; or 1, a luma plane). Nothing when a block is neither
    // clearly black nor clearly white.
    static std::optional<int> Read(const std::uint8_t* pixels, int stride, int bytesPerPixel, int x, int y,
                                   int width, int height);
};

} // namespace Tovik
