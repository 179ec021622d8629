#include "appframe/vtapp/exceptions.h"

// Out of line so each class has one home for its virtual table.
VantorException::~VantorException() = default;
VTAppException::~VTAppException() = default;
DebugException::~DebugException() = default;
