// The document form's header fields, contractor, phrase list, entry commands, sums
// panel, printouts and the import button. The rules are in HeaderFields.h,
// Phrases.h and DocumentPrintouts.h; these slots connect them to the editors.
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/EntryTies.h"
#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPrintouts.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Paths.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Report.h"
#include "platform/ui/FieldEntry.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::ui::MessageKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The name of an account of the chart ("" when it is not there).
std::string AccountName(const qz::data::ClientDataSet& accounts, const std::string& symbol) {
    if (symbol.empty()) return {};
    auto c = accounts.CloneCursor();
    c->SetIndexFieldNames("SYMBOL");
    if (!c->Locate("SYMBOL", {qz::db::Value(symbol)}, qz::data::LocateOptions{true, false})) return {};
    return c->FieldByName("NAZWA").AsString();
}

}  // namespace

void TODowRRH::BuildHeaderTools() {
    LabNazwa = new QLabel(this);
    LabNazwa->setObjectName("LabNazwa");
    LabAdres = new QLabel(this);
    LabAdres->setObjectName("LabAdres");
    KontrahentBtn = new QPushButton("Kontrahenci", this);
    KontrahentBtn->setObjectName("KontrahentBtn");
    GusBtn = new QPushButton("GUS", this);
    GusBtn->setObjectName("GusBtn");
    GusBtn->setToolTip("GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd");
    auto* contractor = new QHBoxLayout;
    contractor->addWidget(KontrahentBtn);
    contractor->addWidget(GusBtn);
    contractor->addWidget(LabNazwa, 1);
    contractor->addWidget(LabAdres, 1);
    if (auto* box = qobject_cast<QVBoxLayout*>(LayDopisek->parentWidget()->layout())) box->insertLayout(1, contractor);

    DBGridSlowka = new QTableView(this);
    DBGridSlowka->setObjectName("DBGridSlowka");
    DBGridSlowka->horizontalHeader()->setVisible(false);
    DBGridSlowka->horizontalHeader()->setStretchLastSection(true);   // a phrase on one line, as wide as its editor
    DBGridSlowka->setEditTriggers(QAbstractItemView::NoEditTriggers);   // a phrase is chosen, never edited
    DBGridSlowka->setVisible(false);
    Phrases = std::make_unique<PhraseList>();

    LaySumaRoznica = new QLabel("Suma DOWODU", this);
    LaySumaRoznica->setObjectName("LaySumaRoznica");
    KasujBtn = new QPushButton("&Usuń", this);
    KasujBtn->setObjectName("KasujBtn");
    DrukujBtn = new QPushButton("&Drukuj", this);
    DrukujBtn->setObjectName("DrukujBtn");
    if (QHBoxLayout* edit = EditButtons) {
        edit->insertWidget(1, KasujBtn);
        edit->addWidget(LaySumaRoznica);
        edit->addWidget(DrukujBtn);
    }

    // The header fields' hints.
    cxMaskEdit1->setToolTip("Data księgowania dokumentu. Wpisz datę (dzień) księgi.");
    cxMaskEMc->setToolTip("Data dokumentu");
    cxMaskRok->setToolTip("Data dokumentu");
    cxData3->setToolTip("Data płatności. <BACKSPACE> - ustawi datę wg. daty księgi");
    cxData2->setToolTip("Data rejestru VAT.  <BACKSPACE> - ustawi datę wg. daty księgi;  Data może dotyczyć przyszłych "
                        "okresów, również na przełomie roku.");
    cxDBDFAKTZ->setToolTip("Numer faktury zakupu/sprzedaży");
    cxDziennik->setToolTip("Lista dzienników-patrz ustawienia programu");

    // Their checks run when the operator leaves them, not when a box or another
    // window (the contractor register a symbol opens, say) takes the keyboard.
    qz::ui::WatchField(cxMaskEdit1, {}, [this] { cxMaskEdit1Exit(); });
    qz::ui::WatchField(cxDBDFAKTZ, {}, [this] { cxDBDFAKTZExit(); });
    qz::ui::WatchField(edtSymbKl, {}, [this] { edtSymbKlExit(); });
    connect(edtSlowka, &QLineEdit::textEdited, this, [this](const QString& t) { FilterPhraseList(edtSlowka, t); });
    connect(edtSlowka, &QLineEdit::editingFinished, this, [this] { Ctx().DocumentText = S(edtSlowka->text()); });
    connect(KontrahentBtn, &QPushButton::clicked, this, &TODowRRH::KontrahentBtnClick);
    connect(GusBtn, &QPushButton::clicked, this, &TODowRRH::PopVat4Click);
    connect(KasujBtn, &QPushButton::clicked, this, &TODowRRH::KasujBtnClick);
    connect(DrukujBtn, &QPushButton::clicked, this, &TODowRRH::DrukujBtnClick);
    connect(LayImportBZ, &QPushButton::clicked, this, &TODowRRH::ImportBZClick);
    // A chosen phrase completes the word being typed, as Enter in the grid does.
    connect(DBGridSlowka, &QTableView::doubleClicked, this, &TODowRRH::PhraseGridChoose);
}

