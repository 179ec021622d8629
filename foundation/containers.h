#pragma once
// The system's containers and handles in one include.
#include "foundation/keeper.h"
#include "foundation/ptr.h"
#include "foundation/ref.h"
#include "foundation/text.h"
#include "foundation/vec.h"
