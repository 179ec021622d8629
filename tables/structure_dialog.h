#pragma once
// What the engine asks of the table-structure dialog, and how it is reached. The dialog (a later part of the
// program) installs itself; tests install a scripted answer. With none installed the dialog answers Cancel.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <vector>

struct CreateTableParams;

struct EditStructParams {
    WindowHandle owner = nullptr;
    string fileName;                            // in: the starting name; out: the name chosen
    const CreateTableParams *initial = nullptr; // the structure to start from; none for a new table
    bool editable = true;                       // false: the structure is only shown
    // Filled by the dialog: the resulting structure, and for each resulting field the 0-based position of the
    // old field it comes from, or -1 for a new field.
    std::vector<DescriptorBytes> fields;
    std::vector<KTBL_LinkFileDesc> links;
    std::vector<DescriptorBytes> indexes;
    std::vector<int32_t> fieldMap;
};

class StructureDialog {
  public:
    virtual ~StructureDialog() = default;
    // Shows the dialog; true when the user confirmed it, with the result in `params`.
    virtual bool Run(EditStructParams &params) = 0;
};

// Installs `dialog` (null: none) and returns the previous one.
StructureDialog *SetStructureDialog(StructureDialog *dialog);
// Runs the installed dialog; false (cancelled) with none installed.
bool RunStructureDialog(EditStructParams &params);