void TODowRRH::LayOutHeaderTools() {
    const auto& c = Ctx();
    const int g = c.DocumentGroupCode;
    // Openings of other parts of the program stay disabled until the program has them.
    KontrahentBtn->setEnabled(qz::core::Launch().HasContractors());
    GusBtn->setEnabled(qz::core::Launch().HasRegisterLookup());
    KontrahentBtn->setVisible(edtSymbKl->isVisibleTo(this));
    GusBtn->setVisible(edtSymbKl->isVisibleTo(this));
    if (g == 30 || g == 40 || g == 60) LayImportBZ->setEnabled(qz::core::Launch().HasDocumentImport(g));
    KasujBtn->setEnabled(c.EditMode);
    Phrases->Open(qz::core::YearFolderOf(c));
    // The contractor values are set anew for every document opened: those of its
    // contractor, or none when it names none (or one no longer in the list), so
    // that its printouts never take the contractor of a document opened before.
    if (IsVatGroup(g) && !c.CurrentContractorSymbol.empty())
        TakeContractor(c.CurrentContractorSymbol, S(edtSymbKl->text()));
    else
        ForgetDocumentContractor();
}

void TODowRRH::TakeContractor(const std::string& symbol, const std::string& fieldText) {
    const ContractorFill f = FillContractorData(dm_.cdsKlienciT, qz::core::YearFolderOf(Ctx()), symbol, fieldText);
    ContractorName = f.name;
    ContractorAddress = f.address;
    ContractorBankAccount = f.bankAccount;
    ContractorDefaultText = f.defaultText;
    LabNazwa->setText(Q(f.labNazwa));
    LabAdres->setText(Q(f.labAdres));
}

void TODowRRH::ApplyDocumentSums(const DocumentSums& s) {
    DebitTotal = s.debitTotal;
    CreditTotal = s.creditTotal;
    DocumentBalanced = s.balanced;
    Ctx().DocumentSum = s.documentSum;
    PanelWN->setText(Q(s.panelWN));
    PanelMA->setText(Q(s.panelMA));
    PanelWN->setStyleSheet(s.debitRed ? "color: red" : "color: black");
    PanelMA->setStyleSheet(s.creditRed ? "color: red" : "color: black");
    PanelSUM->setText(Q(s.panelSUM));
    PanelSUM->setStyleSheet(s.sumRed ? "color: red" : "color: black");
    if (LaySumaRoznica) LaySumaRoznica->setText(Q(s.caption));
}

