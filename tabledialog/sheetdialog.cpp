/*
 * Routes the engine's structure requests to the modal property sheet through one static instance.
 */
#include "tabledialog/sheetdialog.h"

#include "tabledialog/tableprops.h"

bool SheetStructureDialog::Run(EditStructParams &params) { return TableProps::Show(params, params.editable); }

StructureDialog *InstallTableStructureSheet() {
    static SheetStructureDialog sheet;
    return SetStructureDialog(&sheet);
}
