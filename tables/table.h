#pragma once
// The client interface of the table engine: abstract classes only. Clients see tables, fields, records and
// indexes through these; the engine's DTable classes implement them. Field values cross as text.
#include "foundation/containers.h"

#include <cstdint>

class Table {
  public:
    class Field;
    class FieldsCollection;

    virtual ~Table() = default;
};

// One field of one record (or of the table's structure, with no value).
class Table::Field {
  public:
    virtual ~Field() = default;
    virtual string Name() = 0;
    virtual uint32_t Id() = 0;
    // The value as text; empty when the field has no record.
    virtual string Text() = 0;
    // Stores the value parsed from `text`; false (nothing stored) when the text does not fit the field.
    virtual bool SetText(const char *text) = 0;
    virtual void SetDefault() = 0;
};

// The fields of a table or of one record, by ordinal (1..Count) or by id.
class Table::FieldsCollection {
  public:
    virtual ~FieldsCollection() = default;
    virtual uint32_t Count() = 0;
    // Empty for 0 or an ordinal above Count.
    virtual iref<Table::Field> Item(uint32_t ordinal) = 0;
    // The first field with that id; empty if none.
    virtual iref<Table::Field> ItemById(uint32_t id) = 0;
    // Sets this record's fields from `other` (see DTable::FieldsCollection).
    virtual void Assign(Table::FieldsCollection *other) = 0;
};
