/*
 * Drives two grids and three combo boxes over one TemplateBook: the upper grid picks a template,
 * the lower one its lines, and the boxes change the current line. A row picked in a grid moves the
 * book's record, and SyncGrids carries the book's position back to the grids, with syncing_
 * keeping the two directions from calling each other. Focus decides the mode: the event filter
 * calls EnterLines or EnterList when a grid gains it. The chosen number and the confirmation
 * travel through the working context, and done is the common exit that fills the document, applies
 * the book and closes it.
 */
#include "documents/TOSzablH.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "documents/DocumentRules.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Value.h"
#include "platform/os/Paths.h"
#include "shared/InputLineDialog.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* HelpTopic = "szablony.html";
constexpr const char* SettlementNote =
    "W miejsce Konta Syntetycznego z szablonu, program w dowodzie wstawia Konto Analityczne Kontrahenta.       "
    "         Jeżeli NIE, sprawdź dane adresowe Kontrahenta  ( Ustawienia księgowe ) lub księguj na Koncie "
    "Syntetycznym.  Istnieje możliwość tworzenia indywidualnych szablonów z Kontami Analitycznymi.";

// Whole rows, one at a time and read-only: the grid's current row stands for the book's current
// record, and values change through the combo boxes instead of in the cells.
QTableView* Grid(QWidget* parent) {
    auto* g = new QTableView(parent);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

// Insert counts as well as Edit, so a line just added but not yet posted is also posted before the
// mode changes or the dialog closes.
bool Editing(const qz::data::ClientDataSet& ds) {
    return ds.State() == qz::data::DataSetState::Edit || ds.State() == qz::data::DataSetState::Insert;
}

// Qt reports the main Enter key and the keypad one as two different keys.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// The book has to be open before the models are built on its data sets, and the models set before
// the selection signals are connected.
TOSzablH::TOSzablH(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("OSzablH");
    setWindowTitle("Szablony");
    auto& c = Ctx();
    // Copied once, so a later change of the context flag cannot switch the dialog's behaviour
    // while it is open.
    fromDocument_ = c.TemplatesFromDocument;
    const bool sales = !IsPurchaseGroup(c.DocumentGroupCode);
    const std::string year = qz::core::YearFolderOf(c);
    // The folder of the year before, beside the current one: a year text of "2024" gives 2023
    // under the company's data path.
    const std::string previous =
        qz::os::JoinPath(c.CompanyDataPath, std::to_string(std::atoi(c.CurrentYearText.c_str()) - 1));
    book_.Open(year, previous, sales);
    book_.SetAmountSource(SumsOfRegisterRecord(dm_.cdsNotyRejT), c.DocumentGroupCode, c.CompanyVatPayer, c.EditMode);

    auto* root = new QVBoxLayout(this);
    GrLista = new QGroupBox("Lista Szablonów", this);
    gridSzabl = Grid(GrLista);
    gridSzabl->setObjectName("gridSzabl");
    (new QVBoxLayout(GrLista))->addWidget(gridSzabl);
    // The model keeps a pointer into book_. The models are declared after book_ in the class, so
    // they are destroyed before it.
    headerModel_ = std::make_unique<qz::data::DataSetModel>(&book_.Headers());
    headerModel_->SetColumns({"NSZABLNR", "NSZOPIS"});
    headerModel_->SetCaption("NSZABLNR", "Nr");
    headerModel_->SetCaption("NSZOPIS", " Nazwa szablonu");
    gridSzabl->setModel(headerModel_.get());
    root->addWidget(GrLista, 1);

    GrPozycje = new QGroupBox("Edycja pozycji szablonu", this);
    auto* lines = new QGridLayout(GrPozycje);
    gridPoz = Grid(GrPozycje);
    gridPoz->setObjectName("gridPoz");
    lineModel_ = std::make_unique<qz::data::DataSetModel>(&book_.Lines());
    lineModel_->SetColumns({"SZABLNR", "OPISBNV", "SZWN", "SZMA", "SZKWOTA"});
    lineModel_->SetCaption("SZABLNR", "Nr");
    lineModel_->SetCaption("OPISBNV", " Opis składnika");
    lineModel_->SetCaption("SZWN", "WN");
    lineModel_->SetCaption("SZMA", "MA");
    lineModel_->SetCaption("SZKWOTA", "Kwota");
    gridPoz->setModel(lineModel_.get());
    lines->addWidget(gridPoz, 0, 0, 1, 6);
    cbParam = new QComboBox(GrPozycje);
    cbParam->setObjectName("cbParam");
    cbParam->setToolTip("Skladnik szablonu");
    // The item's text is for reading, its data is the bare parameter; findData and SetLineField
    // work with the data, so the wording can change freely.
    for (const auto& comp : TemplateComponents())
        cbParam->addItem(Q(std::string(comp.param) + "  " + comp.opis), Q(comp.param));
    cbKontoWN = new QComboBox(GrPozycje);
    cbKontoMA = new QComboBox(GrPozycje);
    cbKontoWN->setObjectName("cbKontoWN");
    cbKontoMA->setObjectName("cbKontoMA");
    // Without an open chart of accounts both account lists stay empty and the dialog still works.
    if (dm_.cdsKontaT.Active()) {
        // The order by SYMBOL is set on the shared data set itself and is not put back here; the
        // walk below uses a cursor of its own.
        dm_.cdsKontaT.SetIndexFieldNames("SYMBOL");
        auto accounts = dm_.cdsKontaT.CloneCursor();
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            const std::string symbol = accounts->FieldByName("SYMBOL").AsString();
            const std::string text = symbol + "  " + accounts->FieldByName("NAZWA").AsString();
            cbKontoWN->addItem(Q(text), Q(symbol));
            cbKontoMA->addItem(Q(text), Q(symbol));
        }
    }
    lines->addWidget(new QLabel("Parametr :"), 1, 0);
    lines->addWidget(cbParam, 1, 1);
    lines->addWidget(new QLabel("Konto WN"), 1, 2);
    lines->addWidget(cbKontoWN, 1, 3);
    lines->addWidget(new QLabel("Konto MA"), 1, 4);
    lines->addWidget(cbKontoMA, 1, 5);
    root->addWidget(GrPozycje, 1);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* note = new QHBoxLayout(frame);
    // The settlement account the note speaks of: receivables for sales registers, payables for
    // purchase ones.
    LabPrefix = new QLabel(Q(sales ? c.ReceivablesAccount : c.PayablesAccount), frame);
    LabPrefix->setObjectName("LabPrefix");
    LabUwaga = new QLabel(SettlementNote, frame);
    LabUwaga->setWordWrap(true);
    note->addWidget(LabPrefix);
    note->addWidget(LabUwaga, 1);
    root->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    BtnZapisz = new QPushButton("&Zapisz", this);
    BtnZapisz->setToolTip("Wczytaj szablon do dowodu");
    BtnWyjscie = new QPushButton("&Wyjście", this);
    BtnWyjscie->setToolTip("Wróć do rejestru bez zapisu - wyjście");
    BtnNowy = new QPushButton("&Nowy szablon", this);
    BtnEdytuj = new QPushButton("&Edytuj nazwę", this);
    BtnDodaj = new QPushButton("&Dodaj  pozycję", this);
    BtnKasuj = new QPushButton("&Kasuj pozycję", this);
    BtnPomoc = new QPushButton("&Pomoc", this);
    // A QDialog makes its buttons auto-default, which would let an Enter not taken by the event
    // filter click one of them.
    for (QPushButton* b : {BtnZapisz, BtnWyjscie, BtnNowy, BtnEdytuj, BtnDodaj, BtnKasuj, BtnPomoc}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(BtnZapisz, &QPushButton::clicked, this, &TOSzablH::ZapiszClick);
    connect(BtnWyjscie, &QPushButton::clicked, this, &TOSzablH::WyjscieClick);
    connect(BtnNowy, &QPushButton::clicked, this, &TOSzablH::NowyClick);
    connect(BtnEdytuj, &QPushButton::clicked, this, &TOSzablH::EdytujClick);
    connect(BtnDodaj, &QPushButton::clicked, this, &TOSzablH::DodajClick);
    connect(BtnKasuj, &QPushButton::clicked, this, &TOSzablH::KasujClick);
    connect(BtnPomoc, &QPushButton::clicked, this, [] { qz::core::OpenHelpTopic(HelpTopic); });
    connect(gridSzabl, &QTableView::doubleClicked, this, &TOSzablH::ZapiszClick);
    // Same as Enter in the line grid: to the first box when the lines can be edited, otherwise
    // back to the templates.
    connect(gridPoz, &QTableView::doubleClicked, this, [this] {
        if (lineEditing_) cbParam->setFocus(); else gridSzabl->setFocus();
    });
    // Connected only now because setModel gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(gridSzabl->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid()) return;
                // Model rows count from 0 and records from 1, so row 0 is record 1.
                book_.Headers().SetRecNo(current.row() + 1);
                Ctx().SelectedTemplateNumber = book_.CurrentNumber();
                // Another template brings other lines, so the line grid and the boxes have to
                // follow.
                SyncGrids();
            });
    connect(gridPoz->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid()) return;
                book_.Lines().SetRecNo(current.row() + 1);
                ShowLineFields();
            });
    // activated fires only when the user picks an item, not on setCurrentIndex, so ShowLineFields
    // can fill the boxes without writing the values back to the line.
    auto fieldChosen = [this](QComboBox* box, const char* field) {
        connect(box, &QComboBox::activated, this,
                [this, box, field](int) { SetLineField(field, box->currentData().toString().toStdString()); });
    };
    fieldChosen(cbParam, "BNVI");
    fieldChosen(cbKontoWN, "SZWN");
    fieldChosen(cbKontoMA, "SZMA");
    // The grids are watched for focus and keys, the boxes for keys, and the group boxes for clicks
    // on their captions.
    for (QObject* o : {static_cast<QObject*>(gridSzabl), static_cast<QObject*>(gridPoz),
                       static_cast<QObject*>(cbParam), static_cast<QObject*>(cbKontoWN),
                       static_cast<QObject*>(cbKontoMA), static_cast<QObject*>(GrLista),
                       static_cast<QObject*>(GrPozycje)})
        o->installEventFilter(this);
}

