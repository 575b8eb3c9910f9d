#pragma once
// What a clip's video stream says about showing its pictures: the turn that stands them upright,
// the shape of their pixels and the clock their timestamps count in. Any thread.
struct AVStream;

namespace Engine {

struct StreamFacts {
    // Degrees to turn the decoded picture clockwise to show it upright: 0, 90, 180 or 270.
    int rotation = 0;
    // A pixel's width over its height; 1 for square pixels and when the stream does not say.
    double sampleAspect = 1;
    // Seconds a timestamp unit; 0 when unknown.
    double timeBase = 0;
};

StreamFacts ReadStreamFacts(const AVStream* stream);

} // namespace Engine
