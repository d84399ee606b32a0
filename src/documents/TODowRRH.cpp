#include "documents/TODowRRH.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/OpenDocument.h"
#include "documents/PurchaseCodes.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/Grid.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/ColumnTools.h"
#include "platform/os/Text.h"
#include "platform/os/Paths.h"
#include "shared/TypedAmount.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::core::FormatAmountGrouped;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::string SystemFolder() { return qz::os::JoinPath(Ctx().RqRootFolder, Ctx().SystemFolderName); }

// An amount typed in an editor ("1 000,50" or "1000.5"); null when empty, nothing
// (the stored value stays) when the text is not an amount its field takes: not an
// amount, a fraction of a grosz, or beyond the limit.
std::optional<Value> AmountValue(const QString& text) {
    const qz::shared::TypedAmount typed = qz::shared::ReadTypedGrosze(text.toStdString());
    if (typed.fault == qz::shared::TypedAmountFault::Empty) return Value();
    if (!typed.Ok()) return std::nullopt;
    return Value(typed.value);
}

QString AmountText(const qz::data::Field& f) {
    if (f.IsNull()) return {};
    return QString::fromStdString(qz::os::FormatAmount(f.AsFloat()));
}

}  // namespace

TODowRRH::TODowRRH(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), data_(DocumentData::Of(dm)) {
    setObjectName("ODowRRH");
    setWindowTitle("QZ-Dowód - Rozrachunki");
    // Its close saves; Escape does not close it (its save button does not answer Escape).
    qz::ui::SaveOnClose(this, false);
    BuildLayout();
    // The form has no default button: Enter goes on along the form's road, and a
    // button acts only when it holds the keyboard itself (an Enter no field took
    // would otherwise press the first button after the field, "Kontrahenci" or
    // "Nowy zapis", and the window would show it as the one Enter presses).
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    FormCreate();
}

TODowRRH::~TODowRRH() {
    if (cxGridNoty) cxGridNoty->setModel(nullptr);
    HoldChartForOpenDocument(false);  // the document is closed, one way or another
}

