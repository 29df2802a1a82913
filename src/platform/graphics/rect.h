#pragma once
// The geometry types live in common/ so that every layer speaks of sizes
// the same way; the drawing code names them in its own namespace.
#include "common/geometry.h"
