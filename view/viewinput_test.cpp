/*
 * Drives real, hidden view windows with Windows messages and checks the view's members, the
 * messages it sends to listeners and the pixels it paints. Most tests create a ViewWindow, send it
 * input through Send and then compare state directly, which works because SendMessageA returns
 * only when the view has finished. Passing true as the third constructor argument starts the view
 * with its splash; the tests that leave it out start with panels and sight hidden. Listener stands
 * in for an outside window and records what the view reports. Some tests use the process's
 * clipboard, mouse capture or control panel factory, so they depend on nothing else using these at
 * the same time.
 */
#include "view/textstars.h"
#include "view/viewmessages.h"
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

// A hidden window that records the view's notifications it receives.
class Listener {
  public:
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    Listener() {
        // The static initialiser registers the window class once per process, however many
        // listeners the tests create.
        static ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "ViewTestListener";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        window = CreateWindowExA(0, "ViewTestListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), this);
        // Set only after creation, so the messages that arrive during CreateWindowExA find a null
        // pointer in Proc and are not recorded.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The window goes first, while notes still exists, so Proc can still use the object for the
    // messages sent during destruction.
    ~Listener() { DestroyWindow(window); }
    // Drops the parameters, so that a test can compare the kind and order of notifications with a
    // plain list of numbers.
    std::vector<UINT> Messages() const {
        std::vector<UINT> out;
        for (const Note &n : notes)
            out.push_back(n.message);
        return out;
    }
    HWND window;
    std::vector<Note> notes;

  private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto *self = reinterpret_cast<Listener *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // Keeps only the range that holds the view's own messages; activation, painting and other
        // system messages would otherwise upset the exact lists the tests compare.
        if (self && m >= 1226 && m <= 1255)
            self->notes.push_back(Note{m, w, l});
        return DefWindowProcA(h, m, w, l);
    }
};

LRESULT Send(const ViewWindow &vw, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(vw.window, message, wParam, lParam);
}

void Register(const ViewWindow &vw, const Listener &l, bool add = true) {
    Send(vw, vm::RegisterListener, add ? 1 : 0, reinterpret_cast<LPARAM>(l.window));
}

// Takes over the region and deletes it, so callers can pass a fresh GetRegion result straight in.
// A null region gives -1 on every side, which no test expects as a position.
RECT RegionBox(HRGN region) {
    RECT r{-1, -1, -1, -1};
    if (region) {
        GetRgnBox(region, &r);
        DeleteObject(region);
    }
    return r;
}

bool IsSightColour(COLORREF c) { return c == RGB(192, 192, 0); }

} // namespace

