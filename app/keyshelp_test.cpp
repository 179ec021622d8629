/*
 * Checks the keys help against the accelerator tables in the test program's own resources, against
 * the read-me and in the running dialog. The fixture loads both tables, and the broader tests work
 * out what to expect from the raw entries, so they follow a changed binding by themselves. A few
 * lines are pinned word for word. The dialog test has to act while ShowKeysHelp blocks, so a timer
 * callback reads the dialog, leaves its text in shownText and closes it.
 */
#include "app/keyshelp.h"

#include "resources/resource.h"
#include "view/viewresources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class KeysHelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        viewTable = LoadAcceleratorsA(GetModuleHandleA(nullptr), VIEW_ACCELERATORS);
        mainTable = LoadAcceleratorsA(GetModuleHandleA(nullptr), "MAIN");
        // A fatal failure here keeps the test body from running with null tables.
        ASSERT_TRUE(viewTable && mainTable);
    }
    void TearDown() override {
        DestroyAcceleratorTable(viewTable);
        DestroyAcceleratorTable(mainTable);
    }
    // Asks for the count first and then fills a vector of that size, bypassing AcceleratorHelp so
    // that its result can be checked against the raw table.
    static std::vector<ACCEL> Entries(HACCEL table) {
        std::vector<ACCEL> entries(static_cast<size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
        CopyAcceleratorTableA(table, entries.data(), static_cast<int>(entries.size()));
        return entries;
    }
    // Every line of the help, view keys first, then the main window's, then the mouse.
    std::vector<HelpLine> AllLines() const {
        std::vector<HelpLine> lines = AcceleratorHelp(viewTable);
        for (const std::vector<HelpLine> &more : {AcceleratorHelp(mainTable), MouseHelp()})
            lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    }
    HACCEL viewTable = nullptr, mainTable = nullptr;
};

// "a, b" split into its keys.
std::vector<std::string> Keys(const std::string &list) {
    std::vector<std::string> keys;
    size_t start = 0;
    // For "Ctrl+F5, Alt+Enter" the comma is at 7: the first key is 7 characters long and the
    // search goes on at 9. The rest after the last comma is added below the loop, so a list
    // without a comma gives one key.
    for (size_t comma; (comma = list.find(", ", start)) != std::string::npos; start = comma + 2)
        keys.push_back(list.substr(start, comma - start));
    keys.push_back(list.substr(start));
    return keys;
}

// Removes blanks only, not tabs. Text of nothing but blanks has no first character to keep and
// gives an empty string; substr would throw on npos.
std::string Trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

TEST(KeyNames, ModifiersComeInOneOrderBeforeTheKey) {
    // The second case sets Shift before Alt and still expects Alt first. The last one is a key
    // without a name, which shows the hex form.
    struct Case {
        BYTE modifiers;
        WORD key;
        const char *name;
    } cases[] = {
        {FVIRTKEY, VK_UP, "Up"},
        {FVIRTKEY | FSHIFT | FALT, VK_DOWN, "Alt+Shift+Down"},
        {FVIRTKEY | FCONTROL | FALT, VK_F5, "Ctrl+Alt+F5"},
        {FVIRTKEY | FCONTROL, 'N', "Ctrl+N"},
        {FVIRTKEY | FALT, VK_RETURN, "Alt+Enter"},
        {FVIRTKEY, VK_NEXT, "PageDown"},
        {FVIRTKEY, VK_F1, "F1"},
        {FVIRTKEY, VK_F24, "F24"},
        {FVIRTKEY, VK_LWIN, "key 0x5B"},
    };
    // The command number 1 is a filler; the name does not depend on it.
    for (const Case &c : cases)
        EXPECT_EQ(AcceleratorKeyName(ACCEL{c.modifiers, c.key, 1}), c.name);
}

TEST_F(KeysHelpTest, EveryBoundKeyIsListedWithWhatItsCommandDoes) {
    for (HACCEL table : {viewTable, mainTable}) {
        const std::vector<HelpLine> lines = AcceleratorHelp(table);
        const std::vector<ACCEL> entries = Entries(table);
        ASSERT_FALSE(entries.empty());
        for (const ACCEL &entry : entries) {
            const std::string key = AcceleratorKeyName(entry);
            // A hex name means that a key was bound which keyNames and the computed ranges do not
            // cover.
            EXPECT_EQ(key.find("key 0x"), std::string::npos) << key;
            const char *description = CommandDescription(entry.cmd);
            ASSERT_NE(description, nullptr) << "no description for command " << entry.cmd;
            // Counts matches instead of stopping at the first, so a key listed twice fails as well
            // as a missing one.
            int found = 0;
            for (const HelpLine &line : lines) {
                for (const std::string &listed : Keys(line.keys))
                    found += listed == key && line.action == description;
            }
            EXPECT_EQ(found, 1) << key;
        }
        // and nothing more: each listed key is one of the table's
        size_t listedKeys = 0;
        for (const HelpLine &line : lines)
            listedKeys += Keys(line.keys).size();
        // Since each entry was found exactly once, equal totals leave no room for an additional
        // key.
        EXPECT_EQ(listedKeys, entries.size());
    }
}

