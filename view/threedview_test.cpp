/*
 * Drives a real view window with messages and commands, paints it into bitmaps and checks panel
 * texts, star positions and single pixels. Expected points follow from the projection: a star at
 * depth z is scaled by k = focal distance / z about the middle of the client, with a focal
 * distance of 300 at the start. The last three tests paint one scene twice through PaintTo,
 * straight and through the back buffer, and demand equal pixels. Their scenes come from fixed
 * seeds or tables, so a failure repeats.
 */
#include "view/threedview.h"
#include "view/viewclass.h"
#include "view/viewmessages.h"
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    // t is where the foot of the perpendicular falls, 0 at a and 1 at b. For (5, 3) and the
    // segment (0, 0)-(10, 0) it is 50 / 100 = 0.5, and the distance is 3. The two ends must
    // differ, or this divides by zero.
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    // A foot beyond the segment is moved to the nearer end.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

TEST(ViewWindowClass, RegisteredOnceWithItsLook) {
    ASSERT_TRUE(RegisterViewWindowClass());
    // The second call finds the class registered and must still report success.
    EXPECT_TRUE(RegisterViewWindowClass());
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "3DPOINTS", &wc));
    EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_CROSS));
    EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(ViewWaitCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST(ViewWindow, CreatedWithDefaultsAndTexts) {
    ViewWindow vw(100, 80);
    ASSERT_NE(vw.view, nullptr);
    ThreeDView &v = *vw.view;
    EXPECT_EQ(v.panels.Count(), 5);
    EXPECT_STREQ(v.panels[0]->Line(0), "vacuum");
    EXPECT_STREQ(v.panels[3]->Line(0), "left-right:Yrot; fwd-back:Zmov");
    EXPECT_STREQ(v.panels[2]->Line(0), "Xpos:    0.00");
    EXPECT_STREQ(v.panels[2]->Line(5), "Zrot:    0.00");
    EXPECT_NE(v.clipboardFormat, 0u);
    EXPECT_NE(v.Accelerators(), nullptr);
    EXPECT_FALSE(v.modified);
    EXPECT_EQ(SendMessageA(vw.window, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

TEST(ViewWindow, AcceleratorTableBindsTheMovementKeys) {
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "ACC3D");
    ASSERT_NE(table, nullptr);
    ACCEL entries[64];
    const int n = CopyAcceleratorTableA(table, entries, 64);
    EXPECT_EQ(n, 24);
    struct Case {
        WORD key;
        BYTE mods;
        WORD cmd;
    } cases[] = {{VK_UP, 0, 1510},         {VK_RIGHT, 0, 1507},       {VK_NEXT, 0, 1527},
                 {VK_RIGHT, FSHIFT, 1502}, {VK_DOWN, FSHIFT, 1505},   {VK_PRIOR, FSHIFT, 1532},
                 {VK_UP, FCONTROL, 526},   {VK_LEFT, FCONTROL, 1508}, {VK_END, FCONTROL, 1536}};
    for (const Case &c : cases) {
        bool found = false;
        // Modifiers must match exactly, so plain Right and Shift+Right are separate entries; the
        // mask drops the other flags in fVirt, such as FVIRTKEY. The scan runs on after a match,
        // so with duplicates the last one decides.
        for (int i = 0; i < n; ++i)
            if (entries[i].key == c.key && (entries[i].fVirt & (FSHIFT | FCONTROL | FALT)) == c.mods)
                found = entries[i].cmd == c.cmd;
        EXPECT_TRUE(found) << c.cmd;
    }
    DestroyAcceleratorTable(table);
}

TEST(ViewWindow, MovementCommandsFlyAndShowTheRecord) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    v.mainGroup.AddPoint(0, 0, 100);
    v.modified = false;
    SendMessageA(vw.window, WM_COMMAND, 1502, 0); // Shift+Right
    // The viewer moves by +10, so the star moves by -10 while the read-out shows the viewer's
    // position.
    EXPECT_EQ(v.mainGroup[0].x, -10);
    EXPECT_STREQ(v.panels[2]->Line(0), "Xpos:   10.00");
    EXPECT_STREQ(v.panels[1]->Line(0), "mov +X");
    EXPECT_TRUE(v.modified);
    SendMessageA(vw.window, WM_COMMAND, 1507, 0); // Right
    EXPECT_STREQ(v.panels[2]->Line(4), "Yrot:    0.02");
    EXPECT_STREQ(v.panels[1]->Line(0), "");
    EXPECT_STREQ(v.panels[1]->Line(1), "rot +Y");
}

TEST(ViewWindow, TestGridAndJumpToCenterCommands) {
    ViewWindow vw(200, 150);
    ThreeDView &v = *vw.view;
    SendMessageA(vw.window, WM_COMMAND, 1513, 0);
    ASSERT_EQ(v.mainGroup.Count(), 1000);
    EXPECT_EQ(v.visibleStars.Count(), 1000);
    SendMessageA(vw.window, WM_COMMAND, 1540, 0);
    EXPECT_EQ(v.mainGroup[0].z, 300 - 90);
}

TEST(ViewWindow, StarSizeAndZoomMessages) {
    ViewWindow vw(100, 80);
    ThreeDView &v = *vw.view;
    v.sightShapes = 2;
    v.RebuildSight();
    SendMessageA(vw.window, vm::Zoom, 1, 0);
    EXPECT_EQ(v.focalDistance, 315);
    EXPECT_EQ(v.sightGroup[0].z, 315); // the sight follows the zoom
    // The -1 travels as a huge unsigned WPARAM and must still count as a step down: 315, 300, 285.
    SendMessageA(vw.window, vm::Zoom, static_cast<WPARAM>(-1), 0);
    SendMessageA(vw.window, vm::Zoom, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(v.focalDistance, 285);
    SendMessageA(vw.window, vm::StarSize, 1, 0);
    EXPECT_EQ(v.starSize, 2);
    SendMessageA(vw.window, vm::StarSize, 0, 0);
    EXPECT_EQ(v.starSize, 1);
}

TEST(ViewWindow, ResizingRebuildsTheSight) {
    ViewWindow vw(100, 80);
    ThreeDView &v = *vw.view;
    SetWindowPos(vw.window, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    // Two frames of four corners. At the focal distance k is 1, so corner coordinates are pixels
    // from the centre: half of 200 x 100 is 100 x 50, with its corner at (-50, -25).
    ASSERT_EQ(v.sightGroup.Count(), 8);
    EXPECT_EQ(v.sightGroup[0].x, -50); // first frame 100 x 50
    EXPECT_EQ(v.sightGroup[0].y, -25);
    // SWP_NOSIZE makes the zero width and height ignored, so this is a pure move and the frames
    // must stay.
    SetWindowPos(vw.window, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    EXPECT_EQ(v.sightGroup[0].x, -50);
}

TEST(ViewPaint, FarStarIsOneShadedPixel) {
    // k = 300 / 600 = 0.5, and 255 * 0.5 * 0.5 = 63.75, cut to 63. With brightness off the star
    // has full intensity, green in colour mode as it lies beyond the focal distance.
    struct Case {
        bool color, brightness;
        COLORREF expected;
    } cases[] = {{true, true, RGB(63, 0, 0)},
                 {false, true, RGB(63, 63, 63)},
                 {true, false, RGB(0, 255, 0)},
                 {false, false, RGB(255, 255, 255)}};
    for (const Case &c : cases) {
        ViewWindow vw(100, 80);
        ThreeDView &v = *vw.view;
        v.colorOn = c.color;
        v.brightnessOn = c.brightness;
        v.mainGroup.AddPoint(10, -6, 600); // k = 0.5: drawn at (55, 37)
        for (bool offscreen : {false, true}) {
            Picture p(100, 80);
            PaintAll(&v, p, offscreen);
            const std::vector<POINT> lit = p.Lit();
            ASSERT_EQ(lit.size(), 1u) << c.color << c.brightness << offscreen;
            EXPECT_EQ(lit[0].x, 55);
            EXPECT_EQ(lit[0].y, 37);
            EXPECT_EQ(p.At(55, 37), c.expected) << c.color << c.brightness << offscreen;
        }
    }
}

TEST(ViewPaint, StarsThatAreNotDrawn) {
    // For z = 5000, k = 0.06 and 255 * 0.06 * 0.06 is about 0.92, less than one grey level. For z
    // = 5, k = 60 is over the limit of 50.
    struct Case {
        double z;
        const char *why;
    } cases[] = {{5000, "too dim"}, {0, "in the viewer's plane"}, {-300, "behind"}, {5, "closer than the limit"}};
    for (const Case &c : cases) {
        ViewWindow vw(100, 80); // cx 50: a star with k >= 50 (z <= 6) is culled
        vw.view->mainGroup.AddPoint(0, 0, c.z);
        Picture p(100, 80);
        PaintAll(vw.view, p, false);
        EXPECT_TRUE(p.Lit().empty()) << c.why;
    }
}

// At z = 300 k is 1 and the star counts as near, hence red in colour mode and white otherwise.
// Ellipse leaves out the right and bottom edge of its box, which turns the square below into 2 x 2
// pixels.
TEST(ViewPaint, StarAtTheFocalDistanceIsANearDisc) {
    for (bool color : {true, false}) {
        ViewWindow vw(100, 80);
        ThreeDView &v = *vw.view;
        v.colorOn = color;
        v.mainGroup.AddPoint(0, 0, 300);
        Picture p(100, 80);
        PaintAll(&v, p, false);
        const std::vector<POINT> lit = p.Lit();
        ASSERT_FALSE(lit.empty());
        for (const POINT &pt : lit) {
            // The ellipse of the square (49, 39)-(51, 41): within its 2 x 2 pixels.
            EXPECT_TRUE(pt.x >= 49 && pt.x <= 50 && pt.y >= 39 && pt.y <= 40) << pt.x << "," << pt.y;
            EXPECT_EQ(p.At(pt.x, pt.y), color ? RGB(255, 0, 0) : RGB(255, 255, 255));
        }
    }
}

TEST(ViewPaint, SightFramesAndLines) {
    ViewWindow vw(100, 80);
    ThreeDView &v = *vw.view;
    v.sightShapes = 3; // lines and squares
    v.sightFrames = 2;
    v.RebuildSight();
    Picture p(100, 80);
    PaintAll(&v, p, false);
    // The second frame spans 37.5 to 62.5 across, and both ends round up, to 38 and 63.
    struct Rect {
        int x0, y0, x1, y1;
    } frames[] = {{25, 20, 75, 60}, {38, 30, 63, 50}}; // 50 x 40 and 25 x 20 around (50, 40)
    const double segments[][4] = {{0, 0, 38, 30}, {100, 0, 63, 30}, {100, 80, 63, 50}, {0, 80, 38, 50}};
    const std::vector<POINT> lit = p.Lit();
    ASSERT_FALSE(lit.empty());
    for (const POINT &pt : lit) {
        bool onSight = false;
        for (const Rect &f : frames) {
            const bool onX = (pt.x == f.x0 || pt.x == f.x1) && pt.y >= f.y0 && pt.y <= f.y1;
            const bool onY = (pt.y == f.y0 || pt.y == f.y1) && pt.x >= f.x0 && pt.x <= f.x1;
            onSight = onSight || onX || onY;
        }
        // Line pixels are rounded to the grid, so they may lie slightly off the ideal segment.
        for (const auto &s : segments)
            onSight = onSight || SegmentDistance(pt.x, pt.y, s[0], s[1], s[2], s[3]) <= 1.0;
        EXPECT_TRUE(onSight) << pt.x << "," << pt.y;
        EXPECT_EQ(p.At(pt.x, pt.y), RGB(192, 192, 0));
    }
    // Each outline and each line begins with a dash.
    for (const Rect &f : frames)
        EXPECT_EQ(p.At(f.x0, f.y0), RGB(192, 192, 0));
    EXPECT_EQ(p.At(0, 0), RGB(192, 192, 0));
}

TEST(ViewPaint, BackBufferMatchesDirectPainting) {
    ViewWindow vw(160, 120);
    ThreeDView &v = *vw.view;
    // A spread of far, near and culled stars, some discs overlapping pixels.
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        // A linear congruential step that wraps around in unsigned arithmetic. Its low bits repeat
        // quickly, so they are shifted out before the remainder gives a value from 0 to n - 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < 3000; ++i)
        v.mainGroup.AddPoint(next(400) - 200, next(300) - 150, next(2000) - 100);
    // Single far pixels (scale 0.5 at depth 600) on and beside every edge of the update rectangles and the picture.
    auto pixelAt = [&v](int sx, int sy) { v.mainGroup.AddPoint(2 * (sx - 80), 2 * (sy - 60), 600); };
    // pixelAt inverts the projection: pixel (29, 19) is (-51, -41) from the centre (80, 60), so
    // the star goes to (-102, -82) and is halved at depth 600. Rows 19 and 20, 69 and 70 straddle
    // the top and bottom of the small update rectangle; columns 29 and 30, 89 and 90 its sides.
    for (int x = -1; x <= 160; ++x)
        for (int y : {-1, 0, 19, 20, 69, 70, 119, 120})
            pixelAt(x, y);
    for (int y = -1; y <= 120; ++y)
        for (int x : {-1, 0, 29, 30, 89, 90, 159, 160})
            pixelAt(x, y);
    v.previewGroup.AddPoint(5, 5, 300);
    v.previewGroup.AddPoint(-20, 7, 310);
    v.pasteZoom = 1.5;
    v.sightShapes = 7;
    v.RebuildSight();
    struct Case {
        bool color, brightness;
        int size;
        RECT update;
    } cases[] = {{true, true, 1, {0, 0, 160, 120}},
                 {false, true, 1, {0, 0, 160, 120}},
                 {true, false, 3, {0, 0, 160, 120}},
                 {false, false, 2, {0, 0, 160, 120}},
                 {true, true, 2, {30, 20, 90, 70}},
                 // Beyond the picture on every side: stars there are left to GDI, which draws nothing.
                 {false, true, 1, {-20, -10, 180, 130}}};
    for (const Case &c : cases) {
        v.colorOn = c.color;
        v.brightnessOn = c.brightness;
        v.starSize = c.size;
        Picture direct(160, 120), buffered(160, 120);
        // As BeginPaint would, the window's DC is clipped to the update rectangle.
        IntersectClipRect(direct.dc, c.update.left, c.update.top, c.update.right, c.update.bottom);
        v.PaintTo(direct.dc, c.update, false);
        // No clip region is needed here, as the closing BitBlt writes only the update rectangle.
        v.PaintTo(buffered.dc, c.update, true);
        int differences = 0, lit = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                differences += direct.At(x, y) != buffered.At(x, y);
                lit += direct.At(x, y) != RGB(0, 0, 0);
            }
        EXPECT_EQ(differences, 0) << c.color << c.brightness << c.size;
        // Two black pictures would also be equal; this rules that out.
        EXPECT_GT(lit, 100) << "the fixture should draw plenty";
    }
}

// The back buffer's fast route (star pixels and discs written into memory, discs from masks captured from
// Ellipse) against plain GDI calls, pixel for pixel: every star size up to discs beyond the masks, every colour
// and brightness mode, near and far stars (some cut by the window's edges), the panels in both modes and the
// sight.
TEST(ViewPaint, FastRouteMatchesPlainGdiInFixedScenes) {
    const int w = 240, h = 180;
    ViewWindow vw(w, h);
    ThreeDView &v = *vw.view;
    unsigned seed = 18;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    // Near stars from k = 1 (z = 300) to k = 12 (z = 25), spread past the edges; far ones out to z = 6000.
    for (int i = 0; i < 400; ++i) {
        // Screen offsets reach 300 / z * 3z / 2 = 450 pixels across and 300 down from the centre,
        // while the picture ends at 120 and 90. Stars thus fall inside and outside the edges at
        // every depth.
        const int z = 25 + next(276);
        v.mainGroup.AddPoint(next(3 * z) - 3 * z / 2, next(2 * z) - z, z);
    }
    for (int i = 0; i < 4000; ++i) {
        const int z = 301 + next(5700);
        v.mainGroup.AddPoint(next(2 * z) - z, next(2 * z) - z, z);
        if (i == 2000) // a disc that covers the picture from size 2 on, then stars drawn over it
            v.mainGroup.AddPoint(1, -1, 28);
    }
    v.previewGroup.AddPoint(5, 5, 300);
    v.previewGroup.AddPoint(-20, 7, 150);
    v.pasteZoom = 1.5;
    struct Look {
        unsigned osd; // the four panels' modes
        int sight;    // shapes
    } looks[] = {{vm::OsdAllNormal, 7}, {vm::OsdAllDotted, 3}, {0, 0}};
    // Three looks, six sizes and four modes make 72 pairs of pictures. The last look clears the
    // panel mode bits and the sight shapes.
    for (const Look &look : looks) {
        SendMessageA(vw.window, vm::SetOsdModes, vm::OsdAllMask, look.osd);
        v.sightShapes = look.sight;
        v.sightFrames = 3;
        // Must follow the change of sightFrames, because the paint draws the stored frames.
        v.RebuildSight();
        for (int size : {1, 2, 3, 5, 8, 13})
            for (int mode = 0; mode < 4; ++mode) {
                // mode holds both switches as bits: 0 is neither, 1 colour alone, 2 brightness
                // alone, 3 both.
                v.colorOn = mode & 1;
                v.brightnessOn = mode & 2;
                v.starSize = size;
                Picture plain(w, h), fast(w, h);
                const RECT all{0, 0, w, h};
                v.PaintTo(plain.dc, all, false);
                v.PaintTo(fast.dc, all, true);
                int differences = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        differences += plain.At(x, y) != fast.At(x, y);
                EXPECT_EQ(differences, 0) << "osd " << look.osd << " size " << size << " mode " << mode;
            }
    }
}

// Stars whose screen points or radii lie beyond the int range, or that are barely in front of the viewer, drawn
// through the back buffer's two-at-a-time route and through plain GDI: the same pixels, for a whole paint and for
// an update rectangle inside the picture.
TEST(ViewPaint, FastRouteMatchesPlainGdiBeyondTheIntRange) {
    const int w = 160, h = 120;
    ViewWindow vw(w, h);
    ThreeDView &v = *vw.view;
    // 5e9 at k = 1 is past the int limit of 2147483647, and depth 1e-300 gives k = 3e302, still a
    // finite double. Others sit at the border: (79, 59) at depth 300 lands on the last pixel (159,
    // 119), (-80, -60) on the first, and (81, 0) just outside at x = 161.
    const double stars[][3] = {{5e9, 0, 300},  {-5e9, 10, 300}, {0, 3e9, 600},     {0, -3e9, 900},  {2e9, 2e9, 1},
                               {1, 1, 1e-300}, {-70, 50, 0.5},  {3, 4, 1e-9},      {79, 59, 300},   {-80, -60, 300},
                               {81, 0, 300},   {0, 61, 300},    {4e9, -4e9, 5000}, {10, -10, 2500}, {-5, 5, 0.3}};
    // The table has 15 stars, an odd number, so a star's index in the group switches between even
    // and odd from one copy to the next: the first stands at 0, 15 and 30.
    for (int copy = 0; copy < 3; ++copy) // pairs start at either star of each
        for (const auto &p : stars)
            v.mainGroup.AddPoint(p[0] + copy, p[1], p[2]);
    const RECT updates[] = {{0, 0, w, h}, {20, 10, 120, 100}};
    for (int size : {1, 2, 40})
        for (int mode = 0; mode < 4; ++mode)
            for (const RECT &update : updates) {
                v.colorOn = mode & 1;
                v.brightnessOn = mode & 2;
                v.starSize = size;
                Picture plain(w, h), fast(w, h);
                v.PaintTo(plain.dc, update, false);
                v.PaintTo(fast.dc, update, true);
                int differences = 0;
                // Only the update rectangle is compared, because the plain DC has no clip region
                // here and PaintScene fills the whole client, while the buffered route copies that
                // rectangle alone.
                for (int y = update.top; y < update.bottom; ++y)
                    for (int x = update.left; x < update.right; ++x)
                        differences += plain.At(x, y) != fast.At(x, y);
                EXPECT_EQ(differences, 0) << "size " << size << " mode " << mode << " update " << update.left;
            }
}