void TODowRRH::BuildLayout() {
    auto* root = new QVBoxLayout(this);

    LayDopisek = new QGroupBox(this);
    auto* head = new QGridLayout(LayDopisek);
    cxMaskRok = new QLineEdit;
    cxMaskRok->setReadOnly(true);
    cxMaskRok->setObjectName("cxMaskRok");
    cxMaskEMc = new QLineEdit;
    cxMaskEMc->setReadOnly(true);
    cxMaskEMc->setObjectName("cxMaskEMc");
    cxMaskEdit1 = new QLineEdit;
    cxMaskEdit1->setObjectName("cxMaskEdit1");
    cxMaskEdit1->setMaxLength(2);
    cxData2 = new QLineEdit;
    cxData2->setObjectName("cxData2");
    cxData3 = new QLineEdit;
    cxData3->setObjectName("cxData3");
    edtSymbKl = new QLineEdit;
    edtSymbKl->setObjectName("edtSymbKl");
    edtSymbKl->setMaxLength(14);
    cxDBDFAKTZ = new QLineEdit;
    cxDBDFAKTZ->setObjectName("cxDBDFAKTZ");
    cxDBDFAKTZ->setMaxLength(25);
    edtSlowka = new QLineEdit;
    edtSlowka->setObjectName("edtSlowka");
    LabNabSprz = new QLabel;
    LabFaktura = new QLabel("&5  Faktura");
    LabFaktura->setBuddy(cxDBDFAKTZ);
    LabNabSprz->setBuddy(edtSymbKl);
    auto* dayLabel = new QLabel("&1 Data księgi      ");
    dayLabel->setBuddy(cxMaskEdit1);  // the day, not the read-only year before it
    head->addWidget(dayLabel, 0, 0);
    auto* date = new QHBoxLayout;
    date->addWidget(cxMaskRok);
    date->addWidget(cxMaskEMc);
    date->addWidget(cxMaskEdit1);
    head->addLayout(date, 0, 1);
    auto* vatDateLabel = new QLabel("&3  Data rozlicz.VAT");
    vatDateLabel->setBuddy(cxData2);
    head->addWidget(vatDateLabel, 0, 2);
    head->addWidget(cxData2, 0, 3);
    auto* paymentLabel = new QLabel("&2  Data płatności  ");
    paymentLabel->setBuddy(cxData3);
    head->addWidget(paymentLabel, 0, 4);
    head->addWidget(cxData3, 0, 5);
    head->addWidget(LabNabSprz, 1, 0);
    head->addWidget(edtSymbKl, 1, 1);
    head->addWidget(LabFaktura, 1, 2);
    head->addWidget(cxDBDFAKTZ, 1, 3);
    auto* textLabel = new QLabel("&Opis dowodu ( max 60 znaków )");
    textLabel->setBuddy(edtSlowka);
    head->addWidget(textLabel, 2, 0);
    head->addWidget(edtSlowka, 2, 1, 1, 5);
    root->addWidget(LayDopisek);

    LayDaneDokumentu = new QGroupBox(this);
    auto* panels = new QHBoxLayout(LayDaneDokumentu);
    LayGrVat = new QGroupBox(this);
    auto* vat = new QGridLayout(LayGrVat);
    LabStawka22 = new QLabel;
    cxDBNetto22 = new QLineEdit;
    cxDBNetto22->setObjectName("cxDBNetto22");
    cxDBVat22 = new QLineEdit;
    cxDBVat22->setObjectName("cxDBVat22");
    vat->addWidget(LabStawka22, 0, 0);
    vat->addWidget(new QLabel("Netto"), 0, 1);
    vat->addWidget(cxDBNetto22, 0, 2);
    vat->addWidget(new QLabel("VAT"), 0, 3);
    vat->addWidget(cxDBVat22, 0, 4);
    panels->addWidget(LayGrVat);
    ScrollSprz = new QGroupBox("&7   TRANSAKCJE POZOSTAŁE", this);
    auto* sprz = new QVBoxLayout(ScrollSprz);
    cxTypSprz = new QComboBox;
    cxTypSprz->setObjectName("cxTypSprz");
    cxMemo2 = new QPlainTextEdit;
    cxMemo2->setReadOnly(true);
    sprz->addWidget(cxTypSprz);
    sprz->addWidget(cxMemo2);
    panels->addWidget(ScrollSprz);
    ScrollZak = new QGroupBox("W TYM ZAKUPY", this);
    auto* zak = new QVBoxLayout(ScrollZak);
    cxTypZak = new QComboBox;
    cxTypZak->setObjectName("cxTypZak");
    cxMemo1 = new QPlainTextEdit;
    cxMemo1->setReadOnly(true);
    zak->addWidget(cxTypZak);
    zak->addWidget(cxMemo1);
    panels->addWidget(ScrollZak);
    LayDziennik = new QGroupBox("&0  Dziennik", this);
    auto* dz = new QVBoxLayout(LayDziennik);
    cxDziennik = new QComboBox;
    dz->addWidget(cxDziennik);
    panels->addWidget(LayDziennik);
    root->addWidget(LayDaneDokumentu);

    // The entry-editing group: a row of the entry commands, and under it the
    // editors of the current entry with their captions above them, so that each
    // editor keeps the width of its whole value.
    LabEdycja = new QGroupBox(this);
    auto* edit = new QVBoxLayout(LabEdycja);
    EditButtons = new QHBoxLayout;
    NowyZapis = new QPushButton("&Nowy zapis");
    LayImportBZ = new QPushButton("&Import");
    BtnSzabl = new QPushButton("&Szablon");
    EditButtons->addWidget(NowyZapis);
    EditButtons->addWidget(BtnSzabl);
    EditButtons->addWidget(LayImportBZ);
    EditButtons->addStretch();
    edit->addLayout(EditButtons);
    EntryEditors = new QGridLayout;
    EntryEditors->setVerticalSpacing(1);
    edit->addLayout(EntryEditors);
    root->addWidget(LabEdycja);

    cxGridNoty = new QTableView(this);
    cxGridNoty->setObjectName("cxGridNoty");
    cxGridNoty->setItemDelegate(new qz::ui::CellTextDelegate(cxGridNoty));
    root->addWidget(cxGridNoty, 1);

    auto* sums = new QHBoxLayout;
    PanelWN = new QLabel;
    PanelMA = new QLabel;
    PanelSUM = new QLabel;
    sums->addWidget(new QLabel("WN"));
    sums->addWidget(PanelWN);
    sums->addWidget(new QLabel("MA"));
    sums->addWidget(PanelMA);
    sums->addWidget(PanelSUM);
    sums->addStretch();
    ZapisDow = new QPushButton("&Zapisz");
    sums->addWidget(ZapisDow);
    root->addLayout(sums);

    BuildVatPanel();
    connect(ZapisDow, &QPushButton::clicked, this, &TODowRRH::ZapisDowClick);
    connect(NowyZapis, &QPushButton::clicked, this, &TODowRRH::NowyZapisClick);
    connect(BtnSzabl, &QPushButton::clicked, this, &TODowRRH::BtnSzablClick);
    BuildHeaderTools();
    BuildEntryEditors();
    // "&Usuń" throws the entry away with what its editors and its cells hold.
    qz::ui::MarkDiscarding(KasujBtn, {CBWinien, CBMa, cxEKWOTA, cxGridNoty});
    BuildLists();
    BuildFormKeys();
    connect(cxTypZak, &QComboBox::currentIndexChanged, this, [this] {
        cxMemo1->setPlainText(cxTypZak->currentData().toString());
    });
    connect(cxTypSprz, &QComboBox::currentIndexChanged, this, [this] {
        cxMemo2->setPlainText(cxTypSprz->currentData().toString());
    });
}