TEST_F(KeysHelpTest, KeysOfOneCommandShareALine) {
    const std::vector<HelpLine> lines = AcceleratorHelp(mainTable);
    bool fullScreen = false, paste = false;
    // Keys on a line follow the table's order, so swapping two entries of one command in the
    // resource fails here too.
    for (const HelpLine &line : lines) {
        fullScreen |= line.keys == "Ctrl+F5, Alt+Enter";
        paste |= line.keys == "Shift+Insert, Ctrl+V";
    }
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(paste);
    EXPECT_TRUE(AcceleratorHelp(nullptr).empty());
}

TEST_F(KeysHelpTest, TheTextNamesTheControlPanelAndTheHelpKeyItself) {
    const std::string text = KeysHelpText(viewTable, mainTable);
    // The tab ties the end of the key list to its action; the CR LF in the next two checks also
    // proves that the action ends there.
    EXPECT_NE(text.find("Right click, menu key\tshow the control panel"), std::string::npos);
    EXPECT_NE(text.find("F1\tthis list of keys and mouse actions\r\n"), std::string::npos);
    EXPECT_NE(text.find("Up\tfly forward\r\n"), std::string::npos);
}

// The read-me's table of keys is the help itself, row by row.
TEST_F(KeysHelpTest, TheReadMeListsTheSameKeysAndActions) {
    std::ifstream readme(KEYS_HELP_README);
    ASSERT_TRUE(readme) << KEYS_HELP_README;
    std::vector<HelpLine> rows;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // The section lasts until the next second-level heading; a "### " line does not end it.
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Keys and mouse";
        // A separator row written as "|---" is skipped here too, as it has no blank after the bar.
        if (!inSection || line.rfind("| ", 0) != 0)
            continue;
        // The search starts behind the opening "| ". In "| F1 | help |" the middle is at 4, so the
        // keys are the 2 characters from 2, and the action is the 13 - 4 - 3 - 1 = 5 characters
        // from 7, "help " before trimming. The last 1 drops the closing bar.
        const size_t middle = line.find(" | ", 2);
        ASSERT_NE(middle, std::string::npos) << line;
        std::string keys = Trimmed(line.substr(2, middle - 2));
        std::string action = Trimmed(line.substr(middle + 3, line.size() - middle - 3 - 1));
        if (keys == "keys")
            continue;                                                    // the header
        for (size_t tick; (tick = keys.find('`')) != std::string::npos;) // keys are written as code: `Ctrl+N`
            keys.erase(tick, 1);
        rows.push_back({keys, action});
    }
    const std::vector<HelpLine> lines = AllLines();
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(rows[i].keys, lines[i].keys) << i;
        EXPECT_EQ(rows[i].action, lines[i].action) << i;
    }
}

namespace {

// A timer callback gets no pointer of the caller's, so the text travels through this variable.
std::string shownText;

// Runs inside the help's own loop: reads what it shows and closes it with OK.
void CALLBACK ReadAndCloseHelp(HWND, UINT, UINT_PTR timer, DWORD) {
    // Until the dialog exists the callback just returns, and the timer tries again at its next
    // tick.
    HWND dialog = FindWindowA(nullptr, "Vantor Skyglass: keys and mouse");
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    // A help text that outgrows this buffer is cut off and fails the comparison.
    char text[8192] = {};
    GetDlgItemTextA(dialog, IDC_KEYS_HELP_TEXT, text, sizeof text);
    shownText = text;
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
}

} // namespace

TEST_F(KeysHelpTest, TheHelpCommandShowsTheTextInAModalDialogOfTheOwner) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(owner);
    shownText.clear();
    // Must be set before ShowKeysHelp, which does not return until the dialog closes; the dialog's
    // own message loop delivers the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndCloseHelp);
    ShowKeysHelp(owner);
    // Needed when the dialog never appeared and the callback did not stop the timer; otherwise it
    // does nothing.
    KillTimer(nullptr, timer);
    EXPECT_EQ(shownText, KeysHelpText(viewTable, mainTable));
    DestroyWindow(owner);
}
