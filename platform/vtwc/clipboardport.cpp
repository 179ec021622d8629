/*
 * Opens the clipboard in the constructor and closes it in the destructor, with the open flag
 * guarding each operation in between. Text goes through SetBytes, which copies into a global block
 * and hands that to the system. Neither they nor SetData empties the clipboard first; a caller
 * replacing its contents calls Empty beforehand.
 */
#include "platform/vtwc/clipboardport.h"

#include <cstring>

ClipboardPort::ClipboardPort(HWND window) : WindowPort(window) {
    // Blocks the calling thread for 10 ms after each failed try, about 100 ms in all before giving
    // up.
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        open = OpenClipboard(window);
        if (!open)
            Sleep(10);
    }
}

ClipboardPort::~ClipboardPort() {
    if (open)
        CloseClipboard();
}

bool ClipboardPort::Empty() { return open && EmptyClipboard(); }

bool ClipboardPort::Text(const char *text) {
    if (!text)
        text = "";
    // The terminator is part of CF_TEXT data, so "ab" is stored as three bytes.
    return SetBytes(CF_TEXT, text, std::strlen(text) + 1);
}

bool ClipboardPort::SetBytes(UINT format, const void *bytes, size_t size) {
    if (!open)
        return false;
    // Movable and shareable, as clipboard data is handed between programs.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (!memory)
        return false;
    void *block = GlobalLock(memory);
    if (!block) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(block, bytes, size);
    GlobalUnlock(memory);
    // Once this succeeds the system owns the block and it must not be freed here; only a refused
    // block is still ours.
    if (!SetClipboardData(format, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

char *ClipboardPort::newstr() {
    if (!open)
        return nullptr;
    HANDLE memory = GetClipboardData(CF_TEXT);
    if (!memory)
        return nullptr;
    const char *bytes = static_cast<const char *>(GlobalLock(memory));
    if (!bytes)
        return nullptr;
    // Another program's data need not be terminated: never read past the block.
    size_t size = GlobalSize(memory);
    size_t length = 0;
    while (length < size && bytes[length])
        ++length;
    char *copy = new char[length + 1];
    std::memcpy(copy, bytes, length);
    copy[length] = 0;
    GlobalUnlock(memory);
    return copy;
}

HANDLE ClipboardPort::GetData(UINT format) { return open ? GetClipboardData(format) : nullptr; }

bool ClipboardPort::SetData(UINT format, HANDLE data) { return open && SetClipboardData(format, data) != nullptr; }
