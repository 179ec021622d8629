#pragma once
// The table structure sheet: a Data page (the table file name and the fields) and an Indexes page (the index
// file name and the indexes). Both pages edit working copies; EditStructParams receives the result only when
// the sheet ends with OK.
#include "platform/vtwc/icon.h"
#include "platform/vtwc/propsheet.h"
#include "platform/vtwc/propsheetpage.h"
#include "tabledialog/fieldlist.h"
#include "tabledialog/indexlist.h"
#include "tabledialog/itemlist.h"
#include "tables/structure_dialog.h"

#include <memory>
#include <vector>

class TableProps : public PropSheet {
  public:
    // A page of the sheet: a page-valid flag, the page's list, and the enabling rules of its buttons.
    class Page : public PropSheetPage, protected ItemList::Texts {
      public:
        Page(TableProps &props, const char *templateName);
        ~Page() override;
        bool IsValid() const { return valid; }
        ItemList *List() { return list.get(); }

        LRESULT Notify(NMHDR *header) override;
        // Enables the controls by the rules and recomputes the page's validity.
        virtual void Refresh() = 0;
        // The row activated by double click or Enter: the page's edit command.
        virtual void EditSelected() = 0;

      protected:
        void MakeList(const std::vector<const char *> &columns, const std::vector<int> &widths);
        // Enables the list buttons: edit with one row, the others only when the sheet is editable.
        void EnableListButtons(int rowCount);
        // Moves the focus away from a control that just became disabled (the focused one, or `focused`, which had
        // the focus before, when disabling it left none): to Edit when a row is selected, else to Add.
        void KeepFocus(HWND focused = nullptr);
        void ShowError(const char *text);
        TableProps &props;
        bool valid = false;
        std::unique_ptr<ItemList> list;
    };
    class DataProps;
    class IndexesPage;

    TableProps(HINSTANCE instance, EditStructParams &params, bool editable);
    ~TableProps() override;

    // Shows the sheet modally, owned by params.owner; true when confirmed. Raises DebugException for a new table
    // asked for read-only.
    static bool Show(EditStructParams &params, bool editable);

    LRESULT Command(int code, int id, HWND control) override;
    LRESULT Ok() override;
    void Initialized() override;

    // Enables the sheet's OK while both pages are valid.
    void UpdateOk();
    bool IsReadOnly() const { return readOnly; }
    const string &FileName() const { return fileName; }
    // The table file name the Data page shows; the Indexes page's default index file name follows it.
    void SetFileName(const char *name);
    FieldList &Fields() { return fields; }
    const CreateTableParams *Initial() const { return params.initial; }
    DataProps &Data() { return *data; }
    IndexesPage &Indexes() { return *indexes; }
    bool WarningShown() const { return warningShown; }

  private:
    EditStructParams &params;
    bool readOnly;
    string fileName;
    FieldList fields;
    bool warningShown = false;
    Icon smallIcon, largeIcon;
    std::unique_ptr<DataProps> data;
    std::unique_ptr<IndexesPage> indexes;
};

class TableProps::DataProps : public TableProps::Page {
  public:
    explicit DataProps(TableProps &props);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    void Refresh() override;
    void EditSelected() override;
    // The page's validity from the working lists (also before the page's window exists).
    bool ComputeValid() const;
    void Results(EditStructParams &params) const;

    void AddField();
    void EditField();
    void DeleteFields();
    void MoveFields(bool up);
    void Browse();

  private:
    string ItemText(void *object, int column) override;
    // Runs the field dialog on `d` until it is stored or cancelled; the stored position or -1.
    int RunFieldDialog(KTBL_FieldDesc &d, const KTBL_FieldDesc *edited);
    void Fill(const std::vector<int> &selection);
    void FieldsChanged();
};

class TableProps::IndexesPage : public TableProps::Page {
  public:
    explicit IndexesPage(TableProps &props);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    void Refresh() override;
    void EditSelected() override;
    bool ComputeValid() const { return model.IsValid(); }
    // The Data page changed the fields: check every index, warn once.
    void Recheck();
    // A working field is about to leave the list.
    void Forget(const KTBL_FieldDesc *field) { model.Forget(field); }
    void Results(EditStructParams &params) const;
    const IndexList &Model() const { return model; }

    void AddIndex();
    void EditIndex();
    void DeleteIndexes();
    void MoveIndexes(bool up);
    void Browse();
    // Converts the index file name and shows the result.
    void ConvertName(const char *name, bool relative);
    // The table file was renamed: a default index file name follows it.
    void TableRenamed(const char *oldTable, const char *newTable);

  private:
    string ItemText(void *object, int column) override;
    void Fill(const std::vector<int> &selection);
    void ShowName();
    IndexList model;
    bool warningShown = false;
    bool showingName = false;
};
