#pragma once
// Key fields of an index: one field of the table's records each, with its kind's comparison and text. A value is
// the address of the field's bytes inside a record buffer.
#include "tables/dtable_index.h"

#include <cstdint>
#include <iosfwd>

class DTable::IndexesCollection::Index::IndexField {
  public:
    // `field` is the table's field (no record); `offset` its place in a record.
    IndexField(const iref<Table::Field> &field, uint64_t offset, bool descending);
    virtual ~IndexField() = default;

    virtual int Compare(const uint8_t *a, const uint8_t *b) = 0;
    // The field's label, for example X[201].
    virtual string Name();
    virtual void Print(std::ostream &out, const uint8_t *value) = 0;
    // The key entry flags: 1 if descending.
    virtual uint32_t Flags();
    // A copy of the same kind and flags.
    virtual IndexField *Copy() const = 0;

    // The key field for one key entry of an index descriptor; null for an untyped field or one the table does
    // not have.
    static IndexField *Make(DTable *table, const KTBL_IndexField &entry);

    uint64_t Offset() const { return offset; }
    uint32_t Length() const { return dfield->Length(); }
    const DTable::Field &TableField() const { return *dfield; }

  protected:
    iref<Table::Field> field;
    DTable::Field *dfield;
    uint64_t offset;
    uint8_t descending;
};

// Texts up to the first NUL (at most the field's length), in the platform's locale order.
class DTable::IndexesCollection::Index::TextIndexField : public IndexField {
  public:
    TextIndexField(const iref<Table::Field> &field, uint64_t offset, bool descending, bool ignoreCase)
        : IndexField(field, offset, descending), ignoreCase(ignoreCase) {}
    int Compare(const uint8_t *a, const uint8_t *b) override;
    // Appends the text's sort key (AppendTextSortKey): keys compare as Compare compares ascending; false when
    // none could be made.
    bool AppendSortKey(const uint8_t *value, std::string &out);
    bool Descending() const { return descending != 0; }
    // Between apostrophes, each apostrophe doubled.
    void Print(std::ostream &out, const uint8_t *value) override;
    // Adds 0x100 when case is ignored.
    uint32_t Flags() override;
    IndexField *Copy() const override { return new TextIndexField(*this); }

  private:
    uint8_t ignoreCase;
};

// Floating point (4, 8 or 10 bytes) or integers (1, 2 or 4 bytes, signed or unsigned) by the field's options.
// Lengths the kind does not know compare equal and print "???".
class DTable::IndexesCollection::Index::NumericIndexField : public IndexField {
  public:
    using IndexField::IndexField;
    int Compare(const uint8_t *a, const uint8_t *b) override;
    void Print(std::ostream &out, const uint8_t *value) override;
    IndexField *Copy() const override { return new NumericIndexField(*this); }
};

// False before true, whatever non-zero byte holds true.
class DTable::IndexesCollection::Index::BooleanIndexField : public IndexField {
  public:
    using IndexField::IndexField;
    int Compare(const uint8_t *a, const uint8_t *b) override;
    void Print(std::ostream &out, const uint8_t *value) override;
    IndexField *Copy() const override { return new BooleanIndexField(*this); }
};

// The bytes compared unsigned, as memcmp does.
class DTable::IndexesCollection::Index::BinaryIndexField : public IndexField {
  public:
    using IndexField::IndexField;
    int Compare(const uint8_t *a, const uint8_t *b) override;
    void Print(std::ostream &out, const uint8_t *value) override;
    IndexField *Copy() const override { return new BinaryIndexField(*this); }
};
