// Near stars painted by the view land where double arithmetic puts them, pixel for pixel.
#include "view/exactdouble_test.h"
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

TEST(NearStars, PaintedWhereDoubleArithmeticPutsThem) {
    const int w = 640, h = 480, cx = w / 2, cy = h / 2, focal = 300;
    ViewWindow vw(w, h);
    ThreeDView &v = *vw.view;
    ASSERT_EQ(v.focalDistance, focal);
    v.colorOn = false; // near stars as white discs in the stock pen and brush
    Picture painted(w, h), expected(w, h);
    // The two stars an 80-bit intermediate moves by a pixel, and a grid around the second.
    std::vector<StarPoint> stars = {{-15, 7, 18}, {-77, 38, 140}};
    for (int z = 130; z <= 150; z += 5)
        for (int x = -80; x <= -74; ++x)
            stars.push_back(StarPoint{double(x), 38, double(z)});
    for (const StarPoint &star : stars) {
        v.mainGroup.Clear();
        v.mainGroup.AddPoint(star.x, star.y, star.z);
        PaintAll(&v, painted, false);

        const ExactDouble k = ExactDouble::Divide(focal, static_cast<uint32_t>(star.z));
        const int sx = static_cast<int>(ExactDouble::Integer(cx).Plus(k.TimesInteger(int(star.x))).Value());
        const int sy = static_cast<int>(ExactDouble::Integer(cy).Plus(k.TimesInteger(int(star.y))).Value());
        const int r = std::max(1, focal * focal / int(star.z * star.z));
        RECT all{0, 0, w, h};
        FillRect(expected.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ pen = SelectObject(expected.dc, GetStockObject(WHITE_PEN));
        HGDIOBJ brush = SelectObject(expected.dc, GetStockObject(WHITE_BRUSH));
        Ellipse(expected.dc, sx - r, sy - r, sx + r, sy + r);
        SelectObject(expected.dc, brush);
        SelectObject(expected.dc, pen);
        GdiFlush();
        EXPECT_EQ(std::memcmp(painted.bits, expected.bits, sizeof(uint32_t) * w * h), 0)
            << "(" << star.x << ", " << star.y << ", " << star.z << ") should be a disc of radius " << r << " at " << sx
            << ", " << sy;
    }
}