void TODowRRH::FormCreate() {
    auto& c = Ctx();
    const bool ymd = c.DateOrderIsYmd;
    const std::string sep = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    // 1. Date editors.
    KeyDownSeen = false;
    cxMaskRok->setText(Q(Mid(c.DocumentDate, 1, 4)));
    std::string month = Mid(c.CurrentDocumentNumber, 4, 2);
    if (month == "00") month = Mid(c.DocumentDate, 6, 2);
    cxMaskEMc->setText(Q(month));
    DocumentMonth = QString::fromStdString(month).toInt();
    cxMaskEdit1->setText(Q(Mid(c.DocumentDate, 9, 2)));
    cxData2->setText(Q(DisplayDate(c.DocumentVatDate, ymd, sep)));
    cxData3->setText(Q(DisplayDate(c.DocumentPaymentDate, ymd, sep)));

    // 2. The year's parameters.
    try {
        paramT_.Open(qz::core::YearFolderOf(Ctx()), qz::core::files::YearParams);
        if (paramT_.FindKey({Value(c.DataYearText)}))
            LabStawka22->setText(QString::number(paramT_.FieldByName("STVAT22").AsDouble()) + " %");
        else
            throw std::runtime_error("no record");
    } catch (const std::exception&) {
        ShowMessages({{MessageKind::WarningOk, "Uwaga !", "Brak danych w zbiorze parametrów programu Paramqz.db."}});
    }

    // 5. The header description.
    edtSlowka->setMaxLength(60);
    edtSlowka->setText(Q(data_.header.FieldByName("TEKST").AsString()));
    c.SearchMatch = S(edtSlowka->text());
    c.SearchPending = c.SearchMatch.empty();

    // 3, 6, 7. The accounts over the whole chart, the reversal, the default entry.
    Reversal = OpenDocumentData(data_);

    entriesModel_ = MakeEntriesModel();
    entriesModel_->SetColumns({"LP", "KONTO1", "KONTO2", "KWOTA", "OPIS"});
    entriesModel_->SetCaption("KONTO1", "Konto WN");
    entriesModel_->SetCaption("KONTO2", "Konto MA");
    entriesModel_->SetCaption("KWOTA", "Kwota");
    entriesModel_->SetCaption("OPIS", "Opis");
    entriesModel_->SetReadOnly("LP", true);
    cxGridNoty->setModel(entriesModel_.get());
    qz::ui::FitColumns(cxGridNoty, 4);  // the description takes the width the others leave
    // The grid's current row is the current entry: the editors show it as soon as
    // it becomes current, not only when each of them gets the focus. While the
    // editors hold the entry in hand, whatever moved the grid is undone: the grid
    // goes back to that entry.
    connect(cxGridNoty->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                auto& en = data_.entries;
                if (!current.isValid() || !en.Active() || current.row() >= en.RecordCount()) return;
                if (EntryHeld()) {
                    if (current.row() != en.RecNo() - 1) MarkEntryInGrid();
                    return;
                }
                if (en.RecNo() != current.row() + 1) en.SetRecNo(current.row() + 1);
                ShowEntryInEditors();
            });
    ShowEntryInEditors();

    // 9. The journal.
    try {
        dziennikT_.Open(qz::core::YearFolderOf(Ctx()), qz::core::files::Journals);
        int number = 0;
        if (c.NewDocument) {
            number = c.SelectedJournalNumber;
            if (data_.header.State() == qz::data::DataSetState::Browse) data_.header.Edit();
            data_.header.FieldByName("TRANSR").SetAsInteger(number);
            data_.header.Post();
        } else {
            number = static_cast<int>(data_.header.FieldByName("TRANSR").AsInteger());
        }
        if (!dziennikT_.FindKey({Value(std::int64_t(number))})) dziennikT_.Last();
        const qint64 shown = dziennikT_.IsEmpty() ? number : dziennikT_.FieldByName("Numer").AsInt();
        dziennikT_.ForEachRow([this](const std::vector<Value>& row) {
            cxDziennik->addItem(QString::number(row[0].AsInt()) + " " + Q(row[1].AsString()), QVariant::fromValue(row[0].AsInt()));
        });
        // The picker stands on the document's journal; a choice is the document's TRANSR.
        cxDziennik->setCurrentIndex(cxDziennik->findData(QVariant::fromValue(shown)));
        connect(cxDziennik, &QComboBox::activated, this, [this](int index) {
            if (!Ctx().EditMode || index < 0) return;
            auto& h = data_.header;
            if (h.State() == qz::data::DataSetState::Browse) h.Edit();
            h.FieldByName("TRANSR").SetAsInteger(cxDziennik->itemData(index).toLongLong());
            h.Post();
        });
        LayDziennik->setVisible(dziennikT_.RecordCount() >= 2);
    } catch (const std::exception&) {
        LayDziennik->setVisible(false);
    }
}