TEST(ViewSplash, ShownFromTheStartWithoutPanelsOrSight) {
    ViewWindow vw(640, 480, true);
    ThreeDView &v = *vw.view;
    EXPECT_GT(v.splashGroup.Count(), 500);
    ASSERT_TRUE(v.splashTimer);
    EXPECT_EQ(v.splashTimer->Id(), 101u);
    EXPECT_EQ(v.splashTimer->Interval(), 6000u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(v.panels[i]->IsVisible()) << i;
    EXPECT_EQ(v.sightShapes, 0u);
    // The splash is centred on the view: its box has its middle within a pixel of the line of sight.
    StarPoint lo, hi;
    ASSERT_TRUE(GetBounds(v.splashGroup, lo, hi));
    // The sum of both edges is twice the middle, so an odd width, which cannot be centred exactly,
    // still passes with a sum of 1 or -1.
    EXPECT_LE(std::abs(lo.x + hi.x), 1);
    EXPECT_LE(std::abs(lo.y + hi.y), 1);
    Picture p(640, 480);
    PaintAll(&v, p, true);
    // The counts agree when each splash star lights one pixel of its own and neither a panel nor
    // the sight paints anything.
    EXPECT_EQ(p.Lit().size(), static_cast<size_t>(v.splashGroup.Count()));
}

TEST(ViewSplash, RightClickEndsItAndShowsPanelsAndSight) {
    ViewWindow vw(640, 480, true);
    ThreeDView &v = *vw.view;
    Send(vw, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    Send(vw, WM_RBUTTONUP, 0, MAKELPARAM(100, 100)); // the default handling turns this into WM_CONTEXTMENU
    EXPECT_EQ(v.splashGroup.Count(), 0);
    EXPECT_FALSE(v.splashTimer);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(v.panels[i]->IsVisible()) << i;
        EXPECT_FALSE(v.panels[i]->IsDotted()) << i;
    }
    EXPECT_FALSE(v.panels[4]->IsVisible());
    // The shapes come from the 0x30000 that ends the splash: shifted down by 16 bits it is 3.
    EXPECT_EQ(v.sightShapes, 3u);
    EXPECT_TRUE(v.sightOn);
    // Each hexadecimal digit belongs to one edge panel, and 1 in it stands for visible text.
    EXPECT_EQ(Send(vw, vm::GetOsdModes, 0x3333), 0x1111);

    Picture p(640, 480);
    PaintAll(&v, p, true);
    // Every pixel the platform draws for a panel's text is drawn in the view in the panel's yellow, except where
    // the text's own anti-aliasing meets the sight.
    struct Anchor {
        int panel, left, top;
        UINT centre;
    } anchors[] = {{0, 0, 0, DT_CENTER}, {1, 10, 15, 0}, {2, 530, 15, 0}, {3, 0, 465, DT_CENTER}};
    // Draws each panel's text with GDI alone, in the panel's font and at its expected place, and
    // compares the view's picture with it. The bottom line starts at 480 - 15 = 465.
    for (const Anchor &a : anchors) {
        Picture reference(640, 480);
        const RECT all{0, 0, 640, 480};
        FillRect(reference.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(reference.dc, RGB(255, 255, 0));
        SetBkMode(reference.dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(reference.dc, v.panels[a.panel]->font->Handle());
        // The box reaches to the right edge of the window, so DT_CENTER centres the text of panels
        // 0 and 3 on the whole width.
        RECT r{a.left, a.top, 640, 480};
        DrawTextA(reference.dc, v.panels[a.panel]->Text(), -1, &r, DT_NOPREFIX | DT_EXPANDTABS | a.centre);
        // Takes the panel's font out of the device context again, since the panel owns it and the
        // context should not keep it selected.
        SelectObject(reference.dc, old);
        const std::vector<POINT> lit = reference.Lit();
        const std::string text = v.panels[a.panel]->Text();
        // A panel may hold nothing but line breaks. Such text lights no pixels, so the minimum
        // applies only to panels with something to read.
        if (text.find_first_not_of("\r\n") != std::string::npos) {
            EXPECT_GT(lit.size(), 10u) << a.panel;
        }
        for (const POINT &pt : lit) {
            const COLORREF want = reference.At(pt.x, pt.y), got = p.At(pt.x, pt.y);
            // Pure yellow must match exactly. Blended edge pixels may differ where the sight lies
            // beneath them, so they only have to be lit.
            if (want == RGB(255, 255, 0))
                EXPECT_EQ(got, want) << a.panel << " at " << pt.x << "," << pt.y;
            else
                EXPECT_NE(got, RGB(0, 0, 0)) << a.panel << " at " << pt.x << "," << pt.y;
        }
    }
    // The sight: the corners of both frames and the line from the top-left corner of the view; no white splash.
    EXPECT_TRUE(IsSightColour(p.At(160, 120)));
    // From the centre (320, 240) the outer corner lies (160, 120) away and this one (80, 60), so
    // the inner frame is half the size of the outer.
    EXPECT_TRUE(IsSightColour(p.At(240, 180)));
    int sight = 0, white = 0;
    for (const POINT &pt : p.Lit()) {
        sight += IsSightColour(p.At(pt.x, pt.y));
        // The splash stars are the white ones, so a single white pixel would mean that some of the
        // splash is still painted.
        white += p.At(pt.x, pt.y) == RGB(255, 255, 255);
    }
    EXPECT_GT(sight, 300);
    EXPECT_EQ(white, 0);
}

TEST(ViewSplash, EndedByTheTimerAKeyAndALeftClickButNotByOtherMessages) {
    struct Case {
        UINT message;
        WPARAM wParam;
        bool ends;
    } cases[] = {{WM_TIMER, 101, true},
                 {WM_TIMER, 100, false},
                 {WM_KEYDOWN, 'A', true},
                 {WM_SYSKEYDOWN, VK_MENU, true},
                 {WM_LBUTTONDOWN, MK_LBUTTON, true},
                 {WM_MOUSEMOVE, 0, false},
                 {WM_KEYUP, 'A', false}};
    // Every case needs a new window, because a splash that has ended does not come back.
    for (const Case &c : cases) {
        ViewWindow vw(200, 150, true);
        Send(vw, c.message, c.wParam, 0);
        EXPECT_EQ(vw.view->splashGroup.Count() == 0, c.ends) << c.message << " " << c.wParam;
        // Panel 0 becomes visible as part of ending the splash, so this checks that the follow-up
        // messages ran and not just that the stars went away.
        EXPECT_EQ(vw.view->panels[0]->IsVisible(), c.ends) << c.message << " " << c.wParam;
    }
}

TEST(ViewMouse, OnlyTheLeftButtonAloneDraws) {
    // The moves here come without a press before them, so they draw nothing whatever their keys.
    // The press with Shift does begin a press, but its keys stop it from drawing.
    struct Case {
        UINT message;
        WPARAM keys;
        int stars;
    } cases[] = {{WM_LBUTTONDOWN, MK_LBUTTON, 1},
                 {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 0},
                 {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 0},
                 {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 0},
                 {WM_MOUSEMOVE, 0, 0},
                 {WM_LBUTTONUP, 0, 0}};
    for (const Case &c : cases) {
        ViewWindow vw(200, 150, true);
        ThreeDView &v = *vw.view;
        Send(vw, c.message, c.keys, MAKELPARAM(30, 140));
        ASSERT_EQ(v.mainGroup.Count(), c.stars) << c.message << " " << c.keys;
        EXPECT_EQ(v.splashGroup.Count() == 0, c.stars == 1) << "drawing ends the splash";
        if (c.stars == 0) {
            // This is the status line of a view without stars.
            EXPECT_STREQ(v.panels[0]->Line(0), "vacuum");
            continue;
        }
        // Half of the 200 x 150 client area is taken off, which gives (-70, 65).
        EXPECT_EQ(v.mainGroup[0].x, 30 - 100);
        EXPECT_EQ(v.mainGroup[0].y, 140 - 75);
        EXPECT_EQ(v.mainGroup[0].z, v.focalDistance);
        EXPECT_EQ(v.visibleStars.Count(), 1);
        EXPECT_TRUE(v.modified);
        EXPECT_STREQ(v.panels[0]->Line(0), "Constellation: <unknown> (1 stars)");
    }
}

TEST(ViewMouse, MovesDrawOnlyWhileAPressTheViewReceivedIsHeld) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    const LPARAM at = MAKELPARAM(30, 40);
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON, at); // the button went down elsewhere (a dialog's double-click)
    EXPECT_EQ(v.mainGroup.Count(), 0);
    Send(vw, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(GetCapture(), vw.window);
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON, at);
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, at); // held, but not alone
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON, at);
    // One star from the press and one from each of the two moves with the left button alone; the
    // move with Shift adds none.
    EXPECT_EQ(v.mainGroup.Count(), 3);
    Send(vw, WM_LBUTTONUP, 0, at);
    EXPECT_NE(GetCapture(), vw.window);
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON, at); // a button state the view never saw go down again
    EXPECT_EQ(v.mainGroup.Count(), 3);

    Send(vw, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // Windows reports the loss with WM_CAPTURECHANGED, and that clears the held press although no
    // button release is sent.
    ReleaseCapture(); // the capture lost (another window took it) ends the press as well
    Send(vw, WM_MOUSEMOVE, MK_LBUTTON, at);
    // Only the second press added a star to the three from before.
    EXPECT_EQ(v.mainGroup.Count(), 4);
}

