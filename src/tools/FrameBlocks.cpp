#include "tools/FrameBlocks.h"

#include <algorithm>

namespace Tovik {

int FrameBlocks::RowHeight(int frameHeight) {
    return std::max(4, frameHeight / 8);
}

void FrameBlocks::Draw(std::uint8_t* rgb, int width, int height, int stride, int number) {
    const int rowHeight = std::min(height, RowHeight(height));
    for (int y = 0; y < rowHeight; ++y) {
        std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int bit = std::min(BITS - 1, x * BITS / width);
            const bool white = (number >> (BITS - 1 - bit)) & 1;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = white ? 255 : 0;
        }
    }
}

std::optional<int> FrameBlocks::Read(const std::uint8_t* pixels, int stride, int bytesPerPixel, int x, int y,
                                     int width, int height) {
    if (width < BITS || height < 4 || (bytesPerPixel != 1 && bytesPerPixel < 3)) {
        return std::nullopt;
    }
    const int rowHeight = RowHeight(height);
    // Only the middle half of each block, away from the edges lossy coding and scaling blur.
    const int y0 = y + rowHeight / 4;
    const int y1 = std::max(y0 + 1, y + rowHeight * 3 / 4);
    int number = 0;
    for (int bit = 0; bit < BITS; ++bit) {
        const int left = x + bit * width / BITS;
        const int right = x + (bit + 1) * width / BITS;
        const int x0 = left + (right - left) / 4;
        const int x1 = std::max(x0 + 1, left + (right - left) * 3 / 4);
        long sum = 0;
        long count = 0;
        for (int py = y0; py < y1; ++py) {
            const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(py) * stride;
            for (int px = x0; px < x1; ++px) {
                const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(px) * bytesPerPixel;
                sum += bytesPerPixel == 1 ? 3 * p[0] : p[0] + p[1] + p[2];
                ++count;
            }
        }
        const long mean = sum / (3 * count);
        if (mean > 64 && mean < 192) {
            return std::nullopt;
        }
        number = (number << 1) | (mean >= 192 ? 1 : 0);
    }
    return number;
}

} // namespace Tovik
