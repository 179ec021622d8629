#pragma once
// The 3D view window's private messages and command ids: the one vocabulary shared by the view, the main window
// and the control panel panes. Portable: plain numbers, no Windows headers.

namespace vm {

// Private messages of the "3DPOINTS" window (wParam / lParam as noted).
constexpr unsigned Load = 1226;                // wParam path; 1 / 0
constexpr unsigned Save = 1227;                // wParam path; 1 / 0
constexpr unsigned Attached = 1228;            // wParam frame window; ignored by the view
constexpr unsigned CreateControlPanel = 1231;  // posted by the view to itself
constexpr unsigned SetListenersTopmost = 1232; // wParam bool
constexpr unsigned RegisterListener = 1233;    // wParam bool add, lParam window
constexpr unsigned GetPath = 1234;             // result: path text or null
constexpr unsigned GetModified = 1235;         // result: 1 / 0
constexpr unsigned ClearAll = 1236;            // result: 1
constexpr unsigned GetOsdModes = 1238;         // wParam mask
constexpr unsigned SetOsdModes = 1239;         // wParam mask, lParam modes; also a notification
constexpr unsigned GetSight = 1240;            // wParam mask
constexpr unsigned SetSight = 1241;            // wParam mask, lParam values; also a notification
constexpr unsigned GetStarDisplay = 1242;      // wParam mask
constexpr unsigned SetStarDisplay = 1243;      // wParam mask, lParam off bits; also a notification
constexpr unsigned StarSize = 1244;            // wParam -1, 0, 1
constexpr unsigned Zoom = 1246;                // wParam -1, 0, 1
constexpr unsigned Pasted = 1247;              // notification: (kind, 0)
constexpr unsigned PasteCommitted = 1248;      // notification
constexpr unsigned PasteDropped = 1249;        // notification
constexpr unsigned Paste = 1250;               // wParam kind 0, 1, 2, 16
constexpr unsigned PasteScale = 1251;          // wParam 11, 10, -11, 1, 0, -1
constexpr unsigned GetPastedText = 1252;
constexpr unsigned SetPastedText = 1253; // lParam text
constexpr unsigned PasteKinds = 1254;    // notification: (kind pasted, kinds available)
constexpr unsigned TextFormat = 1255;    // wParam 0 + lParam alignment, or 1 + lParam font description

// Messages of the main window ("SKYGLASS").
constexpr unsigned OpenFile = 1237;   // MWM_OPEN_FILE: lParam file name
constexpr unsigned AttachView = 5121; // MWM_ATTACH_VIEW: wParam view window; result: previous view

// Bits of the state words.
constexpr unsigned SightLines = 0x10000, SightSquares = 0x20000, SightCircles = 0x40000, SightOff = 0x80000;
constexpr unsigned SightKinds = 0x70000, SightFrameMask = 0xFFFF;
constexpr unsigned ColorOff = 1, BrightnessOff = 2;
constexpr unsigned OsdAllNormal = 0x1111, OsdAllDotted = 0x2222, OsdAllMask = 0x3333;

} // namespace vm

// Command ids (WM_COMMAND) of the main window and the view.
namespace cmd {
constexpr int Commit = 1, Drop = 2;
constexpr int New = 501, Load = 502, Save = 503, SaveAs = 504, Close = 510, Exit = 520;
constexpr int Copy = 513, Paste = 514, Clear = 516;
constexpr int ZoomIn = 1514, ZoomOut = 1515, CycleSightKinds = 1516, ToggleColor = 1517, ToggleBrightness = 1518;
constexpr int StarBigger = 1520, StarSmaller = 1521, TestGrid = 1513, JumpToCenter = 1540;
constexpr int MoreFrames = 1542, FewerFrames = 1543, FullScreen = 1550, CycleOsd = 1551;
constexpr int PasteScaleUp11 = 1555, PasteScaleDown11 = 1556, PasteScaleUp = 1557, PasteScaleDown = 1558;
constexpr int RandomJump = 1559, Reflect3D = 1560, InsideOut4D = 1561;
} // namespace cmd