TEST(ViewMouse, AStarDrawnIsPaintedUnderThePointer) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    Send(vw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(61, 33));
    // With the panels and the sight out of the way, the star is the only thing left that can light
    // a pixel.
    for (int i = 0; i < 4; ++i)
        v.panels[i]->SetVisible(false);
    v.sightOn = false;
    Picture p(200, 150);
    PaintAll(&v, p, true);
    const std::vector<POINT> lit = p.Lit();
    // Without this the loop below would pass on a picture with nothing in it.
    ASSERT_FALSE(lit.empty());
    for (const POINT &pt : lit)
        EXPECT_TRUE(pt.x >= 60 && pt.x <= 61 && pt.y >= 32 && pt.y <= 33) << pt.x << "," << pt.y;
}

TEST(ViewListeners, RegisteredOnceToldInOrderAndRemoved) {
    ViewWindow vw(200, 150);
    Listener l, other;
    Register(vw, l);
    Register(vw, l);
    Register(vw, other);
    // The second registration of l is ignored; otherwise the count would be 3 and l would be told
    // everything twice.
    EXPECT_EQ(vw.view->listeners.Count(), 2);
    Register(vw, other, false);
    Register(vw, other, false); // not listed: nothing happens
    EXPECT_EQ(vw.view->listeners.Count(), 1);

    Send(vw, vm::SetOsdModes, 0x80000030, 0x10);
    Send(vw, vm::SetSight, 0xFFFF, 3);
    Send(vw, vm::SetStarDisplay, 1, 1);
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("Hi"));
    Send(vw, WM_COMMAND, cmd::Commit, 0);
    Send(vw, WM_COMMAND, cmd::Drop, 0);
    ASSERT_TRUE(OpenClipboard(l.window));
    EmptyClipboard();
    // Three bytes hold "ab" and its terminating zero. After SetClipboardData succeeds the memory
    // belongs to the system, so the test must not free it.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(text), "ab", 3);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    // The only thing the test put on the clipboard is text, so kind 0 ends up as 1, the kind for
    // text.
    EXPECT_EQ(Send(vw, vm::Paste, 0), 1);

    // The first six numbers answer the six messages above in order. The single paste then causes
    // two: 1247 when the text is set and 1254 for the paste itself.
    const std::vector<UINT> expected = {1239, 1241, 1243, 1247, 1248, 1249, 1247, 1254};
    EXPECT_EQ(l.Messages(), expected);
    EXPECT_TRUE(other.notes.empty());
    ASSERT_EQ(l.notes.size(), expected.size());
    EXPECT_EQ(l.notes[0].wParam, 0x80000030u); // passed on unchanged, the listeners' bit included
    EXPECT_EQ(l.notes[1].lParam, 3);
    EXPECT_EQ(l.notes[3].wParam, 1u);    // a text was set
    EXPECT_EQ(l.notes[7].wParam, 1u);    // pasted as text ...
    EXPECT_EQ(l.notes[7].lParam & 1, 1); // ... which was available

    Register(vw, l, false);
    Send(vw, vm::SetSight, 0xFFFF, 2);
    // The sight did change, but l is no longer listed, so its record stays as long as before.
    EXPECT_EQ(l.notes.size(), expected.size());
}

