#pragma once
// The list of an import's rows waiting in the company folder (the bank, exchange
// difference and cash lines, the converted VAT invoices): the operator reads a new
// file into it, ticks rows, deletes ticked rows and imports the ticked ones. The
// lists differ only in their profile: captions, the table, and the steps of
// reading the rows, ticking and deleting them in their table, reading a file and
// the import.
#include <QDialog>
#include <QList>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"

class QCheckBox;
class QKeyEvent;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace qz::imports {

struct ImportListRow {
    int id = 0;
    bool ticked = false;
    QList<QStandardItem*> cells;  // after the ID and the tick
};

struct ListWindowProfile {
    const char* objectName = "";
    const char* title = "";
    const char* shownTitle = nullptr;  // the title on show between the program's name and the year, when given
    const char* postCaption = "";
    const char* readCaption = "";
    const char* allCaption = "";
    std::vector<std::string> headers;  // the ID, the tick and the row's cells
    qz::db::TableDef table;            // created in the company folder when missing
    std::string readFailureNote;       // follows the error of a list that cannot be read
    int emptiedResult = QDialog::Accepted;  // the window's result when an import empties the list
    bool newestLast = false;                 // a reading adds its rows at the end: the last row is current
    bool escapeCloses = true;
    bool tickColumnDoubleClick = true;  // a double click on the tick column imports (else it only ticks)
    int width = 1100, height = 600;

    // The list's rows in ID order (the window's owner keeps its own copy); throws on failure.
    std::function<std::vector<ImportListRow>()> load;
    // Ticks (1) or unticks (0) the row, or every row when the id is 0; deletes
    // rows. Both throw on failure.
    std::function<void(int id, int wyb)> tick;
    std::function<void(const std::vector<int>& ids)> remove;
    // Reads a file into the list.
    std::function<void()> readFile;
    // Imports the ticked rows (taking them from the list); false when it could not begin.
    std::function<bool()> importTicked;
};

class ImportListWindow : public QDialog {
    Q_OBJECT
public:
    // The list's table could not be created.
    bool Failed() const { return failed_; }

    QTableView* Grid() const { return grid_; }
    QPushButton* PostButton() const { return postBtn_; }
    QPushButton* ReadButton() const { return readBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QPushButton* TickButton() const { return tickBtn_; }
    QPushButton* CloseButton() const { return closeBtn_; }
    QCheckBox* AllBox() const { return allBox_; }

public slots:
    void ReadClick();
    void PostClick();
    void OdznaczBtnClick();  // "&Odznacz <spacja>"
    void DeleteClick();      // "&Kasuj "
    void AllClick(bool checked);

protected:
    ImportListWindow(ListWindowProfile profile, QWidget* parent);
    // Reads the rows the first time; called by the subclass's constructor.
    void Start();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    const std::string folder_;

private:
    void Reload();
    void MoveTo(int row);
    // Imports the ticked rows; true when the list is empty afterwards.
    bool Post();

    const ListWindowProfile profile_;
    bool failed_ = false;
    std::vector<int> ids_;
    std::vector<bool> ticks_;
    QTableView* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPushButton* postBtn_ = nullptr;
    QPushButton* readBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* tickBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QCheckBox* allBox_ = nullptr;
};

}  // namespace qz::imports
