#pragma once
// Resource names and ids of the 3D view. Plain preprocessor numbers: the resource compiler reads this file too.

// The view's accelerator table.
#define VIEW_ACCELERATORS "ACC3D"

// The about text shown as the start-up splash.
#define IDS_VIEW_ABOUT 1600

// Movement commands (the view's Command handler and the control panel's Movement pane).
#define IDM_FORWARD 1510
#define IDM_BACK 1511
#define IDM_TURN_LEFT 1506
#define IDM_TURN_RIGHT 1507
#define IDM_FORWARD_LEFT 1524
#define IDM_FORWARD_RIGHT 1525
#define IDM_BACK_LEFT 1526
#define IDM_BACK_RIGHT 1527
#define IDM_SLIDE_LEFT 1500
#define IDM_SLIDE_RIGHT 1502
#define IDM_LOOK_UP 1504
#define IDM_LOOK_DOWN 1505
#define IDM_SLIDE_LEFT_UP 1530
#define IDM_SLIDE_LEFT_DOWN 1531
#define IDM_SLIDE_RIGHT_UP 1532
#define IDM_SLIDE_RIGHT_DOWN 1533
#define IDM_RISE 526
#define IDM_SINK 527
#define IDM_ROLL_LEFT 1508
#define IDM_ROLL_RIGHT 1509
#define IDM_RISE_ROLL_LEFT 1534
#define IDM_RISE_ROLL_RIGHT 1535
#define IDM_SINK_ROLL_LEFT 1536
#define IDM_SINK_ROLL_RIGHT 1537