void TODowRRH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TODowRRH::OpenTypeTable() {
    const auto& c = Ctx();
    const int g = c.DocumentGroupCode;
    const bool sales = IsSalesGroup(g);
    const std::string file = sales ? SalesTypeFile(g, c.CurrentYear) : PurchaseCodeFile(g, c.CurrentYear);
    if (file.empty()) return;
    const std::string folder = SystemFolder();
    const bool older = (sales && c.CurrentYear < 2015) || (!sales && c.CurrentYear < 2017);
    if (!older) EnsureTypeTable(folder, file);
    else if (!qz::db::Table::Exists(folder, file)) {
        EnsureTypeTable(folder, file);  // reports the missing list
        return;
    }
    QComboBox* combo = sales ? cxTypSprz : cxTypZak;
    const std::string current = data_.header.FieldByName(sales ? "DSTRANSPOZ" : "DZTYP").AsString();
    try {
        typT_.Open(folder, file);
        combo->blockSignals(true);
        typT_.ForEachRow([&](const std::vector<Value>& row) {
            combo->addItem(Q(row[0].AsString()), Q(row[1].AsString()));
        });
        combo->setCurrentIndex(combo->findText(Q(current)));
        combo->blockSignals(false);
        (sales ? cxMemo2 : cxMemo1)->setPlainText(combo->currentData().toString());
    } catch (const std::exception& e) {
        ShowMessages({{MessageKind::Error, "Uwaga !", e.what()}});
    }
}