// The models are members and die before the child grids, which QWidget's destructor deletes later;
// the grids let go of them first. Repeating this after done does no harm.
TOSzablH::~TOSzablH() {
    gridSzabl->setModel(nullptr);
    gridPoz->setModel(nullptr);
}

// Later shows, such as after hiding the dialog, keep the current template and mode.
void TOSzablH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) FormShow();
}

// Sets shown_ first, so a direct call before the dialog appears also stops showEvent from running
// it again.
void TOSzablH::FormShow() {
    shown_ = true;
    auto& c = Ctx();
    const bool sales = book_.Sales();
    if (!fromDocument_) {
        BtnZapisz->hide();
        BtnWyjscie->setText("&Zakończ");
    }
    setWindowTitle(sales ? "SZABLONY - SPRZEDAŻ" : "SZABLONY - ZAKUP");
    const std::string side = sales ? "Lista szablonów - Rozrachunki z ODBIORCAMI - SPRZEDAŻ          < Enter >  aby "
                                   : "Lista szablonów - Rozrachunki z DOSTAWCAMI - ZAKUPY          < Enter >  aby ";
    GrLista->setTitle(Q(side + (fromDocument_ ? "zapisać do dowodu" : "przejść do edycji szablonu")));
    // StandOn answers with the number to keep in the context, and must run before SyncGrids, which
    // reads the record it stands on.
    c.SelectedTemplateNumber = book_.StandOn(c.SelectedTemplateNumber);
    // Called directly as well as through the focus event, so the buttons are right even before the
    // window becomes active.
    EnterList();
    SyncGrids();
    gridSzabl->setFocus();
}

