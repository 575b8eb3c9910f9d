#pragma once
// Posts the tracking-authorization form. The outcome is never read. Main thread only.
#include <string>

namespace Tovik {

class ITrackingFormSender {
public:
    virtual ~ITrackingFormSender() = default;
    // url: the whole address; formBody: application/x-www-form-urlencoded text.
    virtual void PostForm(const std::string& url, const std::string& formBody) = 0;
};

} // namespace Tovik
