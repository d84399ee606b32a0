// The contractor register's record panel: its edits built and loaded from the
// focused row, the postal codes, and the exits and helpers of its fields.
#include "shared/ContractorRegister.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRegister_Private.h"
#include "shared/ContractorRules.h"
#include "shared/GusLookup.h"
#include "shared/Phrases.h"

namespace qz::shared {

using qz::data::DataSetState;
using qz::db::Value;
using qz::ui::MessageKind;
using namespace contractorregister;

// --- The record panel -------------------------------------------------------------------

QLineEdit* TFirmyORAH::FieldEdit(const char* field, bool upper) {
    // The edit is made without a parent. The layout it is added to gives it one, so a caller that
    // never lays it out would keep it as a loose window.
    auto* e = new QLineEdit;
    e->setObjectName(QString("edt_") + field);
    const int n = p_.Length(field);
    // A length of zero or less sets no limit, so Qt's own default stays in force.
    if (n > 0) e->setMaxLength(n);
    if (upper) qz::ui::SetCapitals(e);
    // The panel's own keys (MoveByKey) move between its fields; Enter in the bank
    // account saves.
    e->setProperty("qzOwnKeys", true);
    // LoadEdits walks this list, so an edit made here is filled from its column as well as written
    // to it. Combos and plain edits are not on the list and are loaded by name.
    bound_.emplace_back(e, field);
    // textEdited fires for the user's typing and not for setText, so filling the edit writes
    // nothing back. Code that calls setText must call WriteField itself, as edtNipExit does. The
    // lambda keeps the pointer, so field must outlive the edit, as a literal does.
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { WriteField(field, S(t)); });
    e->installEventFilter(this);
    return e;
}

