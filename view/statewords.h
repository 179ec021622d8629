#pragma once
// The view's state words as its messages exchange them: the OSD modes of the four edge panels, the sight word and the
// star display bits, and the paste scale steps. Portable arithmetic; the window applies the results.

// The four edge panels by index: 0 status (top), 1 motion labels (left), 2 read-out (right), 3 key hint (bottom).
constexpr int OsdEdgePanels = 4;

// The two mode bits of edge panel `index`; 0 for any other index.
unsigned OsdMask(int index);
inline unsigned OsdNormalBits(int index) { return OsdMask(index) & 0x1111u; }
inline unsigned OsdDottedBits(int index) { return OsdMask(index) & 0x2222u; }

struct OsdPanelState {
    bool visible;
    bool dotted;
};

// The modes of the edge panels whose whole mask lies within `mask`: a shown panel gives its dotted or normal bits, a
// hidden one nothing.
unsigned OsdModes(const OsdPanelState (&panels)[OsdEdgePanels], unsigned mask);

enum class OsdChange { None, ShowText, ShowDots, Hide };
// What setting `modes` under `mask` does to edge panel `index`: nothing unless its whole mask lies within `mask`; then
// its bits of `modes` select text, dots or hidden, and both bits together change nothing.
OsdChange OsdChangeFor(int index, unsigned mask, unsigned modes);

struct SightState {
    unsigned shapes; // bit 0 lines, bit 1 squares, bit 2 circles
    int frames;
    bool on;
};

// The sight word for the items selected by `mask`: 0x10000 lines, 0x20000 squares, 0x40000 circles when they are drawn,
// 0x80000 when the sight is switched off, and the frame count in the low word for any low bit.
unsigned SightBits(const SightState &sight, unsigned mask);
// Takes the selected items from `values` (the same layout). True when the frame count was among them.
bool ApplySightBits(SightState &sight, unsigned mask, unsigned values);

// The star display bits (1 colour off, 2 brightness off) selected by `mask`.
unsigned StarDisplayOffBits(bool colorOn, bool brightnessOn, unsigned mask);
// Sets the selected options from `offBits`: a set bit switches the option off.
void ApplyStarDisplay(bool &colorOn, bool &brightnessOn, unsigned mask, unsigned offBits);

// The pixel pitch step of message 1251 (11 up, 10 reset to 3, -11 down to no less than 1); true when the pitch changed.
// Other values change nothing.
bool StepPixelPitch(int &pitch, int v);
// The paste zoom step of message 1251 (1 times 1.1, -1 times 1/1.1 in extended precision, 0 reset to 1); true for those
// three values, whether or not the zoom changed. Other values change nothing.
bool StepPasteZoom(double &zoom, int v);