// Turns record numbers back into rows, record 3 into row 2; a record number of 0 leaves that
// grid's selection alone. Without syncing_, setCurrentIndex would fire the row handlers, and the
// template one calls back into here. Since the line handler is muted meanwhile, the boxes are
// refreshed at the end.
void TOSzablH::SyncGrids() {
    syncing_ = true;
    if (const int h = book_.Headers().RecNo(); h > 0) gridSzabl->setCurrentIndex(headerModel_->index(h - 1, 0));
    if (const int l = book_.Lines().RecNo(); l > 0) gridPoz->setCurrentIndex(lineModel_->index(l - 1, 0));
    syncing_ = false;
    ShowLineFields();
}

// With no line, or a value missing from the list, the index becomes -1 and the box shows blank; an
// account no longer in the chart therefore looks empty though the line still holds it.
void TOSzablH::ShowLineFields() {
    auto& lines = book_.Lines();
    const bool any = lines.Active() && !lines.IsEmpty();
    auto show = [&](QComboBox* box, const char* field) {
        box->setCurrentIndex(any ? box->findData(Q(lines.FieldByName(field).AsString())) : -1);
    };
    show(cbParam, "BNVI");
    show(cbKontoWN, "SZWN");
    show(cbKontoMA, "SZMA");
}

