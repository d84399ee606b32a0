/*
 * Shows the companies of the list in a grid and turns the chosen row into the working context of
 * the program. The constructor builds the widgets and ends in FormCreate, which checks the layout,
 * reads the list into rows_ and fills the grid so that grid row i is rows_[i]. Button, double
 * click and Enter all run through cxButton1Click to accept, and each way of closing passes through
 * done, where FormClose writes the context and calls Closed before the dialog ends. The Picker
 * functions hold the steps that need no form.
 */
#include "shared/CompanyPicker.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/DialogPort.h"

namespace qz::shared {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The name must match the stored key in letter case here; a field the row lacks reads as empty
// text.
std::string Field(const CompanyRow& r, const char* name) {
    auto it = r.find(name);
    return it == r.end() ? std::string() : it->second;
}
std::string SystemFolder(const PickerContext& c) { return qz::os::JoinPath(c.RootFolder, c.SystemFolderName); }
}  // namespace

void PickerCreate(const PickerProfile& p, PickerContext& c) {
    // The layout check has to run before the list is read, or the grid would show the rows of the
    // table about to be replaced.
    CheckCompanyListLayout(*p.list, SystemFolder(c), c.CompanyListFieldCount);
    // The symbol is kept before any choice is made, so that PickerChoose can tell a change of
    // company from choosing the same one again.
    c.PreviousCompanySymbol = c.CurrentCompanySymbol;
}

bool PickerCanChoose(const CompanyRow& row) {
    const std::string folder = Field(row, "FOLDER");
    if (IsValidCompanyFolder(folder)) return true;
    ReportInvalidCompanyFolder(folder);
    return false;
}

// Expects a row whose FOLDER has passed IsValidCompanyFolder, because the symbol goes straight
// into a path. For symbol "ABC", year "2024" and suffix ".MRQ", the folders ABC/2024.MRQ and
// ABC/WSPOLNY are made below the root.
void PickerChoose(const CompanyRow& row, PickerContext& c) {
    const std::string symbol = Field(row, "FOLDER");
    c.CurrentCompanySymbol = symbol;
    c.CompanyCaption = symbol + " - " + Field(row, "NAZWASKR");
    c.CompanyDataPath = qz::os::JoinPath(c.RootFolder, symbol);
    // The company folder itself belongs to the company's registration; it is made
    // here too when missing, so the year folder below it can always be created.
    if (c.MakeYearFolder && !c.CurrentYearText.empty())
        qz::os::MakeFolders(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText + c.YearFolderSuffix));
    qz::os::MakeFolders(qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY"));
    // Choosing the same company again leaves PreparedYear alone, so the year prepared for it still
    // counts; another company sets it back to 0.
    if (c.PreviousCompanySymbol != c.CurrentCompanySymbol) {
        c.PreparedYear = 0;
        c.OpenedCompanySymbol = symbol;
        c.CompanyCaption = symbol + " - " + Field(row, "NAZWASKR");
    }
}

