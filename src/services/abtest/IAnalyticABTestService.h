#pragma once
// Experiments: each configured test is validated and registered, and an eligible user is drawn
// one variant by weight, once, and keeps it.
#include "services/abtest/ABTestConfig.h"

#include <functional>
#include <string>

namespace Tovik {

class IAnalyticABTestService {
public:
    virtual ~IAnalyticABTestService() = default;

    // actionLog gets the drawn variant's name, only when a variant is drawn.
    virtual void SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                           std::function<void(const std::string&)> actionLog) = 0;
    virtual bool IsActive(const std::string& keyNameAB) const = 0;
    // Whether the store holds a value for the test, registered or not.
    virtual bool HasValue(const std::string& keyNameAB) const = 0;
    virtual int GetValue(const std::string& keyNameAB, int defaultValue) const = 0;
    // The registered configuration, or null; valid for the service's lifetime.
    virtual const ABTestConfig* GetConfig(const std::string& keyNameAB) const = 0;
};

} // namespace Tovik
