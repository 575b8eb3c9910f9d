#pragma once
// A framework host with the interactive video title's components registered too.
#include "common/FrameworkHost.h"
#include "titles/video/VideoTitle.h"

namespace TestSupport {

class VideoTitleHost : public FrameworkHost {
public:
    VideoTitleHost() { Tovik::RegisterVideoTitleComponents(); }
};

} // namespace TestSupport