// The profile is kept by reference, and through it the list profile by pointer, so both must
// outlive the dialog. The context is the dialog's own copy.
CompanyPicker::CompanyPicker(const PickerProfile& profile, PickerContext context, QWidget* parent)
    : QDialog(parent), p_(profile), c_(std::move(context)) {
    setWindowTitle("Dostępne Firmy");
    auto* layout = new QVBoxLayout(this);
    LayFirmy = new QGroupBox("Lista obsługiwanych firm", this);
    auto* gl = new QVBoxLayout(LayFirmy);
    LayFirmyButton0 = new QPushButton("?", LayFirmy);
    LayFirmyButton0->setObjectName("LayFirmyButton0");
    // Without focus of its own, the help button leaves the keyboard with the list when clicked.
    LayFirmyButton0->setFocusPolicy(Qt::NoFocus);
    gl->addWidget(LayFirmyButton0, 0, Qt::AlignRight);
    GroupByBox = new QLabel("Przeciągnij tutaj nagłówek kolumny, aby grupować według tej kolumny", LayFirmy);
    GroupByBox->setObjectName("GroupByBox");
    gl->addWidget(GroupByBox);
    gvUzytkow = new QTableWidget(0, 8, LayFirmy);
    gvUzytkow->setObjectName("gvUzytkow");
    // The eight captions stand in the same order as the field names in FormCreate; a column
    // changed in one place must be changed in the other.
    gvUzytkow->setHorizontalHeaderLabels({"Folder", Q(p_.shortNameCaption), "NIP", "Miasto", "Kod", "Ulica", "Dom", "Lok"});
    gvUzytkow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gvUzytkow->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvUzytkow->setSelectionMode(QAbstractItemView::SingleSelection);
    gvUzytkow->verticalHeader()->hide();
    // Two filters are needed because key presses arrive at the table, while wheel events arrive at
    // its viewport.
    gvUzytkow->installEventFilter(this);
    gvUzytkow->viewport()->installEventFilter(this);
    gl->addWidget(gvUzytkow);
    NavigatorInfo = new QLabel(LayFirmy);
    NavigatorInfo->setObjectName("NavigatorInfo");
    gl->addWidget(NavigatorInfo);
    layout->addWidget(LayFirmy);
    auto* buttons = new QHBoxLayout;
    cxButton1 = new QPushButton("&Wybierz", this);
    cxButton1->setObjectName("cxButton1");
    CancelBtn = new QPushButton("&Anuluj ", this);
    CancelBtn->setObjectName("CancelBtn");
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one
    // of them. Turned off, Enter in the list is handled by eventFilter alone.
    cxButton1->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(cxButton1);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel2 = new QLabel(StatusBar);
    StatusPanel2->setObjectName("StatusPanel2");
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusPanel2, 1);
    layout->addWidget(StatusBar);
    connect(cxButton1, &QPushButton::clicked, this, &CompanyPicker::cxButton1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LayFirmyButton0, &QPushButton::clicked, this, &CompanyPicker::LayFirmyButton0Click);
    connect(gvUzytkow, &QTableWidget::currentCellChanged, this, [this] { dsUzytkowTDataChange(); });
    connect(gvUzytkow, &QTableWidget::cellDoubleClicked, this, [this] { gvUzytkowDblClick(); });
    // This runs last because it fills the widgets made above and relies on the connections to
    // follow the current row.
    FormCreate();
}

void CompanyPicker::FormCreate() {
    PickerContext& c = c_;
    PickerCreate(p_, c);
    rows_ = ReadCompanyList(*p_.list, SystemFolder(c));
    // The rows must exist before the items are set, since setItem drops cells outside the table.
    // The table then owns the items.
    gvUzytkow->setRowCount(static_cast<int>(rows_.size()));
    const char* fields[] = {"FOLDER", "NAZWASKR", "NIP", "MIASTO", "KOD", "ULICA", "NRDOM", "NRLOK"};
    for (std::size_t i = 0; i < rows_.size(); ++i)
        for (int col = 0; col < 8; ++col)
            gvUzytkow->setItem(static_cast<int>(i), col, new QTableWidgetItem(Q(Field(rows_[i], fields[col]))));
    if (!rows_.empty()) {
        // The first row is made current as a fallback, because FocusCompany changes nothing when
        // the current symbol is not in the list.
        gvUzytkow->setCurrentCell(0, 1);
        FocusCompany(c.CurrentCompanySymbol);
    }
    // Called directly as well, because an empty list changes no current cell and the signal would
    // never bring up "< Brak danych >".
    dsUzytkowTDataChange();
    // Every column as wide as its caption and values; the short name takes the rest.
    qz::ui::FitColumns(gvUzytkow, 1);
    setWindowTitle(Q(c.ProgramTitle + "  " + "Wybór użytkownika"));
    if (c.CompanyPickAtStart) CancelBtn->setText("&Zakończ");
}

// Gives -1 when no row is current, so callers must test the result before using it as an index
// into rows_.
int CompanyPicker::FocusedRow() const {
    const int r = gvUzytkow->currentRow();
    return (r >= 0 && r < static_cast<int>(rows_.size())) ? r : -1;
}

