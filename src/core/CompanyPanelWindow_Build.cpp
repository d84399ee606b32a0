// The company page's widgets: the two tabs built with their fields and buttons.
#include "core/CompanyPanelWindow.h"

#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/CompanyPanelWindow_Private.h"
#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/ListTools.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/SettledChoice.h"

namespace qz::core {

using namespace companypanel;

namespace {

// Digits and the comma of the account fields.
qz::ui::CharRule AccountRule() {
    // The rule sees one character at a time as UTF-8 text: "4" and "," pass, while a letter, a
    // space or a character of more than one byte such as "ł" is refused. The size test comes
    // first, so ch[0] is read only from a text of exactly one byte.
    return [](const std::string& ch) {
        qz::ui::CharVerdict v;
        v.refused = !(ch.size() == 1 && ((ch[0] >= '0' && ch[0] <= '9') || ch[0] == ','));
        v.text = ch;
        return v;
    };
}

// In a Qt input mask each 9 is a required digit and the part after the semicolon is the character
// shown for an empty place. The groups make 2 + 6 x 4 = 26 digits. The spaces belong to the mask,
// so text() returns them along with the digits.
const char* const kBankMask = "99 9999 9999 9999 9999 9999 9999;_";
// Here 0 stands for a digit that may be missing, so the date can be left empty. The dashes are
// fixed: text() of an unfilled field gives "--", not an empty string, and code testing for "no
// date" has to reckon with that.
const char* const kDateMask = "0000-00-00;_";

}  // namespace

// --- Building the page -----------------------------------------------------------------

TCompanyPanel::TCompanyPanel(MainWindowPort& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName("BackstageView");
    setWindowTitle(Q("Firma"));
    auto* layout = new QVBoxLayout(this);
    view_ = new QTabWidget(this);
    view_->setObjectName("BackstageViewTabs");
    auto* companyPage = new QWidget(view_);
    auto* partnersPage = new QWidget(view_);
    view_->addTab(companyPage, Q("OBSŁUGA FIRMY"));
    view_->addTab(partnersPage, Q("WSPÓLNICY"));
    layout->addWidget(view_);
    // Both tabs are built before the place editors are attached below: AddEdit fills edits_ and
    // partnerPlace_ during the build, and at() throws for a field that has no edit yet.
    BuildCompanyTab(companyPage);
    BuildPartnersTab(partnersPage);
    // The two helpers get the same four kinds of widget in the same order: post office, district,
    // province and the label. The company's post office edit is passed by its own member, though
    // edits_ holds the same widget under "POCZTA".
    companyPlace_.Attach(postOfficeEdit_, edits_.at("POWIAT"), edits_.at("WOJEW"), postOfficeLabel_);
    partnerPostcodePlace_.Attach(partnerPlace_.at("POCZTA"), partnerPlace_.at("POWIAT"), partnerPlace_.at("WOJEW"),
                                 partnerPostOffice_);
    // BackstageViewPopup clears DataEventsEnabled while it sets the tabs to their first pages, so
    // opening the page does not run this handler. It reacts to changes of tab made while the flag
    // is on.
    connect(view_, &QTabWidget::currentChanged, this, [this](int index) {
        // BackstageViewTabChanged
        if (!Ctx().DataEventsEnabled) return;
        if (index == 0) {
            // Coming back from the partners lands on the address tab, whichever data tab was left.
            // The label of the post office is shown only when the company is not being edited.
            dataTabs_->setCurrentIndex(0);
            postOfficeLabel_->setVisible(!Editing());
            // The postcode's place may have been typed for a partner meanwhile.
            if (Editing()) ShowCompanyPlace(Trim(S(Text("KOD"))));
        } else if (index == 1) {
            OpenPartnersTab();
        }
    });
    // The answer decides whether the list may leave the company: false, for a refused field or
    // NIP, keeps the current row and the edit. The guard set on the list in BuildCompanyTab asks
    // through BeforeMove, and only while an edit is open.
    companyBound_.end = [this] { return StoreCompanyBeforeMove(); };
    // Escape and the close box leave the focused field through its exit first, as
    // "&Zapisz" leaves it; closing then stores what is edited.
    qz::ui::SaveOnClose(this);
    resize(1000, 650);
}

// The widgets have Qt parents inside this dialog and are deleted with it, so the raw pointers and
// the maps of edits own nothing and need no release here.
TCompanyPanel::~TCompanyPanel() = default;

// Makes one line edit and registers it in `edits` under `field`, the key by which the other
// methods find it. A maxLength of 0 sets no limit, as for the masked fields, whose mask fixes the
// length. The prefix keeps object names apart: the company's "NIP" and the partner's "WNIP" are
// separate widgets in separate maps.
QLineEdit* TCompanyPanel::AddEdit(std::map<std::string, QLineEdit*>& edits, const std::string& field, int maxLength,
                                  const char* objectPrefix) {
    // The dialog is only the first parent: putting the edit into a tab's layout moves it to that
    // tab's page.
    auto* e = new QLineEdit(this);
    e->setObjectName(Q(std::string(objectPrefix) + field));
    if (maxLength > 0) e->setMaxLength(maxLength);
    qz::ui::SetCapitals(e);
    // A field name must be used once per map. A second call with the same name would replace the
    // pointer and leave the earlier edit on the page, out of reach of Text and SetText.
    edits[field] = e;
    return e;
}

// Looks the field up with find, so an unknown name gives an empty text and adds nothing to the
// map. A field with a mask returns the mask's separators too.
QString TCompanyPanel::Text(const std::string& field) const {
    const auto it = edits_.find(field);
    return it == edits_.end() ? QString() : it->second->text();
}

// An unknown name is passed over in silence. Setting the text from code raises neither textEdited
// nor editingFinished, so filling the page in BackstageViewPopup does not run the fields' exit
// handlers.
void TCompanyPanel::SetText(const std::string& field, const std::string& text) {
    if (auto it = edits_.find(field); it != edits_.end()) it->second->setText(Q(text));
}

void TCompanyPanel::BuildCompanyTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    listCaption_ = new QLabel(page);
    listCaption_->setObjectName("LayGorny");
    layout->addWidget(listCaption_);
    companies_ = new QTableWidget(0, 8, page);
    companies_->setObjectName("gvUzytkow");
    companies_->setHorizontalHeaderLabels({Q("FOLDER"), Q("Nazwa skrócona"), Q("NIP"), Q("Miejscowość"), Q("Kod"),
                                           Q("Ulica"), Q("Dom"), Q("Lokal")});
    companies_->setSelectionBehavior(QAbstractItemView::SelectRows);
    companies_->setSelectionMode(QAbstractItemView::SingleSelection);
    companies_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    companies_->verticalHeader()->hide();
    layout->addWidget(companies_, 1);
    // Qt raises this signal for a change of column as well, so FocusedCompanyChanged can run again
    // with the same company still focused.
    connect(companies_, &QTableWidget::currentCellChanged, this, [this] { FocusedCompanyChanged(); });
    // A click or a key taking the list to another company stores the edit into the
    // loaded one first; a refused field moves neither the current row nor the selection.
    qz::ui::HoldGridOnRow(companies_, [this] { return !Editing() || companyBound_.BeforeMove(); }, [] {});
    connect(companies_, &QTableWidget::cellDoubleClicked, this, [this] { gvUzytkowDblClick(); });