// Builds the groups from top to bottom and then connects the signals that reach across them, once
// the widgets they name exist. The EU row and the account combos are built only when p_ asks for
// them and their column is there; the methods that use them test the pointers first.
void TFirmyORAH::BuildPanel(QWidget* panel) {
    // The fields scroll inside the panel, "Zapisz" stays below them: the window
    // keeps its size on a small screen when the panel opens.
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("PanelScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fields = new QWidget;
    auto* v = new QVBoxLayout(fields);
    // The caption goes into column 0 and the widget into column 1, stretched over span columns.
    auto row = [](QGridLayout* g, int r, const char* caption, QWidget* w, int span = 1) {
        g->addWidget(new QLabel(QString::fromUtf8(caption)), r, 0);
        g->addWidget(w, r, 1, 1, span);
    };
    auto* top = new QGridLayout;
    edtSymbol = new QLineEdit;
    edtSymbol->setObjectName("edtSymbol");
    edtSymbol->setReadOnly(true);
    edtOstData = new QLineEdit;
    edtOstData->setReadOnly(true);
    row(top, 0, "Symbol :", edtSymbol);
    row(top, 1, "Ostatnia data rej.", edtOstData);
    v->addLayout(top);

    Lay1 = new QGroupBox(QString::fromUtf8("&1. Dane główne"));
    auto* g1 = new QGridLayout(Lay1);
    edtNip = FieldEdit("NIP");
    qz::ui::SetInputRule(edtNip, qz::ui::SymbolRule(false));
    // A NIP (or a foreign one with its country code) is shown whole, however
    // narrow the panel.
    edtNip->setMinimumWidth(edtNip->fontMetrics().horizontalAdvance(QStringLiteral("PL0000000000000")) + 12);
    row(g1, 0, "NIP", edtNip);
    GusBtn = new QPushButton("&GUS");
    GusBtn->setObjectName("GusBtn");
    GusBtn->setAutoDefault(false);
    // The lookup can be used only when the host has supplied a registerLookup function.
    GusBtn->setEnabled(static_cast<bool>(h_.registerLookup));
    {
        // The button's menu: the lookup again, and the two status checks (not offered).
        auto* gusMenuBtn = new QToolButton;
        gusMenuBtn->setObjectName("GusMenuBtn");
        gusMenuBtn->setArrowType(Qt::DownArrow);
        gusMenuBtn->setPopupMode(QToolButton::InstantPopup);
        gusMenuBtn->setFocusPolicy(Qt::NoFocus);
        auto* menu = new QMenu(gusMenuBtn);
        QAction* lookup = menu->addAction(QString::fromUtf8("&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd"));
        // The state is copied once, so this must follow the setEnabled call on GusBtn. A later
        // change to the button does not reach the menu entry.
        lookup->setEnabled(GusBtn->isEnabled());
        connect(lookup, &QAction::triggered, this, [this] { GusBtnClick(); });
        menu->addAction(QString::fromUtf8("GUS-Sprawdź status podmiotu - NIP, REGON, KRS"))->setEnabled(false);
        menu->addAction(QString::fromUtf8("KRS -Sprawdź status podmiotu - NIP jako parametr"))->setEnabled(false);
        gusMenuBtn->setMenu(menu);
        auto* gus = new QHBoxLayout;
        gus->setSpacing(0);
        gus->addWidget(GusBtn);
        gus->addWidget(gusMenuBtn);
        g1->addLayout(gus, 0, 2);
    }
    VatStatusBtn = new QPushButton(
        QString::fromUtf8("MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym"));
    VatStatusBtn->setAutoDefault(false);
    // On a row of its own: beside the NIP its long caption left the NIP no room.
    g1->addWidget(VatStatusBtn, 1, 1, 1, 3);
    // Rows 0 and 1 are taken by the NIP and the VAT button. With the EU row the full name lands in
    // row 3, without it in row 2.
    int r = 2;
    if (p_.euFields && p_.HasField("KODDE")) {
        edtKodDE = FieldEdit("KODDE");
        edtIdentyfik = FieldEdit("IDENTYFIK");
        auto* eu = new QHBoxLayout;
        eu->addWidget(edtKodDE);
        eu->addWidget(edtIdentyfik, 1);
        g1->addWidget(new QLabel(" UE-identyfikator"), r, 0);
        g1->addLayout(eu, r, 1, 1, 3);
        ++r;
    }
    edtNazwa1 = FieldEdit("NAZWA1");
    row(g1, r++, "Nazwa pełna", edtNazwa1, 3);
    edtNazwaSkr = FieldEdit("NAZWASKR");
    row(g1, r++, "Nazwa skr.", edtNazwaSkr, 3);
    v->addWidget(Lay1);

    Lay2 = new QGroupBox(QString::fromUtf8("&2. Dane adresowe"));
    auto* g2 = new QGridLayout(Lay2);
    edtKod = FieldEdit("KOD");
    // The rule judges one character at a time: a digit or a hyphen is handed back unchanged,
    // anything else gets the other verdict with empty text. A letter that takes several UTF-8
    // bytes fails the size test and goes the same way.
    qz::ui::SetInputRule(edtKod, [](const std::string& ch) {
        return (ch == "-" || (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) ? qz::ui::CharVerdict{false, ch}
                                                                              : qz::ui::CharVerdict{true, {}};
    });
    row(g2, 0, "Poczta", edtKod);
    cbPoczta = new QComboBox;
    cbPoczta->setObjectName("cbPoczta");
    cbPoczta->setEditable(true);
    // Thirty is the width of the POCZTA column that SavePostOffice creates, and SyncPostOffice
    // cuts its proposal to the same length.
    cbPoczta->lineEdit()->setMaxLength(30);
    qz::ui::SetCapitals(cbPoczta->lineEdit());
    // Each drop-down field shows and stores what was typed, or the entry picked from its list.
    qz::ui::KeepTypedText(cbPoczta);
    LabPoczta = new QLabel;
    LabPoczta->setObjectName("LabPoczta");
    g2->addWidget(cbPoczta, 0, 2);
    g2->addWidget(LabPoczta, 0, 3);
    // The combo starts hidden, so after building it is the label that shows the post office.
    // SyncPostOffice puts the same text into both.
    cbPoczta->setVisible(false);
    edtMiasto = FieldEdit("MIASTO");
    row(g2, 1, "Miejscowość", edtMiasto, 3);
    cbUlica = new QComboBox;
    cbUlica->setObjectName("cbUlica");
    cbUlica->setEditable(true);
    if (p_.Length("ULICA") > 0) cbUlica->lineEdit()->setMaxLength(p_.Length("ULICA"));
    qz::ui::SetCapitals(cbUlica->lineEdit());
    qz::ui::KeepTypedText(cbUlica);
    // Typing comes through textEdited and a pick from the list through textActivated, so both are
    // connected. Neither fires for setEditText, which lets LoadEdits fill the combo without
    // writing.
    connect(cbUlica->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { WriteField("ULICA", S(t)); });
    cbUlica->setProperty("qzOwnKeys", true);  // Enter goes to the house number, not to its "+" button
    cbUlica->installEventFilter(this);
    connect(cbUlica, &QComboBox::textActivated, this, [this](const QString& t) { WriteField("ULICA", S(t)); });
    UlicaDodajBtn = new QPushButton("+");
    UlicaDodajBtn->setAutoDefault(false);
    row(g2, 2, "Ulica", cbUlica, 2);
    g2->addWidget(UlicaDodajBtn, 2, 3);
    edtDom = FieldEdit("NRDOM");
    row(g2, 3, "Dom", edtDom);
    edtLokal = FieldEdit("NRLOK");
    row(g2, 4, "Lokal", edtLokal);
    v->addWidget(Lay2);

    Lay3 = new QGroupBox(QString::fromUtf8("&3. Ustawienia księgowe"));
    auto* g3 = new QGridLayout(Lay3);
    r = 0;
    if (p_.accountFields && p_.HasField("KONTODBIO")) {
        // The widget pointers are passed by reference because the lambda fills in the class's own
        // members. It may capture r and g3 by reference as it runs only inside this method, while
        // the slots it connects live on and take field by value.
        auto combo = [&](QComboBox*& cb, QLabel*& lab, QPushButton*& add, const char* caption, const char* field,
                         const char* name) {
            cb = new QComboBox;
            cb->setObjectName(name);
            cb->setEditable(true);
            // It takes no more than its column holds: the account shown is the one stored.
            if (p_.Length(field) > 0) cb->lineEdit()->setMaxLength(p_.Length(field));
            qz::ui::SetCapitals(cb->lineEdit());
            // An account typed exactly is the account stored, whatever its list holds.
            qz::ui::KeepTypedText(cb);
            // Both the combo and its inner line edit are watched, since key and focus events of an
            // editable combo can arrive at either.
            cb->lineEdit()->installEventFilter(this);
            cb->setProperty("qzOwnKeys", true);  // Enter moves on to the next field, not to "+"
            cb->installEventFilter(this);
            lab = new QLabel(caption);
            add = new QPushButton("+");
            add->setAutoDefault(false);
            // Without a createAccount function the button stays visible but disabled.
            add->setEnabled(static_cast<bool>(h_.createAccount));
            g3->addWidget(lab, r, 0);
            g3->addWidget(cb, r, 1);
            g3->addWidget(add, r, 2);
            ++r;
            connect(cb->lineEdit(), &QLineEdit::textEdited, this,
                    [this, field](const QString& t) { WriteField(field, S(t)); });
            connect(cb, &QComboBox::textActivated, this, [this, field](const QString& t) { WriteField(field, S(t)); });
        };
        combo(cbOdbiorca, LabOdbiorca, OdbiorcaDodajBtn, "Odbiorca", "KONTODBIO", "cbOdbiorca");
        combo(cbDostawca, LabDostawca, DostawcaDodajBtn, "Dostawca", "KONTOFIRM", "cbDostawca");
        // These two connections stay inside the block because the buttons are not created outside
        // it.
        connect(OdbiorcaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::OdbiorcaDodajClick);
        connect(DostawcaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::DostawcaDodajClick);
    }
    // This edit is not made by FieldEdit, so its text goes neither through WriteField while typing
    // nor through LoadEdits. The read-only edit beside it shows the DOPISEK stored in the row.
    edtDopisek = new QLineEdit;
    edtDopisek->setObjectName("edtDopisek");
    edtDopisek->setMaxLength(40);
    qz::ui::SetCapitals(edtDopisek);
    edtDopisek->installEventFilter(this);
    edtDopisek->setProperty("qzOwnKeys", true);
    edtDopisekRO = new QLineEdit;
    edtDopisekRO->setReadOnly(true);
    DopisekDodajBtn = new QPushButton("+");
    DopisekDodajBtn->setToolTip(QString::fromUtf8("Dodaj opis do listy podpowiadanych zdań"));
    DopisekDodajBtn->setAutoDefault(false);
    auto* desc = new QHBoxLayout;
    desc->addWidget(edtDopisek, 1);
    desc->addWidget(edtDopisekRO, 1);
    desc->addWidget(DopisekDodajBtn);
    g3->addWidget(new QLabel(QString::fromUtf8("Domyślny opis")), r, 0);
    g3->addLayout(desc, r, 1, 1, 2);
    ++r;
    PhraseGrid = new QListWidget;
    PhraseGrid->setObjectName("PhraseGrid");
    PhraseGrid->setFixedHeight(130);
    PhraseGrid->setVisible(false);
    PhraseGrid->installEventFilter(this);
    g3->addWidget(PhraseGrid, r, 1, 1, 2);
    // The editable description starts hidden and leaves its place to the read-only one.
    edtDopisek->setVisible(false);
    v->addWidget(Lay3);

    Lay4 = new QGroupBox(QString::fromUtf8("&4. Pozostałe dane"));
    auto* g4 = new QGridLayout(Lay4);
    edtKontakt = FieldEdit("PRZELNAZ1");
    row(g4, 0, "Kontakt tel.", edtKontakt);
    edtRachunek = FieldEdit("PRZELRACH", false);
    // The mask takes 26 digits in seven groups. The separators stay in the text, so a full account
    // reaches WriteField as 32 characters, and an untouched one as nothing but spaces.
    edtRachunek->setInputMask("99 9999 9999 9999 9999 9999 9999;_");
    row(g4, 1, "Rach.bankowy", edtRachunek);
    edtEmail = FieldEdit("PRZELNAZ2");
    row(g4, 2, "Adres e-mail", edtEmail);
    v->addWidget(Lay4);
    // The hook runs before the width is measured below, so the controls it adds to the fourth
    // group count towards the panel's minimum width.
    if (p_.extraControls) p_.extraControls(*this, *Lay4);

    ZapiszBtn = new QPushButton("&Zapisz");
    ZapiszBtn->setObjectName("ZapiszBtn");
    ZapiszBtn->setAutoDefault(false);
    ZapiszBtn->setEnabled(false);
    v->addStretch();
    // The scroll area takes ownership of the widget. Its layout has to be in place by now, or the
    // area would not size it properly.
    scroll->setWidget(fields);
    // The horizontal scroll bar is switched off, so anything wider than the view would be cut off.
    // The minimum therefore covers the fields and also the vertical bar that appears beside them.
    scroll->setMinimumWidth(fields->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    outer->addWidget(scroll, 1);
    outer->addWidget(ZapiszBtn);
    // A field reached by the keyboard is scrolled into view.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, fields](QWidget*, QWidget* now) {
        // The signal comes for the whole application: now is null when no widget has the focus,
        // and widgets of other windows fail the ancestor test. With scroll as its context the
        // connection ends when the area is destroyed.
        if (now && fields->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 4, 16);
    });
    // The groups start disabled, like the save button. Disabled edits can still be filled by
    // LoadEdits.
    SetEditGroupsEnabled(false);

    connect(ZapiszBtn, &QPushButton::clicked, this, &TFirmyORAH::ZapiszBtnClick);
    connect(GusBtn, &QPushButton::clicked, this, &TFirmyORAH::GusBtnClick);
    connect(VatStatusBtn, &QPushButton::clicked, this, &TFirmyORAH::VatStatusClick);
    connect(UlicaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::UlicaDodajClick);
    connect(DopisekDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::DopisekDodajClick);
    // textEdited is used so that the setText in PhraseChosen does not filter the list again.
    connect(edtDopisek, &QLineEdit::textEdited, this, &TFirmyORAH::edtDopisekChanged);
    connect(PhraseGrid, &QListWidget::itemDoubleClicked, this, &TFirmyORAH::PhraseChosen);
    connect(cbPoczta->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // An empty postKod_ means SyncPostOffice found no code to file an office under, so the
        // typed text is not kept. Otherwise it waits in postOffice_ until SavePostOffice writes
        // it.
        if (loading_ || postKod_.empty()) return;
        postOffice_ = S(t);
        postDirty_ = true;
    });
    connect(cbPoczta, &QComboBox::textActivated, this, [this](const QString& t) {
        // An office picked from the list is held back in the same way as a typed one.
        if (loading_ || postKod_.empty()) return;
        postOffice_ = S(t);
        postDirty_ = true;
    });
    cbPoczta->lineEdit()->installEventFilter(this);
    cbPoczta->installEventFilter(this);
}

