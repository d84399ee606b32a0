/*
 * Runs a dialog that takes contractors from a CSV file into the contractor dataset. The
 * constructor builds the widgets and asks for the file, whose text becomes lines_. TabelaBtnClick
 * cuts lines_ into columns_, WykonajBtnClick turns columns_ into work_ by the column numbers in
 * choice_, and cxOKBtnClick writes work_ and closes the window. Each stage reads what the one
 * before it left, so the order matters, and the enabling and hiding of widgets leads the operator
 * through it. The event filter adds the keyboard route over the same handlers.
 */
#include "shared/TImpKontrahHO.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"

namespace qz::shared {

using qz::ui::MessageKind;

namespace {

// The text is read as UTF-8 and ends at the first zero byte, because it passes through c_str().
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

void Warn(const std::string& text) { qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", text); }

// The order is shared: caption i, FieldBoxes[i] and choice_[i] all belong to the same contractor
// field, so a change of order here must be made wherever choice_ is read or stored.
const char* const kBoxCaptions[kCsvFieldBoxes] = {"Symbol",       "NIP",         "Nazwa 1",
                                                  "Nazwa 2 cd",   "Kod pocztowy", "Miejscowość",
                                                  "Ulica",        "Nr domu",     "Nr lokalu"};

std::string SeparatorLine() {
    return "Program sprawdza istnienie znaku \";\" \",\" \"|\" \"Tab\" ";
}

QTableWidget* Grid(const char* name) {
    auto* g = new QTableWidget;
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

}  // namespace

TImpKontrahHO::TImpKontrahHO(const CsvImportSetup& setup, QWidget* parent) : QDialog(parent), s_(setup) {
    setObjectName("ImpKontrahHO");
    setWindowTitle(Q("Import KONTRAHENTÓW"));
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    LinesGrid = Grid("cxGrid2Lines");
    ColumnsGrid = Grid("cxGrid2Columns");
    left->addWidget(LinesGrid, 1);
    left->addWidget(ColumnsGrid, 1);
    auto* gridButtons = new QHBoxLayout;
    TabelaBtn = new QPushButton("&Tabela ");
    UsunPozBut = new QPushButton("&Kasuj ");
    // A QDialog lets Enter press an auto-default button. That is switched off because Enter has
    // its own meaning in each grid and box, given in eventFilter.
    for (auto* b : {TabelaBtn, UsunPozBut}) {
        b->setAutoDefault(false);
        gridButtons->addWidget(b);
    }
    gridButtons->addStretch();
    left->addLayout(gridButtons);
    top->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    cxComboBox1 = new QComboBox;
    cxComboBox1->setObjectName("cxComboBox1");
    right->addWidget(new QLabel("Schemat  "));
    right->addWidget(cxComboBox1);
    ColumnGroup = new QGroupBox(Q("Wybór kolumn"));
    auto* g = new QGridLayout(ColumnGroup);
    for (int i = 0; i < kCsvFieldBoxes; ++i) {
        auto* box = new QComboBox;
        // The numbers start at 2 because cxComboBox1 is the scheme box.
        box->setObjectName(QString("cxComboBox%1").arg(i + 2));
        g->addWidget(new QLabel(Q(kBoxCaptions[i])), i, 0);
        g->addWidget(box, i, 1);
        FieldBoxes[std::size_t(i)] = box;
        box->installEventFilter(this);
        // Records the operator's choice: 0 is "Brak", n is column n. Changes made while
        // settingBoxes_ is set are left out, as is the index -1 that a cleared box reports.
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, i](int index) {
            if (!settingBoxes_ && index >= 0) choice_[std::size_t(i)] = index;
        });
    }
    right->addWidget(ColumnGroup);
    WykonajBtn = new QPushButton(Q("&Wykonaj konwersję"));
    WykonajBtn->setAutoDefault(false);
    right->addWidget(WykonajBtn);
    right->addStretch();
    top->addLayout(right, 1);
    root->addLayout(top, 1);

    cxGrid1 = Grid("cxGrid1");
    root->addWidget(cxGrid1, 1);
    auto* nav = new QHBoxLayout;
    NavFirst = new QToolButton;
    NavFirst->setText("|<");
    NavPrior = new QToolButton;
    NavPrior->setText("<");
    NavNext = new QToolButton;
    NavNext->setText(">");
    NavLast = new QToolButton;
    NavLast->setText(">|");
    NavInfo = new QLabel;
    for (auto* b : {NavFirst, NavPrior, NavNext, NavLast}) nav->addWidget(b);
    nav->addWidget(NavInfo);
    nav->addStretch();
    root->addLayout(nav);

