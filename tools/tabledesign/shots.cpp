// tabledesign_shots.exe DIR: walks through the structure sheet and its dialogs as a new user would, saving a
// picture of each page and dialog into DIR (BMP files; tools/tabledesign/shots.sh turns them into PNG at 96 and
// 144 DPI), and saying what is untidy in their layouts. A hand-run tool, not a test.
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtapp/frame.h"
#include "tabledialog/sheetdriver.h"
#include "tabledialog/tabledialog_ids.h"
#include "tabledialog/tableprops.h"

#include <windows.h>

#include <commctrl.h>
#include <cstdio>
#include <string>

namespace {
using D = SheetDriver;
// Set from the argument in main before the sheet opens; Shot builds each picture's path from it.
std::string folder;
// Layout problems summed over all shots. One is enough to turn the exit code to 1.
int untidy = 0;

// Checks the layout as well as taking the picture, with the shot's name in front of each problem.
// A picture that cannot be saved is reported but does not change the exit code.
void Shot(HWND window, const char *name) {
    for (const std::string &problem : LayoutProblems(window)) {
        std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
        ++untidy;
    }
    std::string path = folder + "\\" + name + ".bmp";
    if (!SaveWindowBitmap(window, path.c_str()))
        std::fprintf(stderr, "could not save %s\n", path.c_str());
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tabledesign_shots DIR\n");
        return 2;
    }
    folder = argv[1];
    VTAppInit(GetModuleHandleA(nullptr), "Vantor Table Design");
    BoxRecorder boxes;
    // The steps below capture this driver by reference, so it has to outlive the call to Show.
    SheetDriver d;
    EditStructParams p;
    p.fileName = "C:\\data\\stock";
    // The script is laid down in full before the sheet opens. Each step names the caption it
    // expects and ends with a click that opens or closes a dialog, which brings up the window of
    // the next step. "Table structure" therefore comes back after each field and index; a step
    // added or removed must keep this chain whole.
    d.On("Table structure",
         [&](HWND sheet) {
             Shot(sheet, "01-data-empty");
             d.Click(D::Page(sheet), IDC_TD_ADD);
         })
        .On("Field",
            [&](HWND field) {
                D::Type(field, IDC_TD_NAME, "Title");
                D::Type(field, IDC_TD_ID, "1");
                D::Type(field, IDC_TD_LENGTH, "40");
                d.Toggle(field, IDC_TD_MULTILINE);
                Shot(field, "02-field-text");
                d.Click(field, IDOK);
            })
        .On("Table structure", [&](HWND sheet) { d.Click(D::Page(sheet), IDC_TD_ADD); })
        .On("Field",
            [&](HWND field) {
                D::Type(field, IDC_TD_NAME, "Price");
                D::Type(field, IDC_TD_ID, "2");
                // The type is chosen before the integer and unsigned boxes, which belong to a
                // number field.
                d.Toggle(field, IDC_TD_TYPE_NUMBER);
                d.Toggle(field, IDC_TD_INTEGER);
                d.Toggle(field, IDC_TD_UNSIGNED);
                Shot(field, "03-field-number");
                d.Click(field, IDOK);
            })
        .On("Table structure", [&](HWND sheet) { d.Click(D::Page(sheet), IDC_TD_ADD); })
        .On("Field",
            [&](HWND field) {
                D::Type(field, IDC_TD_NAME, "InStock");
                D::Type(field, IDC_TD_ID, "3");
                d.Toggle(field, IDC_TD_TYPE_BOOLEAN);
                d.Toggle(field, IDC_TD_BOOL_TRUE);
                Shot(field, "04-field-boolean");
                d.Click(field, IDOK);
            })
        .On("Table structure",
            [&](HWND sheet) {
                // Rows count from 0 in the order the fields were added: Title 0, Price 1, InStock
                // 2. This selects Price for the picture.
                D::SelectRows(D::Page(sheet), IDC_TD_LIST, {1});
                Shot(sheet, "05-data-fields");
                D::ShowPage(sheet, 1);
                Shot(sheet, "06-indexes-empty");
                // Page(sheet) is asked again after ShowPage, so this presses Add on the index page
                // and not on the field page.
                d.Click(D::Page(sheet), IDC_TD_ADD);
            })
        .On("Index",
            [&](HWND index) {
                D::Type(index, IDC_TD_NAME, "ByPrice");
                D::Type(index, IDC_TD_ID, "10");
                d.Toggle(index, IDC_TD_UNIQUE);
                d.Click(index, IDC_TD_ADD);
            })
        .On("Key field",
            [&](HWND key) {
                // Row 1 is Price, the first key field, taken in descending order.
                D::SelectRows(key, IDC_TD_LIST, {1});
                d.Toggle(key, IDC_TD_DESCENDING);
                Shot(key, "07-key-field");
                d.Click(key, IDOK);
            })
        .On("Index", [&](HWND index) { d.Click(index, IDC_TD_ADD); })
        .On("Key field",
            [&](HWND key) {
                // Row 0 is Title, the text field, so the ignore-case option has a meaning here.
                D::SelectRows(key, IDC_TD_LIST, {0});
                d.Toggle(key, IDC_TD_IGNORE_CASE);
                d.Click(key, IDOK);
            })
        .On("Index",
            [&](HWND index) {
                // Taken on the third visit to this dialog, when both key fields are in the list.
                Shot(index, "08-index");
                d.Click(index, IDOK);
            })
        .On("Table structure",
            [&](HWND sheet) {
                D::SelectRows(D::Page(sheet), IDC_TD_LIST, {0});
                Shot(sheet, "09-indexes");
                D::ShowPage(sheet, 0);
                // Selects Price, so that Edit opens the field the index is built on.
                D::SelectRows(D::Page(sheet), IDC_TD_LIST, {1});
                d.Click(D::Page(sheet), IDC_TD_EDIT);
            })
        .On("Field",
            [&](HWND field) {
                // The box was switched on when Price was made, so this second toggle switches it
                // off while ByPrice already uses the field. The last picture shows the index page
                // after that change.
                d.Toggle(field, IDC_TD_INTEGER);
                d.Click(field, IDOK);
            })
        .On("Table structure", [&](HWND sheet) {
            D::ShowPage(sheet, 1);
            Shot(sheet, "10-indexes-problem");
            // The walk leaves by Cancel, the last step of the script.
            d.Click(sheet, IDCANCEL);
        });
    // The driver's failures and Finished are read after this call, when the steps have had their
    // chance to run.
    bool confirmed = TableProps::Show(p, true);
    for (const std::string &f : d.failures)
        std::fprintf(stderr, "%s\n", f.c_str());
    // The confirmed flag and the number of boxes are printed for the person running the tool;
    // neither counts towards the exit code.
    std::printf("confirmed %d, %u boxes, %s\n", confirmed, static_cast<unsigned>(boxes.boxes.size()),
                d.Finished() ? "finished" : "unfinished");
    // Zero needs three things: no failed step, a script played to its end and no untidy layout.
    return d.failures.empty() && d.Finished() && untidy == 0 ? 0 : 1;
}