// Only templates numbered above 0 open the three boxes. The add and delete buttons are enabled for
// any number, leaving the book's AddLine and DeleteLine to answer whether anything was done.
void TOSzablH::EnterLines() {
    const bool editable = book_.CurrentNumber() > 0;
    lineEditing_ = editable;
    for (QWidget* w : {static_cast<QWidget*>(cbParam), static_cast<QWidget*>(cbKontoWN),
                       static_cast<QWidget*>(cbKontoMA)})
        w->setEnabled(editable);
    BtnDodaj->setEnabled(true);
    BtnKasuj->setEnabled(true);
    BtnNowy->setEnabled(false);
    BtnEdytuj->setEnabled(false);
    auto& lines = book_.Lines();
    // A line still being edited or inserted is posted on entry, so work here starts from a settled
    // record.
    if (lines.Active() && Editing(lines)) lines.Post();
}

// The reverse of EnterLines, except that it posts nothing: SetLineField has already posted each
// value it set.
void TOSzablH::EnterList() {
    lineEditing_ = false;
    for (QWidget* w : {static_cast<QWidget*>(cbParam), static_cast<QWidget*>(cbKontoWN),
                       static_cast<QWidget*>(cbKontoMA)})
        w->setEnabled(false);
    BtnDodaj->setEnabled(false);
    BtnKasuj->setEnabled(false);
    BtnNowy->setEnabled(true);
    BtnEdytuj->setEnabled(true);
}

void TOSzablH::NowyClick() {
    auto& c = Ctx();
    // The input dialog answers through the context: DialogConfirmed tells whether the name was
    // accepted and DialogText holds it.
    qz::shared::ShowInputLineDialog(c, 2, "Nowy szablon", "&Nazwa szablonu", "", 50, 272);
    if (!c.DialogConfirmed) return;
    c.SelectedTemplateNumber = book_.NewTemplate(c.DialogText);
    // The grids move to the new template first; the focus set below then triggers EnterLines once
    // more, which changes nothing.
    SyncGrids();
    EnterLines();
    gridPoz->setFocus();
}

// The check comes before the input dialog, so no name is asked for when it could not be used.
void TOSzablH::EdytujClick() {
    if (!book_.CanRename()) return;
    auto& c = Ctx();
    qz::shared::ShowInputLineDialog(c, 2, "Edycja nazwy szablonu", "&Nazwa szablonu",
                                    book_.Headers().FieldByName("NSZOPIS").AsString(), 50, 333);
    if (c.DialogConfirmed) book_.Rename(c.DialogText);
}

// The grids are moved only when the book reports a line added; KasujClick does the same for a
// deletion.
void TOSzablH::DodajClick() {
    if (book_.AddLine()) SyncGrids();
}

void TOSzablH::KasujClick() {
    if (book_.DeleteLine()) SyncGrids();
}

// Ignored outside line editing or with no line to change. The value is posted and applied at once,
// so no edit stays pending between choices, and the boxes are then reread from the line: after ""
// the box goes blank.
void TOSzablH::SetLineField(const char* field, const std::string& value) {
    auto& lines = book_.Lines();
    if (!lineEditing_ || !lines.Active() || lines.IsEmpty()) return;
    lines.Edit();
    lines.FieldByName(field).SetValue(Value(value));
    lines.Post();
    book_.Apply();
    ShowLineFields();
}

void TOSzablH::ZapiszClick() {
    auto& c = Ctx();
    const int number = book_.CurrentNumber();
    // Opened from the main window there is no document to fill, so a template above 0 leads to its
    // lines and number 0 does nothing.
    if (!fromDocument_) {
        if (number > 0) {
            EnterLines();
            gridPoz->setFocus();
        }
        return;
    }
    // The number and the confirmation must both be in the context before accept, because accept
    // calls done, which reads them.
    c.SelectedTemplateNumber = number;
    if (number != 0 && book_.Lines().Active() && Editing(book_.Lines())) book_.Lines().Post();
    c.DialogConfirmed = true;
    accept();
}

// Escape and the window's close button also end in reject but skip this slot, which is why done
// clears the confirmation itself.
void TOSzablH::WyjscieClick() {
    Ctx().DialogConfirmed = false;
    reject();
}

