// The document form's header: day and VAT date, contractor with its list, the
// contractor window and the register lookup, invoice number with the month's
// invoice list, counter, journal, description with the phrase list, the
// "&Księguj" and "&Pomoc  " buttons and the two collapsible panels.
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "shared/ContractorRegister.h"
#include "shared/DateRange.h"
#include "shared/GusLookup.h"
#include "shared/Phrases.h"
#include "shared/TQzGUSO.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagSearch.h"
#include "warehouse/MagTyp.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "warehouse/TODowMag.h"
#include "warehouse/WarehouseContractors.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {
// Both helpers convert through UTF-8, the encoding Qt uses for std::string, so Polish letters
// survive the trip between the widgets and the datasets.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

// --- Day and VAT date ----------------------------------------------------------------

void TODowMag::cxMaskEdit1Exit() {
    // Leaving the day field collects the form's and the context's values into one DayFieldInput,
    // lets LeaveDayField decide, and then writes its outcome back. A closing form or a document
    // that cannot be edited is left untouched.
    if (closing_ || !Editable()) return;
    WarehouseContext& c = Mag();
    DayFieldInput in;
    in.dayText = S(cxMaskEdit1->text());
    in.monthText = S(cxMaskEMc->text());
    in.documentDate = c.DocumentDate;
    in.documentNumber = c.CurrentDocumentNumber;
    in.documentVatDate = c.DocumentVatDate;
    in.newWithoutContractor = c.NewDocument && c.CurrentContractorSymbol.empty();
    // isVisibleTo(this) asks whether the invoice group is shown within the form, whatever the
    // visibility of the form itself. A hidden group therefore does not count as an empty invoice
    // number.
    in.invoiceShownEmpty = LayFaktura->isVisibleTo(this) && cxDBDFAKTZ->text().trimmed().isEmpty();
    in.counter = cxLicznik->value();
    in.yearText = c.CurrentYearText;
    in.dateOrderIsYmd = c.DateOrderIsYmd;
    in.dateSeparator = c.DateSeparator;
    const DayFieldOutcome out = LeaveDayField(in);
    // The texts and the date are taken over before the validity check, so a refused day also
    // leaves the outcome's values in the fields and in the context.
    cxMaskEdit1->setText(Q(out.dayText));
    cxMaskEMc->setText(Q(out.monthText));
    c.DocumentDate = out.documentDate;
    // RedateLines reads the date from the context, so it has to run after the assignment above.
    if (out.redateLines) RedateLines();
    if (!out.valid) {
        KeepFocus(cxMaskEdit1);
        ShowWarning("Uwaga BŁĄD !", "Błędna data. ");
        return;
    }
    // The VAT date and the invoice number are optional results; without a value the fields keep
    // what they show.
    if (out.vatDateText) cxData2->setText(Q(*out.vatDateText));
    if (out.invoiceNumber) {
        ClientDataSet& h = AppDataModule().cdsKPRnagT;
        // Edit is called from Browse alone: a header already being edited or inserted goes on with
        // its pending values, and the Post below ends either state.
        if (h.State() == qz::data::DataSetState::Browse) h.Edit();
        h.FieldByName("DFAKTZ").SetAsString(*out.invoiceNumber);
        h.Post();
        cxDBDFAKTZ->setText(Q(*out.invoiceNumber));
    }
}

void TODowMag::RedateLines() {
    const WarehouseContext& c = Mag();
    // The walk uses a clone, so the position of the lines dataset itself is not moved here.
    // Without master link and filter the clone can also meet lines of other documents, hence the
    // DOWOD comparison in the loop.
    auto all = Lines().CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    // The new dates stay pending: they are stored with the document's save.
    for (all->First(); !all->Eof(); all->Next()) {
        if (all->FieldByName("DOWOD").AsString() != c.CurrentDocumentNumber) continue;
        all->Edit();
        all->FieldByName("DATA").SetAsString(c.DocumentDate);
        all->Post();
    }
}