std::string TFirmyORAH::Field(const char* field) const {
    // No data set, a closed or empty one and a missing column all read as an empty string, so
    // callers cannot tell these cases from a blank value. The pointer is tested before Ds() is
    // used.
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return {};
    const auto* f = Ds().FindField(field);
    return f ? f->AsString() : std::string();
}

void TFirmyORAH::WriteField(const char* field, const std::string& value) {
    // Nothing is written while LoadEdits or SyncPostOffice fills the widgets, nor outside an edit.
    // A missing column is passed over silently below.
    if (loading_ || !editing_ || !Ds().Active() || Ds().IsEmpty()) return;
    auto* f = Ds().FindField(field);
    if (!f) return;
    // What an editor holds belongs to the contractor the edit was opened on.
    if (edit_.IsOpen() && !qz::ui::StandOnRow(Ds(), "SYMBOLKL", edit_.Key())) return;
    // The first change takes the data set out of Browse and later keystrokes find it already
    // there. This method never posts, so the changes stay pending.
    if (Ds().State() == DataSetState::Browse) Ds().Edit();
    // The bank account's mask leaves its blanks in an account not typed: that is no account.
    if (std::string(field) == "PRZELRACH" && value.find_first_not_of(' ') == std::string::npos) {
        f->SetAsString("");
        return;
    }
    f->SetAsString(value);
}

