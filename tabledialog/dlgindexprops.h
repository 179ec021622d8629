#pragma once
// The index dialog: name, id, Unique, and the list of key fields, each shown against the fields the table has
// now: a key field whose field is gone shows the "deleted" image, one whose field changed the "problem" image.
#include "tabledialog/tablesdlg.h"
#include "tables/ktbl_format.h"

#include <memory>
#include <vector>

class DlgIndexProps : public TablesDlg, private ItemList::Texts {
  public:
    // A key field and the descriptor the index was defined over.
    struct Key {
        KTBL_IndexField entry; // field: a position in the offered fields, out of range when the field is gone
        KTBL_FieldDesc over;
    };

    // Edits `head` (148 bytes) and `keys` against the table's fields `offered` (in field order).
    DlgIndexProps(HINSTANCE instance, KTBL_IndexDesc &head, const std::vector<const KTBL_FieldDesc *> &offered,
                  std::vector<Key> &keys, bool readOnly);
    ~DlgIndexProps() override;

    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Ok() override;
    void RowActivated(ItemList &list) override;

    // Rebuilds the rows (selecting `selection`) and the enabling.
    void Fill(const std::vector<int> &selection);
    void Refresh();
    bool HasProblem() const { return problem; }
    ItemList *List() { return list.get(); }

  private:
    string ItemText(void *object, int column) override;
    const KTBL_FieldDesc *FieldOf(const Key &key) const;
    int ImageOf(const Key &key) const;
    void AddKey();
    void EditKey();
    void RemoveKeys();
    void MoveKeys(bool up);

    KTBL_IndexDesc &head;
    KTBL_IndexDesc work;
    std::vector<const KTBL_FieldDesc *> offered;
    std::vector<Key> &result;
    std::vector<Key> keys;
    bool readOnly;
    bool problem = false;
    std::unique_ptr<ItemList> list;
};
