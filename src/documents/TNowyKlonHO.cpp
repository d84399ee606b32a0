/*
 * Lists the cloned documents over the entries of the current one, and deletes a clone or turns it
 * into a new document. The record cursor of cdsKlonNotyRejT decides which clone is current:
 * selecting a row moves that cursor, and SyncGrid brings the grid back to it after a delete or a
 * wheel turn. Both commands work on the data module, not on the grid's selection, so cursor and
 * grid must agree before either runs. NewDocumentFromClone asks for confirmation through a
 * callback that opens TONowyH, and its outcome decides whether the list closes.
 */
#include "documents/TNowyKlonHO.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

using qz::core::Ctx;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* ShownValue(const std::string& text, QWidget* parent) {
    // The editors show the values only: what is typed there is never read back.
    auto* e = new QLineEdit(Q(text), parent);
    return e;
}

}  // namespace

// --- TONowyH -------------------------------------------------------------------------------

TONowyH::TONowyH(QWidget* parent) : QDialog(parent) {
    setObjectName("ONowyH");
    setWindowTitle("Nowy dowód - kopiowanie z bieżącego klonu");
    auto& c = Ctx();
    auto* root = new QVBoxLayout(this);
    LabGrupa = new QLabel(Q(CloneGroupTitle(c.DocumentGroupCode, c.CompanyVatPayer, c.CurrentYear)), this);
    LabGrupa->setObjectName("LabGrupa");
    root->addWidget(LabGrupa);
    auto* form = new QFormLayout;
    edtKlon = ShownValue(c.LinkedDocumentNumber, this);
    edtNowy = ShownValue(c.CurrentDocumentNumber, this);
    edtData = ShownValue(c.DocumentDate, this);
    form->addRow("   Klonowany dowód ", edtKlon);
    form->addRow("             Nowy dowód ", edtNowy);
    form->addRow("             Data dowodu", edtData);
    root->addLayout(form);
    cbKopiujKwoty = new QCheckBox(" &Kopiuj kwoty", this);
    cbKopiujKwoty->setChecked(true);
    root->addWidget(cbKopiujKwoty);
    auto* buttons = new QHBoxLayout;
    BtnDodaj = new QPushButton("&Dodaj dowód", this);
    BtnDodaj->setToolTip("Zapis pozycji dowodu/zmian");
    BtnAnuluj = new QPushButton("&Anuluj", this);
    BtnAnuluj->setToolTip("Zakończenie procedury ");
    buttons->addWidget(BtnDodaj);
    buttons->addWidget(BtnAnuluj);
    root->addLayout(buttons);
    connect(BtnDodaj, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

// OK, Anuluj and Escape all end here, so the check box and DialogConfirmed are recorded whichever
// way the dialog closes. Both are set before QDialog::done, which announces the result: whoever
// reacts to the closing already finds them up to date.
void TONowyH::done(int result) {
    copyAmounts_ = cbKopiujKwoty->isChecked();
    Ctx().DialogConfirmed = result == QDialog::Accepted;
    QDialog::done(result);
}

// --- TNowyKlonHO ----------------------------------------------------------------------------

TNowyKlonHO::TNowyKlonHO(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("NowyKlonHO");
    setWindowTitle("Lista sklonowanych dokumentów");
    auto* root = new QVBoxLayout(this);

    gridMaster = new QTableView(this);
    gridMaster->setObjectName("cxGridMaster");
    gridMaster->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridMaster->setSelectionMode(QAbstractItemView::SingleSelection);
    gridMaster->setEditTriggers(QAbstractItemView::NoEditTriggers);
    masterModel_ = std::make_unique<qz::data::DataSetModel>(&dm_.cdsKlonNotyRejT);
    masterModel_->SetColumns({"NRLPDATA", "DOWOD", "DATAD", "MCREJ", "SUMAD", "DSYMBOLKL", "DFAKTZ", "DATAR", "TEKST",
                              "SUMNETTO", "SUMVAT", "SUMBRUTTO"});
    // Only the first pair spells out its type; the braced ones after it take theirs from it. MCREJ
    // is shown as a column but gets no caption here.
    for (auto [f, caption] : {std::pair{"NRLPDATA", "Nr rek."}, {"DOWOD", "Dowód"}, {"DATAD", "Data ks."},
                              {"SUMAD", "Suma dow."}, {"DSYMBOLKL", "Kontrahent"}, {"DFAKTZ", "Faktura/Nota"},
                              {"DATAR", "Data rej."}, {"TEKST", "Tekst nagłówka"}, {"SUMNETTO", "NETTO"},
                              {"SUMVAT", "VAT"}, {"SUMBRUTTO", "BRUTTO"}})
        masterModel_->SetCaption(f, caption);
    gridMaster->setModel(masterModel_.get());
    root->addWidget(gridMaster, 2);

    // The entries of each clone are the cloned document's entries as they stand
    // now: a clone added, or a cloned document edited, since the year opened shows
    // its current entries.
    if (dm_.cdsKlonNotyRejT.Active()) qz::core::TakeCloneEntries(dm_);
    gridDetail = new QTableView(this);
    gridDetail->setObjectName("gvGridDetail");
    gridDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailModel_ = std::make_unique<qz::data::DataSetModel>(&dm_.cdsKlonNotyT);
    detailModel_->SetColumns({"LP", "KONTO1", "KONTO2", "KWOTA", "DOWOD", "DATA", "OPIS"});
    for (auto [f, caption] : {std::pair{"LP", "Lp"}, {"KONTO1", " Wn"}, {"KONTO2", " Ma"}, {"KWOTA", " Kwota"},
                              {"DOWOD", " Dowód"}, {"DATA", "Data"}, {"OPIS", " Opis"}})
        detailModel_->SetCaption(f, caption);
    gridDetail->setModel(detailModel_.get());
    root->addWidget(gridDetail, 1);

    auto* buttons = new QHBoxLayout;
    cxOKBtn = new QPushButton("&Dodaj Nowy Dowod", this);
    cxOKBtn->setToolTip("Dodaj nowy dowód - kopiuj dane z bieżącego klonu");
    UsunPozBut = new QPushButton("&Kasuj klon", this);
    UsunPozBut->setToolTip("Usuń pozycję z listy");
    OdznaczBtn = new QPushButton("&Odznacz <spacja>", this);
    OdznaczBtn->setToolTip("Zaznacz/Odznacz pozycję do importu ");
    CancelBtn = new QPushButton("&Zakończ  ", this);
    for (QPushButton* b : {cxOKBtn, UsunPozBut, OdznaczBtn, CancelBtn}) {
        // A push button in a dialog is auto-default unless told otherwise, and Enter would then
        // press one of these. Enter belongs to the grids, where eventFilter gives it a meaning of
        // its own.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(cxOKBtn, &QPushButton::clicked, this, &TNowyKlonHO::cxOKBtnClick);
    connect(UsunPozBut, &QPushButton::clicked, this, &TNowyKlonHO::UsunPozButClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(gridMaster, &QTableView::doubleClicked, this, &TNowyKlonHO::cxOKBtnClick);
    // setModel gives the view a new selection model, so this connection has to come after it; a
    // model set later would leave the handler on the old one. Grid rows count from 0 and records
    // from 1: row 4 selects record 5.
    connect(gridMaster->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid() || !dm_.cdsKlonNotyRejT.Active()) return;
                dm_.cdsKlonNotyRejT.SetRecNo(current.row() + 1);
            });
    gridMaster->installEventFilter(this);
    // Wheel events arrive at the viewport and key events at the view itself, so the list needs the
    // filter on both.
    gridMaster->viewport()->installEventFilter(this);
    gridDetail->installEventFilter(this);
}

// The models are members and are destroyed before the QDialog base deletes its child views.
// Detaching them first keeps the views from standing on a model that is going away.
TNowyKlonHO::~TNowyKlonHO() {
    gridMaster->setModel(nullptr);
    gridDetail->setModel(nullptr);
}

// A closed dataset counts as empty, and is tested first so that IsEmpty is asked of an open one
// only.
bool TNowyKlonHO::Empty() const {
    return !dm_.cdsKlonNotyRejT.Active() || dm_.cdsKlonNotyRejT.IsEmpty();
}

void TNowyKlonHO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window can be shown again, for instance after being minimized. FormShow sets shown_, so a
    // later show leaves the focus and the selected row alone.
    if (!shown_) FormShow();
}

void TNowyKlonHO::FormShow() {
    shown_ = true;
    SyncGrid();
    ButtonsForContents();
}

void TNowyKlonHO::ButtonsForContents() {
    const bool empty = Empty();
    cxOKBtn->setEnabled(!empty);
    UsunPozBut->setEnabled(!empty);
    // With no clone left the two command buttons are disabled, and one of them may have held the
    // keyboard; the focus goes to the button that still works.
    if (empty) CancelBtn->setFocus();
    else gridMaster->setFocus();
}

void TNowyKlonHO::SyncGrid() {
    if (Empty()) return;
    // Setting the current index fires currentRowChanged at once. The flag makes that handler
    // return, so the position just read from the dataset is not written back into it. RecNo 3
    // becomes row 2.
    syncing_ = true;
    gridMaster->setCurrentIndex(masterModel_->index(dm_.cdsKlonNotyRejT.RecNo() - 1, 0));
    syncing_ = false;
}

void TNowyKlonHO::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The columns fit the width only while the window is maximized.
    gridMaster->horizontalHeader()->setSectionResizeMode(isMaximized() ? QHeaderView::Stretch
                                                                       : QHeaderView::Interactive);
}

