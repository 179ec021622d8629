#pragma once
// Control and command numbers of the table structure dialogs, shared by their templates and their code.

// Lists, edits, buttons.
#define IDC_TD_LIST 101
#define IDC_TD_NAME 102
#define IDC_TD_ID 103
#define IDC_TD_BOOL_FALSE 104
#define IDC_TD_BOOL_TRUE 105
#define IDC_TD_LENGTH 106
#define IDC_TD_TYPE_TEXT 107
#define IDC_TD_TYPE_NUMBER 108
#define IDC_TD_TYPE_BOOLEAN 109
#define IDC_TD_MULTILINE 110
#define IDC_TD_INTEGER 111
#define IDC_TD_UNSIGNED 112
#define IDC_TD_RELATIVE 113
#define IDC_TD_ASCENDING 114
#define IDC_TD_DESCENDING 115
#define IDC_TD_IGNORE_CASE 116
#define IDC_TD_UNIQUE 117
// The frame the field dialog's type pane is placed in.
#define IDC_TD_PANE 118
#define IDC_TD_EDIT 509
#define IDC_TD_BROWSE 525
#define IDC_TD_UP 526
#define IDC_TD_DOWN 527
#define IDC_TD_ADD 528
#define IDC_TD_DELETE 530
#define IDC_TD_ID_SPIN 2001
#define IDC_TD_LENGTH_SPIN 2002

#ifndef RC_INVOKED
constexpr int kCmdDebug = 700;
// Sent to the sheet when an index lost one of its fields.
constexpr int kCmdIndexWarning = 1503;
constexpr const char *kProductIcon = "Product";
constexpr const char *kProblemIcon = "problem";
constexpr const char *kDeletedIcon = "deleted";
constexpr int kProblemImage = 100;
constexpr int kDeletedImage = 101;
#endif