void TODowRRH::LayOutForGroup() {
    auto& c = Ctx();
    const int g = c.DocumentGroupCode;
    LayImportBZ->setVisible(false);
    setWindowTitle(Q(DocumentCaption(g, c.CurrentYear, qz::core::MonthName(DocumentMonth), c.CurrentYearText,
                                     c.CurrentCompanySymbol, c.CompanyShortName, c.VatDeductionRatio)));
    const std::string label = ContractorLabel(g);
    LabNabSprz->setText(Q(label));
    LabNabSprz->setVisible(!label.empty());
    edtSymbKl->setVisible(!label.empty());
    const bool invoice = g == 0 || IsVatGroup(g);
    cxDBDFAKTZ->setVisible(invoice);
    LabFaktura->setVisible(invoice);
    LayGrVat->setVisible(IsVatGroup(g) && g != 70);
    if (IsPurchaseGroup(g)) LayGrVat->setTitle("&6  NABYCIE TOWARÓW I USŁUG VAT");
    ScrollSprz->setVisible(g >= 10 && g <= 15);
    ScrollZak->setVisible(IsPurchaseGroup(g));
    cxData2->setEnabled(IsVatDateGroup(g));
    cxData3->setEnabled(IsVatDateGroup(g));
    // A document without a VAT date or a payment date shows neither, nor their
    // captions: their letters belong to the group's own fields (a note's number,
    // its buyer).
    for (QLabel* caption : LayDopisek->findChildren<QLabel*>())
        if (caption->buddy() == cxData2 || caption->buddy() == cxData3) caption->setVisible(IsVatDateGroup(g));
    cxData2->setVisible(IsVatDateGroup(g));
    cxData3->setVisible(IsVatDateGroup(g));
    if (g == 13) ScrollSprz->setTitle("&7   TRANSAKCJE POZOSTAŁE (SOOT, SOOU)");
    if (g == 14) ScrollSprz->setTitle("&7   TRANSAKCJE POZOSTAŁE (WDT, WNT, DPK, DPKa)");
    if (g == 10) ScrollSprz->setTitle("&7   TRANSAKCJE POZOSTAŁE (IMP,IMPa,DTUn..)");
    if (g == 70) LabFaktura->setText("&2 Nr Noty");

    const std::string salesType = data_.header.FieldByName("DSTRANSPOZ").AsString();
    if ((g >= 10 && g <= 15) || g == 70) {
        OpenTypeTable();
        // The VAT panel lays groups 10-15 out by the type (LoadVatPanel).
        if (g == 70) LayGrVat->setTitle(QString::fromStdString(SalesTypeLayoutOf(g, salesType).vatGroupCaption));
        else TakeAmountsForSalesType();
        // A domestic sale shown read-only has no other transactions to show.
        if (salesType == "000" && !c.EditMode) ScrollSprz->setVisible(false);
        if (IsInternalPurchaseSalesType(salesType) && g != 13) {
            NowyZapis->setEnabled(false);
            LabEdycja->setEnabled(false);
            if (!c.NewDocument) {
                ScrollSprz->setEnabled(false);
                LayDaneDokumentu->setEnabled(false);
            }
        }
    }
    if (IsPurchaseGroup(g)) {
        OpenTypeTable();
        const int code = QString::fromStdString(data_.header.FieldByName("DZTYP").AsString()).toInt();
        if (code > 4) {
            NowyZapis->setEnabled(false);
            LabEdycja->setEnabled(false);
        }
        if ((g == 20 || g == 23) && IsInternalPurchaseNumber(c.CurrentDocumentNumber)) {
            cxMaskEdit1->setEnabled(false);
            cxData2->setEnabled(false);
            cxData3->setEnabled(false);
            ScrollZak->setEnabled(false);
            LayGrVat->setEnabled(c.NewDocument);
        }
    }
    if (g == 0) LayImportBZ->setVisible(true);
    if (g == 30 || g == 40 || g == 60) {
        LayImportBZ->setVisible(true);
        LayImportBZ->setText(g == 30 ? "&Import Bank" : g == 40 ? "&Import NBP" : "&Import Kasa");
        LayImportBZ->setToolTip(g == 30   ? "Importuj dane z programu bankowego"
                                : g == 40 ? "Importuj dane z programu NBP (różnice kursowe)"
                                          : "Importuj dane z programu KP-KW");
    }
    if (IsVatGroup(g)) {
        c.CurrentContractorSymbol = S(QString::fromStdString(c.CurrentContractorSymbol).trimmed());
        if (!c.CurrentContractorSymbol.empty()) c.DocumentContractorSymbol = c.CurrentContractorSymbol;
        edtSymbKl->setText(Q(c.CurrentContractorSymbol));
    }
    cxDBDFAKTZ->setText(Q(data_.header.FieldByName("DFAKTZ").AsString()));
    cxDBNetto22->setText(AmountText(data_.header.FieldByName("D1NETTO22")));
    cxDBVat22->setText(AmountText(data_.header.FieldByName("D1VAT22")));
    LoadVatPanel();
    LayOutHeaderTools();

    // Read-only mode.
    if (!c.EditMode) {
        LayDopisek->setEnabled(false);
        LayDziennik->setEnabled(false);
        LabEdycja->setVisible(false);
        LayGrVat->setEnabled(false);
        PanGr70->setEnabled(false);
        ScrollSprz->setEnabled(false);
        ScrollZak->setEnabled(false);
        cxGridNoty->setEditTriggers(QAbstractItemView::NoEditTriggers);
        data_.entries.First();
    }
    LayDopisek->setTitle(Q("Dowód gr. " + c.DocumentGroupCaption));
}

