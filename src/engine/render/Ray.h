#pragma once

// The engine has one ray type, shared by cameras and physics picking.
#include "engine/scene/Ray.h"
