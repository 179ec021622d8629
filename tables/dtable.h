#pragma once
// DTable, the engine's table: the classes nested in it are defined in their own headers.
#include "tables/table.h"

class DTable : public Table {
  public:
    class FieldLayout;
    class RecordBuffer;
    class Field;
    class TextField;
    class NumericField;
    class BooleanField;
    class BinaryField;
    class FieldsCollection;
};