void TODowRRH::FormShow() {
    auto& c = Ctx();
    LayOutForGroup();
    RefreshDocumentSums();
    if (c.EditMode && c.NewDocument && cxMaskEdit1->isEnabled()) cxMaskEdit1->setFocus();
    else cxGridNoty->setFocus();
    auto& en = data_.entries;
    if (en.Active() && !en.IsEmpty() && !cxGridNoty->currentIndex().isValid())
        cxGridNoty->setCurrentIndex(entriesModel_->index(en.RecNo() - 1, 1));
    ShowEntryInEditors();
    resize(1260, c.CompanyVatPayer == "1" ? 675 : 738);
    if (c.CompanyVatPayer == "1") {
        const int g = c.DocumentGroupCode;
        if (g == 10 || g == 11 || g == 13 || g == 14 || g == 15) ScrollSprz->setVisible(false);
        else ScrollZak->setVisible(false);
    }
    ShownHeaderText = data_.header.FieldByName("TEKST").AsString();
    c.ContractorSearchText.clear();
    c.SearchPrefix.clear();
    c.SearchWord.clear();
    c.SearchRest.clear();
    const double gross = data_.header.FieldByName("SUMBRUTTO").AsFloat();
    PanelSUM->setStyleSheet(std::fabs(gross - c.DocumentSum) <= 0.005 ? "color: black" : "color: red");
}

void TODowRRH::RefreshDocumentSums() {
    ApplyDocumentSums(ComputeDocumentSums(SumEntriesOf(data_.entries), Ctx().CurrentDocumentNumber,
                                          data_.header.FieldByName("SUMBRUTTO").AsFloat()));
}

void TODowRRH::NowyZapisClick() {
    auto& c = Ctx();
    if (!c.EditMode) return;
    // The entry in hand is held by its refused amount (said as the click took the
    // keyboard from it): no entry is added, the amount editor keeps the keyboard.
    if (EntryHeld()) {
        if (cxEKWOTA->isVisible() && cxEKWOTA->isEnabled()) cxEKWOTA->setFocus();
        return;
    }
    // The last entry without an account is reused instead of adding another.
    auto& en = data_.entries;
    if (!en.IsEmpty()) en.Last();
    if (!NewEntryNeeded(!en.IsEmpty(), en.IsEmpty() ? "" : en.FieldByName("KONTO1").AsString(),
                        en.IsEmpty() ? "" : en.FieldByName("KONTO2").AsString())) {
        if (CBWinien && CBWinien->isVisible()) CBWinien->setFocus();
        return;
    }
    if (en.IsEmpty()) LabEdycja->setEnabled(true);
    // The new entry repeats the last entry's description; bank and cash reports
    // take the header's description.
    const int g = c.DocumentGroupCode;
    const std::string opis = g == 30 || g == 60 ? S(edtSlowka->text())
                             : en.IsEmpty()     ? c.DocumentText
                                                : en.FieldByName("OPIS").AsString();
    ++c.LastEntryId;
    ++c.EntryLineCounter;
    data_.entries.Append();
    data_.entries.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
    data_.entries.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    data_.entries.FieldByName("DATA").SetAsString(c.DocumentDate);
    data_.entries.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
    data_.entries.FieldByName("KWOTA").SetAsFloat(0);
    data_.entries.FieldByName("OPIS").SetAsString(opis);
    data_.entries.Post();
    // The grid marks the new entry the editors show.
    ShowCurrentEntryInGrid();
    if (CBWinien && CBWinien->isVisible()) CBWinien->setFocus();
}