    auto* buttons = new QHBoxLayout;
    editButton_ = new QPushButton(Q("&Edytuj    "), page);
    editButton_->setObjectName("EdytujBtnU");
    auto* newButton = new QPushButton(Q("&Nowa    "), page);
    newButton->setObjectName("NowyBtnU");
    auto* deleteButton = new QPushButton(Q("&Usuń"), page);
    deleteButton->setObjectName("KasujBtnU");
    auto* changeButton = new QPushButton(Q("Zmień Firmę / Rok"), page);
    changeButton->setObjectName("ZmienUzytkownika");
    gusButton_ = new QToolButton(page);
    gusButton_->setObjectName("ButGUS");
    gusButton_->setText(Q("&GUS"));
    gusButton_->setToolTip(Q("Sprawdź dane firmy z bazy GUS, MF i KRS"));
    // The button has two parts: a click on its face runs ButGUSClick at once, and the arrow opens
    // the menu, whose first item runs the same method.
    gusButton_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* gusMenu = new QMenu(gusButton_);
    QAction* gusItem = gusMenu->addAction(Q("&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd"));
    gusItem->setObjectName("PopVat1");
    QAction* vatItem = gusMenu->addAction(Q("MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym"));
    vatItem->setObjectName("PopVat2");
    QAction* krsItem = gusMenu->addAction(Q("KRS -Sprawdź status podmiotu - NIP jako parametr"));
    krsItem->setObjectName("PopVat3");  // no action
    gusButton_->setMenu(gusMenu);
    for (QWidget* b : std::initializer_list<QWidget*>{editButton_, newButton, deleteButton, changeButton, gusButton_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(editButton_, &QPushButton::clicked, this, [this] { LayGlownyAdrUzCaptionClick(); });
    connect(newButton, &QPushButton::clicked, this, [this] { NowyBtnUClick(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { KasujBtnUClick(); });
    connect(changeButton, &QPushButton::clicked, this, [this] { ZmienUzytkownikaExecute(); });
    connect(gusButton_, &QToolButton::clicked, this, [this] { ButGUSClick(); });
    connect(gusItem, &QAction::triggered, this, [this] { ButGUSClick(); });
    connect(vatItem, &QAction::triggered, this, [this] { PopVat2Click(); });

    dataTabs_ = new QTabWidget(page);
    dataTabs_->setObjectName("GrupaZakladekAdresy");
    layout->addWidget(dataTabs_, 1);

    // " Dane adresowe " (0)
    auto* t0 = new QWidget(dataTabs_);
    auto* f0 = new QFormLayout(t0);
    // The symbol identifies the company, so it is shown but cannot be typed over; the read-only
    // state does not stop setText from filling it.
    AddEdit(edits_, "FOLDER", 8)->setReadOnly(true);
    f0->addRow(Q("Symbol"), edits_["FOLDER"]);
    f0->addRow(Q("NIP"), AddEdit(edits_, "NIP", 13));
    f0->addRow(Q("REGON"), AddEdit(edits_, "REGON", 14));
    // The lookup by [] is right only after AddEdit has made the field: for a missing name it would
    // insert a null pointer, which Text would later dereference.
    qz::ui::SetDigitsOnly(edits_["NIP"]);
    qz::ui::SetDigitsOnly(edits_["REGON"]);
    f0->addRow(Q("Nazwa skrócona"), AddEdit(edits_, "NAZWASKR", 40));
    f0->addRow(Q("Nazwa pełna"), AddEdit(edits_, "NAZWA1", 60));
    f0->addRow(Q("c.d."), AddEdit(edits_, "NAZWA2", 60));
    auto* post = new QHBoxLayout;
    post->addWidget(AddEdit(edits_, "KOD", 6));
    // The edit is reachable both as postOfficeEdit_ and as edits_["POCZTA"]. The map entry lets
    // the closing of the page name it to StoreCompanyPlace together with POWIAT and WOJEW.
    postOfficeEdit_ = AddEdit(edits_, "POCZTA", 30, "cxPocztaM_");
    postOfficeEdit_->setObjectName("cxPocztaM");
    postOfficeLabel_ = new QLabel(t0);
    postOfficeLabel_->setObjectName("cxLabelPoczta");
    post->addWidget(postOfficeEdit_);
    post->addWidget(postOfficeLabel_);
    f0->addRow(Q("Poczta"), post);
    f0->addRow(Q("Miejscowość"), AddEdit(edits_, "MIASTO", 30));
    f0->addRow(Q("Ulica"), AddEdit(edits_, "ULICA", 30));
    f0->addRow(Q(" Dom"), AddEdit(edits_, "NRDOM", 5));
    f0->addRow(Q(" Lokal"), AddEdit(edits_, "NRLOK", 5));
    f0->addRow(Q("Gmina"), AddEdit(edits_, "GMINA", 26));
    f0->addRow(Q("Powiat"), AddEdit(edits_, "POWIAT", 30));
    f0->addRow(Q("Województwo"), AddEdit(edits_, "WOJEW", 30));
    dataTabs_->addTab(t0, Q(" Dane adresowe "));

    // "  Rachunki bankowe  " (1)
    auto* t1 = new QWidget(dataTabs_);
    auto* f1 = new QFormLayout(t1);
    f1->addRow(Q("Rachunek bankowy firmy"), AddEdit(edits_, "RACHBANK3", 0));
    // Index 0 is the VAT office and index 1 the CIT / PIT office, in officeFilter_ and officeList_
    // alike. Both passes build the same row set: the filter box over its list, the office's name
    // and its bank account.
    for (int i = 0; i < 2; ++i) {
        officeFilter_[i] = new QLineEdit(t1);
        officeFilter_[i]->setObjectName(i == 0 ? "UrzadSkarbN" : "UrzadSkarbCit");
        officeList_[i] = new QListWidget(t1);
        officeList_[i]->setObjectName(i == 0 ? "UrzadSkarbNList" : "UrzadSkarbCitList");
        officeList_[i]->setMaximumHeight(90);
        auto* box = new QVBoxLayout;
        box->addWidget(officeFilter_[i]);
        box->addWidget(officeList_[i]);
        // The handlers below take this flag by value, because they run long after the loop and its
        // counter are gone.
        const bool vat = i == 0;
        f1->addRow(Q(vat ? "Kod US VAT" : "Kod US CIT / PIT"), box);
        f1->addRow(QString(), AddEdit(edits_, vat ? "URZSKARVAT" : "URZSKARCIT", 50));
        // The name follows from the office taken and is not typed, so it cannot drift from the
        // code.
        edits_[vat ? "URZSKARVAT" : "URZSKARCIT"]->setReadOnly(true);
        f1->addRow(Q("  Rach. bankowy"), AddEdit(edits_, vat ? "RACHBANK1" : "RACHBANK2", 0));
        // textEdited is raised by the user's typing and not by setText, so emptying or filling the
        // box from code does not filter the list again.
        connect(officeFilter_[i], &QLineEdit::textEdited, this,
                [this, vat](const QString& text) { ChooserTextEdited(vat, text); });
        connect(officeFilter_[i], &QLineEdit::editingFinished, this, [this, vat] { ChooserExit(vat); });
        connect(officeList_[i], &QListWidget::itemClicked, this, [this, vat](QListWidgetItem* item) {
            // The pick is noted in the shared panel state first, whether or not the company is
            // being edited; the office itself goes into the company only during an edit.
            PanelState().TaxOfficePicked = true;
            if (Editing() && item) TakeOffice(vat, *item);
        });
    }
    f1->addRow(Q("Nazwisko"), AddEdit(edits_, "NAZWISKO", 30));
    f1->addRow(Q("         Imię"), AddEdit(edits_, "IMIE", 15));
    dataTabs_->addTab(t1, Q("  Rachunki bankowe  "));

    // "  Rodzaj płatnika  " (2)
    auto* t2 = new QWidget(dataTabs_);
    auto* f2 = new QFormLayout(t2);
    auto* bo = new QHBoxLayout;
    // The label, the month box and the fixed "-01" read together as one date. For a DataBO of
    // "2024-03-01", BackstageViewPopup puts "2024-" here and "03" in the box.
    boYear_ = new QLabel(t2);
    boMonth_ = new QComboBox(t2);
    boMonth_->setObjectName("cxComboBox1");
    // The months carry a leading zero (3 gives "03", 10 gives "10") because the box is set by text
    // from two characters of DataBO. setCurrentText on a box that is not editable ignores a text
    // no item has, so a plain "3" would never be found.
    for (int m = 1; m <= 12; ++m) boMonth_->addItem(Q((m < 10 ? "0" : "") + std::to_string(m)));
    bo->addWidget(boYear_);
    bo->addWidget(boMonth_);
    bo->addWidget(new QLabel(Q("-01"), t2));
    bo->addStretch();
    f2->addRow(Q("Zmiana miesiąca Bilansu Otwarcia"), bo);
    citpit_ = new QComboBox(t2);
    citpit_->setObjectName("CITPIT");
    // The position of an item is the stored value: closing writes currentIndex() as CITPIT, and
    // opening clamps the number read to 0..2. Reordering the items would change the meaning of
    // rows already stored, so PIT-5 must stay 1 and PIT-5L 2.
    citpit_->addItems({Q("CIT-8  - podatnicy nie będący osobami fizycznymi"), Q("PIT-5 - według skali podatkowej"),
                       Q("PIT-5L - podatek liniowy")});
    f2->addRow(Q("Rodzaj deklaracji rozliczeniowej z Urzędem Skarbowym"), citpit_);
    payerKind_ = new QComboBox(t2);
    payerKind_->setObjectName("RODZPLAT");
    payerKind_->addItems({Q("Płatnik niebędący osobą fizyczną"), Q("Osoba fizyczna")});
    f2->addRow(Q("Rodzaj płatnika"), payerKind_);
    personGroup_ = new QGroupBox(Q("Dane dla osoby fizycznej"), t2);
    auto* fp = new QFormLayout(personGroup_);
    fp->addRow(Q("Nazwisko os.fiz."), AddEdit(edits_, "NAZWPLATN", 32));
    fp->addRow(Q("Imię os.fiz."), AddEdit(edits_, "IMIEPLATN", 22));
    fp->addRow(Q("Data ur. (rrrr-mm-dd)"), AddEdit(edits_, "DATAUR", 0));
    f2->addRow(personGroup_);
    dataTabs_->addTab(t2, Q("  Rodzaj płatnika  "));
    // Connected after the items are added, since the first item moves the index from -1 to 0 and
    // would raise the signal during the build. Index 0 is the payer who is not a natural person,
    // for whom the personal data are hidden. Until BackstageViewPopup sets CompanyPanelShown, the
    // group is left as it is.
    connect(payerKind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Ctx().CompanyPanelShown) personGroup_->setVisible(index != 0);
    });
    // The opening-balance month chosen: the change is asked and stored with the
    // page, once, for the month the box settles on (a month typing only passes
    // asks nothing).
    qz::ui::ChooseWhenSettled(boMonth_, [this](qz::ui::ChoiceRoad) {
        // The month that BackstageViewPopup sets from the stored date arrives outside an edit and
        // must not ask the user anything; without parameters there is no date to change.
        if (!params_ || !Editing()) return false;
        // Taken as a copy, because the callback below may overwrite DataBO and the old month is
        // still needed if the change is cancelled.
        const std::string stored = Get(*params_, "DataBO");
        // The callback changes only the parameters held by the page. The new date reaches the
        // year's row when BackstageViewCloseUp passes them to StoreYearParameters.
        const auto outcome = ChangeOpeningBalanceMonth(
            Ctx(), stored, S(boMonth_->currentText()), AppDataModule().cdsNotyRejT,
            [this](const std::string& date) { (*params_)["DataBO"] = date; });
        // A cancelled change puts the box back: characters 5 and 6 of "2024-03-01" are "03". The
        // length test keeps substr from throwing on an empty or cut date, in which case the box
        // stays on the month chosen.
        if (outcome == OpeningBalanceOutcome::Cancelled && stored.size() >= 7)
            boMonth_->setCurrentText(Q(stored.substr(5, 2)));
        return false;
    });

    // "  Ustawienia VAT  " (3)
    auto* t3 = new QWidget(dataTabs_);
    auto* f3 = new QVBoxLayout(t3);
    vatPayer_ = new QComboBox(t3);
    vatPayer_->setObjectName("VATOWIEC");
    vatPayer_->addItems({Q("Tak- jest płatnikiem podatku VAT"), Q("Nie")});
    f3->addWidget(vatPayer_);
    vatGroup_ = new QGroupBox(Q("Rozliczenie VAT"), t3);
    auto* vg = new QVBoxLayout(vatGroup_);
    // The check box is kept apart from the other parameters: opening sets it from VATKWART, or
    // from the working context when the year has no row, and closing hands it to
    // StoreYearParameters as a separate argument.
    quarterly_ = new QCheckBox(Q("VAT rozliczany kwartalnie   "), vatGroup_);
    quarterly_->setObjectName("VATKWART");
    vg->addWidget(quarterly_);
    f3->addWidget(vatGroup_);
    ratioGroup_ = new QGroupBox(Q("Współczynnik proporcji - dotyczy rejestru zakupów"), t3);
    auto* rg = new QVBoxLayout(ratioGroup_);
    rg->addWidget(AddEdit(edits_, "RozlNALICZ", 6));
    // Only the object name is in capitals. The key in edits_ stays "RozlNALICZ", and Text and
    // SetText must use that spelling, because the map's lookup is case-sensitive.
    edits_["RozlNALICZ"]->setObjectName("ROZLNALICZ");
    f3->addWidget(ratioGroup_);
    f3->addStretch();
    dataTabs_->addTab(t3, Q("  Ustawienia VAT  "));
    // Connected after addItems for the same reason as the payer's kind: filling the box would
    // otherwise call ShowVatGroups in the middle of the build.
    connect(vatPayer_, &QComboBox::currentIndexChanged, this, [this] { ShowVatGroups(); });

    // "Domyślne konta " (4) and " Konta VAT " (5)
    auto* t4 = new QWidget(dataTabs_);
    auto* f4 = new QFormLayout(t4);
    const std::pair<const char*, const char*> accounts4[] = {
        {"KTOODBIOR", "Odbiorcy"}, {"KTODOST", "Dostawcy"}, {"PKTO490", "Kontrola kosztów"},
        {"PKASA", "KASA"},         {"PBANK", "BANK"}};
    // The first name of each pair is both the key in edits_ and the parameter's field name; an
    // account is at most 3 characters long.
    for (const auto& [field, caption] : accounts4) f4->addRow(Q(caption), AddEdit(edits_, field, 3));
    f4->addRow(new QLabel(Q("000 - brak kontroli"), t4));
    dataTabs_->addTab(t4, Q("Domyślne konta "));
    auto* t5 = new QWidget(dataTabs_);
    auto* f5 = new QFormLayout(t5);
    const std::pair<const char*, const char*> accounts5[] = {
        {"KTOZAK", "ZAKUPY"}, {"KTOSRTRW", "Konto Netto WN"}, {"PZVAT", "VAT naliczony"}, {"PSVAT", "VAT należny"}};
    for (const auto& [field, caption] : accounts5) f5->addRow(Q(caption), AddEdit(edits_, field, 3));
    f5->addRow(new QLabel(Q("000 - brak rozliczenia zakupu materiałów"), t5));
    f5->addRow(new QLabel(Q("000 - brak rozliczenia zakupu środków trwałych"), t5));
    dataTabs_->addTab(t5, Q(" Konta VAT "));
    // Each field named in kParamAccounts needs an edit by now, made in one of the two account
    // lists above. A name added there without an edit would get a null entry from [] and fail as
    // soon as it is used.
    for (const char* f : kParamAccounts) {
        qz::ui::SetInputRule(edits_[f], AccountRule());
        const std::string field = f;
        connect(edits_[f], &QLineEdit::editingFinished, this, [this, field] { AccountExit(field); });
    }
    for (const char* f : {"RACHBANK3", "RACHBANK1", "RACHBANK2"}) {
        // The empty rule takes the place of the capitals rule that AddEdit installed, so the mask
        // set next is what shapes the entry.
        qz::ui::SetInputRule(edits_[f], {});
        edits_[f]->setInputMask(Q(kBankMask));
    }
    qz::ui::SetInputRule(edits_["DATAUR"], {});
    edits_["DATAUR"]->setInputMask(Q(kDateMask));

    // Field exits.
    connect(edits_["NIP"], &QLineEdit::editingFinished, this, [this] { cxDBEditNipExit(); });
    connect(edits_["KOD"], &QLineEdit::editingFinished, this, [this] { cxEKODExit(); });
    connect(postOfficeEdit_, &QLineEdit::editingFinished, this, [this] { cxPocztaMExit(); });
    for (const char* f : {"POWIAT", "WOJEW"}) {
        const std::string field = f;
        connect(edits_[f], &QLineEdit::editingFinished, this, [this, field] { PlaceExit(field); });
    }
    connect(edits_["NAZWASKR"], &QLineEdit::editingFinished, this, [this] { cxDBEditNazwaSkrExit(); });
    connect(edits_["URZSKARVAT"], &QLineEdit::editingFinished, this, [this] { cxEUrzSkarbVExit(); });
    // Both office accounts share one handler, which is not told which of them was left.
    connect(edits_["RACHBANK1"], &QLineEdit::editingFinished, this, [this] { cxERACHBANK1Exit(); });
    connect(edits_["RACHBANK2"], &QLineEdit::editingFinished, this, [this] { cxERACHBANK1Exit(); });
    // The page starts for reading only: disabling the tab widget disables the fields inside it
    // until an edit is started.
    dataTabs_->setEnabled(false);
}

void TCompanyPanel::BuildPartnersTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* caption = new QLabel(Q("Dane wspólników"), page);
    layout->addWidget(caption);
    partners_ = new QTableWidget(0, 4, page);
    partners_->setObjectName("gvKprWlasT");
    partners_->setHorizontalHeaderLabels({Q("Nazwisko"), Q("Imię"), Q("Udział [%]"), Q("NIP")});
    partners_->setSelectionBehavior(QAbstractItemView::SelectRows);
    partners_->setSelectionMode(QAbstractItemView::SingleSelection);
    partners_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    partners_->verticalHeader()->hide();
    layout->addWidget(partners_, 1);
    // The handlers of this grid use partnerTabs_, which is created further down. That works
    // because the grid has no rows during the build, and the check of CompanyPanelOpen stops the
    // handler until the page has been opened.
    connect(partners_, &QTableWidget::currentCellChanged, this, [this] {
        if (!Ctx().CompanyPanelOpen || partnerMovingBack_) return;
        // Another partner taken (a click, Up or Down) while one is edited: the
        // edited one is stored first; a refused share keeps the grid on it.
        if (partnerTabs_->isEnabled() && FocusedPartner() != PartnerInEdit() && !partnerBound_.BeforeMove()) {
            // PartnerInEdit gives the partner whose data the fields hold, while the grid already
            // stands on another. Its row is found by the id kept under Qt::UserRole in column 0,
            // so the filling of the grid must put an item with that id in each row.
            const std::string edited = std::to_string(PartnerInEdit());
            // setCurrentCell raises this same signal again; the flag makes the nested run return
            // at once.
            partnerMovingBack_ = true;
            for (int r = 0; r < partners_->rowCount(); ++r)
                if (std::to_string(partners_->item(r, 0)->data(Qt::UserRole).toLongLong()) == edited)
                    partners_->setCurrentCell(r, 0);
            partnerMovingBack_ = false;
            return;
        }
        // The state is tested again because a successful BeforeMove may have ended the edit. While
        // the tabs are still enabled the fields hold typed text, which showing the focused partner
        // would overwrite.
        if (!partnerTabs_->isEnabled()) ShowPartner();
    });
    partnerBound_.end = [this] { return EndPartnerEdit(); };
    // A click or a key taking the grid to another partner ends the edit first; a
    // refused share moves neither the current row nor the selection.
    qz::ui::HoldGridOnRow(partners_, [this] { return !partnerTabs_->isEnabled() || partnerBound_.BeforeMove(); }, [] {});
    // An edit starts only when none is open and a partner is focused (an id above 0). The lock is
    // asked about last, so a double click that could not start an edit does not reach that
    // question.
    connect(partners_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!partnerTabs_->isEnabled() && FocusedPartner() > 0 && LoadedCompanyLockHeld(true)) SetPartnerEditing(true);
    });

    auto* buttons = new QHBoxLayout;
    partnerEdit_ = new QPushButton(Q("&Edytuj    "), page);
    partnerEdit_->setObjectName("EdytujBtnKsiegU");
    partnerEdit_->setToolTip(Q("Edytuj dane udziałowców / Zapisz zmiany"));
    partnerNew_ = new QPushButton(Q("&Nowy "), page);
    partnerNew_->setObjectName("EdytujBtnNowyUdz");
    partnerNew_->setToolTip(Q("Dodaj nowego udziałowca"));
    partnerDelete_ = new QPushButton(Q("&Usun"), page);
    partnerDelete_->setObjectName("EdytujBtnKasujUdz");
    partnerDelete_->setToolTip(Q("Usuń  udziałowca"));
    for (QPushButton* b : {partnerEdit_, partnerNew_, partnerDelete_}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(partnerEdit_, &QPushButton::clicked, this, [this] { LayGlownyUstawWspolnicyCaptionClick(); });
    connect(partnerNew_, &QPushButton::clicked, this, [this] { EdytujBtnNowyUdzClick(); });
    connect(partnerDelete_, &QPushButton::clicked, this, [this] { EdytujBtnKasujUdzClick(); });

    partnerTabs_ = new QTabWidget(page);
    partnerTabs_->setObjectName("Dane wspólnika");
    layout->addWidget(partnerTabs_, 1);
    auto* p0 = new QWidget(partnerTabs_);
    auto* f0 = new QFormLayout(p0);
    f0->addRow(Q("Udział procentowy"), AddEdit(partnerEdits_, "UDZIAL", 0, "W"));
    // The share keeps every character as typed ("12,50"): its field's exit judges it.
    qz::ui::SetInputRule(partnerEdits_["UDZIAL"], {});
    f0->addRow(Q("Nazwisko"), AddEdit(partnerEdits_, "NAZWISKO", 30, "W"));
    f0->addRow(Q("Imię"), AddEdit(partnerEdits_, "IMIE", 14, "W"));
    f0->addRow(Q("NIP"), AddEdit(partnerEdits_, "NIP", 13, "W"));
    f0->addRow(Q("      REGON"), AddEdit(partnerEdits_, "RegonW", 14, "W"));
    qz::ui::SetDigitsOnly(partnerEdits_["RegonW"]);
    pit5l_ = new QComboBox(p0);
    pit5l_->setObjectName("WPIT5L");
    // The indexes differ from those of citpit_, which begins with CIT-8: PIT-5 is 0 here and 1
    // there, so a value cannot be carried from one box to the other unchanged.
    pit5l_->addItems({Q("PIT-5 - według skali podatkowej"), Q("PIT-5L - podatek liniowy")});
    f0->addRow(Q("Rodzaj deklaracji rozliczeniowej z Urzędem Skarbowym"), pit5l_);
    auto* post = new QHBoxLayout;
    post->addWidget(AddEdit(partnerEdits_, "KODPOCZT", 6, "W"));
    // The post office is an edit of the postcode's row while the partner is
    // edited, a label otherwise.
    QLineEdit* partnerPostOffice = AddEdit(partnerPlace_, "POCZTA", 30);
    // Replaces the bare "POCZTA" that AddEdit gave, this being the one partner edit made without
    // the "W" prefix.
    partnerPostOffice->setObjectName("cxPOCZTAW");
    // Hidden explicitly, because a child that was never hidden would appear together with the
    // page, next to the label that shows the same post office.
    partnerPostOffice->setVisible(false);
    post->addWidget(partnerPostOffice);
    partnerPostOffice_ = new QLabel(p0);
    partnerPostOffice_->setObjectName("cxLabelPocztaW");
    post->addWidget(partnerPostOffice_);
    f0->addRow(Q("Poczta"), post);
    f0->addRow(Q("Miejscowość"), AddEdit(partnerEdits_, "MIASTO", 30, "W"));
    f0->addRow(Q("Ulica"), AddEdit(partnerEdits_, "ULICA", 30, "W"));
    f0->addRow(Q(" Dom"), AddEdit(partnerEdits_, "NRDOM", 10, "W"));
    f0->addRow(Q(" Lokal"), AddEdit(partnerEdits_, "NRLOK", 5, "W"));
    f0->addRow(Q("Miejsce prowadzenia działalności"), AddEdit(partnerEdits_, "MIEJSCE", 30, "W"));
    partnerOffice_ = new QComboBox(p0);
    partnerOffice_->setObjectName("UrzadSkarbPit");
    f0->addRow(Q("Kod US PIT  "), partnerOffice_);
    f0->addRow(QString(), AddEdit(partnerEdits_, "URZSKARB", 50, "W"));
    // Filled by the handler of the office chooser below, never by typing.
    partnerEdits_["URZSKARB"]->setReadOnly(true);
    f0->addRow(Q("Rachunek bankowy"), AddEdit(partnerEdits_, "RACHBANK", 0, "W"));
    qz::ui::SetInputRule(partnerEdits_["RACHBANK"], {});
    partnerEdits_["RACHBANK"]->setInputMask(Q(kBankMask));
    partnerTabs_->addTab(p0, Q("  Dane adresowe do PIT  "));
    auto* p1 = new QWidget(partnerTabs_);
    auto* f1 = new QFormLayout(p1);
    f1->addRow(Q("Kraj"), AddEdit(partnerEdits_, "KRAJ", 20, "W"));
    f1->addRow(Q("Skrót"), AddEdit(partnerEdits_, "KodDE", 2, "W"));
    f1->addRow(Q("Obywatelstwo"), AddEdit(partnerEdits_, "OBYWATEL", 20, "W"));
    f1->addRow(Q("Gmina"), AddEdit(partnerEdits_, "GMINA", 26, "W"));
    // The district and province go into partnerPlace_, since they belong to the postcode's row,
    // while Gmina just above is one of the partner's own fields. The place helper updates them
    // although they sit on another tab than the postcode.
    f1->addRow(Q("Powiat"), AddEdit(partnerPlace_, "POWIAT", 30, "W"));
    f1->addRow(Q("Województwo"), AddEdit(partnerPlace_, "WOJEW", 30, "W"));
    f1->addRow(Q("Data urodzennia"), AddEdit(partnerEdits_, "DATAUR", 0, "W"));
    qz::ui::SetInputRule(partnerEdits_["DATAUR"], {});
    partnerEdits_["DATAUR"]->setInputMask(Q("0000-00-00;_"));
    f1->addRow(Q("Rodzaj działalności"), AddEdit(partnerEdits_, "NAZWROD", 30, "W"));
    partnerTabs_->addTab(p1, Q("  Pozostałe dane  "));
    // The enabled state of these tabs is also the sign that a partner is being edited: the grid's
    // handlers and BackstageViewCloseUp test it before they store or show anything.
    partnerTabs_->setEnabled(false);
    connect(partnerEdits_["KODPOCZT"], &QLineEdit::editingFinished, this, [this] { cxKODPOCZTWExit(); });
    connect(partnerPlace_["POCZTA"], &QLineEdit::editingFinished, this, [this] { cxPOCZTAWExit(); });
    for (const char* f : {"POWIAT", "WOJEW"}) {
        const std::string field = f;
        connect(partnerPlace_[f], &QLineEdit::editingFinished, this, [this, field] { PartnerPlaceExit(field); });
    }
    // The office's name beside the chooser follows the office it holds, however
    // it got there (a pick from the list, a key, the partner shown).
    connect(partnerOffice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of the box is an index into offices_, because BackstageViewPopup adds the items
        // in that order. While it fills the box, the first item selects itself and its name
        // appears here; the following setCurrentIndex(-1) clears it again. With an empty list no
        // name can be told, so the text already shown is kept.
        if (index >= 0 && index < static_cast<int>(offices_.size()))
            partnerEdits_["URZSKARB"]->setText(Q(offices_[static_cast<std::size_t>(index)].name));
        else if (!offices_.empty())
            partnerEdits_["URZSKARB"]->clear();
    });
    // Unlike currentIndexChanged, activated comes only from the user's own choice, so an office
    // set by code while a partner is shown does not count as picked.
    connect(partnerOffice_, &QComboBox::activated, this, [] { PanelState().TaxOfficePicked = true; });
}


}  // namespace qz::core