void TODowMag::DateEditorReset() {
    const WarehouseContext& c = Mag();
    // The VAT date falls back to the document's date, turned into the display order and separator
    // in use.
    cxData2->setText(Q(DisplayOrder(c.DocumentDate, c.DateOrderIsYmd, c.DateSeparator)));
}

void TODowMag::ShowVatDateCalendar() {
    const WarehouseContext& c = Mag();
    const qz::shared::ShortDate f{c.DateOrderIsYmd, c.DateSeparator.empty() ? "-" : c.DateSeparator};
    const qz::shared::ReadDate d = qz::shared::ReadDisplayDate(S(cxData2->text()), f);
    // Text that is not a valid date leaves the calendar on its previous selection.
    if (d.kind == qz::shared::DateText::Valid) cxData2Calendar->setSelectedDate(QDate(d.year, d.month, d.day));
    PlaceBelow(cxData2Calendar, cxData2, 200);
    // PlaceBelow sizes the popup to its field, so the fixed width has to come after it.
    cxData2Calendar->setFixedWidth(280);
    cxData2Calendar->setFocus();
}

// --- Contractor --------------------------------------------------------------------------

void TODowMag::edtSymbKlEnter() {
    // Remembers the symbol found on entry; edtSymbKlExit replaces it once it ends with a non-empty
    // symbol.
    Mag().DocumentContractorSymbol = S(edtSymbKl->text());
    edtSymbKl->selectAll();
    KeyDownSeen = false;
}

void TODowMag::FilterContractorList() {
    if (!contractors_) return;
    // The text left of the caret alone counts as typed: with "ABCD" and the caret after "AB", the
    // list is filtered by "AB".
    contractorTyped_ = S(edtSymbKl->text().left(edtSymbKl->cursorPosition()));
    // Nothing but spaces before the caret switches the filter off, and the list is then hidden
    // because the check below asks for an active filter.
    contractors_->SetFiltered(!qz::core::RemoveSpaces(contractorTyped_).empty());
    contractors_->RefreshView();
    if (contractors_->Filtered() && contractors_->RecordCount() > 0) {
        PlaceBelow(gvKontrahenci, edtSymbKl, 160);
        gvKontrahenci->setMinimumWidth(520);
        gvKontrahenci->setCurrentIndex(contractorsModel_->index(0, 0));
        listMarks_.Forget(gvKontrahenci);
    } else {
        gvKontrahenci->setVisible(false);
    }
}

void TODowMag::ResolveContractor(const std::string& symbol) {
    WarehouseContext& c = Mag();
    // The symbol is provisional here: a found record replaces it with its own spelling, and a
    // failed search clears it if the editor holds text.
    c.CurrentContractorSymbol = symbol;
    ClientDataSet& k = AppDataModule().cdsKlienciT;
    bool found = false;
    if (k.Active() && !symbol.empty()) {
        k.SetIndexFieldNames("SYMBOLKL");
        found = k.Locate("SYMBOLKL", {Value(symbol)}, {true, false});
    }
    if (found) {
        // A field missing from the dataset reads as an empty string.
        auto f = [&](const char* n) { return k.FindField(n) ? k.FieldByName(n).AsString() : std::string(); };
        const int g = c.DocumentGroupCode;
        // The proposed description is the contractor's DOPISEK for an issue (group 10) and
        // "ZAKUPY" for other groups. cxDBDFAKTZExit puts it into the header when the description
        // is still empty.
        DefaultHeaderText = g == 10 ? f("DOPISEK") : "ZAKUPY";
        c.CurrentContractorSymbol = f("SYMBOLKL");
        c.ContractorName = f("NAZWASKR");
        c.ContractorName1 = f("NAZWA1");
        c.ContractorNip = f("NIP");
        std::string postOffice;
        // The post office is an optional part of the address: a missing table, an unknown code or
        // a read error leaves it empty, and the address line is built all the same.
        try {
            if (qz::db::Table::Exists(YearFolderPath(), files::Postcodes)) {
                qz::db::Table m;
                m.Open(YearFolderPath(), files::Postcodes);
                if (m.FindKey({Value(f("KOD"))})) postOffice = m.FieldByName("POCZTA").AsString();
            }
        } catch (const std::exception&) {
            postOffice.clear();
        }
        c.ContractorAddressLine =
            ContractorAddressWithPostOffice(f("KOD"), postOffice, f("MIASTO"), f("ULICA"), f("NRDOM"), f("NRLOK"));
    } else {
        // The previous contractor's data must go, or the labels would show it beside a symbol that
        // was not found.
        c.ContractorName.clear();
        c.ContractorName1.clear();
        c.ContractorAddressLine.clear();
        c.ContractorNip.clear();
        DefaultHeaderText.clear();
        // The unknown text becomes the search text, and the emptied symbol makes edtSymbKlExit
        // open the contractor window. With an empty editor the symbol passed in stays.
        if (!edtSymbKl->text().trimmed().isEmpty()) {
            c.ContractorSearchText = S(edtSymbKl->text().trimmed());
            c.CurrentContractorSymbol.clear();
        }
    }
    ShowContractorLabels();
}

