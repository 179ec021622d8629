/*
 * Keeps one process-wide dialog pointer, which it does not own; running the dialog forwards to it.
 */
#include "tables/structure_dialog.h"

namespace {
StructureDialog *installed = nullptr;
}

StructureDialog *SetStructureDialog(StructureDialog *dialog) {
    StructureDialog *previous = installed;
    installed = dialog;
    return previous;
}

bool RunStructureDialog(EditStructParams &params) { return installed && installed->Run(params); }
