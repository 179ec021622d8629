/*
 * Packs view settings into bit words and unpacks them again, and steps two scale values. In each
 * pair of functions the mask chooses which items take part, and settings outside it are left out
 * of the word or left unchanged. The functions keep no state: results go back through return
 * values and reference parameters.
 */
#include "view/statewords.h"

unsigned OsdMask(int index) {
    // Each mask is two neighbouring bits, the lower for normal and the upper for dotted: panel 0
    // has 0x10 and 0x20.
    static const unsigned masks[OsdEdgePanels] = {0x30, 0x3, 0x300, 0x3000};
    return index >= 0 && index < OsdEdgePanels ? masks[index] : 0;
}

unsigned OsdModes(const OsdPanelState (&panels)[OsdEdgePanels], unsigned mask) {
    unsigned modes = 0;
    for (int i = 0; i < OsdEdgePanels; ++i) {
        // Half a mask does not select a panel: 0x10 covers only part of 0x30, so panel 0 is
        // skipped.
        if ((OsdMask(i) & mask) != OsdMask(i) || !panels[i].visible)
            continue;
        modes |= panels[i].dotted ? OsdDottedBits(i) : OsdNormalBits(i);
    }
    return modes;
}

OsdChange OsdChangeFor(int index, unsigned mask, unsigned modes) {
    const unsigned own = OsdMask(index);
    // Without the zero test, an index out of range would pass the mask check and come out as Hide.
    if (own == 0 || (own & mask) != own)
        return OsdChange::None;
    const unsigned m = own & modes;
    if (m == 0)
        return OsdChange::Hide;
    if (m == OsdNormalBits(index))
        return OsdChange::ShowText;
    if (m == OsdDottedBits(index))
        return OsdChange::ShowDots;
    return OsdChange::None;
}

unsigned SightBits(const SightState &sight, unsigned mask) {
    unsigned bits = 0;
    if ((mask & 0x10000) && (sight.shapes & 1))
        bits |= 0x10000;
    if ((mask & 0x20000) && (sight.shapes & 2))
        bits |= 0x20000;
    if ((mask & 0x40000) && (sight.shapes & 4))
        bits |= 0x40000;
    if ((mask & 0x80000) && !sight.on)
        bits |= 0x80000;
    // One low bit selects the whole count, of which 16 bits fit: 70,000 frames would be given as
    // 4,464.
    if (mask & 0xFFFF)
        bits |= static_cast<unsigned>(sight.frames) & 0xFFFF;
    return bits;
}

bool ApplySightBits(SightState &sight, unsigned mask, unsigned values) {
    for (unsigned shape = 0; shape < 3; ++shape) {
        // The shape number shifts both layouts alike: shape 2 is 0x40000 in the word and 4 in
        // shapes.
        const unsigned bit = 0x10000u << shape;
        if (mask & bit)
            sight.shapes = (values & bit) ? sight.shapes | (1u << shape) : sight.shapes & ~(1u << shape);
    }
    if (mask & 0x80000)
        sight.on = !(values & 0x80000);
    if (!(mask & 0xFFFF))
        return false;
    sight.frames = static_cast<int>(values & 0xFFFF);
    return true;
}

unsigned StarDisplayOffBits(bool colorOn, bool brightnessOn, unsigned mask) {
    return ((colorOn ? 0u : 1u) | (brightnessOn ? 0u : 2u)) & mask;
}

void ApplyStarDisplay(bool &colorOn, bool &brightnessOn, unsigned mask, unsigned offBits) {
    if (mask & 1)
        colorOn = !(offBits & 1);
    if (mask & 2)
        brightnessOn = !(offBits & 2);
}

bool StepPixelPitch(int &pitch, int v) {
    if (v == 11) {
        ++pitch;
        return true;
    }
    // At 3 already, the reset falls through to false, since nothing changed.
    if (v == 10 && pitch != 3) {
        pitch = 3;
        return true;
    }
    if (v == -11 && pitch > 1) {
        --pitch;
        return true;
    }
    return false;
}

bool StepPasteZoom(double &zoom, int v) {
    switch (v) {
    case 1:
        zoom = zoom * 1.1;
        return true;
    case -1:
        // The L suffix makes the product a long double, rounded to double once by the cast, where
        // that type is wider. A step up and a step down need not restore the exact value.
        zoom = static_cast<double>(zoom * 0.90909090909090909091L);
        return true;
    case 0:
        if (zoom != 1.0)
            zoom = 1.0;
        return true;
    default:
        return false;
    }
}