void TODowMag::ShowContractorLabels() {
    const WarehouseContext& c = Mag();
    LabNazwa->setText(Q(" " + c.ContractorName));
    // The cut to 50 counts QString characters rather than UTF-8 bytes, so it does not split a
    // Polish letter; the leading space comes on top.
    LabAdres->setText(" " + Q(c.ContractorAddressLine).left(50));
}

void TODowMag::edtSymbKlExit() {
    // A non-zero result means the dialog is already finishing, and the contractor window must not
    // open then.
    if (closing_ || !Editable() || result() != 0 || !LayKontrahent->isVisibleTo(this)) return;
    WarehouseContext& c = Mag();
    gvKontrahenci->setVisible(false);
    const std::string text = S(edtSymbKl->text().trimmed());
    // A symbol that is already resolved and unchanged needs neither a second search nor the
    // window.
    if (text == c.CurrentContractorSymbol && !c.CurrentContractorSymbol.empty()) return;
    if (!text.empty()) ResolveContractor(text);
    else c.CurrentContractorSymbol.clear();
    // The symbol is empty here when nothing was typed or when the search failed; both lead to the
    // contractor window, which hands its choice back in CurrentContractorSymbol.
    if (c.CurrentContractorSymbol.empty()) {
        c.CatalogueOpenMode = 1;
        // Data events stay off while the window runs and are switched on again before the choice
        // is resolved and posted.
        c.DataEventsEnabled = false;
        RunWarehouseContractors(this, 1);
        activateWindow();
        c.DataEventsEnabled = true;
        c.ContractorSearchText.clear();
        if (!c.CurrentContractorSymbol.empty()) {
            ResolveContractor(c.CurrentContractorSymbol);
            ClientDataSet& h = AppDataModule().cdsKPRnagT;
            if (h.State() == qz::data::DataSetState::Browse) h.Edit();
            h.FieldByName("DSYMBOLKL").SetAsString(c.CurrentContractorSymbol);
            h.Post();
        }
    }
    // Without a choice DocumentContractorSymbol keeps its earlier value, while the editor below is
    // emptied.
    if (!c.CurrentContractorSymbol.empty()) c.DocumentContractorSymbol = c.CurrentContractorSymbol;
    edtSymbKl->setText(Q(c.CurrentContractorSymbol));
}

void TODowMag::KontrahentBtnClick() {
    // Editor and symbol are both cleared first, so the exit handler cannot stop at its "unchanged"
    // test and goes on to the contractor window.
    edtSymbKl->clear();
    Mag().CurrentContractorSymbol.clear();
    edtSymbKlExit();
    edtSymbKl->setFocus();
}

