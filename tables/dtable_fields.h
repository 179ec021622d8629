#pragma once
// The field side of a table: its descriptors and record layout, a record's bytes, the field kinds with their
// text conversions, and the fields collection.
#include "foundation/small_blocks.h"
#include "tables/dtable.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <optional>
#include <vector>

// The table's field descriptors in record order, with each field's offset and the record length.
class DTable::FieldLayout {
  public:
    explicit FieldLayout(const std::vector<DescriptorBytes> &fields);

    uint32_t Count() const { return static_cast<uint32_t>(descriptors.size()); }
    // REQUIRES: i < Count() (0-based).
    const KTBL_FieldDesc &Descriptor(uint32_t i) const { return descriptors[i].Field(); }
    uint64_t Offset(uint32_t i) const { return offsets[i]; }
    // The fields' ids in record order, side by side: a lookup by id reads them alone.
    const std::vector<uint32_t> &Ids() const { return ids; }
    uint64_t RecordLength() const { return recordLength; }

  private:
    std::vector<DescriptorBytes> descriptors;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> ids;
    uint64_t recordLength = 0;
};

// The most bytes one buffer of records may take: a record (or a run of moved rows) longer than this cannot be
// held by the 32-bit program anyway, and asking for it would only end it or exhaust the machine's memory.
constexpr uint64_t kMaxRecordBytes = 256u << 20;
// Makes `bytes` n zero bytes. False, with the last error ERROR_NOT_ENOUGH_MEMORY (8), when n is above
// kMaxRecordBytes or the memory cannot be had; never throws.
bool AllocateRecordBytes(std::vector<uint8_t> &bytes, uint64_t n);

// The bytes of one record: R bytes, zero-filled on first use. A record is made for every row read or stored, so
// short rows live inside the object itself and longer ones in a small block.
class DTable::RecordBuffer {
  public:
    explicit RecordBuffer(const FieldLayout *layout) : layout(layout) {}
    // A copy of the other's bytes (none if it has none); throws std::bad_alloc when they cannot be had.
    RecordBuffer(const RecordBuffer &other);
    RecordBuffer &operator=(const RecordBuffer &) = delete;
    ~RecordBuffer();

    const FieldLayout *Layout() const { return layout; }
    // The buffer, allocated on first use; null (last error 8) when it cannot be allocated.
    uint8_t *Data() { return bytes ? bytes : Allocate(); }
    bool HasBuffer() const { return bytes != nullptr; }

  private:
    static constexpr uint64_t kInlineBytes = 32;

    // Data's first use: the zero-filled bytes (null, last error 8, when they cannot be had).
    uint8_t *Allocate();

    const FieldLayout *layout;
    uint8_t *bytes = nullptr; // null, `inlineBytes` or a block
    alignas(8) uint8_t inlineBytes[kInlineBytes];
};

// A field of a record (or of the table, without a record). Untyped fields use this class itself.
class DTable::Field : public Table::Field, public SmallBlockObject {
  public:
    // `record` may be null: a field of the table's structure, with no value.
    Field(RecordBuffer *record, const KTBL_FieldDesc *descriptor, uint64_t offset)
        : record(record), descriptor(descriptor), offset(offset), length(descriptor->length),
          options(descriptor->options) {}

    string Name() override;
    uint32_t Id() override { return descriptor->id; }
    string Text() override;
    bool SetText(const char *text) override;
    void SetDefault() override;

    // Takes the value of `source`: bytes when both are this engine's fields of equal type and length, the
    // default when the source is absent or has no value, else through text (SetText's result).
    virtual bool Assign(Table::Field *source);
    virtual uint32_t Type() { return descriptor->type; }
    // The name followed by the id in brackets: X[201].
    virtual string Label();
    // The field's bytes in its record (allocating the record's buffer on first use); null without a record.
    uint8_t *Data() {
        uint8_t *buffer = record ? record->Data() : nullptr;
        return buffer ? buffer + offset : nullptr;
    }

    uint32_t Length() const { return length; }
    uint32_t Options() const { return options; }
    const KTBL_FieldDesc &Descriptor() const { return *descriptor; }

  protected:
    RecordBuffer *record;
    const KTBL_FieldDesc *descriptor;
    uint64_t offset;
    // The descriptor's, copied: every value read or set asks for them, and they then sit beside the rest.
    uint32_t length, options;
};

class DTable::TextField : public DTable::Field {
  public:
    using Field::Field;
    string Text() override;
    bool SetText(const char *text) override;
};

class DTable::NumericField : public DTable::Field {
  public:
    using Field::Field;
    string Text() override;
    bool SetText(const char *text) override;
    int CopyText(char *out, int size) override;
};

class DTable::BooleanField : public DTable::Field {
  public:
    using Field::Field;
    string Text() override;
    bool SetText(const char *text) override;
    void SetDefault() override;
};

class DTable::BinaryField : public DTable::Field {
  public:
    using Field::Field;
    string Text() override;
    bool SetText(const char *text) override;
};

class DTable::FieldsCollection : public Table::FieldsCollection {
  public:
    // `record` null: the table's own collection, whose fields have no value.
    FieldsCollection(const FieldLayout *layout, RecordBuffer *record) : layout(layout), record(record) {}

    uint32_t Count() override { return layout->Count(); }
    iref<Table::Field> Item(uint32_t ordinal) override;
    iref<Table::Field> ItemById(uint32_t id) override;
    // Nothing without a record of its own or without `other`. From a table's collection (no record): every
    // field's default. From a record of the same table: the whole record's bytes. Otherwise field by field,
    // matched by id (a field with no match gets its default).
    void Assign(Table::FieldsCollection *other) override;

    RecordBuffer *Record() const { return record; }
    // No field handle made here is held outside the collection.
    bool Unshared() const {
        for (const auto &k : kept)
            if (k && k->Shares() > 1)
                return false;
        return true;
    }

  private:
    // Handles on the first kKept fields, made on first use and handed out again: a loop over records asks for
    // the same fields of every record, and a field object is bound to its record's bytes for good.
    static constexpr uint32_t kKept = 4;

    // The field of 0-based index i. REQUIRES: i < Count().
    iref<Table::Field> At(uint32_t i);
    iref<Table::Field> Make(uint32_t i);

    const FieldLayout *layout;
    RecordBuffer *record;
    std::optional<iref<Table::Field>> kept[kKept];
};