TEST(ViewListeners, MadeTopmostAndBack) {
    ViewWindow vw(200, 150);
    Listener l;
    Register(vw, l);
    Send(vw, vm::SetListenersTopmost, 1);
    // Windows keeps the topmost state as a bit of the extended style, so it can be read without
    // looking at the stacking order.
    EXPECT_TRUE(GetWindowLongA(l.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    Send(vw, vm::SetListenersTopmost, 0);
    EXPECT_FALSE(GetWindowLongA(l.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(ViewMessages, SightWordsAndResults) {
    ViewWindow vw(200, 100);
    ThreeDView &v = *vw.view;
    EXPECT_EQ(Send(vw, vm::SetSight, 0xFFFF, 5), 2); // the frame count before
    EXPECT_EQ(v.sightFrames, 5);
    // Each frame is made of four entries, so five frames give 20.
    EXPECT_EQ(v.sightGroup.Count(), 20); // five frames rebuilt
    EXPECT_EQ(Send(vw, vm::GetSight, 0xFFFF), 5);
    // Bit 0x80000 means off. The result 0 says that the sight was still on before this call.
    EXPECT_EQ(Send(vw, vm::SetSight, 0x80000, 0x80000), 0);
    EXPECT_FALSE(v.sightOn);
    EXPECT_EQ(Send(vw, vm::GetSight, 0x80000), 0x80000);
    // The mask takes in the shapes and the off bit. The value leaves the off bit clear, which
    // turns the sight on, and sets shapes to 5. The result shows that it was off with no shapes.
    EXPECT_EQ(Send(vw, vm::SetSight, 0xF0000, 0x50000), 0x80000);
    EXPECT_TRUE(v.sightOn);
    EXPECT_EQ(v.sightShapes, 5u);
    // Reads as shapes 5 in the upper part, the off bit clear and five frames in the low 16 bits.
    EXPECT_EQ(Send(vw, vm::GetSight, 0xFFFFF), 0x50005);
}

TEST(ViewMessages, StarDisplayBits) {
    ViewWindow vw(200, 100);
    ThreeDView &v = *vw.view;
    EXPECT_EQ(Send(vw, vm::SetStarDisplay, 2, 2), 0);
    // Mask 3 covers both bits and the value sets only bit 1, so colour goes off and brightness
    // comes back on.
    EXPECT_EQ(Send(vw, vm::SetStarDisplay, 3, 1), 2); // the off bits from before
    EXPECT_FALSE(v.colorOn);
    EXPECT_TRUE(v.brightnessOn);
    EXPECT_EQ(Send(vw, vm::GetStarDisplay, 3), 1);
    EXPECT_EQ(Send(vw, vm::GetStarDisplay, 2), 0);
}

TEST(ViewMessages, OsdModesFollowTheMaskRules) {
    ViewWindow vw(640, 480);
    ThreeDView &v = *vw.view;
    // The digit 0x3000 belongs to panel 3. The result is 0 because that panel was hidden before.
    EXPECT_EQ(Send(vw, vm::SetOsdModes, 0x3000, 0x1000), 0);
    EXPECT_TRUE(v.panels[3]->IsVisible());
    // The other panels lie outside the mask and must not be touched.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(v.panels[i]->IsVisible()) << i;
    EXPECT_EQ(Send(vw, vm::SetOsdModes, 0x3000, 0x3000), 0x1000); // both bits: as it was
    EXPECT_TRUE(v.panels[3]->IsVisible());
    EXPECT_FALSE(v.panels[3]->IsDotted());
    // Digit 2 shows a panel as dots and digit 0 hides it: panels 0, 1 and 2 become dotted while
    // panel 3 disappears.
    Send(vw, vm::SetOsdModes, 0x3333, 0x0222);
    EXPECT_EQ(Send(vw, vm::GetOsdModes, 0x33), 0x22);
    EXPECT_EQ(Send(vw, vm::GetOsdModes, 0x3333), 0x0222);
    EXPECT_EQ(Send(vw, vm::SetOsdModes, 0x3333, 0), 0x0222);
    // Even with every mask bit set the answer is 0, so nothing besides the panels' own bits leaks
    // into it.
    EXPECT_EQ(Send(vw, vm::GetOsdModes, 0xFFFFFFFF), 0);
}

TEST(ViewPanels, ReadOutStartsAt530And15AsTextAnd200And60Dotted) {
    ViewWindow vw(640, 480);
    ThreeDView &v = *vw.view;
    Send(vw, vm::SetOsdModes, 0x300, 0x100);
    RECT r = RegionBox(v.panels[2]->GetRegion(false));
    EXPECT_EQ(r.left, 530);
    EXPECT_EQ(r.top, 15);
    // As text, the panel claims everything from its starting point to the bottom right corner of
    // the window, however short its lines are.
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);

    Send(vw, vm::SetOsdModes, 0x300, 0x200);
    ViewPanel &panel = *v.panels[2];
    ASSERT_TRUE(panel.IsDotted());
    // Renders the text separately with the panel's own font, to have a measure for its dotted
    // form.
    ptr<GdiObject> bitmap(TextToBitmap(panel.Text(), 0, panel.font->FontHandle(), 0));
    ASSERT_TRUE(bitmap);
    int w = 0, h = 0;
    ASSERT_TRUE(BitmapSize(static_cast<HBITMAP>(bitmap->Handle()), w, h));
    // Each bitmap pixel becomes one dot in a 4 x 4 cell, so the panel is four times as large as
    // the bitmap both ways.
    EXPECT_EQ(panel.width, 4 * w);
    EXPECT_EQ(panel.height, 4 * h);
    r = RegionBox(panel.GetRegion(false));
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 60);
    // A dotted panel claims only its own size, and the window's edge cuts it off where the text is
    // too large.
    EXPECT_EQ(r.right, std::min(640, 200 + 4 * w));
    EXPECT_EQ(r.bottom, std::min(480, 60 + 4 * h));

    // The dots are the text's pixels, four apart from (200, 60), one pixel each in the panel's yellow.
    ivec<StarPoint> pixels;
    ASSERT_TRUE(BitmapToPoints(static_cast<HBITMAP>(bitmap->Handle()), pixels, 4));
    std::set<std::pair<int, int>> expected;
    // Dots beyond the window cannot show up in the picture, so they are left out of the expected
    // set. The panel still holds them, as the count below shows.
    for (StarPoint *p : pixels)
        if (200 + p->x < 640 && 60 + p->y < 480)
            expected.insert({200 + static_cast<int>(p->x), 60 + static_cast<int>(p->y)});
    EXPECT_EQ(panel.Count(), pixels.Count());
    Picture pic(640, 480);
    PaintAll(&v, pic, true);
    std::set<std::pair<int, int>> lit;
    for (const POINT &pt : pic.Lit()) {
        lit.insert({pt.x, pt.y});
        EXPECT_EQ(pic.At(pt.x, pt.y), RGB(255, 255, 0));
    }
    EXPECT_FALSE(expected.empty());
    // Comparing whole sets catches a missing dot as well as a stray one.
    EXPECT_EQ(lit, expected);
}

TEST(ViewPanels, DottedCentredStatusUsesTheBitmapWidth) {
    ViewWindow vw(640, 480);
    ThreeDView &v = *vw.view;
    Send(vw, vm::SetOsdModes, 0x30, 0x20);
    ViewPanel &panel = *v.panels[0];
    Picture pic(640, 480);
    PaintAll(&v, pic, true);
    const std::vector<POINT> lit = pic.Lit();
    ASSERT_FALSE(lit.empty());
    int minX = 640;
    for (const POINT &pt : lit)
        minX = std::min<int>(minX, pt.x);
    const int left = (640 - panel.width) / 2;
    EXPECT_GE(minX, left);
    // Every dot stands a multiple of 4 from the panel's left edge. An edge worked out from another
    // width could break this.
    EXPECT_EQ((minX - left) % 4, 0);
    EXPECT_EQ(RegionBox(panel.GetRegion(false)).right, 640); // x = 0: never cut to the bitmap
}

TEST(ViewPanels, DottedStatusWiderThanTheWindowDrawsTheDotsInside) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    Send(vw, vm::SetOsdModes, 0x30, 0x20);
    ViewPanel &panel = *v.panels[0];
    panel.SetLine(0, "Constellation: a name far wider than the window (62 stars)");
    // The case needs text wider than the window; should the font ever make it narrower, the test
    // stops here instead of checking nothing.
    ASSERT_GT(panel.width, 200);
    Picture pic(200, 150);
    PaintAll(&v, pic, true);
    const int left = (200 - panel.width) / 2; // negative: the text is cut at both sides
    int inside = 0;
    for (int i = 0; i < panel.Count(); ++i) {
        const int x = left + static_cast<int>(panel[i].x), y = static_cast<int>(panel[i].y);
        // Counts the dots that fall within the window. Comparing this with the number of lit
        // pixels shows that the cut-off dots leave no marks at the edges.
        if (x >= 0 && x < 200 && y >= 0 && y < 150) {
            ++inside;
            EXPECT_EQ(pic.At(x, y), panel.color) << x << "," << y;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(static_cast<int>(pic.Lit().size()), inside); // and nothing else
}

TEST(ViewPanels, LinesOutOfRangeAndHiddenPanels) {
    ViewWindow vw(200, 100);
    ViewPanel &motion = *vw.view->panels[1];
    const std::string before = motion.Text();
    // An index past the end or below zero is ignored, and the text stays the same.
    motion.SetLine(25, "x");
    motion.SetLine(-1, "x");
    EXPECT_EQ(before, motion.Text());
    motion.SetLine(19, "last");
    EXPECT_EQ(std::string(motion.Text()).substr(std::string(motion.Text()).size() - 6), "\r\nlast");
    EXPECT_EQ(motion.GetRegion(false), nullptr); // hidden
    // Passing true asks for the region even though the panel is hidden; its left edge is the 10 at
    // which panel 1 starts.
    EXPECT_EQ(RegionBox(motion.GetRegion(true)).left, 10);
}

TEST(ViewPaste, TextBecomesACentredPreviewAtTheFocalDistance) {
    ViewWindow vw(400, 300);
    ThreeDView &v = *vw.view;
    const char *text = "Orion";
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(reinterpret_cast<const char *>(Send(vw, vm::GetPastedText)), text);
    // Rebuilds the expected pixels with the view's text font, so the test does not depend on how
    // many pixels the installed font gives.
    ptr<GdiObject> bitmap(TextToBitmap(text, 0, v.textFont->FontHandle(), 0));
    ivec<StarPoint> pixels;
    ASSERT_TRUE(BitmapToPoints(static_cast<HBITMAP>(bitmap->Handle()), pixels, 1));
    ASSERT_GT(pixels.Count(), 10);
    ASSERT_EQ(v.previewGroup.Count(), pixels.Count());
    // The preview stays apart from the constellation until it is committed.
    EXPECT_EQ(v.mainGroup.Count(), 0);
    StarPoint lo, hi;
    GetBounds(v.previewGroup, lo, hi);
    // At the starting pitch of 3 the preview can only be centred roughly; the sum of the edges may
    // be off by up to 3.
    EXPECT_LE(std::abs(lo.x + hi.x), 3);
    EXPECT_LE(std::abs(lo.y + hi.y), 3);
    EXPECT_EQ(lo.z, v.focalDistance);
    EXPECT_EQ(hi.z, v.focalDistance);
    const double spread = hi.x - lo.x;
    // Pitch steps render again; the reset returns to 3.
    Send(vw, vm::PasteScale, 11);
    EXPECT_EQ(v.pixelPitch, 4);
    GetBounds(v.previewGroup, lo, hi);
    // If the text spans k pixels, spread is 3k and the new width 4k. Multiplying crosswise, 4k x 3
    // = 3k x 4, compares them without a division.
    EXPECT_EQ((hi.x - lo.x) * 3, spread * 4);
    Send(vw, vm::PasteScale, 10);
    EXPECT_EQ(v.pixelPitch, 3);
    // A zoom step changes only the drawing scale.
    Send(vw, vm::PasteScale, 1);
    EXPECT_DOUBLE_EQ(v.pasteZoom, 1.1);
    GetBounds(v.previewGroup, lo, hi);
    // The stars keep their places; the zoom is applied to them only at the commit.
    EXPECT_EQ(hi.x - lo.x, spread);
}

TEST(ViewPaste, EmptyTextEmptiesThePreviewAndStillTellsTheListeners) {
    ViewWindow vw(400, 300);
    Listener l;
    Register(vw, l);
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("abc"));
    ASSERT_GT(vw.view->previewGroup.Count(), 0);
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(vw.view->previewGroup.Count(), 0);
    // One notification for each text, the empty one included.
    ASSERT_EQ(l.notes.size(), 2u);
    EXPECT_EQ(l.notes[1].message, 1247u);
    EXPECT_EQ(l.notes[1].wParam, 1u);
}

TEST(ViewPaste, CommitScalesByTheZoomAboutTheFocalPlane) {
    ViewWindow vw(400, 300);
    ThreeDView &v = *vw.view;
    Listener l;
    Register(vw, l);
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("x"));
    // Puts a single star with known coordinates in place of the rendered text, so the scaled
    // result can be worked out exactly.
    v.previewGroup.Clear();
    v.previewGroup.AddPoint(10, 0, v.focalDistance + 5);
    v.pasteZoom = 2;
    v.pixelPitch = 5;
    // Removes the note that setting the text caused, leaving only what the commit sends.
    l.notes.clear();
    EXPECT_EQ(Send(vw, WM_COMMAND, cmd::Commit, 0), 0);
    ASSERT_EQ(v.mainGroup.Count(), 1);
    // The zoom of 2 doubles 10 to 20. The pitch of 5 plays no part, since it matters only when
    // text is rendered.
    EXPECT_EQ(v.mainGroup[0].x, 20);
    EXPECT_EQ(v.mainGroup[0].y, 0);
    // Depth is scaled by its distance from the focal plane: 5 behind it becomes 10, where doubling
    // z itself would have moved the plane too.
    EXPECT_EQ(v.mainGroup[0].z, v.focalDistance + 10);
    EXPECT_EQ(v.visibleStars.Count(), 1);
    EXPECT_EQ(v.previewGroup.Count(), 0);
    EXPECT_TRUE(v.pastedText.IsNull());
    EXPECT_TRUE(v.pastedPicture.IsNull());
    EXPECT_EQ(v.pasteZoom, 2); // kept for the next paste
    EXPECT_EQ(v.pixelPitch, 5);
    EXPECT_STREQ(v.panels[0]->Line(0), "Constellation: <unknown> (1 stars)");
    EXPECT_EQ(l.Messages(), std::vector<UINT>{1248});
}

TEST(ViewPaste, CommitOrDropWithoutAPreviewOnlyReportsTheDrop) {
    for (int id : {cmd::Commit, cmd::Drop}) {
        ViewWindow vw(400, 300);
        ThreeDView &v = *vw.view;
        // A star already in the view shows that neither command touches the constellation.
        v.mainGroup.AddPoint(1, 2, 3);
        Listener l;
        Register(vw, l);
        Send(vw, WM_COMMAND, id, 0);
        EXPECT_EQ(v.mainGroup.Count(), 1) << id;
        EXPECT_EQ(l.Messages(), std::vector<UINT>{1249}) << id;
    }
}

TEST(ViewPaste, DropKeepsTheTextForTheNextPitchChange) {
    ViewWindow vw(400, 300);
    ThreeDView &v = *vw.view;
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("keep"));
    const int stars = v.previewGroup.Count();
    ASSERT_GT(stars, 0);
    Send(vw, WM_COMMAND, cmd::Drop, 0);
    EXPECT_EQ(v.previewGroup.Count(), 0);
    EXPECT_STREQ(v.pastedText.c_str(), "keep");
    Send(vw, vm::PasteScale, 11);
    // The new pitch renders the kept text again. The pitch changes the spacing and not the number
    // of pixels, so the count is the same as before the drop.
    EXPECT_EQ(v.previewGroup.Count(), stars);
}

TEST(ViewPaste, TextFormatAlignmentAndFont) {
    ViewWindow vw(400, 300);
    ThreeDView &v = *vw.view;
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("a\r\nlonger"));
    // 6 is binary 110, and its low two bits 10 give alignment 2.
    Send(vw, vm::TextFormat, 0, 6); // only the low two bits count
    EXPECT_EQ(v.textAlignment, 2);
    LOGFONTA lf = {};
    lf.lfHeight = 40;
    std::strcpy(lf.lfFaceName, "Arial");
    const int before = v.previewGroup.Count();
    Send(vw, vm::TextFormat, 1, reinterpret_cast<LPARAM>(&lf));
    EXPECT_GT(v.previewGroup.Count(), before); // a larger font lights more pixels
    Send(vw, vm::TextFormat, 1, 0);            // no description: nothing changes
    // 7 is not a known choice, so the message is ignored; otherwise the alignment would now be 1.
    Send(vw, vm::TextFormat, 7, 1);
    EXPECT_EQ(v.textAlignment, 2);
}