void TFirmyORAH::LoadEdits() {
    // While the flag is up, WriteField and the post office slots ignore what the widgets report.
    // It comes down before afterLoad is called, so that hook's own writes are not dropped on its
    // account.
    loading_ = true;
    // bound_ holds general widgets, and those that are not line edits are skipped.
    for (auto& [w, field] : bound_)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(Field(field)));
    edtSymbol->setText(Q(Field("SYMBOLKL")));
    edtOstData->setText(Q(Field("OSTDATA")));
    cbUlica->setEditText(Q(Field("ULICA")));
    if (cbOdbiorca) cbOdbiorca->setEditText(Q(Field("KONTODBIO")));
    if (cbDostawca) cbDostawca->setEditText(Q(Field("KONTOFIRM")));
    // Only the read-only description is refreshed. The post office is not filled here either: that
    // is SyncPostOffice's part.
    edtDopisekRO->setText(Q(Field("DOPISEK")));
    loading_ = false;
    if (p_.afterLoad) p_.afterLoad(*this);
}

void TFirmyORAH::SetEditGroupsEnabled(bool on) {
    // The save button lies outside the four groups and keeps its own state.
    for (QGroupBox* g : {Lay1, Lay2, Lay3, Lay4}) g->setEnabled(on);
}

void TFirmyORAH::ReloadAccountLists() {
    // Testing one combo is enough, because BuildPanel creates the two together or not at all.
    if (!cbOdbiorca || !h_.accounts || !h_.accounts->Active()) return;
    auto fill = [&](QComboBox* cb, const std::string& group) {
        cb->clear();
        if (group.empty()) return;
        // The bounds are compared byte by byte. Group 201 gives the range from "201-" to
        // "201-ZZZZZZZZZZ": "201-AB12" is listed, while "201" itself and "202-AB12" fall outside.
        const std::string from = group + "-", to = group + "-ZZZZZZZZZZ";
        // A clone is walked so that the position, filter and index of the shared account list stay
        // as they are. Its filter is off so that accounts hidden elsewhere are offered too.
        auto k = h_.accounts->CloneCursor();
        k->SetFiltered(false);
        k->SetIndexFieldNames("SYMBOL");
        for (k->First(); !k->Eof(); k->Next()) {
            const std::string s = k->FieldByName("SYMBOL").AsString();
            if (s >= from && s <= to) cb->addItem(Q(s));
        }
    };
    fill(cbOdbiorca, c_.ReceivablesAccount);
    fill(cbDostawca, c_.PayablesAccount);
}

