/*
 * Puts the closing tags after the text from last pushed to first, so that tags nest correctly.
 */
#include "util/FormattedStringBuilder.h"

namespace Tovik::StringFormatter {

std::string FormattedStringBuilder::Apply(std::string_view value) const {
    std::string out = _openingTagsBuilder;
    out.append(value);
    for (auto it = _closingTagsStack.rbegin(); it != _closingTagsStack.rend(); ++it) {
        out.append(*it);
    }
    return out;
}

} // namespace Tovik::StringFormatter