void TODowRRH::ShowEntryInEditors() {
    // The editors show the current entry, never the one left before it; an editor
    // being typed in keeps its text.
    const auto& en = data_.entries;
    const bool any = en.Active() && !en.IsEmpty();
    auto show = [](QLineEdit* e, const QString& text) {
        if (e && !e->hasFocus()) e->setText(text);
    };
    show(CBWinien, any ? Q(en.FieldByName("KONTO1").AsString()) : QString());
    show(CBMa, any ? Q(en.FieldByName("KONTO2").AsString()) : QString());
    show(cxEKWOTA, QString::fromStdString(qz::os::FormatAmount(any ? en.FieldByName("KWOTA").AsFloat() : 0.0)));
    // The description editor follows the current entry too, unless it is being typed in.
    if (any && edtSlowka2 && edtSlowka2->isVisibleTo(this) && !edtSlowka2->hasFocus()) FillEntryTextEditor();
}

void TODowRRH::CommitEditors() {
    auto& c = Ctx();
    if (!c.EditMode) return;
    // The description editor's text goes into the entry it was filled for, when
    // that entry is still the current one and the text was changed there.
    if (edtSlowka2 && edtSlowka2->isVisibleTo(this)) edtSlowka2Exit();
    qz::data::ClientDataSet& h = data_.header;
    if (h.State() == qz::data::DataSetState::Browse) h.Edit();
    if (cxDBDFAKTZ->isVisible() || !cxDBDFAKTZ->text().isEmpty()) h.FieldByName("DFAKTZ").SetAsString(S(cxDBDFAKTZ->text()));
    if (LayGrVat->isVisibleTo(this) || NoteAmountShown() || !cxDBNetto22->text().isEmpty()) {
        if (const auto net = AmountValue(cxDBNetto22->text())) h.FieldByName("D1NETTO22").SetValue(*net);
        if (const auto vat = AmountValue(cxDBVat22->text())) h.FieldByName("D1VAT22").SetValue(*vat);
        CommitVatPanel();
    }
    if (cxTypZak->count() > 0 && cxTypZak->currentIndex() >= 0) h.FieldByName("DZTYP").SetAsString(S(cxTypZak->currentText()));
    if (cxTypSprz->count() > 0 && cxTypSprz->currentIndex() >= 0)
        h.FieldByName("DSTRANSPOZ").SetAsString(S(cxTypSprz->currentText()));
    // The description and the contractor as the operator left them, typed or chosen
    // in the register alike: what the close checks and hands on is what it stores.
    h.FieldByName("TEKST").SetAsString(S(edtSlowka->text()));
    if (IsVatGroup(c.DocumentGroupCode)) {
        c.CurrentContractorSymbol = S(edtSymbKl->text().trimmed());
        if (!c.CurrentContractorSymbol.empty()) c.DocumentContractorSymbol = c.CurrentContractorSymbol;
        h.FieldByName("DSYMBOLKL").SetAsString(c.CurrentContractorSymbol);
    }
    h.Post();
}

CloseEditors TODowRRH::Editors() const {
    CloseEditors e;
    e.dayText = S(cxMaskEdit1->text());
    e.vatDateText = S(cxData2->text());
    e.paymentDateText = S(cxData3->text());
    e.contractorText = S(edtSymbKl->text().trimmed());
    e.invoiceText = S(cxDBDFAKTZ->text().trimmed());
    e.headerText = S(edtSlowka->text());
    e.invoiceFieldEnabled = cxDBDFAKTZ->isEnabled() && cxDBDFAKTZ->isVisibleTo(const_cast<TODowRRH*>(this));
    return e;
}

