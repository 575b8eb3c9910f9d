#include "engine/video/StreamFacts.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace Engine {

StreamFacts ReadStreamFacts(const AVStream* stream) {
    StreamFacts facts;
    if (!stream) {
        return facts;
    }
    if (stream->time_base.num > 0 && stream->time_base.den > 0) {
        facts.timeBase = av_q2d(stream->time_base);
    }
    AVRational aspect = stream->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0) {
        aspect = stream->codecpar->sample_aspect_ratio;
    }
    if (aspect.num > 0 && aspect.den > 0) {
        const double value = av_q2d(aspect);
        // A damaged header's absurd shape would squash the picture to a line.
        if (value >= 0.1 && value <= 10) {
            facts.sampleAspect = value;
        }
    }
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
        // The matrix turns counter-clockwise; the picture is turned back the other way. A turn
        // between quarter turns is rounded to the nearest one.
        const double counter = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(counter)) {
            const long quarter = std::lround(-counter / 90.0);
            facts.rotation = static_cast<int>(((quarter % 4) + 4) % 4) * 90;
        }
    }
    return facts;
}

} // namespace Engine
