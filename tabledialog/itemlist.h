#pragma once
// A list view whose rows each carry a pointer to the object they show and may show an image chosen by number.
// The row texts are asked for when the control draws them: the dialog hands the list's notifications to Notify,
// which asks the Texts source.
#include "foundation/containers.h"
#include "platform/vtwc/icon.h"
#include "platform/vtwc/listview.h"

#include <map>
#include <vector>

class ItemList : public ListView {
  public:
    // Where the row texts come from.
    class Texts {
      public:
        virtual ~Texts();
        virtual string ItemText(void *object, int column) = 0;
    };

    ItemList(HWND dialog, int id, WindowPort *owner, Texts *texts);
    ~ItemList() override;
    ItemList(const ItemList &) = delete;
    ItemList &operator=(const ItemList &) = delete;

    // Registers the icon resource `name` as image `number` (shown in the row's first column).
    void ItemStyle(int number, HINSTANCE instance, const char *name);
    // Adds the columns; widths in dialog-font characters, the last column filling the rest.
    void Columns(const std::vector<const char *> &names, const std::vector<int> &widths);

    // A row at `index` (-1: at the end) showing `object` with image `number` (-1: none); its index.
    int Add(int index, void *object, int number = -1);
    void *Object(int row);
    int RowOf(const void *object);
    void SetImage(int row, int number);
    // The image number a row shows, or -1.
    int Image(int row);
    // The selected rows, ascending.
    std::vector<int> Selection();
    void SetSelection(const std::vector<int> &rows);

    // The list's notifications: LVN_GETDISPINFO is answered; true for a double click or Enter on a row.
    bool Notify(const NMHDR *header);

  private:
    Texts *texts;
    HIMAGELIST images = nullptr;
    std::map<int, int> numbers; // image number -> position in the image list
    std::vector<Icon> icons;
    std::vector<char> buffer;
};