TEST(ViewClipboard, CopyAndPasteBackAsAConstellation) {
    ViewWindow vw(400, 300);
    ThreeDView &v = *vw.view;
    v.mainGroup.AddPoint(1, 2, 3);
    v.mainGroup.AddPoint(-4, 0, 300);
    Send(vw, WM_COPY);
    ASSERT_TRUE(OpenClipboard(vw.window));
    HGLOBAL text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    // The text form has one star per line, with two decimals, tabs between the coordinates and a
    // line break after the last star as well.
    EXPECT_STREQ(static_cast<const char *>(GlobalLock(text)), "1.00\t2.00\t3.00\r\n-4.00\t0.00\t300.00\r\n");
    GlobalUnlock(text);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    HGLOBAL block = GetClipboardData(v.clipboardFormat);
    ASSERT_NE(block, nullptr);
    // Windows may make the block larger than was asked for, so only a lower limit can be tested.
    EXPECT_GE(GlobalSize(block), 78u);
    CloseClipboard();

    Listener l;
    Register(vw, l);
    EXPECT_EQ(Send(vw, vm::Paste, 0), 16); // the constellation is the best kind
    ASSERT_EQ(v.previewGroup.Count(), 2);
    // Mirrored centring: the box centre (z 151) lands at 2 x 151 - 300 = 2.
    StarPoint lo, hi;
    GetBounds(v.previewGroup, lo, hi);
    EXPECT_LE(std::abs(lo.x + hi.x), 1);
    // The box centre moves from 151 to 2, a shift of -149 for every star. That takes the depths 3
    // and 300 to -146 and 151.
    EXPECT_EQ(lo.z, 3 - 149);
    EXPECT_EQ(hi.z, 300 - 149);
    ASSERT_EQ(l.notes.size(), 2u);
    EXPECT_EQ(l.notes[1].message, 1254u);
    EXPECT_EQ(l.notes[1].wParam, 16u);
    // 19 is 1 + 2 + 16, the bits for text, picture and constellation. The mask leaves out bits for
    // anything else that may be on offer.
    EXPECT_EQ(l.notes[1].lParam & 19, 19); // text, picture and constellation were on offer
    // Naming a kind overrides the choice of the best one, so the picture is pasted although the
    // constellation is still on the clipboard.
    EXPECT_EQ(Send(vw, vm::Paste, 2), 2);  // the picture of the two stars
    EXPECT_FALSE(v.pastedPicture.IsNull());
}

