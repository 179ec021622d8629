/*
 * Checks the handle owners against real Windows objects. Most tests copy a raw handle out of an
 * inner block, let the owner's destructor run at the closing brace, and then ask Windows whether
 * the handle still exists, what the DC has selected or which cursor is set. The raw values must
 * therefore be declared outside the block.
 */
#include "foundation/gdi.h"
#include "foundation/testwindows.h"

#include <gtest/gtest.h>

namespace {
// GetObjectType returns 0 for a handle that no longer names an object. Windows may reuse handle
// values, so ask before creating further objects.
bool IsGdiObject(HGDIOBJ handle) { return GetObjectType(handle) != 0; }
} // namespace

TEST(GdiObject, OwnedHandlesAreDeletedAndBorrowedOnesSurvive) {
    HFONT borrowedFont = CreateFontA(12, 8, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    HFONT ownedFont = CreateFontA(12, 8, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    HPEN borrowedPen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    ASSERT_TRUE(borrowedFont && ownedFont && borrowedPen);
    HGDIOBJ pen, brush, region;
    {
        Font borrowed(borrowedFont, false);
        Font owned(ownedFont, true);
        Pen borrowedP(borrowedPen, false);
        Pen colorPen(RGB(255, 0, 0));
        Brush colorBrush(RGB(0, 255, 0));
        RECT rect{0, 0, 5, 5};
        Region rectRegion(rect);
        pen = colorPen.Handle();
        brush = colorBrush.Handle();
        region = rectRegion.Handle();
        ASSERT_TRUE(IsGdiObject(pen) && IsGdiObject(brush) && IsGdiObject(region));
    }
    // The borrowed handles come first: their wrappers had `owning` false, so the destructor
    // skipped DeleteObject and the test still has to delete them below.
    EXPECT_TRUE(IsGdiObject(borrowedFont));
    EXPECT_TRUE(IsGdiObject(borrowedPen));
    EXPECT_FALSE(IsGdiObject(ownedFont));
    EXPECT_FALSE(IsGdiObject(pen));
    EXPECT_FALSE(IsGdiObject(brush));
    EXPECT_FALSE(IsGdiObject(region));
    DeleteObject(borrowedFont);
    DeleteObject(borrowedPen);
}

TEST(GdiObject, NullHandleIsKeptAndHarmless) {
    // Owned but null: the destructor tests the handle as well as the flag, so DeleteObject is not
    // called.
    Font font(nullptr, true);
    Region region(static_cast<HRGN>(nullptr));
    EXPECT_EQ(font.Handle(), nullptr);
    EXPECT_EQ(region.Handle(), nullptr);
}

TEST(Region, NewHandleReplacesAndDeletesTheOld) {
    RECT rect{0, 0, 10, 10};
    Region region(rect);
    HRGN first = region.RegionHandle();
    // Created while `first` is still alive, so the two values differ and the check on `first`
    // cannot be answered by `second`.
    HRGN second = CreateRectRgn(0, 0, 3, 3);
    region.SetRegionHandle(second);
    EXPECT_FALSE(IsGdiObject(first));
    EXPECT_EQ(region.RegionHandle(), second);
    // Replace returns early for a handle it already owns; without that it would delete the very
    // region it goes on holding.
    region.SetRegionHandle(second); // the same handle again stays alive
    EXPECT_TRUE(IsGdiObject(second));
}

TEST(CompatibleDC, DeletesItsDC) {
    HDC dc;
    {
        CompatibleDC memory(nullptr);
        dc = memory.Handle();
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(memory.Owning());
    }
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(WindowDC, ReleasesAnExplicitDCAgainstItsWindow) {
    ScopedWindow window;
    HDC dc = GetDC(window.get());
    ASSERT_NE(dc, nullptr);
    {
        // A window DC is not owning, so the base destructor leaves it alone and only WindowDC's
        // own destructor gives it back, with ReleaseDC.
        WindowDC wrapper(window.get(), dc);
        EXPECT_EQ(wrapper.Handle(), dc);
        EXPECT_FALSE(wrapper.Owning());
    }
    // Already released: a second release finds nothing to release.
    EXPECT_EQ(ReleaseDC(window.get(), dc), 0);
}

TEST(WindowDC, WithoutDCTakesTheWindowDCAndReleasesIt) {
    ScopedWindow window;
    HDC dc;
    {
        WindowDC wrapper(window.get());
        dc = wrapper.Handle();
        ASSERT_NE(dc, nullptr);
        // The DC maps back to its window only while it is held, so this has to be asked inside the
        // block.
        EXPECT_EQ(WindowFromDC(dc), window.get());
    }
    // ReleaseDC returns 0 when it released nothing, which shows that the wrapper's destructor had
    // already done it.
    EXPECT_EQ(ReleaseDC(window.get(), dc), 0);
}

TEST(GdiObjectApplicator, SelectsAndRestoresThePreviousObject) {
    CompatibleDC dc(nullptr);
    Pen red(RGB(255, 0, 0));
    Pen blue(RGB(0, 0, 255));
    // A new memory DC starts with a default pen selected; this is what must be back at the end.
    HGDIOBJ original = GetCurrentObject(dc.Handle(), OBJ_PEN);
    {
        GdiObjectApplicator outer(dc.Handle(), red.Handle());
        EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), red.Handle());
        {
            GdiObjectApplicator inner(dc.Handle(), blue.Handle());
            EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), blue.Handle());
            // Each applicator remembers only what it displaced: inner goes back to red, outer to
            // the original. This works because nested scopes end in reverse order.
            EXPECT_EQ(inner.Previous(), red.Handle());
        }
        EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), red.Handle());
    }
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), original);
    EXPECT_TRUE(IsGdiObject(red.Handle())); // the applicator never owns its object
}