// --- Post offices -----------------------------------------------------------------------

std::string TFirmyORAH::PostOfficeOf(const std::string& kod, bool* found) const {
    // The returned text is empty both for an unknown code and for a known one with a blank office;
    // only found tells them apart. It may be null when the caller does not care.
    if (found) *found = false;
    if (kod.empty() || c_.YearFolder.empty() || !qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) return {};
    try {
        qz::db::Table t;
        t.Open(c_.YearFolder, PostcodesFile);
        if (!t.FindKey({Value(kod)})) return {};
        if (found) *found = true;
        return t.FieldByName("POCZTA").AsString();
    } catch (const std::exception&) {
        // A table that cannot be opened or read counts as a code not found, and no message is
        // shown.
        return {};
    }
}

void TFirmyORAH::SyncPostOffice() {
    // edtKodExit compares the record's code with this value to see whether it has changed since
    // the last call.
    heldKod_ = Field("KOD");
    bool found = false;
    const std::string office = PostOfficeOf(heldKod_, &found);
    postKod_.clear();
    postOffice_.clear();
    postDirty_ = false;
    // A listed code brings its stored office and leaves nothing to save. An unlisted but
    // well-formed one proposes the town, so MIASTO "RADOM" gives the office "RADOM", and is marked
    // dirty so that a save adds it. For any other code postKod_ stays empty, which turns off the
    // typing slots and SavePostOffice.
    if (found) {
        postKod_ = heldKod_;
        postOffice_ = office;
    } else if (IsWellFormedPostcode(heldKod_)) {
        postKod_ = heldKod_;
        postOffice_ = qz::os::LeftChars(Field("MIASTO"), 30);
        postDirty_ = true;
    }
    loading_ = true;
    cbPoczta->setEditText(Q(postOffice_));
    loading_ = false;
    LabPoczta->setText(Q(postOffice_));
}