void CompanyPicker::FocusCompany(const std::string& folder) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (Field(rows_[i], "FOLDER") == folder) gvUzytkow->setCurrentCell(static_cast<int>(i), 1);
}

void CompanyPicker::FormShow() {
    // Typing in the list searches the short names: the search runs in the current column.
    if (FocusedRow() >= 0) gvUzytkow->setCurrentCell(FocusedRow(), 1);
    GroupByBox->setVisible(rows_.size() >= 20);
    gvUzytkow->setFocus();
}

void CompanyPicker::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they must not move the column or the focus again.
    if (!e->spontaneous()) FormShow();
}

void CompanyPicker::dsUzytkowTDataChange() {
    const int r = FocusedRow();
    NavigatorInfo->setText(rows_.empty() ? "< Brak danych >"
                                         : QString("%1 z %2").arg(r + 1).arg(static_cast<int>(rows_.size())));
    if (r < 0) {
        StatusPanel1->clear();
        StatusPanel2->clear();
        return;
    }
    StatusPanel1->setText(Q(Field(rows_[static_cast<std::size_t>(r)], "NIP")));
    StatusPanel2->setText(Q(" " + Field(rows_[static_cast<std::size_t>(r)], "NAZWASKR")));
}

void CompanyPicker::cxButton1Click() {
    const int r = FocusedRow();
    if (r < 0) return;
    // A refused company leaves the dialog open after its message, so another one can be picked.
    if (!PickerCanChoose(rows_[static_cast<std::size_t>(r)])) return;
    accept();
}

void CompanyPicker::gvUzytkowDblClick() { cxButton1Click(); }

void CompanyPicker::gvUzytkowMouseWheelDown() {
    const int r = FocusedRow();
    // Stops at the last row: with three rows, row 2 gives 3 < 3 and nothing moves. The column is
    // kept so that typing goes on searching the same one.
    if (r + 1 < static_cast<int>(rows_.size())) gvUzytkow->setCurrentCell(r + 1, gvUzytkow->currentColumn());
}

void CompanyPicker::gvUzytkowMouseWheelUp() {
    const int r = FocusedRow();
    if (r > 0) gvUzytkow->setCurrentCell(r - 1, gvUzytkow->currentColumn());
}

void CompanyPicker::LayFirmyButton0Click() {
    qz::os::OpenUrl(p_.helpUrl);
    gvUzytkow->setFocus();
}

void CompanyPicker::FormClose(int result) {
    PickerContext& c = c_;
    // Set on cancel too, so the caller sees false; the company fields then keep the values they
    // had.
    c.DialogConfirmed = result == QDialog::Accepted;
    const int r = FocusedRow();
    if (c.DialogConfirmed && r >= 0) PickerChoose(rows_[static_cast<std::size_t>(r)], c);
    Closed();
}

void CompanyPicker::done(int r) {
    // A company whose folder name cannot be used is never opened, whichever way OK came.
    if (r == QDialog::Accepted && (FocusedRow() < 0 || !IsValidCompanyFolder(
                                                           Field(rows_[static_cast<std::size_t>(FocusedRow())], "FOLDER"))))
        r = QDialog::Rejected;
    // The context is written and Closed called before QDialog::done, so it is complete by the time
    // exec returns or the finished signal is sent. A refused OK arrives here as Rejected and
    // chooses nothing.
    FormClose(r);
    QDialog::done(r);
}

bool CompanyPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gvUzytkow->viewport() && event->type() == QEvent::Wheel) {
        if (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0) gvUzytkowMouseWheelDown();
        else gvUzytkowMouseWheelUp();
        // Returning true consumes the event, so the wheel moves the current row by one and does
        // not also scroll the grid.
        return true;
    }
    if (watched == gvUzytkow && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            cxButton1Click();
            return true;
        }
        if (k->key() == Qt::Key_F1) {
            LayFirmyButton0Click();
            return true;
        }
    }
    // Other keys go on to the table, whose own keyboard search uses them.
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::shared