    auto* bottom = new QHBoxLayout;
    LabCzekac = new QLabel(Q("Proszę czekać ..."));
    LabCzekac->setVisible(false);
    bottom->addWidget(LabCzekac);
    bottom->addStretch();
    cxOKBtn = new QPushButton(Q("&Eksportuj do kontrahentów"));
    CancelBtn = new QPushButton(Q("&Zakończ  "));
    for (auto* b : {cxOKBtn, CancelBtn}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    connect(TabelaBtn, &QPushButton::clicked, this, &TImpKontrahHO::TabelaBtnClick);
    connect(UsunPozBut, &QPushButton::clicked, this, &TImpKontrahHO::UsunPozButClick);
    connect(WykonajBtn, &QPushButton::clicked, this, &TImpKontrahHO::WykonajBtnClick);
    connect(cxOKBtn, &QPushButton::clicked, this, &TImpKontrahHO::cxOKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from the operator's own choice, also when the same item is
    // chosen again. Code that sets the index must call cxComboBox1CloseUp itself, as ChooseScheme
    // does.
    connect(cxComboBox1, qOverload<int>(&QComboBox::activated), this, &TImpKontrahHO::cxComboBox1CloseUp);
    cxComboBox1->installEventFilter(this);
    for (QTableWidget* grid : {LinesGrid, ColumnsGrid, cxGrid1}) grid->installEventFilter(this);
    // Mouse presses on the cells reach the grid's viewport and not the grid, so the viewport needs
    // the filter as well.
    cxGrid1->viewport()->installEventFilter(this);
    auto navigate = [this](int how) {
        // Set even when the grid is empty: from now on Enter in the result grid does not write,
        // until a mouse press in the grid clears the flag.
        navigatorClicked_ = true;
        const int n = cxGrid1->rowCount();
        if (n == 0) return;
        int row = cxGrid1->currentRow();
        // The steps 0 to 3 are first, previous, next and last, held within the grid. With 5 rows,
        // "next" from row 4 gives min(4, 5) = 4, so the mark stays.
        row = how == 0 ? 0 : how == 1 ? std::max(0, row - 1) : how == 2 ? std::min(n - 1, row + 1) : n - 1;
        cxGrid1->setCurrentCell(row, 0);
        NavInfo->setText(Q(std::to_string(row + 1) + " z " + std::to_string(n)));
    };
    connect(NavFirst, &QToolButton::clicked, this, [navigate] { navigate(0); });
    connect(NavPrior, &QToolButton::clicked, this, [navigate] { navigate(1); });
    connect(NavNext, &QToolButton::clicked, this, [navigate] { navigate(2); });
    connect(NavLast, &QToolButton::clicked, this, [navigate] { navigate(3); });

    // Must come last: it hides and disables widgets built above. The file dialog therefore opens
    // while the window is still being constructed.
    FormCreate();
}

TImpKontrahHO::~TImpKontrahHO() = default;

// --- Creation: the file is read ----------------------------------------------------------

void TImpKontrahHO::FormCreate() {
    qz::ui::FileDialogRequest req;
    req.fileName = "*.CSV";
    req.initialFolder = s_.paramFolder;
    req.filter = "Nazwa pliku|*.csv";
    req.defaultExtension = "csv";
    req.mustExist = true;
    const auto chosen = qz::ui::Dialogs().OpenFile(req);
    // Without a file the object is still complete, and only cancelled_ and the result tell that
    // there is nothing to show.
    if (!chosen) {
        cancelled_ = true;
        setResult(QDialog::Rejected);
        return;
    }
    cxGrid1->setVisible(false);
    cxOKBtn->setVisible(false);
    ColumnGroup->setVisible(false);
    for (auto* b : {NavFirst, NavPrior, NavNext, NavLast}) b->setVisible(false);
    NavInfo->setVisible(false);
    lines_.clear();
    // Binary mode keeps line ends and any end-of-file mark as they are in the file, for the checks
    // below. A file that cannot be opened raises no exception and simply gives no bytes.
    std::ifstream in(*chosen, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Binary content leaves lines_ empty, so the operator gets the "no data" warning below. The
    // two warnings inside do not stop the reading.
    if (!LooksBinary(bytes)) {
        if (const int markLine = EndOfFileMarkLine(bytes)) Warn(EndOfFileMarkText(markLine, *chosen));
        if (const auto cp1250 = Cp1250LinesOfUtf8File(bytes); !cp1250.empty()) Warn(MixedEncodingText(cp1250, *chosen));
        lines_ = ReadCsvLines(bytes);
    }
    // A single line counts as no data too, since a file without line ends arrives as one line. The
    // window goes on with what it has.
    if (lines_.size() <= 1)
        Warn("Brak danych.\r-Brak zapisów w wybranym pliku. \r-Nieprawidłowa struktura pliku-brak znaków końca linii\r"
             " Otwórz plik w Excelu i zapisz jako *.CSV\r-Plik ten jest otwarty np. w Excelu.\r\r"
             " Zamknij wszystkie programy, które\r mogą być związane z wybranym plikiem i\r"
             " spróbuj ponownie zaimportować zapisy z pliku *.CSV.");
    ShowLines();
    LinesGrid->setVisible(true);
    ColumnsGrid->setVisible(false);
    UsunPozBut->setVisible(false);
    WykonajBtn->setEnabled(false);
    cxOKBtn->setEnabled(false);
}

void TImpKontrahHO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events come again whenever the window is shown anew. Cutting a second time would throw
    // away the operator's deletions and column choices.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TImpKontrahHO::FormShow() {
    LinesGrid->setFocus();
    SetBoxesEnabled(false);
    // The cutting starts as soon as the window appears, without waiting for the button.
    TabelaBtnClick();
}

// Esc does not close the window: only "&Zakończ  " does.
void TImpKontrahHO::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The window ends as Rejected on every path through here, a successful write included, so the
// dialog's result does not tell whether contractors were written.
void TImpKontrahHO::CloseCancelled() { QDialog::done(QDialog::Rejected); }

void TImpKontrahHO::ShowLines() {
    // clear() removes the headers together with the cells, so they are set again at each filling.
    LinesGrid->clear();
    LinesGrid->setColumnCount(2);
    LinesGrid->setHorizontalHeaderLabels({" Nr", " Wiersz"});
    LinesGrid->setRowCount(int(lines_.size()));
    for (int i = 0; i < int(lines_.size()); ++i) {
        LinesGrid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        LinesGrid->setItem(i, 1, new QTableWidgetItem(Q(lines_[std::size_t(i)])));
    }
}

void TImpKontrahHO::ShowColumns() {
    ColumnsGrid->clear();
    ColumnsGrid->setColumnCount(kCsvMaxColumns + 1);
    QStringList heads{"ID"};
    for (int i = 1; i <= kCsvMaxColumns; ++i) heads << QString("Kol%1").arg(i);
    ColumnsGrid->setHorizontalHeaderLabels(heads);
    ColumnsGrid->setRowCount(int(columns_.size()));
    for (int r = 0; r < int(columns_.size()); ++r) {
        // The number is the row's present position, so after a deletion the rows below are
        // renumbered.
        ColumnsGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        for (int c = 0; c < kCsvMaxColumns; ++c)
            ColumnsGrid->setItem(r, c + 1, new QTableWidgetItem(Q(columns_[std::size_t(r)][std::size_t(c)])));
    }
}

void TImpKontrahHO::ShowWork() {
    cxGrid1->clear();
    cxGrid1->setColumnCount(9);
    cxGrid1->setHorizontalHeaderLabels(
        {"Symbol", "NIP", "Nazwa", "Nazwa 2 cd", "Kod poczt.", "Miasto", "Ulica", "Nr domu", "Nr lok."});
    cxGrid1->setRowCount(int(work_.size()));
    for (int r = 0; r < int(work_.size()); ++r) {
        const auto& w = work_[std::size_t(r)];
        const std::string cells[] = {w.symbol, w.nip, w.nazwa1, w.nazwa2, w.kodP, w.miasto, w.ulica, w.nrDom, w.nrLok};
        for (int c = 0; c < 9; ++c) cxGrid1->setItem(r, c, new QTableWidgetItem(Q(cells[c])));
    }
    // Says row 1 without asking the grid; WykonajBtnClick then puts the mark on that row.
    NavInfo->setText(work_.empty() ? Q("< Brak danych >") : Q("1 z " + std::to_string(work_.size())));
}

void TImpKontrahHO::Waiting(bool on) {
    LabCzekac->setVisible(on);
    // Override cursors are stacked, so each Waiting(true) needs exactly one Waiting(false). The
    // handlers call it before showing a message, on their error paths too.
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void TImpKontrahHO::SetBoxesEnabled(bool on) {
    for (auto* b : FieldBoxes) b->setEnabled(on);
    WykonajBtn->setEnabled(on);
}

// --- Cutting into columns --------------------------------------------------------------------

void TImpKontrahHO::TabelaBtnClick() {
    // Refilling the boxes makes them report index changes, which must not be taken for the
    // operator's choices. choice_ is reset in one step below.
    settingBoxes_ = true;
    cxComboBox1->clear();
    cxComboBox1->addItems({"Brak wyboru", "Schemat 1", "Schemat 2", "Inne     "});
    cxComboBox1->setCurrentIndex(0);
    for (auto* b : FieldBoxes) {
        b->clear();
        b->addItem("Brak");
        for (int i = 1; i <= kCsvMaxColumns; ++i) b->addItem(QString("Kol. %1").arg(i));
        b->setCurrentIndex(0);
    }
    settingBoxes_ = false;
    scheme_ = 0;
    choice_ = {};
    SetBoxesEnabled(false);
    columns_.clear();
    Warn("Program szuka w pierwszym wierszu znaku oddzielającego pola.\r" + SeparatorLine() +
         "\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\r"
         "W innej sytuacji skontaktuj się z autorem programu w celu \r"
         "aktualizacji programu umożliwiającego wczytywanie plików csv \r"
         "zawierającego inny znak oddzielający pola.");
    Waiting(true);
    const CsvTable table = SplitCsv(lines_, CsvVariant::Plain);
    separator_ = table.separator.sep;
    if (separator_ == 0) {
        // The wait cursor is lifted for the message and put back after it, which keeps the calls
        // paired with the Waiting(false) at the end. The work then continues with whatever rows
        // the split gave.
        Waiting(false);
        Warn("Program nie znalazl znaku oddzielającego pola.\r" + SeparatorLine() +
             "\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\r"
             "W innej sytuacji skontaktuj się z autorem programu w celu\r"
             "aktualizacji programu umożliwiającego wczytywanie plików csv\r"
             "zawierającego inny znak oddzielający pola.");
        Waiting(true);
    }
    for (const auto& row : table.rows) {
        // Every row gets exactly kCsvMaxColumns cells: missing ones stay empty and surplus ones
        // are dropped. ShowColumns relies on this, as it reads the cells without checking the
        // length.
        std::vector<std::string> cols(kCsvMaxColumns);
        for (std::size_t i = 0; i < row.size() && i < cols.size(); ++i) cols[i] = qz::os::LeftChars(row[i], 55);
        columns_.push_back(std::move(cols));
    }
    ShowColumns();
    // From here on rows may be deleted; UsunPozButClick and the focus handling both ask this flag.
    cut_ = true;
    cxGrid1->setVisible(true);
    cxOKBtn->setVisible(true);
    ColumnGroup->setVisible(true);
    for (auto* b : {NavFirst, NavPrior, NavNext, NavLast}) b->setVisible(true);
    NavInfo->setVisible(true);
    UsunPozBut->setVisible(true);
    UsunPozBut->setEnabled(true);
    // The button and the grid of raw lines disappear together, so the operator has no way left to
    // start a second cut.
    TabelaBtn->setVisible(false);
    LinesGrid->setVisible(false);
    ColumnsGrid->setVisible(true);
    ColumnsGrid->setFocus();
    if (!columns_.empty()) ColumnsGrid->setCurrentCell(0, 0);
    Waiting(false);
    Warn("Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
}

void TImpKontrahHO::UsunPozButClick() {
    // The Delete key calls this directly, past the button, so the button's disabled state has to
    // be checked here.
    if (!cut_ || !UsunPozBut->isEnabled()) return;
    if (!columns_.empty()) {
        const int row = std::max(0, ColumnsGrid->currentRow());
        if (qz::ui::Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                                    "Kasowanie wybranej pozycji z tabeli ? \r\rCzy chcesz usunąć ?") &&
            row < int(columns_.size())) {
            columns_.erase(columns_.begin() + row);
            ShowColumns();
            // The mark stays at the same position, now held by the following row, or goes to the
            // new last one: deleting row 4 of rows 0 to 4 gives min(4, 3) = 3.
            if (!columns_.empty()) ColumnsGrid->setCurrentCell(std::min(row, int(columns_.size()) - 1), 0);
        }
    }
    ColumnsGrid->setFocus();
}

// --- Schemes --------------------------------------------------------------------------------

void TImpKontrahHO::cxComboBox1Enter() {
    try {
        // The scheme table is made ready on entry to the box, before a choice in it makes
        // cxComboBox1CloseUp load from it. If that fails, the window closes.
        EnsureCsvSchemeTable(s_.companyFolder);
    } catch (const std::exception& e) {
        Warn(std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + CsvSchemeFile);
        CloseCancelled();
    }
}

void TImpKontrahHO::cxComboBox1CloseUp(int index) {
    scheme_ = index < 0 ? 0 : index;
    // Item 0, "Brak wyboru", locks the column boxes and the conversion button; each of the three
    // schemes unlocks them.
    SetBoxesEnabled(scheme_ >= 1 && scheme_ <= 3);
    CsvColumnChoice c{};
    try {
        c = LoadCsvScheme(s_.companyFolder, scheme_);
    } catch (const std::exception& e) {
        Warn(std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + CsvSchemeFile);
        CloseCancelled();
        // Leaves before the boxes are touched, so they and choice_ still agree.
        return;
    }
    // The loaded scheme is shown with recording switched off and then taken over whole, so choice_
    // is never a mix of two schemes.
    settingBoxes_ = true;
    for (int i = 0; i < kCsvFieldBoxes; ++i) FieldBoxes[std::size_t(i)]->setCurrentIndex(c[std::size_t(i)]);
    settingBoxes_ = false;
    choice_ = c;
}

void TImpKontrahHO::ChooseScheme(int scheme) {
    // Repeats in code what the operator's entry and choice do, in the same order, because setting
    // the index alone loads nothing.
    cxComboBox1Enter();
    cxComboBox1->setCurrentIndex(scheme);
    cxComboBox1CloseUp(scheme);
}

// The box's change signal records the column in choice_. Choosing the column already shown sends
// no signal and needs none.
void TImpKontrahHO::ChooseColumn(int box, int column) { FieldBoxes[std::size_t(box)]->setCurrentIndex(column); }

// --- Conversion and writing -------------------------------------------------------------------

void TImpKontrahHO::WykonajBtnClick() {
    if (scheme_ < 1 || scheme_ > 3) return;
    Waiting(true);
    cxGrid1->setUpdatesEnabled(false);
    // Emptied first, so that after a failed conversion cxOKBtnClick does not write the rows of an
    // earlier one.
    work_.clear();
    try {
        // The column choice is kept for the next import even if the conversion below fails. An
        // error here leaves the window open, while an error of the work table closes it.
        SaveCsvScheme(s_.companyFolder, scheme_, choice_);
    } catch (const std::exception& e) {
        Waiting(false);
        // Every way out must switch the repainting on again, or the grid would stay frozen.
        cxGrid1->setUpdatesEnabled(true);
        Warn(e.what());
        return;
    }
    std::vector<CsvContractorRow> rows;
    for (const auto& cols : columns_) rows.push_back(ConvertCsvRecord(cols, choice_));
    try {
        WriteCsvWorkTable(s_.companyFolder, rows);
        // The rows are read back from the table, so the grid shows, and the export writes, what
        // the table really holds.
        work_ = ReadCsvWorkTable(s_.companyFolder);
    } catch (const std::exception& e) {
        Waiting(false);
        cxGrid1->setUpdatesEnabled(true);
        Warn(std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + CsvWorkFile);
        CloseCancelled();
        return;
    }
    ShowWork();
    cxGrid1->setUpdatesEnabled(true);
    Waiting(false);
    if (work_.empty()) {
        ColumnsGrid->setFocus();
    } else {
        cxOKBtn->setEnabled(true);
        cxGrid1->setFocus();
        cxGrid1->setCurrentCell(0, 0);
        // Rows deleted from columns_ after this do not reach work_ until the conversion is run
        // again.
        UsunPozBut->setEnabled(false);
    }
}

void TImpKontrahHO::ResultGridEnter() {
    // Enter normally exports at once. After browsing with the navigator it does nothing until the
    // operator clicks in the grid.
    if (navigatorClicked_) return;
    cxOKBtnClick();
}

// "&Eksportuj do kontrahentów" always writes; only Enter in the grid after a
// navigator click is held back (ResultGridEnter).
void TImpKontrahHO::cxOKBtnClick() {
    // Nothing happens without converted rows or an open contractor dataset; the window then stays
    // as it is.
    if (work_.empty() || !s_.contractors || !s_.contractors->Active()) return;
    Waiting(true);
    CsvWriteResult r;
    try {
        // The dataset belongs to the caller and is only reached through the setup, so it must
        // outlive the window. An exception ends the import and closes the window as well.
        r = WriteCsvContractors(work_, *s_.contractors, s_.yearFolder, s_.apply);
    } catch (const std::exception& e) {
        Waiting(false);
        Warn(e.what());
        CloseCancelled();
        return;
    }
    Waiting(false);
    Warn(CsvWriteMessage(r));
    CloseCancelled();
}

// --- Keys ----------------------------------------------------------------------------------

bool TImpKontrahHO::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == cxGrid1->viewport() && t == QEvent::MouseButtonPress) navigatorClicked_ = false;
    if (t == QEvent::FocusIn) {
        // Its own list or a box giving the keyboard back is no entry.
        if (watched == cxComboBox1) {
            if (qz::ui::IsFieldEntry(watched, event)) cxComboBox1Enter();
        } else if (watched == LinesGrid || watched == ColumnsGrid) UsunPozBut->setEnabled(cut_);
        else if (watched == cxGrid1) UsunPozBut->setEnabled(false);
    }
    // From here on only key presses are handled. Returning true swallows the key, so the widget
    // never sees it.
    if (t != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == LinesGrid) {
        if (enter) {
            TabelaBtnClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            UsunPozButClick();
            return true;
        }
    } else if (watched == ColumnsGrid) {
        if (enter) {
            // Enter leads on from the columns to the scheme box, and from there through the column
            // boxes to the conversion button.
            cxComboBox1->setFocus();
            return true;
        }
        if (key == Qt::Key_Delete) {
            UsunPozButClick();
            return true;
        }
    } else if (watched == cxGrid1) {
        if (enter) {
            ResultGridEnter();
            return true;
        }
        // Swallowed, because the result rows are not deleted here; deleting is done in the grid of
        // columns.
        if (key == Qt::Key_Delete) return true;
    } else if (auto* box = qobject_cast<QComboBox*>(watched)) {
        const bool alt = k->modifiers() & Qt::AltModifier;
        if (key == Qt::Key_Delete) return true;
        // Tested before the plain arrows, which would otherwise move the focus and never open the
        // list.
        if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            box->showPopup();
            return true;
        }
        if (enter || key == Qt::Key_Up || key == Qt::Key_Down) {
            const bool up = key == Qt::Key_Up;
            if (box == cxComboBox1) {
                // The first column box is enabled only once a scheme is chosen, so until then
                // Enter and Down keep the focus here. Up is swallowed, as there is nothing above.
                if (!up && FieldBoxes[0]->isEnabled()) FieldBoxes[0]->setFocus();
                return true;
            }
            // Enter and Down go to the next box, Up to the previous one. From box 0, Up returns to
            // the scheme box; from the last box, Down goes to the conversion button if it is
            // enabled.
            for (int i = 0; i < kCsvFieldBoxes; ++i) {
                if (FieldBoxes[std::size_t(i)] != box) continue;
                if (up) {
                    (i == 0 ? static_cast<QWidget*>(cxComboBox1) : FieldBoxes[std::size_t(i - 1)])->setFocus();
                } else if (i + 1 < kCsvFieldBoxes) {
                    FieldBoxes[std::size_t(i + 1)]->setFocus();
                } else if (WykonajBtn->isEnabled()) {
                    WykonajBtn->setFocus();
                }
                return true;
            }
        }
        // The boxes offer their lists only: typing changes nothing.
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
    }
    // Keys not claimed above, such as Tab, keep their usual effect.
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::shared