void TFirmyORAH::SavePostOffice() {
    // Nothing is written unless the office was typed, picked or proposed, and there is a code and
    // a year folder to file it under.
    if (!postDirty_ || postKod_.empty() || c_.YearFolder.empty()) return;
    try {
        // The table is created the first time an office is saved in this year folder.
        if (!qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) {
            qz::db::TableDef def;
            def.fileName = PostcodesFile;
            def.fields = {qz::db::A("KOD", 6), qz::db::A("POCZTA", 30), qz::db::A("POWIAT", 30),
                          qz::db::A("WOJEW", 30)};
            def.primaryKey = {"KOD"};
            qz::db::Table::Create(c_.YearFolder, def);
        }
        qz::db::Table t;
        t.Open(c_.YearFolder, PostcodesFile);
        // KOD is the primary key: a known code has its office replaced, and a new one is appended
        // with its key set first.
        if (t.FindKey({Value(postKod_)})) {
            t.Edit();
        } else {
            t.Append();
            t.SetField("KOD", Value(postKod_));
        }
        t.SetField("POCZTA", Value(postOffice_));
        t.Post();
        // The flag is cleared only after Post has succeeded. If anything throws, the user sees the
        // message and the office stays dirty, so a later call tries again.
        postDirty_ = false;
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    LabPoczta->setText(Q(postOffice_));
}

// --- Field exits -----------------------------------------------------------------------------

void TFirmyORAH::edtNipExit() {
    if (!editing_) return;
    const std::string symbol = c_.CurrentContractorSymbol;
    const std::string nip = S(edtNip->text());
    // An empty NIP is replaced by the contractor's symbol, the same value CompleteContractorRecord
    // would fill in. NipWarning accepts a NIP equal to the symbol, so the substitute raises no
    // warning on the next exit.
    if (nip.empty()) {
        edtNip->setText(Q(symbol));
        WriteField("NIP", symbol);
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
        return;
    }
    // This only warns: the NIP stays as typed and the user can go on.
    if (auto w = NipWarning(nip, symbol, Field("KODDE"), Field("IDENTYFIK")))
        qz::ui::Messages().Show(MessageKind::WarningOk, NipWarningCaption, *w);
}

void TFirmyORAH::edtKodDEExit() {
    if (!editing_ || !edtKodDE) return;
    const EuFields r = LeaveEuCode(S(edtKodDE->text()), S(edtIdentyfik->text()));
    // The fields are put right before the message opens. The format text follows only when the
    // code was copied into an empty identifier.
    ShowEuFields(r);
    if (r.showFormat) qz::ui::Messages().Show(MessageKind::InformationOk, "Informacja", EuVatIdFormatText(r.kodde));
}

void TFirmyORAH::edtIdentyfikExit() {
    if (!editing_ || !edtIdentyfik) return;
    ShowEuFields(LeaveEuIdentifier(S(edtKodDE->text()), S(edtIdentyfik->text())));
}

void TFirmyORAH::ShowEuFields(const EuFields& r) {
    edtKodDE->setText(Q(r.kodde));
    edtIdentyfik->setText(Q(r.identyfik));
    // setText above does not fire textEdited, so both columns have to be written explicitly.
    WriteField("KODDE", r.kodde);
    WriteField("IDENTYFIK", r.identyfik);
}

void TFirmyORAH::edtKodExit() {
    if (!editing_) return;
    // Leaving the field with the code unchanged keeps the town. After a change MIASTO is cleared
    // before SyncPostOffice runs, or an unlisted code would be offered the old town as its office.
    // The sync also stores the new code in heldKod_.
    if (Field("KOD") != heldKod_) {
        WriteField("MIASTO", "");
        edtMiasto->clear();
        SyncPostOffice();
    }
}

void TFirmyORAH::cbPocztaExit() {
    if (!editing_) return;
    // Only an empty town is filled from the post office. This completes a change of code:
    // edtKodExit empties MIASTO, and leaving the post office copies its text there.
    if (Field("MIASTO").empty()) {
        WriteField("MIASTO", S(cbPoczta->currentText()));
        edtMiasto->setText(cbPoczta->currentText());
    }
}

namespace {

// The customer's and the supplier's account fields: the field, its combo's texts.
struct AccountKind {
    const char* field;
    // Used as the start of a sentence: AccountExit appends the group and the rest of the message.
    const char* wrongGroup;
    const char* exists;
};
constexpr AccountKind kCustomerAccount{"KONTODBIO", "Konto odbiorcy musi być z grupy kont : ",
                                       " Konto odbiorcy istnieje. \r-Usuń istniejący zapis aby dodać nowe konto."};
constexpr AccountKind kSupplierAccount{"KONTOFIRM", "Konto dostawcy musi być z grupy kont : ",
                                       " Konto dostawcy istnieje. \r-Usuń istniejący zapis aby dodać nowe konto."};

}  // namespace

void TFirmyORAH::cbOdbiorcaExit() { AccountExit(true); }
void TFirmyORAH::cbDostawcaExit() { AccountExit(false); }
void TFirmyORAH::OdbiorcaDodajClick() { AddAccountClick(true); }
void TFirmyORAH::DostawcaDodajClick() { AddAccountClick(false); }

void TFirmyORAH::AccountExit(bool customer) {
    QComboBox* combo = customer ? cbOdbiorca : cbDostawca;
    if (!editing_ || !combo) return;
    const AccountKind& kind = customer ? kCustomerAccount : kSupplierAccount;
    const std::string& group = customer ? c_.ReceivablesAccount : c_.PayablesAccount;
    const std::string text = S(combo->currentText());
    // An empty account passes, so the field can be left blank. Otherwise its first three
    // characters must be those of the group.
    if (AccountInGroup(text, group)) return;
    // Both the shown text and the stored value are cleared, because setEditText alone does not
    // reach the record.
    combo->setEditText("");
    WriteField(kind.field, "");
    qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga błąd !",
                            kind.wrongGroup + group + "\r\rBłędny zapis zostanie usunięty.");
}

