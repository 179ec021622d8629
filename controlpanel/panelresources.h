#pragma once
// Resource names and control ids of the control panel and its panes. Plain preprocessor values: the resource
// compiler reads this file too (resources/controlpanel.rc).

// A resource name: a bare name for the resource compiler (which joins neighbouring quoted texts into one), the
// same name quoted for the code.
#ifdef RC_INVOKED
#define PANEL_NAME(name) name
#else
#define PANEL_NAME(name) #name
#endif

// Dialog templates.
#define DLG_CONTROL_PANEL PANEL_NAME(DLG_CONTROL_PANEL)
#define DLG_CONSTELLATION PANEL_NAME(CONSTELLATION)
#define DLG_DISPLAY PANEL_NAME(DISPLAY)
#define DLG_EDIT PANEL_NAME(EDIT)
#define DLG_MOVEMENT PANEL_NAME(MOVEMENT)
#define DLG_SPECIAL PANEL_NAME(SPECIAL)
#define DLG_OSD PANEL_NAME(OSD)
#define DLG_SIGHT PANEL_NAME(SIGHT)
#define DLG_WINDOW PANEL_NAME(WINDOW)
#define DLG_STARS PANEL_NAME(STARS)
#define DLG_ZOOM PANEL_NAME(ZOOM)
#define DLG_PASTE PANEL_NAME(PASTE)
#define DLG_TEXT PANEL_NAME(TEXT)

// Icons: every pane's window icon, and the pictures on the buttons. The button pictures are numbered, their
// names in the comments: a named icon sorts before "_1" (the program's icon) among the program's resources, and
// Explorer shows a program's first icon as its own.
#ifdef RC_INVOKED
#define PANEL_ICON(id) id
#else
#define PANEL_ICON(id) (reinterpret_cast<const char *>(static_cast<unsigned long>(id)))
#endif
#define ICO_PANE PANEL_NAME(_4)
#define ICO_LEFT PANEL_ICON(301)       /* l */
#define ICO_RIGHT PANEL_ICON(302)      /* r */
#define ICO_UP PANEL_ICON(303)         /* u */
#define ICO_DOWN PANEL_ICON(304)       /* d */
#define ICO_RESET PANEL_ICON(305)      /* romb */
#define ICO_MOVE_LEFT PANEL_ICON(306)  /* lm */
#define ICO_MOVE_RIGHT PANEL_ICON(307) /* rm */
#define ICO_MOVE_UP PANEL_ICON(308)    /* um */
#define ICO_MOVE_DOWN PANEL_ICON(309)  /* dm */
#define ICO_TURN_LEFT PANEL_ICON(310)  /* lr */
#define ICO_TURN_RIGHT PANEL_ICON(311) /* rr */
#define ICO_TURN_UP PANEL_ICON(312)    /* ur */
#define ICO_TURN_DOWN PANEL_ICON(313)  /* dr */

// Root pane "Control".
#define IDC_OPEN_FILE 2000
#define IDC_OPEN_DISPLAY 2001
#define IDC_OPEN_EDIT 2007
#define IDC_OPEN_MOVEMENT 2010
#define IDC_OPEN_SPECIAL 2011
#define IDC_EXIT 2012

// File pane: the main window's file commands.
#define IDC_FILE_NEW 501
#define IDC_FILE_LOAD 502
#define IDC_FILE_SAVE 503
#define IDC_FILE_SAVE_AS 504
#define IDC_FILE_CLOSE 520

// Display pane.
#define IDC_OPEN_OSD 2002
#define IDC_OPEN_SIGHT 2003
#define IDC_OPEN_WINDOW 2004
#define IDC_OPEN_STARS 2005
#define IDC_OPEN_ZOOM 2006

// OSD pane: off, normal and dotted for the left, top, right and bottom edges, then all four.
#define IDC_OSD_LEFT_OFF 2051
#define IDC_OSD_LEFT_NORMAL 2052
#define IDC_OSD_LEFT_DOTTED 2053
#define IDC_OSD_TOP_OFF 2054
#define IDC_OSD_TOP_NORMAL 2055
#define IDC_OSD_TOP_DOTTED 2056
#define IDC_OSD_RIGHT_OFF 2057
#define IDC_OSD_RIGHT_NORMAL 2058
#define IDC_OSD_RIGHT_DOTTED 2059
#define IDC_OSD_BOTTOM_OFF 2060
#define IDC_OSD_BOTTOM_NORMAL 2061
#define IDC_OSD_BOTTOM_DOTTED 2062
#define IDC_OSD_ALL_OFF 2063
#define IDC_OSD_ALL_NORMAL 2064
#define IDC_OSD_ALL_DOTTED 2065

// Sight pane.
#define IDC_SIGHT_FRAMES 2050
#define IDC_SIGHT_LINES 2070
#define IDC_SIGHT_SQUARES 2071
#define IDC_SIGHT_CIRCLES 2072
#define IDC_SIGHT_OFF 2073

// Window pane.
#define IDC_FULL_SCREEN 1552
#define IDM_FULL_SCREEN_TOGGLE 1550

// Stars pane, and the step buttons shared by the Stars, Zoom and Paste panes.
#define IDC_STAR_COLOR 2075
#define IDC_STAR_BRIGHTNESS 2076
#define IDC_STEP_RESET 2040
#define IDC_STEP_UP 2041
#define IDC_STEP_DOWN 2042

// Movement pane: the axis labels (the buttons carry the view's movement command ids).
#define IDC_LABEL_X 2035
#define IDC_LABEL_Y 2036
#define IDC_LABEL_Z 2037

// Special pane: the view's whole-space commands.
#define IDC_JUMP_TO_CENTER 1540
#define IDC_RANDOM_JUMP 1559
#define IDC_REFLECT_3D 1560
#define IDC_INSIDE_OUT_4D 1561

// Edit pane: the main window's clipboard commands, and the Text pane.
#define IDC_EDIT_CLEAR 516
#define IDC_EDIT_COPY 513
#define IDC_EDIT_PASTE 514
#define IDC_OPEN_TEXT 1544

// Paste pane.
#define IDC_PASTE_TEXT 2009
#define IDC_PASTE_PICTURE 2077
#define IDC_PASTE_CONSTELLATION 2078

// Text pane.
#define IDC_TEXT_LEFT_EDIT 2087
#define IDC_TEXT_CENTER_EDIT 2088
#define IDC_TEXT_RIGHT_EDIT 2089
#define IDC_ALIGN_LEFT 2079
#define IDC_ALIGN_RIGHT 2080
#define IDC_ALIGN_CENTER 2081
#define IDC_TEXT_FONT 2082
