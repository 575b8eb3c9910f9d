#pragma once
// A text wrapped in rich-text tags for the engine's text renderer; the first tag applied is the outermost.
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::StringFormatter {

class FormattedStringBuilder {
public:
    FormattedStringBuilder() = default;
    // Implicit on purpose: a plain string converts to a builder wrapping it.
    FormattedStringBuilder(std::string value) : _string(std::move(value)) {}

    void Append(std::string_view value) { _openingTagsBuilder.append(value); }
    void PushToEnd(std::string value) { _closingTagsStack.push_back(std::move(value)); }

    // The collected tags around another text; the builder itself is left as it was.
    std::string Apply(std::string_view value) const;
    std::string ToString() const { return Apply(_string); }
    operator std::string() const { return ToString(); }

    const std::string& String() const { return _string; }

private:
    std::string _openingTagsBuilder;
    std::vector<std::string> _closingTagsStack; // top is back()
    std::string _string;
};

} // namespace Tovik::StringFormatter
