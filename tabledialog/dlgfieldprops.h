#pragma once
// The field dialog: name, id, type, and a pane per type with that type's length and options. Each pane keeps
// its own copy of the descriptor, so switching the type back and forth keeps what was entered in each pane.
#include "tabledialog/tablesdlg.h"
#include "tables/ktbl_format.h"

#include <cstdint>

class DlgFieldProps : public TablesDlg {
  public:
    // A type pane: a child dialog placed in the field dialog's pane frame.
    class FieldProps : public TablesDlg {
      public:
        FieldProps(DlgFieldProps &owner, const char *templateName, uint32_t type);
        // 44: the pane's copy takes the descriptor's length and options when it is of the pane's type.
        virtual void Start(const KTBL_FieldDesc &d);
        // 45: the pane's values are acceptable.
        virtual bool IsValid();
        // 46: puts the copy into the controls; 47: enables them.
        virtual void Load() = 0;
        virtual void Enabling() {}

        LRESULT InitDialog() override;
        LRESULT Command(int code, int id, HWND control) override;

        KTBL_FieldDesc copy;

      protected:
        DlgFieldProps &owner;
        bool loading = false;
    };
    class TextProps : public FieldProps {
      public:
        explicit TextProps(DlgFieldProps &owner);
        void Start(const KTBL_FieldDesc &d) override;
        bool IsValid() override;
        void Load() override;
        LRESULT Command(int code, int id, HWND control) override;
    };
    class NumberProps : public FieldProps {
      public:
        explicit NumberProps(DlgFieldProps &owner);
        void Start(const KTBL_FieldDesc &d) override;
        void Load() override;
        void Enabling() override;
        LRESULT Command(int code, int id, HWND control) override;
    };
    class BoolProps : public FieldProps {
      public:
        explicit BoolProps(DlgFieldProps &owner);
        void Start(const KTBL_FieldDesc &d) override;
        void Load() override;
        LRESULT Command(int code, int id, HWND control) override;
    };

    // Edits `desc` (148 bytes); with `readOnly` nothing can be changed.
    DlgFieldProps(HINSTANCE instance, KTBL_FieldDesc &desc, bool readOnly);
    ~DlgFieldProps() override;

    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    LRESULT Ok() override;

    bool IsReadOnly() const { return readOnly; }
    // The pane of the selected type, or null.
    FieldProps *CurrentPane();
    // Shows the pane of type button `id` and hides the others.
    void SelectType(int id);
    // Enables OK by the rules.
    void Refresh();

  private:
    KTBL_FieldDesc &desc;
    KTBL_FieldDesc work;
    char name[128];
    uint32_t id = 0;
    bool readOnly;
    int typeControl = 0;
    TextProps textPane;
    NumberProps numberPane;
    BoolProps boolPane;
};
