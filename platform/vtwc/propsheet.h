#pragma once
// A modal property sheet of the common controls (version 6). The sheet's frame window is made by the system;
// the object subclasses it as soon as it exists, so a derived sheet sees its commands (OK, its own command ids)
// before the system does. Pages are PropSheet::Page objects that the caller keeps; the sheet does not own them.
#include "platform/vtwc/dsubclassdialog.h"

#include <windows.h>

#include <prsht.h>
#include <string>
#include <vector>

class PropSheet : public DSubclassDialog {
  public:
    // What the sheet asks of a page.
    class Page {
      public:
        virtual ~Page();
        // Fills the system's page record (dwSize and the page's own fields).
        virtual void Describe(PROPSHEETPAGEA &record) = 0;
        // The page's window, null before the sheet creates it.
        virtual HWND PageWindow() const = 0;
        PropSheet *Sheet() const { return sheet; }

      private:
        friend class PropSheet;
        PropSheet *sheet = nullptr;
    };

    PropSheet(HINSTANCE instance, const char *caption);
    ~PropSheet() override;

    // Appends a page (kept by the caller, alive while the sheet runs).
    void AddPage(Page *page);
    int PageCount() const { return static_cast<int>(pages.size()); }
    Page *PageAt(int index) const { return pages[index]; }

    // 36: runs the sheet modally: IDOK when it was closed with OK, IDCANCEL otherwise, -1 when it could not be
    // shown. An exception stored by a page's handlers is rethrown after the sheet ends.
    virtual INT_PTR Execute(HWND owner);
    // 37: the sheet's frame exists and is subclassed; its pages are not created yet (except the first).
    virtual void Initialized();
    // 38: the sheet's OK command. The library's handling lets the system apply the pages and close the sheet,
    // unless the OK button is disabled.
    virtual LRESULT Ok();

    // IDOK goes to Ok; everything else to the system.
    LRESULT Command(int code, int id, HWND control) override;

    // The OK button of the sheet's frame.
    HWND OkButton() const;
    // The active page, or null.
    Page *ActivePage() const;
    // Closes the sheet as Cancel does (posted, so it is safe inside a handler).
    void Abort();
    const char *Caption() const { return caption.c_str(); }
    HINSTANCE Instance() const { return instance; }

  private:
    static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);
    HINSTANCE instance;
    std::string caption;
    std::vector<Page *> pages;
    bool closedWithOk = false;
};
