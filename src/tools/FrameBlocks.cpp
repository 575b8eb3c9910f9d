/*
 * Draws a number as a row of black and white blocks and recovers it from pixels that may have been
 * scaled or lossily compressed. Fill paints the blocks and Sample measures them with matching
 * column arithmetic, so the two must change together. A strip is accepted only if it equals what
 * StripBits gives for the number just read; the bar is the fallback and carries no check of its
 * own. No state is kept between calls.
 */
#include "tools/FrameBlocks.h"

#include <algorithm>
#include <vector>

namespace Tovik {
namespace {

constexpr int CHECK_BITS = 4;
// White-black on the left, black-white on the right: an all-black or all-white edge never reads.
constexpr int STRIP_BLOCKS = 2 + FrameBlocks::BITS + CHECK_BITS + 2;

// XORs the number's four 4-bit groups into 0xA: 0x1234 gives A ^ 4 ^ 3 ^ 2 ^ 1 = E. Bits above
// BITS are ignored, as they are when drawing.
int Check(int number) {
    int check = 0xA;
    for (int shift = 0; shift < FrameBlocks::BITS; shift += CHECK_BITS) {
        check ^= (number >> shift) & 0xF;
    }
    return check;
}

// The blocks of the strip, left to right, as 0 (black) and 1 (white).
std::vector<int> StripBits(int number) {
    std::vector<int> bits = {1, 0};
    for (int bit = FrameBlocks::BITS - 1; bit >= 0; --bit) {
        bits.push_back((number >> bit) & 1);
    }
    const int check = Check(number);
    for (int bit = CHECK_BITS - 1; bit >= 0; --bit) {
        bits.push_back((check >> bit) & 1);
    }
    bits.push_back(0);
    bits.push_back(1);
    return bits;
}

void Fill(std::uint8_t* rgb, int stride, int width, int top, int rows, const std::vector<int>& bits) {
    const int count = static_cast<int>(bits.size());
    for (int y = top; y < top + rows; ++y) {
        std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // With 16 blocks over 100 columns, x = 6 gives 96 / 100, block 0, and x = 7 gives 112
            // / 100, block 1. Block widths differ by one column at most.
            const int block = std::min(count - 1, x * count / width);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = bits[block] ? 255 : 0;
        }
    }
}

// The blocks of a row as 0 and 1, or nothing when one is neither clearly black nor clearly white.
std::optional<std::vector<int>> Sample(const std::uint8_t* pixels, int stride, int bytesPerPixel, int x, int top,
                                       int rows, int width, int count) {
    // Only the middle half of each block, away from the edges lossy coding and scaling blur.
    const int y0 = top + rows / 4;
    const int y1 = std::max(y0 + 1, top + rows * 3 / 4);
    std::vector<int> bits;
    for (int block = 0; block < count; ++block) {
        // The columns Fill gave this block: the first x with x * count / width == block, and so on.
        const int left = x + (block * width + count - 1) / count;
        const int right = x + ((block + 1) * width + count - 1) / count;
        const int x0 = left + (right - left) / 4;
        // For 16 blocks over 100 columns, block 1 spans columns 7 to 12 and columns 8 to 10 are
        // read. The max keeps one column when a block is only one wide.
        const int x1 = std::max(x0 + 1, left + (right - left) * 3 / 4);
        long sum = 0;
        long samples = 0;
        for (int py = y0; py < y1; ++py) {
            const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(py) * stride;
            for (int px = x0; px < x1; ++px) {
                const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(px) * bytesPerPixel;
                // Tripling the single luma byte lets both pixel forms share the divisor 3 *
                // samples below.
                sum += bytesPerPixel == 1 ? 3 * p[0] : p[0] + p[1] + p[2];
                ++samples;
            }
        }
        const long mean = sum / (3 * samples);
        // One doubtful block refuses the whole row; a mean of 64 still counts as black and 192 as
        // white.
        if (mean > 64 && mean < 192) {
            return std::nullopt;
        }
        bits.push_back(mean >= 192 ? 1 : 0);
    }
    return bits;
}

} // namespace

int FrameBlocks::RowHeight(int frameHeight, Layout layout) {
    return layout == Layout::Bar ? std::max(4, frameHeight / 8) : std::max(4, frameHeight / 30);
}

void FrameBlocks::Draw(std::uint8_t* rgb, int width, int height, int stride, int number, Layout layout) {
    // RowHeight never returns less than 4, which can be more rows than a tiny image has.
    const int rows = std::min(height, RowHeight(height, layout));
    if (layout == Layout::Strip) {
        Fill(rgb, stride, width, height - rows, rows, StripBits(number));
        return;
    }
    std::vector<int> bits;
    for (int bit = BITS - 1; bit >= 0; --bit) {
        bits.push_back((number >> bit) & 1);
    }
    Fill(rgb, stride, width, 0, rows, bits);
}

std::optional<int> FrameBlocks::Read(const std::uint8_t* pixels, int stride, int bytesPerPixel, int x, int y,
                                     int width, int height) {
    // Fewer columns than blocks would leave some block without a pixel. Two bytes a pixel is
    // refused because the third channel read would belong to the next pixel.
    if (width < BITS || height < 4 || (bytesPerPixel != 1 && bytesPerPixel < 3)) {
        return std::nullopt;
    }
    if (width >= STRIP_BLOCKS) {
        const int rows = std::min(height, RowHeight(height, Layout::Strip));
        const auto bits = Sample(pixels, stride, bytesPerPixel, x, y + height - rows, rows, width, STRIP_BLOCKS);
        if (bits) {
            int number = 0;
            for (int i = 2; i < 2 + BITS; ++i) {
                number = (number << 1) | (*bits)[i];
            }
            // Encoding the number again tests guards and check in one comparison. A mismatch falls
            // through to the bar.
            if (*bits == StripBits(number)) {
                return number;
            }
        }
    }
    const auto bits = Sample(pixels, stride, bytesPerPixel, x, y, RowHeight(height), width, BITS);
    if (!bits) {
        return std::nullopt;
    }
    int number = 0;
    for (int bit : *bits) {
        number = (number << 1) | bit;
    }
    return number;
}

} // namespace Tovik