void TODowMag::GusClick() {
    WarehouseContext& c = Mag();
    c.LookupCaller = 1;
    // Spaces and dashes are removed from the resolved contractor's NIP, so "123-456-78-90" becomes
    // "1234567890". The context and the lookup's own state both receive the digits.
    c.NipDigits = qz::core::RemoveSpacesAndDashes(c.ContractorNip);
    qz::shared::GusLookupState& g = qz::shared::GusState();
    g.LookupCaller = 1;
    g.NipDigits = c.NipDigits;
    qz::shared::RunGusLookupDialog(this, true);
    activateWindow();
    edtSymbKl->setFocus();
}

void TODowMag::VatStatusClick() { qz::os::OpenUrl(qz::shared::VatStatusUrl); }

// --- Invoice number and the month's invoices -----------------------------------------------

void TODowMag::cxDBDFAKTZExit() {
    if (closing_ || !Editable() || result() != 0) return;
    WarehouseContext& c = Mag();
    // Each exit judges the number afresh, so an earlier refusal does not outlast a corrected
    // number.
    SaveRefused = false;
    const std::string invoice = S(cxDBDFAKTZ->text().trimmed());
    if (invoice.empty()) {
        // Closing the form (its close box, Escape) sets its result first: the
        // save's own check says what is missing and keeps the document unbooked.
        if (qz::ui::LeavingToClose(this)) return;
        SaveRefused = true;
        KeepFocus(cxDBDFAKTZ);
        ShowWarning("UWAGA !", "Podany symbol faktury jest nieprawidłowy.\rWprowadź inny symbol faktury. ");
        return;
    }
    const std::string contractor = S(edtSymbKl->text().trimmed());
    ClientDataSet& links = AppDataModule().cdsFakt_kontrahT;
    // With the link table closed, neither the duplicate check nor the storing below takes place.
    if (!links.Active()) return;
    auto all = links.CloneCursor();
    all->SetFiltered(false);
    for (all->First(); !all->Eof(); all->Next()) {
        // A duplicate is the same contractor and invoice under another document number. The
        // document's own link is skipped, so leaving the field again unchanged raises no warning.
        if (all->FieldByName("Symbolkl").AsString() != contractor || all->FieldByName("Faktura").AsString() != invoice ||
            all->FieldByName("Dowod").AsString() == c.CurrentDocumentNumber)
            continue;
        // A duplicate sets SaveRefused and warns, but neither keeps the focus nor returns: the
        // number is still stored below, matching the message's offer to save again.
        SaveRefused = true;
        ShowWarning("UWAGA !", "Podany symbol faktury dla kontrahenta <" + contractor + "> już istnieje." + "\r" +
                                   "Sprawdź dowód : " + all->FieldByName("Dowod").AsString() + "\r" + "Z dnia: " +
                                   all->FieldByName("DataD").AsString() + "\r" +
                                   "Wprowadź inny symbol faktury lub zapisz ponownie.");
        break;
    }
    // The document's own invoice link.
    auto own = links.CloneCursor();
    own->SetFiltered(false);
    // The link is looked up by document number, so a changed invoice number updates the existing
    // row instead of adding a second one.
    if (own->Locate("Dowod", {Value(c.CurrentDocumentNumber)})) {
        own->Edit();
    } else {
        own->Append();
        own->FieldByName("Dowod").SetAsString(c.CurrentDocumentNumber);
    }
    own->FieldByName("DataD").SetAsString(c.DocumentDate);
    own->FieldByName("Symbolkl").SetAsString(contractor);
    own->FieldByName("Faktura").SetAsString(invoice);
    own->Post();
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (h.State() == qz::data::DataSetState::Browse) h.Edit();
    h.FieldByName("DFAKTZ").SetAsString(invoice);
    // A description already entered is kept. The header stays in edit until the Post below, which
    // stores invoice number and text together.
    if (edtSlowka->text().isEmpty()) {
        c.DocumentText = DefaultHeaderText;
        h.FieldByName("TEKST").SetAsString(c.DocumentText);
        edtSlowka->setText(Q(c.DocumentText));
    }
    h.Post();
}