void TODowRRH::cxMaskEdit1Exit() {
    if (closing_ || !Ctx().EditMode) return;
    auto& c = Ctx();
    BookingDayInput in;
    in.dayText = S(cxMaskEdit1->text());
    in.monthText = S(cxMaskEMc->text());
    in.documentDate = c.DocumentDate;
    in.documentNumber = c.CurrentDocumentNumber;
    in.documentVatDate = c.DocumentVatDate;
    in.documentPaymentDate = c.DocumentPaymentDate;
    in.dateOrderIsYmd = c.DateOrderIsYmd;
    in.dateSeparator = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    const BookingDayOutcome out = LeaveBookingDay(in);
    cxMaskEdit1->setText(Q(out.dayText));
    cxMaskEMc->setText(Q(out.monthText));
    c.DocumentDate = out.documentDate;
    if (out.redateEntries) RedateEntries(data_.entries, c.CurrentDocumentNumber, c.DocumentDate);
    if (out.vatDateText) cxData2->setText(Q(*out.vatDateText));
    if (out.paymentDateText) cxData3->setText(Q(*out.paymentDateText));
    ShowMessages(out.messages);
    if (!out.valid) qz::ui::FocusFieldAfterEvent(cxMaskEdit1);
}

void TODowRRH::DateEditorBackspace(QLineEdit* editor) {
    const auto& c = Ctx();
    editor->setText(Q(DateEditorReset(c.DocumentDate, c.DateOrderIsYmd, c.DateSeparator.empty() ? "-" : c.DateSeparator)));
}

void TODowRRH::cxDBDFAKTZExit() {
    if (closing_ || !Ctx().EditMode) return;
    std::string text = S(edtSlowka->text());
    const InvoiceCheck r = LeaveInvoiceField(data_, S(edtSymbKl->text().trimmed()), S(cxDBDFAKTZ->text().trimmed()),
                                             ContractorDefaultText, text);
    HeaderRejected = r.headerRejected;
    if (edtSlowka->text() != Q(text)) edtSlowka->setText(Q(text));
    if (r.keepFocus) qz::ui::FocusFieldAfterEvent(cxDBDFAKTZ);
}

void TODowRRH::edtSymbKlExit() {
    if (closing_) return;
    const auto& c = Ctx();
    if (S(edtSymbKl->text().trimmed()) != c.CurrentContractorSymbol || c.CurrentContractorSymbol.empty())
        LookupContractor();
    // An invoice typed before the contractor: its row takes the contractor now, so
    // that the next document with the same invoice is caught.
    const std::string invoice = S(cxDBDFAKTZ->text().trimmed());
    if (c.EditMode && IsVatGroup(c.DocumentGroupCode) && !invoice.empty() && !c.CurrentContractorSymbol.empty() &&
        data_.invoices)
        WriteInvoiceLink(*data_.invoices, c.CurrentDocumentNumber, c.DocumentDate, c.CurrentContractorSymbol, invoice);
}

void TODowRRH::LookupContractor() {
    auto& c = Ctx();
    const std::string text = S(edtSymbKl->text().trimmed());
    // An emptied field takes the contractor out: the document keeps none of its
    // values unless the register gives another.
    TakeContractor(text, text);
    if (c.CurrentContractorSymbol.empty() && qz::core::Launch().HasContractors()) {
        c.DataEventsEnabled = false;
        c.ListCaller = 1;
        qz::core::Launch().OpenContractors();
        c.DataEventsEnabled = true;
        c.ContractorSearchText.clear();
        if (!c.CurrentContractorSymbol.empty()) {
            TakeContractor(c.CurrentContractorSymbol, text);
            if (data_.header.State() == qz::data::DataSetState::Browse) data_.header.Edit();
            data_.header.FieldByName("DSYMBOLKL").SetAsString(c.CurrentContractorSymbol);
            data_.header.Post();
        }
    }
    if (!c.CurrentContractorSymbol.empty()) c.DocumentContractorSymbol = c.CurrentContractorSymbol;
    edtSymbKl->setText(Q(c.CurrentContractorSymbol));
}

void TODowRRH::KontrahentBtnClick() {
    edtSymbKl->clear();
    Ctx().CurrentContractorSymbol.clear();
    edtSymbKlExit();
    edtSymbKl->setFocus();
}

void TODowRRH::PopVat4Click() {
    auto& c = Ctx();
    c.LookupCaller = 1;
    std::string nip;
    if (!dm_.cdsKlienciT.IsEmpty())
        for (char ch : dm_.cdsKlienciT.FieldByName("NIP").AsString())
            if (ch != '-' && ch != ' ') nip += ch;
    c.NipDigits = nip;
    qz::core::Launch().OpenRegisterLookup();
    edtSymbKl->setFocus();
}

