/*
 * Keeps the journal that probes and test doubles append to, one "Name.Hook" line per call.
 */
#include "EngineProbe.h"

#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"

#include <algorithm>

namespace EngineTest {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

std::vector<std::string> JournalOf(std::initializer_list<std::string_view> hooks) {
    std::vector<std::string> out;
    for (const auto& line : Journal()) {
        // The hook is what follows the last dot, so a dot in the name does no harm. Without a dot,
        // rfind gives npos, adding 1 wraps to 0, and the whole line is compared.
        std::string_view hook = std::string_view(line).substr(line.rfind('.') + 1);
        if (std::find(hooks.begin(), hooks.end(), hook) != hooks.end()) {
            out.push_back(line);
        }
    }
    return out;
}

std::string Probe::Who() const {
    return label.empty() ? gameObject().GetName() : label;
}

void Probe::Note(std::string_view hook) {
    Journal().push_back(Who() + "." + std::string(hook));
    // The line is written before the reaction runs, so whatever the reaction causes is journaled
    // after it.
    if (react) {
        react(*this, hook);
    }
}

void ResetProbes() {
    Engine::ComponentRegistry::Register<Probe>("Probe");
    Engine::ComponentRegistry::Register<Engine::Camera>("Camera");
    Journal().clear();
}

} // namespace EngineTest
