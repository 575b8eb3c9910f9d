/*
 * Checks that a frame number painted into an image as black and white blocks can be read back from
 * the pixels. Draw is told which of two layouts to use, Bar or Strip, while Read is not and has to
 * find out from the image itself. Image is the canvas for these tests: a frame is drawn into it,
 * sometimes damaged afterwards, and then read. Damage must give no value at all rather than a
 * wrong number.
 */
#include "tools/FrameBlocks.h"

#include <gtest/gtest.h>

#include <vector>

using Tovik::FrameBlocks;

namespace {

constexpr int STRIP_BLOCKS = 24;

struct Image {
    int width;
    int height;
    std::vector<std::uint8_t> rgb;

    // Starts as mid grey, so black or white pixels can come only from what a test does next.
    Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 128) {}

    std::optional<int> Read() const { return FrameBlocks::Read(rgb.data(), width * 3, 3, 0, 0, width, height); }

    // Turns strip block `block` from black to white or back.
    void FlipStripBlock(int block) {
        const int rows = FrameBlocks::RowHeight(height, FrameBlocks::Layout::Strip);
        for (int y = height - rows; y < height; ++y) {
            // Integer division sets the block edges, so blocks differ in width when 24 does not
            // divide the image width. At width 160, block 0 covers columns 0 to 5 and block 1
            // covers 6 to 12.
            for (int x = block * width / STRIP_BLOCKS; x < (block + 1) * width / STRIP_BLOCKS; ++x) {
                for (int c = 0; c < 3; ++c) {
                    auto& value = rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                    value = static_cast<std::uint8_t>(255 - value);
                }
            }
        }
    }
};

TEST(FrameBlocks, BothLayoutsReadBackTheirNumberWhereverTheFrameSitsInTheImage) {
    for (const auto layout : {FrameBlocks::Layout::Bar, FrameBlocks::Layout::Strip}) {
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{24, 16}, {160, 96}, {640, 360}}) {
            // 0 and 65535 are the ends of the 16-bit range, and 0x8001 sets only its two outer
            // bits.
            for (const int number : {0, 1, 0x8001, 0x5A5A, 65535}) {
                for (const int bytesPerPixel : {3, 4}) {
                    SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " " << width << "x" << height
                                                    << " number " << number << " bpp " << bytesPerPixel);
                    Image frame(width, height);
                    FrameBlocks::Draw(frame.rgb.data(), width, height, width * 3, number, layout);
                    // The frame at (7, 5) of a larger grey image with another pixel size.
                    const int imageWidth = width + 13;
                    // The row length differs from the frame's own, so rows must be stepped by
                    // stride and not by frame width. The 13 extra columns leave 7 on the left and
                    // 6 on the right; the 9 extra rows leave 5 above and 4 below.
                    const int stride = imageWidth * bytesPerPixel;
                    std::vector<std::uint8_t> image(static_cast<std::size_t>(stride) * (height + 9), 128);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            for (int c = 0; c < 3; ++c) {
                                image[static_cast<std::size_t>(y + 5) * stride + (x + 7) * bytesPerPixel + c] =
                                    frame.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                            }
                        }
                    }
                    EXPECT_EQ(FrameBlocks::Read(image.data(), stride, bytesPerPixel, 7, 5, width, height), number);
                }
            }
        }
    }
}

TEST(FrameBlocks, AStripThatIsNotWholeReadsAsNothing) {
    const int number = 0x1234;
    // Blocks: 0-1 left guard, 2-17 the number, 18-21 the check, 22-23 right guard.
    for (const int block : {0, 1, 2, 9, 17, 18, 21, 22, 23}) {
        SCOPED_TRACE(block);
        Image frame(160, 96);
        FrameBlocks::Draw(frame.rgb.data(), 160, 96, 160 * 3, number, FrameBlocks::Layout::Strip);
        // Proves the undamaged strip reads, so the empty result below is due to the flipped block
        // alone.
        ASSERT_EQ(frame.Read(), number);
        frame.FlipStripBlock(block);
        EXPECT_EQ(frame.Read(), std::nullopt);
    }
    // A black bottom edge is no strip: a night sky above it does not read as frame 0 there.
    Image dark(160, 96);
    // Row 80 starts at byte 80 * 160 * 3, so the bottom 16 of 96 rows turn black and the rest stay
    // grey.
    std::fill(dark.rgb.begin() + 80 * 160 * 3, dark.rgb.end(), 0);
    EXPECT_EQ(dark.Read(), std::nullopt);
    // A bar frame with a strip-like pattern missing reads as its bar.
    Image bar(160, 96);
    FrameBlocks::Draw(bar.rgb.data(), 160, 96, 160 * 3, 777, FrameBlocks::Layout::Bar);
    EXPECT_EQ(bar.Read(), 777);
}

} // namespace