void TODowRRH::FilterPhraseList(QLineEdit* editor, const QString& text) {
    // The word being typed (the text after the last blank) narrows the list.
    const QString word = text.mid(qz::core::LastWordStart(S(text))).toUpper();
    const PhraseList::Outcome o = Phrases->Filter(S(word));
    if (!o.filtered || o.hide) {
        DBGridSlowka->setVisible(false);
        return;
    }
    PhraseTarget = editor;
    QStringList rows;
    for (const auto& p : Phrases->Visible()) rows << Q(p);
    auto* model = qobject_cast<QStringListModel*>(DBGridSlowka->model());
    if (!model) {
        model = new QStringListModel(DBGridSlowka);
        DBGridSlowka->setModel(model);
    }
    model->setStringList(rows);
    if (o.show) {
        const QPoint at = editor->mapTo(this, QPoint(0, editor->height() + 3));
        DBGridSlowka->setGeometry(at.x(), at.y(), editor->width(), 130);
        DBGridSlowka->raise();
        DBGridSlowka->setVisible(true);
    }
}

void TODowRRH::KasujBtnClick() {
    auto& c = Ctx();
    auto& en = data_.entries;
    if (en.IsEmpty()) {
        LabEdycja->setEnabled(false);
        ZapisDow->setFocus();
        return;
    }
    // An entry that stays (taken into the settlements, or the question answered
    // No) keeps the keyboard where it was, with what the editor holds: the editor
    // judges it when it is left (a click gives the keyboard back to it).
    const bool deletable = EntryDeletable(en.FieldByName("NRTRANS").Value());
    if (!deletable) ShowMessages({{MessageKind::InformationOk, "Informacja !", kEntryInSettlements}});
    if (!deletable || !qz::core::AskInformation("Informacja !", kDeleteEntryQuestion)) {
        if (!qz::ui::LeavingToDiscard(cxEKWOTA)) {
            RefreshDocumentSums();
            cxGridNoty->setFocus();
        }
        return;
    }
    {
        // What the editors hold for the entry is thrown away with it, before the
        // focus or the current entry moves: an open cell closes without handing
        // its text over, the entry leaves its editing, the editors show it as stored.
        if (QWidget* at = focusWidget(); at && cxGridNoty->isAncestorOf(at)) cxGridNoty->setFocus();
        if (en.State() != qz::data::DataSetState::Browse) en.Cancel();
        for (QLineEdit* e : {CBWinien, CBMa, cxEKWOTA}) e->clear();
        ShowEntryInEditors();
        // Blanked or deleted, the entry carries nothing posted into it any more (an
        // imported line goes back to its list at once).
        qz::core::LetGoOfEntry(en, en.FieldByName("DOWOD").AsString(), en.FieldByName("IDNOTY").AsInteger());
        if (en.RecordCount() == 1) {
            en.Edit();
            en.FieldByName("LP").SetAsInteger(1);
            en.FieldByName("KONTO1").SetAsString("");
            en.FieldByName("KONTO2").SetAsString("");
            en.FieldByName("OPIS").SetAsString("");
            en.FieldByName("KWOTA").SetAsFloat(0);
            en.Post();
        } else {
            // The deletion waits in the change log: the document's save stores it
            // with the balances it changes.
            const int lp = static_cast<int>(en.FieldByName("LP").AsInteger());
            en.Delete();
            if (lp == c.EntryLineCounter) --c.EntryLineCounter;
            if (en.IsEmpty()) LabEdycja->setEnabled(false);
        }
    }
    RefreshDocumentSums();
    // The grid marks the entry the cursor stands on after the deletion, the one
    // its commands act on next (read anew, the grid had no current row).
    ShowCurrentEntryInGrid();
    cxGridNoty->setFocus();
}