void TODowRRH::ShowJudgedDates(const HeaderOutcome& h) {
    if (IsVatDateGroup(Ctx().DocumentGroupCode)) {
        cxData2->setText(Q(h.vatDateText));
        cxData3->setText(Q(h.paymentDateText));
    }
    if (h.documentMonth) DocumentMonth = h.documentMonth;
    if (h.keyDownSeenCleared) KeyDownSeen = false;
}

void TODowRRH::ZapisDowClick() {
    auto& c = Ctx();
    // Started by a key or by the form's own keys, the save leaves the focused
    // editor as a click on the button does; a refused value keeps the form open on it.
    if (!TakeEditorsForSave(ZapisDow)) return;
    CommitEditors();
    RefreshDocumentSums();
    if (!DocumentBalanced) {
        ShowMessages({{MessageKind::WarningOk, "UWAGA !", UnbalancedSaveText(DebitTotal, CreditTotal)}});
        if (c.EditMode) return;  // stays open for the correction
    }
    accept();
}

bool TODowRRH::FormCloseQuery() {
    PostingBlocked = CloseQuery(Ctx().DocumentGroupCode, Editors(), Ctx().DocumentSum);
    return true;
}

bool TODowRRH::FormClose() {
    CommitEditors();
    const CloseResult r = CloseDocumentData(data_, Editors(), PostingBlocked);
    const HeaderOutcome& h = r.header;
    if (Ctx().EditMode) {
        cxMaskEdit1->setText(Q(h.dayText));
        ShowJudgedDates(h);
    }
    HeaderRejected = r.headerRejected;
    if (r.headerRejected) {
        QWidget* focus = nullptr;
        switch (r.focus) {
            case HeaderFocus::Day: focus = cxMaskEdit1; break;
            case HeaderFocus::VatDate: focus = cxData2; break;
            case HeaderFocus::PaymentDate: focus = cxData3; break;
            case HeaderFocus::SalesType: focus = cxTypSprz; break;
            case HeaderFocus::PurchaseCode: focus = cxTypZak; break;
            case HeaderFocus::Vat22: focus = cxDBVat22; break;
            case HeaderFocus::None: break;
        }
        if (focus && focus->isVisible()) focus->setFocus();
        return false;
    }
    PostingBlocked = r.posting.postingBlocked;
    DocumentBalanced = r.posting.balanced;
    // Phrase learning: the long words of a changed header description join the list.
    if (Ctx().EditMode && Phrases) {
        if (DBGridSlowka) DBGridSlowka->setVisible(false);
        if (S(edtSlowka->text()) != ShownHeaderText)
            for (const std::string& word : WordsToLearn(S(edtSlowka->text()))) Phrases->Add(word);
        try {
            Phrases->Save(qz::core::YearFolderOf(Ctx()));
        } catch (const std::exception& e) {
            ShowMessages({{MessageKind::Error, "Uwaga błąd !",
                           std::string(e.what()) + "\r\r" + "Problem podczas zapisu zbioru : Dopisz.db"}});
        }
    }
    // Clean-up: the form's own tables.
    if (data_.contractors) {
        data_.contractors->SetFilter("");
        data_.contractors->SetFiltered(false);
    }
    cxGridNoty->setModel(nullptr);
    paramT_.Close();
    dziennikT_.Close();
    typT_.Close();
    return true;
}

bool TODowRRH::TakeEditorsForSave(QWidget* toward) {
    if (RefusalInHand) return false;  // said by the field as this event took the keyboard from it
    if (!TakeEntryEditors(toward)) return false;
    return !RefuseVatEditorText();
}

void TODowRRH::NoteRefusal(bool refused) {
    RefusalInHand = refused;
    if (refused) QTimer::singleShot(0, this, [this] { RefusalInHand = false; });
}

void TODowRRH::done(int result) {
    if (closing_) return;
    // Every close saves: the focused editor is left through its own exit first, and
    // an amount field holding a text it refuses keeps the form open on that field.
    if (!TakeEditorsForSave(nullptr)) return;
    FormCloseQuery();
    if (!FormClose()) return;  // a refused header keeps the form open
    closing_ = true;
    QDialog::done(result);
}

}  // namespace qz::documents