void TFirmyORAH::ClearAccount(bool customer) {
    QComboBox* combo = customer ? cbOdbiorca : cbDostawca;
    // Without an edit in progress, or without the combo, there is nothing to clear. Unlike
    // AccountExit this asks for no reason and shows no message.
    if (!editing_ || !combo) return;
    combo->setEditText("");
    WriteField((customer ? kCustomerAccount : kSupplierAccount).field, "");
}

void TFirmyORAH::AddAccountClick(bool customer) {
    QComboBox* combo = customer ? cbOdbiorca : cbDostawca;
    if (!editing_ || !combo) return;
    const AccountKind& kind = customer ? kCustomerAccount : kSupplierAccount;
    // An account already in the record is never replaced here; the user has to empty the field
    // first.
    if (!Field(kind.field).empty()) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", kind.exists);
    } else {
        const std::string& group = customer ? c_.ReceivablesAccount : c_.PayablesAccount;
        // Group "201" and symbol "AB-12" propose the account "201-AB12".
        AddContractorAccount(c_, h_, ProposedContractorAccount(group, c_.CurrentContractorSymbol),
                             S(edtNazwaSkr->text()));
        // The answer comes back through c_, and it is taken only if a symbol was set and the
        // dialog confirmed.
        if (!c_.SelectedAccountSymbol.empty() && c_.DialogConfirmed) {
            WriteField(kind.field, c_.SelectedAccountSymbol);
            ReloadAccountLists();
            // Set after the lists are refilled, since clearing and filling an editable combo can
            // change its text.
            combo->setEditText(Q(c_.SelectedAccountSymbol));
        }
    }
    combo->setFocus();
}