void TODowRRH::DrukujBtnClick() {
    // The printout shows what the editors show: the focused one is left first.
    if (!TakeEntryEditors(DrukujBtn)) return;
    const int g = Ctx().DocumentGroupCode;
    const PrintMenu m = PrintMenuFor(g);
    if (!m.popsUp) {
        PrintMenuItem(1);
        return;
    }
    QMenu menu(this);
    menu.addAction("&1   PK  -polecenie księgowania nr 1", this, [this] { PrintMenuItem(1); })->setVisible(m.pk1);
    menu.addAction("&2   PK  -polecenie księgowania nr 2", this, [this] { PrintMenuItem(2); })->setVisible(m.pk2);
    menu.addAction("&3   KP  -kasa po stronie WN", this, [this] { PrintMenuItem(3); })->setVisible(m.kp);
    menu.addAction("&4   KW -kasa po stronie MA", this, [this] { PrintMenuItem(4); })->setVisible(m.kw);
    menu.exec(DrukujBtn->mapToGlobal(QPoint(0, DrukujBtn->height())));
}

void TODowRRH::PrintMenuItem(int reportCode) {
    Ctx().ReportCode = reportCode;
    PrintCashVoucher();
}

void TODowRRH::PrintCashVoucher() {
    auto& c = Ctx();
    RefreshDocumentSums();
    auto& en = data_.entries;
    en.First();  // PK and the note print from the first entry; KP/KW read the current one
    VoucherInput in;
    in.reportCode = c.ReportCode;
    in.group = c.DocumentGroupCode;
    in.documentNumber = c.CurrentDocumentNumber;
    in.yearText = c.CurrentYearText;
    in.cashAccount = c.CashAccount;
    in.headerText = S(edtSlowka->text());
    in.noteNumber = S(cxDBDFAKTZ->text());  // the note's number as the form holds it
    in.sumBrutto = data_.header.FieldByName("SUMBRUTTO").AsFloat();
    in.documentSum = c.DocumentSum;
    in.debitTotal = DebitTotal;
    in.creditTotal = CreditTotal;
    const QModelIndex cur = cxGridNoty->currentIndex();
    if (cur.isValid() && cur.row() + 1 <= en.RecordCount()) en.SetRecNo(cur.row() + 1);
    if (!en.IsEmpty()) {
        in.current.konto1 = en.FieldByName("KONTO1").AsString();
        in.current.konto2 = en.FieldByName("KONTO2").AsString();
        in.current.opis = en.FieldByName("OPIS").AsString();
        in.current.kwota = en.FieldByName("KWOTA").AsFloat();
        in.current.debitName = AccountName(data_.accounts, in.current.konto1);
        in.current.creditName = AccountName(data_.accounts, in.current.konto2);
    }
    Voucher = AskAndPrepareVoucher(in);
    if (Voucher.templateCode == 0) return;
    c.ReportCode = Voucher.templateCode;
    c.DialogText = Voucher.dialogText;
    c.SelectedAccountSymbol = Voucher.selectedAccount;
    const PrintValues values =
        PrintValuesFromContext(Voucher, ContractorName, ContractorAddress, ContractorBankAccount, S(cxMaskRok->text()));
    qz::report::Report report(DocumentTemplate(Voucher.templateName));
    qz::report::ClientDataSource source(en);
    report.SetDataSource("cdsNoty", &source);
    report.SetValueHandler([&values](const std::string& name, qz::db::Value& v) { DocumentReportValue(values, name, v); });
    en.DisableControls();
    report.ShowPreview(this);
    en.EnableControls();
    LastPrintout = report.Prepared();
    if (cxGridNoty->isVisible()) cxGridNoty->setFocus();
}

void TODowRRH::ImportBZClick() {
    auto& c = Ctx();
    const int g = c.DocumentGroupCode;
    if (g == 0) {
        ImportOpeningBalance(data_, c.CompanyDataPath, c.CurrentYear);
        RefreshDocumentSums();
    } else if ((g == 30 || g == 40 || g == 60) && qz::core::Launch().OpenDocumentImport(g)) {
        if (!data_.entries.IsEmpty()) LabEdycja->setEnabled(true);
        RefreshDocumentSums();
    }
    cxGridNoty->setFocus();
}

}  // namespace qz::documents
