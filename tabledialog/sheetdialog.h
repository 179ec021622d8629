#pragma once
// The table engine's structure dialog served by the property sheet. A program that links this folder installs
// it once at start-up; the engine itself never depends on it.
#include "tables/structure_dialog.h"

class SheetStructureDialog : public StructureDialog {
  public:
    bool Run(EditStructParams &params) override;
};

// Installs the sheet as the engine's structure dialog; returns the one it replaces.
StructureDialog *InstallTableStructureSheet();