// The order matters: the lines are copied into the document while the book is open, and the book
// is closed before the base class finishes. A book no longer active skips the whole block.
void TOSzablH::done(int result) {
    auto& c = Ctx();
    if (result != QDialog::Accepted) c.DialogConfirmed = false;
    if (book_.Headers().Active()) {
        // The chosen template's lines become the open document's entries.
        if (result == QDialog::Accepted && c.DialogConfirmed && fromDocument_ && c.SelectedTemplateNumber > 0 &&
            dm_.cdsNotyT.Active())
            ApplyTemplateLines(dm_.cdsNotyT, book_.CurrentLines(), c);
        // Applied for either result, so leaving without a choice does not drop changes made to the
        // templates. The grids are detached before Close, so they do not read data sets being
        // closed.
        book_.Apply();
        gridSzabl->setModel(nullptr);
        gridPoz->setModel(nullptr);
        book_.Close();
    }
    QDialog::done(result);
}

// Returning true ends the key's handling here; focus and mouse events are only observed and still
// reach their widget.
bool TOSzablH::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == gridPoz) EnterLines();
        else if (watched == gridSzabl) EnterList();
    } else if (event->type() == QEvent::MouseButtonPress && (watched == GrLista || watched == GrPozycje)) {
        // Clicking a group's caption goes to its list (the lines only for a template above 0).
        const auto* m = static_cast<QMouseEvent*>(event);
        if (m->position().y() < 20) {
            if (watched == GrPozycje && book_.CurrentNumber() > 0) gridPoz->setFocus();
            else gridSzabl->setFocus();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const int key = k->key();
        // Only the keypad plus acts as Insert; the plus of the main keys passes on as ordinary
        // input.
        const bool plus = key == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier);
        if (key == Qt::Key_F1 && (watched == gridSzabl || watched == gridPoz)) {
            qz::core::OpenHelpTopic(HelpTopic);
            return true;
        }
        if (watched == gridSzabl) {
            if (IsEnter(key)) { ZapiszClick(); return true; }
            if (key == Qt::Key_Insert || plus) { NowyClick(); return true; }
            if (key == Qt::Key_Delete) return true;  // templates are never deleted
        } else if (watched == gridPoz) {
            if (IsEnter(key)) {
                if (lineEditing_) cbParam->setFocus(); else gridSzabl->setFocus();
                return true;
            }
            if (key == Qt::Key_Insert || plus) { DodajClick(); return true; }
            if (key == Qt::Key_Delete) {
                // Delete with Shift, Ctrl or Alt is swallowed without deleting anything.
                if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return true;
                KasujClick();
                return true;
            }
        } else if (auto* box = qobject_cast<QComboBox*>(watched)) {
            // An account typed on its list is the account of that code, as the chart spells it.
            if (box != cbParam && dm_.cdsKontaT.Active() &&
                typedAccount_.KeyPress(box, k, dm_.cdsKontaT, "SYMBOL", [this, box](int row) {
                    SetLineField(box == cbKontoWN ? "SZWN" : "SZMA", box->itemData(row).toString().toStdString());
                }))
                return true;
            // The boxes form a chain: cbParam, cbKontoWN, cbKontoMA, then the line grid; nothing
            // precedes cbParam.
            const bool alt = k->modifiers() & Qt::AltModifier;
            QWidget* next = box == cbParam ? static_cast<QWidget*>(cbKontoWN)
                            : box == cbKontoWN ? static_cast<QWidget*>(cbKontoMA) : static_cast<QWidget*>(gridPoz);
            QWidget* back = box == cbKontoMA ? static_cast<QWidget*>(cbKontoWN)
                            : box == cbKontoWN ? static_cast<QWidget*>(cbParam) : nullptr;
            // Tested before the plain arrows, or Alt+Down would move the focus instead of opening
            // the list.
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) { box->showPopup(); return true; }
            if (IsEnter(key) || key == Qt::Key_Down) { next->setFocus(); return true; }
            // Taken even in cbParam, where there is nowhere to go back to: left to the combo box,
            // a plain arrow would step to another value.
            if (key == Qt::Key_Up) { if (back) back->setFocus(); return true; }
            if (key == Qt::Key_Delete) {
                // Goes through SetLineField, so it has no effect while the lines are not being
                // edited.
                SetLineField(box == cbParam ? "BNVI" : box == cbKontoWN ? "SZWN" : "SZMA", "");
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::documents