void TODowMag::FakturyClick() {
    if (!CloncdsFakt_kontrahT_) return;
    const WarehouseContext& c = Mag();
    const std::string prefix = InvoiceListPrefix(c.DocumentGroupCode, c.CurrentMonthText);
    // The prefix is captured by value because the filter outlives this call and stays installed
    // until CloseInvoiceList. The comparison is true at the start of the number only: "2003"
    // accepts "2003017" but not "12003".
    CloncdsFakt_kontrahT_->OnFilterRecord = [prefix](ClientDataSet& d) {
        return d.FieldByName("Dowod").AsString().rfind(prefix, 0) == 0;
    };
    CloncdsFakt_kontrahT_->SetFiltered(true);
    CloncdsFakt_kontrahT_->RefreshView();
    const std::string typed = S(cxDBDFAKTZ->text().trimmed());
    // An empty or unknown number puts the list on its last row.
    if (typed.empty() || !CloncdsFakt_kontrahT_->Locate("Faktura", {Value(typed)}, {true, false}))
        CloncdsFakt_kontrahT_->Last();
    PlaceBelow(cxGrid3, cxDBDFAKTZ, 180);
    cxGrid3->setMinimumWidth(420);
    // RecNo counts from 1 and model rows from 0, so record 5 is row 4; a RecNo of 0 gives -1 and
    // selects nothing.
    const int row = CloncdsFakt_kontrahT_->RecNo() - 1;
    if (row >= 0) cxGrid3->setCurrentIndex(invoicesModel_->index(row, 0));
    cxGrid3->setFocus();
    InvoiceListNavigated = false;
}

void TODowMag::CloseInvoiceList(bool backToInvoice) {
    if (!cxGrid3->isVisible()) return;
    cxGrid3->setVisible(false);
    if (CloncdsFakt_kontrahT_) {
        // The filter is switched off before its callback is removed; FakturyClick installs both
        // again at the next opening.
        CloncdsFakt_kontrahT_->SetFiltered(false);
        CloncdsFakt_kontrahT_->OnFilterRecord = nullptr;
    }
    if (backToInvoice) cxDBDFAKTZ->setFocus();
}

// --- Counter, journal, description --------------------------------------------------------

void TODowMag::cxLicznikExit() {
    const WarehouseContext& c = Mag();
    // An emptied counter takes the last number of its group: LastNumber10 for group 10,
    // LastNumber20 for the others, opening balances included.
    if (cxLicznik->text().trimmed().isEmpty())
        cxLicznik->setValue(c.DocumentGroupCode == 10 ? c.LastNumber10 : c.LastNumber20);
}

void TODowMag::JournalChosen(int index) {
    // A combo box reports -1 when nothing is selected, so the index is checked before it reaches
    // journalNumbers_, whose order must match the combo's items.
    if (!Editable() || index < 0 || index >= static_cast<int>(journalNumbers_.size())) return;
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (h.State() == qz::data::DataSetState::Browse) h.Edit();
    h.FieldByName("TRANSR").SetAsInteger(journalNumbers_[static_cast<std::size_t>(index)]);
    h.Post();
    cxDBLabel1->setText(cxDBLookupComboBoxDz->itemData(index).toString());
}

void TODowMag::edtSlowkaExit() { Mag().DocumentText = S(edtSlowka->text()); }

void TODowMag::AddPhrase(const std::string& text) {
    if (phrases_) phrases_->Add(text);
}

void TODowMag::FilterPhrases(QLineEdit* edit) {
    if (!phrases_ || !Editable()) return;
    // The prefix comes from the context's SearchPrefix, not from the editor passed in, which
    // serves for placing the list and for the focus.
    const std::string prefix = qz::core::RemoveSpaces(Mag().SearchPrefix);
    const qz::shared::PhraseList::Outcome o = phrases_->Filter(prefix);
    if (!o.filtered || o.hide || prefix.empty()) {
        DBGridSlowka->setVisible(false);
        return;
    }
    // When the outcome asks for neither hiding nor showing, the list stays as it is. After
    // showing, the focus returns to the editor so that typing can go on.
    if (o.show) {
        PlaceBelow(DBGridSlowka, edit, 130);
        DBGridSlowka->setFixedWidth(edit->width());
        DBGridSlowka->setCurrentIndex(phrasesModel_->index(0, 0));
        edit->setFocus();
    }
}