void TNowyKlonHO::UsunPozButClick() {
    if (Empty()) return;
    if (DeleteCurrentClone(dm_)) SyncGrid();
    // Runs whether or not a clone was deleted: after the last one goes, the commands are switched
    // off, otherwise the list gets the keyboard back.
    ButtonsForContents();
}

void TNowyKlonHO::cxOKBtnClick() {
    // Enter and a double click come here without passing through the button, so its disabled state
    // does not stop them and the check is repeated.
    if (Empty()) {
        cxOKBtn->setEnabled(false);
        UsunPozBut->setEnabled(false);
        return;
    }
    // The dialog is created inside the callback, so it shows the working context as it stands when
    // the confirmation is asked for. Its result and check box are read before it goes out of
    // scope.
    outcome_ = NewDocumentFromClone(dm_, Ctx(), [this] {
        TONowyH dialog(this);
        qz::ui::Dialogs().RunModal(dialog);
        return CloneConfirmation{dialog.result() == QDialog::Accepted, dialog.CopyAmounts()};
    });
    // outcome_ is stored before accept, so LastOutcome tells the caller why the list closed. After
    // other outcomes the list stays open for another choice.
    if (outcome_ == CloneOutcome::Made || outcome_ == CloneOutcome::Refused) accept();
    else gridMaster->setFocus();
}

// Returning true ends the event here: the view does not act on the key or scroll by itself. Other
// events go on to the base class.
bool TNowyKlonHO::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        if (watched == gridMaster) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert ||
                (key == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier))) {
                cxOKBtnClick();
                return true;
            }
            if (key == Qt::Key_Delete) {
                UsunPozButClick();
                return true;
            }
        } else if (watched == gridDetail && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            gridMaster->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::Wheel && watched == gridMaster->viewport() && !Empty()) {
        // The wheel moves the clone cursor one row.
        const auto* w = static_cast<QWheelEvent*>(event);
        // One event is one row, whatever its delta: -120 and -240 both move to the next record.
        // The dataset moves first and the grid follows it.
        dm_.cdsKlonNotyRejT.MoveBy(w->angleDelta().y() < 0 ? 1 : -1);
        SyncGrid();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::documents
