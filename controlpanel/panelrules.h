#pragma once
// What the state panes' buttons stand for in the view's state words, and how a word checks them. Portable.

// An OSD radio button: checked when word & mask == value.
struct OsdChoice {
    int id;
    unsigned value;
    unsigned mask;
};
constexpr int OsdChoiceCount = 15;
// Off, normal and dotted of the left, top, right and bottom edges, then of all four.
extern const OsdChoice OsdChoices[OsdChoiceCount];

enum class CheckChange { Leave, Check, Uncheck };
// A refresh with (mask, word) touches only the buttons whose mask lies wholly within `mask`.
CheckChange OsdRefresh(const OsdChoice &choice, unsigned mask, unsigned word);

// A sight check box: its bit in the sight word, and the mask and value a click sends (checking a shape also
// clears the off switch).
struct SightChoice {
    int id;
    unsigned bit;
    unsigned clickMask;
};
constexpr int SightChoiceCount = 4;
extern const SightChoice SightChoices[SightChoiceCount];
// The value a click sends: the bit when the box is now checked, 0 when not.
inline unsigned SightClickValue(const SightChoice &choice, bool checked) { return checked ? choice.bit : 0; }

// The frame count a track bar scroll message stands for: the thumb position for thumb position and thumb track,
// the bar's position for end of track, 0 for any other code. `thumb` is the message's thumb position and
// `barPosition` what the bar says now.
int SightScrollPosition(int code, int thumb, int barPosition);
// Frame counts the pane sends.
constexpr int MinSightFrames = 1, MaxSightFrames = 8;
