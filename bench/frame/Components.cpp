#include "frame/Components.h"

namespace FrameBench {

void EmptyUpdate::Update() {}

} // namespace FrameBench
