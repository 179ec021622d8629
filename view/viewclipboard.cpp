// Copy and paste of the constellation through the clipboard.
#include "platform/vtwc/clipboardport.h"
#include "view/spaceformat.h"
#include "view/textstars.h"
#include "view/threedview.h"
#include "view/viewclass.h"
#include "view/viewmessages.h"

#include <cstring>

namespace {
// The kinds the open clipboard offers.
unsigned AvailablePasteKinds(UINT spaceFormat) {
    // The clipboard must be open, or the enumeration yields nothing.
    unsigned kinds = 0;
    // Passing 0 asks for the first format and passing a format asks for the one after it; 0 comes
    // back at the end.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (spaceFormat && format == spaceFormat)
            kinds |= PasteSpace;
        else if (format == CF_TEXT)
            kinds |= PasteText;
        else if (format == CF_BITMAP)
            kinds |= PastePicture;
    }
    return kinds;
}

} // namespace

// Offers the stars as text, as a picture and in the private format, so that a receiver can take
// the one it understands.
void ThreeDView::Copy() {
    CursorKeeper wait(ViewWaitCursor());
    ClipboardPort clipboard(Handle());
    if (!clipboard.IsOpen())
        return;
    // Emptying first removes the previous contents, so that no old format stays beside the new
    // ones.
    clipboard.Empty();
    clipboard.Text(StarsAsText(mainGroup.Points()).c_str());

    // The stars alone, as the view draws them: no preview, splash, sight or panels.
    RECT client;
    ClientRect(client);
    HDC windowDC = GetDC(Handle());
    // Made from the window's DC, since a new memory DC holds a monochrome bitmap and would give a
    // picture without colours.
    HBITMAP picture = CreateCompatibleBitmap(windowDC, client.right - client.left, client.bottom - client.top);
    if (picture) {
        HDC dc = CreateCompatibleDC(windowDC);
        HGDIOBJ oldBitmap = SelectObject(dc, picture);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        const POINT origin{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
        DrawStars(dc, client, origin, visibleStars, static_cast<int>(starSize), brightnessOn, colorOn, true);
        // The old objects go back before the DC is deleted. The bitmap must also be out of the DC
        // before the clipboard receives it.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        // Once the clipboard accepts the bitmap it belongs to the system and must not be deleted
        // here; after a refusal it is still ours to free.
        if (!clipboard.SetData(CF_BITMAP, picture))
            DeleteObject(picture);
    }
    ReleaseDC(Handle(), windowDC);

    if (clipboardFormat) {
        std::vector<unsigned char> space = EncodeSpace(mainGroup.Points());
        clipboard.SetBytes(clipboardFormat, space.data(), space.size());
    }
}

// Returns the kind that was pasted, or 0 when the clipboard could not be opened or the data could
// not be fetched.
unsigned ThreeDView::Paste(unsigned request) {
    CursorKeeper wait(ViewWaitCursor());
    ClipboardPort clipboard(Handle());
    if (!clipboard.IsOpen())
        return 0;
    const unsigned available = AvailablePasteKinds(clipboardFormat);
    unsigned kind = ChoosePasteKind(request, available);
    if (kind == PasteText) {
        char *text = clipboard.newstr();
        if (text) {
            pastedText = aref<char>::Adopt(text);
            RenderPasteText();
        } else {
            kind = 0;
        }
    } else if (kind == PastePicture) {
        HBITMAP bitmap = static_cast<HBITMAP>(clipboard.GetData(CF_BITMAP));
        if (bitmap) {
            HDC windowDC = GetDC(Handle());
            // The clipboard keeps ownership of its bitmap, so the view needs a copy that outlives
            // the open clipboard.
            pastedPicture = CopyBitmap(windowDC, bitmap);
            ReleaseDC(Handle(), windowDC);
            RenderPastePicture();
        } else {
            kind = 0;
        }
    } else if (kind == PasteSpace) {
        HGLOBAL block = clipboard.GetData(clipboardFormat);
        // A missing block and a failed lock both end as null and so as kind 0.
        const unsigned char *data = block ? static_cast<const unsigned char *>(GlobalLock(block)) : nullptr;
        if (data) {
            std::vector<StarPoint> stars;
            // A malformed block is ignored; the kind stays, as the listeners expect.
            if (DecodeSpace(data, GlobalSize(block), stars)) {
                // The stars replace an earlier pasted text or picture, so both sources are
                // dropped.
                pastedText = aref<char>();
                pastedPicture = iref<GdiObject>();
                previewGroup.Clear();
                for (const StarPoint &p : stars)
                    previewGroup.AddPoint(p.x, p.y, p.z);
                CenterGroup(previewGroup, focalDistance, true);
                Redraw();
            }
            GlobalUnlock(block);
        } else {
            kind = 0;
        }
    }
    // A malformed private block also gets here with its kind set, so listeners are told even
    // though the preview is unchanged.
    if (kind != 0) {
        Notify(vm::Pasted, kind, 0);
        Notify(vm::PasteKinds, kind, available);
    }
    return kind;
}