TEST(ViewMessages, ClearAllForgetsStarsPathAndPaste) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    Listener l;
    Register(vw, l);
    v.mainGroup.AddPoint(1, 1, 100);
    Send(vw, WM_COMMAND, 1502, 0); // a move: the camera record is not zero
    Send(vw, vm::SetPastedText, 0, reinterpret_cast<LPARAM>("p"));
    v.path = string("C:\\a.Skyglass-KTBL");
    v.name = string("a");
    // Forgets the note from setting the text, so that only what the clearing sends is compared.
    l.notes.clear();
    EXPECT_EQ(Send(vw, WM_CLEAR), 0);
    EXPECT_EQ(v.mainGroup.Count(), 0);
    EXPECT_EQ(v.visibleStars.Count(), 0);
    EXPECT_EQ(v.previewGroup.Count(), 0);
    EXPECT_TRUE(v.pastedText.IsNull());
    EXPECT_EQ(v.position.x, 0);
    EXPECT_EQ(Send(vw, vm::GetPath), 0);
    EXPECT_EQ(Send(vw, vm::GetModified), 0);
    EXPECT_STREQ(v.panels[0]->Line(0), "vacuum");
    // Clearing sends a single notification, the one for the dropped paste.
    EXPECT_EQ(l.Messages(), std::vector<UINT>{1249});
    // The message itself answers 1, while WM_CLEAR, which leads to it, answers 0.
    EXPECT_EQ(Send(vw, vm::ClearAll), 1);
}

