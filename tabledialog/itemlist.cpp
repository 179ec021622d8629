/*
 * Translates between the caller's terms, object pointers and image numbers, and the control's own,
 * item data and image list positions. ItemStyle records the position each image number got, and
 * Add, SetImage and Image go through that map, so images have to be registered before the rows
 * that use them. Text takes another path: Notify answers the control's request by asking the Texts
 * source for the row's object and column.
 */
#include "tabledialog/itemlist.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {
// Room the header leaves around a column's title (the list view's own text margin on either side and more).
constexpr int kHeaderMargins = 16;
} // namespace

ItemList::Texts::~Texts() = default;

ItemList::ItemList(HWND dialog, int id, WindowPort *owner, Texts *texts) : ListView(dialog, id, owner), texts(texts) {
    Prepare();
}

ItemList::~ItemList() {
    // The control lets go of the image list before it is destroyed; the window itself may be gone
    // already.
    if (IsWindow())
        SetImageList(nullptr);
    if (images)
        ImageList_Destroy(images);
}

void ItemList::ItemStyle(int number, HINSTANCE instance, const char *name) {
    SIZE size = Icon::SmallSize();
    if (!images) {
        images = ImageList_Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 2, 2);
        SetImageList(images);
    }
    Icon icon(instance, name, size.cx, size.cy);
    if (!icon || !images)
        return;
    // A failed add gives -1 and leaves the number unregistered, so its rows show no image.
    int at = ImageList_AddIcon(images, icon.Handle());
    if (at >= 0)
        numbers[number] = at;
    icons.push_back(std::move(icon));
}

void ItemList::Columns(const std::vector<const char *> &names, const std::vector<int> &widths) {
    // Average character width of the dialog's font, as the dialog manager measures it.
    RECT unit = {0, 0, 4, 8};
    HWND parent = Parent();
    if (parent)
        MapDialogRect(parent, &unit);
    // Four horizontal dialog units make one average character, so the mapped right edge is the
    // character width in pixels.
    int charWidth = unit.right > 0 ? unit.right : 7;
    for (size_t i = 0; i < names.size(); ++i) {
        int chars = i < widths.size() ? widths[i] : 10;
        // Never narrower than the header's text with the header's margins ("Field Count" in Tahoma at 96 DPI).
        const int header = ListView_GetStringWidth(Handle(), names[i]) + kHeaderMargins;
        InsertColumn(static_cast<int>(i), names[i], std::max(chars * charWidth, header));
    }
    FillLastColumn();
}

int ItemList::Add(int index, void *object, int number) {
    if (index < 0)
        index = ItemCount();
    // A number that was never registered, such as the default -1, gives a row without an image.
    auto image = numbers.find(number);
    return InsertItem(index, reinterpret_cast<LPARAM>(object), image == numbers.end() ? I_IMAGENONE : image->second);
}

void *ItemList::Object(int row) { return reinterpret_cast<void *>(ItemData(row)); }

int ItemList::RowOf(const void *object) {
    for (int i = 0, n = ItemCount(); i < n; ++i)
        if (Object(i) == object)
            return i;
    return -1;
}

void ItemList::SetImage(int row, int number) {
    auto image = numbers.find(number);
    SetItemImage(row, image == numbers.end() ? I_IMAGENONE : image->second);
}

int ItemList::Image(int row) {
    int at = ItemImage(row);
    // A row without an image holds a negative value, which matches no stored position, so the
    // result is -1.
    for (const auto &entry : numbers)
        if (entry.second == at)
            return entry.first;
    return -1;
}

std::vector<int> ItemList::Selection() {
    std::vector<int> rows;
    for (int i = NextSelected(-1); i >= 0; i = NextSelected(i))
        rows.push_back(i);
    return rows;
}

void ItemList::SetSelection(const std::vector<int> &rows) {
    // Clearing first makes `rows` the whole selection; an empty vector just deselects.
    Select(-1, false);
    for (int row : rows)
        Select(row, true);
    if (!rows.empty()) {
        SetFocusedItem(rows.front());
        EnsureVisible(rows.front());
    }
}

bool ItemList::Notify(const NMHDR *header) {
    if (!header || header->hwndFrom != Handle())
        return false;
    switch (header->code) {
    case LVN_GETDISPINFOA: {
        auto *info = reinterpret_cast<NMLVDISPINFOA *>(const_cast<NMHDR *>(header));
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0 && texts) {
            void *object = info->item.lParam ? reinterpret_cast<void *>(info->item.lParam) : Object(info->item.iItem);
            string text = texts->ItemText(object, info->item.iSubItem);
            // Cuts a long text to the control's buffer, terminator included.
            lstrcpynA(info->item.pszText, text.c_str(), info->item.cchTextMax);
        }
        return false;
    }
    case NM_DBLCLK: {
        auto *item = reinterpret_cast<const NMITEMACTIVATE *>(header);
        // The item is -1 when the double click lands beside the rows.
        return item->iItem >= 0;
    }
    case NM_RETURN:
        return SelectedCount() > 0;
    default:
        return false;
    }
}
