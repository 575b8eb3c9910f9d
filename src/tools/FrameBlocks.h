#pragma once
// The frame number stamp of our clips, written by tovik-clip and read back from decoded frames and
// screenshots. Two layouts: a bar of black and white blocks across the top of the frame, or a thin
// strip along the bottom edge that leaves the picture free. Read finds either. Pure functions, any thread.
#include <cstdint>
#include <optional>

namespace Tovik {

class FrameBlocks {
public:
    // Frame numbers up to 2^BITS - 1; most significant bit leftmost.
    static constexpr int BITS = 16;

    enum class Layout {
        Bar,   // BITS blocks, the frame's full width, the top eighth of its height
        Strip, // guards, BITS blocks and a check, the full width, a thin row along the bottom
    };

    // The height of the block row of a layout for a frame of this height.
    static int RowHeight(int frameHeight, Layout layout = Layout::Bar);

    // Writes the blocks of `number` into an RGB image (3 bytes a pixel).
    static void Draw(std::uint8_t* rgb, int width, int height, int stride, int number,
                     Layout layout = Layout::Bar);

    // Reads the number back from the frame that occupies the rectangle (x, y, width, height) of
    // an image with `bytesPerPixel` bytes a pixel (red, green, blue first, in any of 3 or 4 byte
    // layouts, since only brightness is read; or 1, a luma plane). The strip is tried first: its guards and check make
    // a picture that happens to be black and white there read as nothing. Nothing when neither
    // layout reads cleanly.
    static std::optional<int> Read(const std::uint8_t* pixels, int stride, int bytesPerPixel, int x, int y,
                                   int width, int height);
};

} // namespace Tovik
