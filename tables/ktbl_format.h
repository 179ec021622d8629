#pragma once
// The byte layout of a table file. All integers little-endian, every structure byte-packed.
//
//   offset  size  section
//   0       256   KTBL_Signature (shared with the index file)
//   256     24    KTBL_Directory: section offsets relative to 256
//   280     128   KTBL_TableInfo
//   408     8+F   field area: KTBL_AreaHeader, then the field descriptors (each its own size)
//           8+280L link area: KTBL_AreaHeader, then L KTBL_LinkFileDesc
//           8+X   index area: KTBL_AreaHeader, then the index descriptors (148 + 12 n each)
//           ...   record area: fixed-length records to the end of the file
#include <cstdint>

namespace ktbl {
constexpr char kMakerTag[] = "Vantor";                          // 7 bytes with the NUL
constexpr char kTableFormatName[] = "Vantor Table File Format"; // 25 bytes with the NUL
constexpr char kIndexFormatName[] = "Vantor Index File Format";
constexpr char kCreatorName[] = "Vantor Tables";
constexpr uint32_t kSignatureSize = 256;
constexpr uint32_t kDirectorySize = 24;
constexpr uint32_t kInfoSize = 128;
constexpr uint32_t kAreaHeaderSize = 8;
constexpr uint32_t kFieldDescMinSize = 144;
constexpr uint32_t kFieldDescSize = 148;
constexpr uint32_t kLinkFileDescSize = 280;
constexpr uint32_t kIndexDescBaseSize = 148;
constexpr uint32_t kIndexFieldSize = 12;
constexpr uint32_t kMaxId = 0x7FFFFFFF;

// Field types.
constexpr uint32_t kUntyped = 0, kText = 1, kNumber = 2, kBoolean = 3, kBinary = 4;
// Field options.
constexpr uint32_t kTextMultiline = 0x1;
constexpr uint32_t kNumberInteger = 0x1, kNumberUnsigned = 0x2;
constexpr uint32_t kBooleanDefaultTrue = 0x1;
constexpr uint32_t kMaxTextLength = 0x7FFFFFFF, kMaxBinaryLength = 0xFFFFEFFF;
// Link-file descriptors.
constexpr uint32_t kLinkRelative = 0x100;
constexpr uint32_t kLinkTableFile = 1, kLinkIndexFile = 2;
// Index and key-field flags.
constexpr uint32_t kIndexUnique = 0x1;
constexpr uint32_t kKeyDescending = 0x1, kKeyIgnoreCase = 0x100;

// The table-format error: the file is not a valid table file.
constexpr uint32_t kErrorTableFormat = 0x2000000B;
} // namespace ktbl

#pragma pack(push, 1)

struct KTBL_Signature {
    char maker[7];
    char format[40];
    char creator[80];
    uint32_t size; // 256, at the odd offset 127
    uint8_t zero[125];
};
static_assert(sizeof(KTBL_Signature) == 256, "signature block");

struct KTBL_Directory {
    uint32_t size;
    uint32_t infoOffset;
    uint32_t recordsOffset;
    uint32_t fieldsOffset;
    uint32_t linksOffset;
    uint32_t indexesOffset;
};
static_assert(sizeof(KTBL_Directory) == 24, "section directory");

struct KTBL_TableInfo {
    uint32_t size;
    uint32_t createdLow, createdHigh; // FILETIME
    uint32_t changedLow, changedHigh; // FILETIME; with changeCount the change stamp
    uint32_t changeCount;
    uint32_t restructuredLow, restructuredHigh; // FILETIME
    uint32_t structureVersion;
    uint32_t mustBeZero[4];
    uint8_t zero[76];
};
static_assert(sizeof(KTBL_TableInfo) == 128, "table information block");

struct KTBL_AreaHeader {
    uint32_t count;
    uint32_t headerSize;
};
static_assert(sizeof(KTBL_AreaHeader) == 8, "area header");

// Variable size: 148 for Text, Number and Boolean; at least 144 for untyped and Binary fields.
struct KTBL_FieldDesc {
    uint32_t size;
    uint32_t id;
    uint32_t length;
    uint32_t type;
    char name[128];
    uint32_t options; // present when size >= 148
};
static_assert(sizeof(KTBL_FieldDesc) == 148, "field descriptor");

struct KTBL_LinkFileDesc {
    uint32_t twelve;   // 12
    uint32_t one;      // 1
    uint32_t flags;    // kLinkRelative only
    uint32_t restSize; // 268
    uint32_t kind;     // kLinkTableFile or kLinkIndexFile
    char name[260];
};
static_assert(sizeof(KTBL_LinkFileDesc) == 280, "link-file descriptor");

struct KTBL_IndexField {
    uint32_t size;  // 12
    uint32_t field; // 0-based field ordinal
    uint32_t flags;
};
static_assert(sizeof(KTBL_IndexField) == 12, "index key field");

// Followed by `count` KTBL_IndexField entries: 148 + 12 n bytes in all.
struct KTBL_IndexDesc {
    uint32_t size;
    uint32_t id;
    uint32_t count;
    uint32_t link;
    uint32_t flags;
    char name[128];
    KTBL_IndexField fields[1];
};
static_assert(sizeof(KTBL_IndexDesc) == 148 + 12, "index descriptor with one key field");

#pragma pack(pop)
