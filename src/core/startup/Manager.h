#pragma once

#include "core/startup/Base.h"

namespace city {

// Base of every manager. The hooks before the first frame and every frame
// do nothing here; managers override what they need.
class Manager : public Base {};

}  // namespace city