void TFirmyORAH::UlicaDodajClick() {
    if (!editing_) return;
    // The street joins the drop-down list only when the phrase list has accepted it.
    if (phrases_->Add(Field("ULICA"))) cbUlica->addItem(Q(*PhraseForList(Field("ULICA"))));
    cbUlica->setFocus();
}

void TFirmyORAH::DopisekDodajClick() {
    if (!editing_) return;
    phrases_->Add(S(edtDopisek->text()));
    edtDopisek->setFocus();
}

// The last word typed narrows the phrase list; three characters or more show it.
void TFirmyORAH::edtDopisekChanged() {
    const std::string text = S(edtDopisek->text().toUpper());
    const auto blank = text.find_last_of(' ');
    // "FAKTURA ZA US" gives the word "US". A text that ends in a blank gives an empty word, which
    // hides the list.
    const std::string word = blank == std::string::npos ? text : text.substr(blank + 1);
    if (word.empty()) {
        PhraseGrid->setVisible(false);
        return;
    }
    // Filter must come first, as it decides what Visible returns.
    const PhraseList::Outcome o = phrases_->Filter(word);
    PhraseGrid->clear();
    for (const auto& s : phrases_->Visible()) PhraseGrid->addItem(Q(s));
    if (o.show) {
        // PhraseChosen works on the current item, so the first phrase is selected before the list
        // appears.
        PhraseGrid->setCurrentRow(0);
        PhraseGrid->setVisible(true);
    } else if (o.hide || !o.show) {
        PhraseGrid->setVisible(false);
        edtDopisek->setFocus();
    }
}

// The chosen phrase takes the place of the word being typed.
void TFirmyORAH::PhraseChosen() {
    QListWidgetItem* item = PhraseGrid->currentItem();
    if (!item) return;
    QString text = edtDopisek->text();
    const int blank = text.lastIndexOf(' ');
    // "FAKTURA ZA US" with "USŁUGI" chosen becomes "FAKTURA ZA USŁUGI ". The closing blank lets
    // the next word start at once.
    text = (blank < 0 ? QString() : text.left(blank + 1)) + item->text() + " ";
    // Cut to the same 40 characters the edit accepts.
    edtDopisek->setText(text.left(40));
    PhraseGrid->setVisible(false);
    edtDopisek->setFocus();
}

}  // namespace qz::shared
