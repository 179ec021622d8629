#pragma once
// Holds the clipboard open on a window for the object's lifetime.
#include "foundation/windowport.h"

#include <windows.h>

class ClipboardPort : public WindowPort {
  public:
    // Opens the clipboard for `window` (retrying briefly while another program holds it).
    explicit ClipboardPort(HWND window);
    ClipboardPort(const ClipboardPort &) = delete;
    ClipboardPort &operator=(const ClipboardPort &) = delete;
    // Closes the clipboard when this object opened it.
    ~ClipboardPort() override;

    bool IsOpen() const { return open; }
    // EmptyClipboard: the window becomes the clipboard's owner.
    bool Empty();
    // Puts a copy of `text` on the clipboard as CF_TEXT (a null text as an empty one).
    bool Text(const char *text);
    // Puts a copy of `size` bytes on the clipboard under `format`, in a movable, shareable block
    // (GMEM_MOVEABLE | GMEM_DDESHARE) the clipboard then owns.
    bool SetBytes(UINT format, const void *bytes, size_t size);
    // A new[] copy of the clipboard's CF_TEXT text, which the caller takes over; null when there is none.
    char *newstr();
    // The clipboard's data of `format`, owned by the clipboard; null when there is none.
    HANDLE GetData(UINT format);
    // Hands `data` to the clipboard under `format`. On success the clipboard owns it; on failure the caller
    // still does.
    bool SetData(UINT format, HANDLE data);

  private:
    bool open = false;
};