void TODowMag::PhraseGridChoose() {
    // Any target other than LineNote, None included, means the header's description.
    QLineEdit* edit = PhraseTarget == PhraseTargetKind::LineNote ? edtSlowka2 : edtSlowka;
    const QModelIndex row = DBGridSlowka->currentIndex();
    if (row.isValid() && DBGridSlowka->isVisible()) {
        // The accept step works on a copy of the editor's text, caret and length limit; the
        // changed text and caret are then written back together.
        qz::core::SearchEdit e{S(edit->text()), edit->cursorPosition(), edit->maxLength(), false, true};
        MagSearchEditAccept(e, S(row.data().toString()));
        qz::ui::ReplaceText(edit, Q(e.text), e.caret);
    }
    DBGridSlowka->setVisible(false);
    edit->setFocus();
}

void TODowMag::PhraseGridFinish() {
    QLineEdit* edit = PhraseTarget == PhraseTargetKind::LineNote ? edtSlowka2 : edtSlowka;
    qz::core::SearchEdit e{S(edit->text()), edit->cursorPosition(), edit->maxLength(), false, true};
    MagSearchEditFinish(e);
    // Unlike PhraseGridChoose, finishing hands back the caret alone and leaves the editor's text
    // as it is.
    edit->setCursorPosition(e.caret);
    DBGridSlowka->setVisible(false);
    edit->setFocus();
}

// --- Buttons and panels ----------------------------------------------------------------------

void TODowMag::BtnSzablClick() {
    for (QLabel* p : StatusPanels) p->setVisible(true);
    NowyRekBtn->setEnabled(true);
    KasujBtn->setEnabled(true);
    // The print button is looked up by its object name, and a form without it is passed over.
    if (auto* print = findChild<QPushButton*>("DrukujBtn")) print->setEnabled(true);
    // An empty description gets the keyboard first; otherwise work goes on in the lines grid.
    if (edtSlowka->text().trimmed().isEmpty()) edtSlowka->setFocus();
    else GridNoty->setFocus();
}

void TODowMag::HelpBtnClick() {
    qz::os::OpenUrl(WarehouseHelpTopicAddress("Dowody.html"));
    GridNoty->setFocus();
}

void TODowMag::SetVatPanelExpanded(bool expanded) {
    LayGrVatBody->setVisible(expanded);
    LayGrVatToggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // The panel's state is remembered for editable documents only, so viewing another one does not
    // change the stored choice.
    if (Editable()) Mag().VatPanelState = expanded ? 1 : 0;
}

void TODowMag::SetNotesPanelExpanded(bool expanded) {
    LayUwagiBody->setVisible(expanded);
    if (Editable()) Mag().NotesPanelState = expanded ? 1 : 0;
    // Column 8 is shown only with the notes panel open; while it is hidden, column 9 widens from
    // 170 to 240 pixels.
    GridNoty->setColumnHidden(8, !expanded);
    GridNoty->setColumnWidth(9, expanded ? 170 : 240);
}

void TODowMag::PlaceBelow(QWidget* popup, QWidget* field, int height) {
    // Geometry is set in the form's coordinates, so the popup has to be a direct child of the
    // form.
    const QPoint top = field->mapTo(this, QPoint(0, 0));
    int y = top.y() + field->height() + 3;
    // The line fields sit at the form's foot: a list without room below opens above its field.
    if (y + height > this->height() && top.y() - 3 - height >= 0) y = top.y() - 3 - height;
    popup->setGeometry(top.x(), y, std::max(field->width(), popup->minimumWidth()), height);
    popup->raise();
    popup->setVisible(true);
}

}  // namespace qz::warehouse