TEST(ViewKeys, HintFollowsTheModifiersOnceAModeWasShown) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    v.UpdateKeyHint(0, false); // not forced and not following: nothing
    EXPECT_FALSE(v.hintFollowsKeys);
    // Forcing shows the hint for these modifiers and also makes it follow the keys from now on.
    v.UpdateKeyHint(1, true);
    EXPECT_STREQ(v.panels[3]->Line(0), "left-right:Xmov; up-down:Xrot");
    EXPECT_TRUE(v.hintFollowsKeys);
    v.UpdateKeyHint(3, false); // Shift+Ctrl has no hint: the line stays
    EXPECT_STREQ(v.panels[3]->Line(0), "left-right:Xmov; up-down:Xrot");
    // Not forced this time; the line changes only because the hint already follows the keys.
    v.UpdateKeyHint(0, false);
    EXPECT_STREQ(v.panels[3]->Line(0), "left-right:Yrot; fwd-back:Zmov");
    EXPECT_TRUE(v.hintFollowsKeys);
    // Taking the hint away ends the following too, so later key releases do not bring it back.
    v.SetHint(nullptr);
    EXPECT_FALSE(v.hintFollowsKeys);
}

TEST(ViewControlPanel, MadeOnTheFirstMessageShownByTheContextMenuHiddenByDrawing) {
    // Being static, the handle can be written inside the factory without a capture and read by the
    // test afterwards.
    static HWND made = nullptr;
    ThreeDView::SetControlPanelFactory([](HWND owner) {
        made = CreateWindowExA(0, "STATIC", "panel", WS_POPUP, 0, 0, 50, 40, owner, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
        return new WindowPort(made);
    });
    {
        // The view lives in an inner scope, so it is gone before the factory is reset below.
        ViewWindow vw(200, 150);
        ThreeDView &v = *vw.view;
        MSG msg;
        // The panel is requested by a posted message, which waits in the queue until it is fetched
        // here. Send alone would not deliver it.
        while (PeekMessageA(&msg, vw.window, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg); // the posted 1231
        ASSERT_TRUE(v.controlPanel);
        EXPECT_EQ(v.controlPanel->Handle(), made);
        EXPECT_FALSE(IsWindowVisible(made));
        EXPECT_TRUE(GetWindowLongA(made, GWL_EXSTYLE) & WS_EX_TOPMOST);
        Send(vw, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(vw.window), MAKELPARAM(70, 30));
        EXPECT_TRUE(IsWindowVisible(made));
        RECT r;
        GetWindowRect(made, &r);
        // WM_CONTEXTMENU carries screen coordinates and GetWindowRect returns them, so the values
        // can be compared directly.
        EXPECT_EQ(r.left, 70);
        EXPECT_EQ(r.top, 30);
        Send(vw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        // The release ends the press and gives up the mouse capture, so the rest of the test runs
        // without it.
        Send(vw, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_FALSE(IsWindowVisible(made));
        Send(vw, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(vw.window), -1); // the menu key: shown where it was
        EXPECT_TRUE(IsWindowVisible(made));
        GetWindowRect(made, &r);
        EXPECT_EQ(r.left, 70);
    }
    // The factory is shared by the whole process; left in place, it would give the views of later
    // tests a panel as well.
    ThreeDView::SetControlPanelFactory(nullptr);
}