TEST(GdiObjectApplicator, FailedSelectionRestoresNothing) {
    CompatibleDC dc(nullptr);
    HGDIOBJ original = GetCurrentObject(dc.Handle(), OBJ_PEN);
    {
        // With a null object or a null DC the constructor returns before SelectObject, `previous`
        // stays null and the destructor selects nothing.
        GdiObjectApplicator none(dc.Handle(), nullptr);
        EXPECT_EQ(none.Previous(), nullptr);
        GdiObjectApplicator noDC(nullptr, GetStockObject(WHITE_PEN));
        EXPECT_EQ(noDC.Previous(), nullptr);
    }
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_PEN), original);
}

TEST(CursorKeeper, ShowsAndRestoresTheCursor) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    SetCursor(arrow);
    {
        CursorKeeper keeper(wait);
        EXPECT_EQ(GetCursor(), wait);
        // Changes the cursor behind the keeper's back: the destructor sets the saved arrow
        // whatever is showing by then.
        SetCursor(nullptr);
    }
    EXPECT_EQ(GetCursor(), arrow);
}

TEST(Selection, CopiesRestoreThePreviousObjectOnceWhenTheLastGoes) {
    CompatibleDC dc(nullptr);
    Brush brush(RGB(9, 9, 9));
    HGDIOBJ original = GetCurrentObject(dc.Handle(), OBJ_BRUSH);
    {
        // The handle's body holds the applicator as a GdiObject, so the restore depends on
        // GdiObject's virtual destructor.
        iref<GdiObject> first = Selection(dc, brush.Handle());
        EXPECT_EQ(first->Handle(), brush.Handle());
        EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_BRUSH), brush.Handle());
        {
            iref<GdiObject> second = first;
            // Both handles count on one body. When `second` goes the count falls from 2 to 1 and
            // the applicator is not destroyed.
            EXPECT_EQ(first.Shares(), 2u);
        }
        EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_BRUSH), brush.Handle()) << "one copy is still alive";
        // Something else selected meanwhile would be replaced by the restore exactly once, at the end.
        SelectObject(dc.Handle(), GetStockObject(GRAY_BRUSH));
    }
    EXPECT_EQ(GetCurrentObject(dc.Handle(), OBJ_BRUSH), original);
    EXPECT_TRUE(IsGdiObject(brush.Handle()));
}
