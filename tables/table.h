#pragma once
// The client interface of the table engine: abstract classes only. Clients see tables, fields, records and
// indexes through these; the engine's DTable classes implement them. Field values cross as text.
//
// Calling order of a client:
//   1. Open or create the table (tables/ktbl.h); an empty handle means failure, the reason is os::LastError().
//   2. Look up the fields it needs once on Fields() (ItemById or Item) to check that the table has them.
//   3. Writing: per row Records()->Append() (or Insert), SetText on the new record's own fields, then Store; on
//      false, LastRecordError() tells why.
//   4. Reading: First() on a records collection, read values through the record's fields, move on with Next()
//      until it returns an empty handle.
//   5. Changing a stored record: set field texts, then Store. Removing: Remove.
//   6. Release records and fields, then the table handle: records, fields and locators refer to their table
//      without keeping it alive. Releasing the last table handle closes its files.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"

#include <cstdint>

class RecordsLocator;

class Table {
  public:
    class Field;
    class FieldsCollection;
    class Record;
    class RecordsCollection;
    class Index;
    class IndexesCollection;

    virtual ~Table() = default;
    // True when another handle or process changed the table since this object last read or wrote its stamp.
    virtual bool IsChanged() = 0;
    // false: reads the change stamp into the cache. true: stamps the table as changed now (counter + 1).
    virtual bool UpdateStamp(bool bump) = 0;
    virtual bool IsReadOnly() = 0;
    // Shows the structure dialog for this table. With `out`, a copy with the edited structure is created and put
    // there, and the records of `source` (when given) are copied into it. False when the dialog was cancelled.
    virtual bool EditStructure(WindowHandle parent, iref<Table> *out, Table::RecordsCollection *source,
                               bool editable) = 0;

    // The table's fields (no record: their texts are empty), its records in physical order, and its indexes.
    Table::FieldsCollection *Fields() const { return fields; }
    Table::RecordsCollection *Records() const { return records; }
    Table::IndexesCollection *Indexes() const { return indexes; }

  protected:
    Table::FieldsCollection *fields = nullptr;
    Table::RecordsCollection *records = nullptr;
    Table::IndexesCollection *indexes = nullptr;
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
    // The same text as Text() into `out` (NUL-terminated, cut to size - 1 characters) without making a string,
    // for loops over many records; returns the text's full length.
    virtual int CopyText(char *out, int size);
};

// The fields of a table or of one record, by ordinal (1..Count) or by id.
inline int Table::Field::CopyText(char *out, int size) {
    string text = Text();
    int n = 0;
    while (text.c_str()[n])
        ++n;
    if (size > 0) {
        int copied = n < size - 1 ? n : size - 1;
        for (int i = 0; i < copied; ++i)
            out[i] = text.c_str()[i];
        out[copied] = 0;
    }
    return n;
}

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

// A copy of one row, bound to a position in its collection. Read refreshes it; Store writes it back.
class Table::Record {
  public:
    virtual ~Record() = default;
    // Re-reads the row; false if the record is not positioned on a stored row.
    virtual bool Read() = 0;
    // Positions the table file at the row; false for a new record or a position beyond the last row.
    virtual bool Seek() = 0;
    // Writes the record (a new one is inserted or appended first); false with LastRecordError() set.
    virtual bool Store() = 0;
    // Removes the stored row from the table.
    virtual bool Remove() = 0;
    // The neighbouring rows; empty at either end and for new records.
    virtual iref<Table::Record> Next() = 0;
    virtual iref<Table::Record> Prev() = 0;
    virtual bool IsFirst() = 0;
    virtual bool IsLast() = 0;

    Table *OwnerTable() const { return table; }
    // The fields bound to this record.
    Table::FieldsCollection *Fields() const { return fields; }
    Table::RecordsCollection *Collection() const { return collection; }

  protected:
    Table *table = nullptr;
    Table::FieldsCollection *fields = nullptr;
    Table::RecordsCollection *collection = nullptr;
};

// Records in one order (physical, or an index's), by 1-based position.
class Table::RecordsCollection {
  public:
    virtual ~RecordsCollection() = default;
    virtual uint32_t Count() = 0;
    // Empty for 0, a position above Count, or a row that cannot be read.
    virtual iref<Table::Record> Item(uint32_t position) = 0;
    // The record's position in this collection, 0 if it came from another collection.
    virtual uint32_t PositionOf(Table::Record *record) = 0;
    // A detached record holding the defaults: a value buffer that belongs to no row and cannot be stored.
    virtual iref<Table::Record> Blank() = 0;
    virtual iref<Table::Record> First() = 0;
    virtual iref<Table::Record> Last() = 0;
    // A new record to be appended (or inserted at `position`) by its first Store; nothing is written before.
    virtual iref<Table::Record> Append() = 0;
    virtual iref<Table::Record> Insert(uint32_t position) = 0;
    // The row of a record of the same table in this collection; empty for another table's record.
    virtual iref<Table::Record> Convert(Table::Record *record) = 0;
    virtual iref<RecordsLocator> Locator() = 0;
};

// Finds the collection corresponding to one collection in another open table (the same file opened again, or a
// copy).
class RecordsLocator {
  public:
    virtual ~RecordsLocator() = default;
    // The corresponding collection of `other`, or null; `index` receives the index it is ordered by, if any.
    virtual Table::RecordsCollection *Locate(Table *other, iref<Table::Index> *index) = 0;
};

class Table::Index {
  public:
    virtual ~Index() = default;
    virtual string Name() = 0;
    virtual uint32_t Id() = 0;
    // The records whose keys lie between the first `lowCount` key fields of `low` and the first `highCount` of
    // `high`.
    virtual iref<Table::Index> Range(Table::Record *low, uint32_t lowCount, Table::Record *high,
                                     uint32_t highCount) = 0;
};

class Table::IndexesCollection {
  public:
    virtual ~IndexesCollection() = default;
    // Rebuilds every index from the records; false if the index file cannot be used.
    virtual bool Rebuild() = 0;
    // Checks every index's tree; an inconsistency raises IndexCorrupted.
    virtual void Check() = 0;
    virtual uint32_t Count() = 0;
    // Copies of the table's indexes (ordinal 1..Count, or by id); empty when there is none.
    virtual iref<Table::Index> Item(uint32_t ordinal) = 0;
    virtual iref<Table::Index> ItemById(uint32_t id) = 0;
};
