// The document form's VAT panel: the rate columns' editors, the computations when
// the cursor enters and leaves a net or VAT field, the purchase-code and sales-type
// pickers, the car cost share and the settlements button. The rules are in
// VatColumns.h and PurchaseCodes.h; this file reads the header into them, writes
// their results back and shows their boxes.
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QTimer>
#include <cmath>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "platform/os/Text.h"
#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/Entries.h"
#include "documents/PurchaseCodes.h"
#include "documents/TODowRRH.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "shared/TypedAmount.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::ui::MessageKind;

namespace {

constexpr RateColumn Columns[] = {RateColumn::C22, RateColumn::C07, RateColumn::C05, RateColumn::C03};

// The amount typed in an editor ("1 000,50" or "1000.5"), read by the one reading of
// typed amounts: an empty editor is 0, a text that is not an amount is told apart.
qz::shared::TypedAmount EditorAmount(const QLineEdit* e) { return qz::shared::ReadTypedAmount(e->text().toStdString()); }

QString AmountText(double x) { return QString::fromStdString(qz::os::FormatAmount(x)); }

double Num(const qz::data::ClientDataSet& ds, const char* field) {
    const auto& f = ds.FieldByName(field);
    return f.IsNull() ? 0 : f.AsFloat();
}

// A Yes/No box composed in the message buffer; true for Yes.
bool AskOperator(const Message& m) {
    auto& c = Ctx();
    c.MessageCaption = m.caption;
    c.MessageText = m.text;
    return qz::core::ShowBufferedMessage(m.kind);
}

void Show(const std::optional<Message>& m) {
    if (m) ShowMessages({*m});
}

// The header row, in edit state.
qz::data::ClientDataSet& EditRow(qz::data::ClientDataSet& h) {
    if (h.State() == qz::data::DataSetState::Browse) h.Edit();
    return h;
}

// Shows a list's item without running its close-up handler.
void SelectQuietly(QComboBox* box, const std::string& text) {
    box->blockSignals(true);
    box->setCurrentIndex(box->findText(QString::fromStdString(text)));
    box->blockSignals(false);
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets) w->setEnabled(on);
}

// The form's enter and leave handlers of an editor, run while the document is
// edited, when the operator moves into or out of it (the shared field-entry rule:
// a box or a list opening over the form is not the cursor moving).
void Watch(QLineEdit* edit, std::function<void()> enter, std::function<void()> leave) {
    auto editing = [](const std::function<void()>& f) -> std::function<void()> {
        if (!f) return {};
        return [f] {
            if (Ctx().EditMode) f();
        };
    };
    qz::ui::WatchField(edit, editing(enter), editing(leave));
}

}  // namespace

void TODowRRH::BuildVatPanel() {
    // The computations' state belongs to this document: nothing of the last one is kept.
    auto& c = Ctx();
    VatState = VatStateOnOpening(c.DocumentGroupCode, c.CurrentYear);
    c.CarCostShare = VatState.carCostShare;

    auto* grid = qobject_cast<QGridLayout*>(LayGrVat->layout());
    NetEdits[0] = cxDBNetto22;
    VatEdits[0] = cxDBVat22;
    static const char* const names[] = {"22", "07", "05", "03"};
    for (int i = 1; i < 4; ++i) {
        NetEdits[i] = new QLineEdit;
        NetEdits[i]->setObjectName(QString("cxDBNetto") + names[i]);
        VatEdits[i] = new QLineEdit;
        VatEdits[i]->setObjectName(QString("cxDBVat") + names[i]);
        grid->addWidget(new QLabel, i, 0);
        grid->addWidget(new QLabel("Netto"), i, 1);
        grid->addWidget(NetEdits[i], i, 2);
        grid->addWidget(new QLabel("VAT"), i, 3);
        grid->addWidget(VatEdits[i], i, 4);
    }
    for (auto* v : VatEdits) v->setToolTip("Wyzeruj VAT aby przeliczył się ponownie.");
    cxDBNetto00 = new QLineEdit;
    cxDBNetto00->setObjectName("cxDBNetto00");
    cxDBNetto00Zw = new QLineEdit;
    cxDBNetto00Zw->setObjectName("cxDBNetto00Zw");
    grid->addWidget(new QLabel("0 %"), 4, 0);
    grid->addWidget(cxDBNetto00, 4, 2);
    grid->addWidget(new QLabel("ZW"), 5, 0);
    grid->addWidget(cxDBNetto00Zw, 5, 2);
    cxDBNettoSum = new QLabel;
    cxDBVatSum = new QLabel;
    cxDBSumBrutto = new QLabel;
    grid->addWidget(new QLabel("Razem"), 6, 0);
    grid->addWidget(cxDBNettoSum, 6, 2);
    grid->addWidget(cxDBVatSum, 6, 4);
    grid->addWidget(new QLabel("Brutto"), 7, 0);
    grid->addWidget(cxDBSumBrutto, 7, 2);

    LayProcKosztow = new QGroupBox("Procent kosztów - samochód osobowy 20% - 75% - 100%", LayGrVat);
    auto* share = new QVBoxLayout(LayProcKosztow);
    cxComboBox1 = new QComboBox;
    cxComboBox1->setObjectName("cxComboBox1");
    share->addWidget(cxComboBox1);
    grid->addWidget(LayProcKosztow, 8, 0, 1, 5);
    LayProcKosztow->setVisible(false);

    // The sales note's amount, beside the (hidden) VAT panel: a note carries no VAT,
    // its whole amount is the register's exempt net.
    PanGr70 = new QGroupBox(this);
    PanGr70->setObjectName("PanGr70");
    auto* note = new QHBoxLayout(PanGr70);
    cxDBNetto00Zw2 = new QLineEdit;
    cxDBNetto00Zw2->setObjectName("cxDBNetto00Zw2");
    auto* noteLabel = new QLabel("&4 Kwota noty ");
    noteLabel->setBuddy(cxDBNetto00Zw2);
    note->addWidget(noteLabel);
    note->addWidget(cxDBNetto00Zw2);
    note->addStretch();
    if (auto* panels = qobject_cast<QBoxLayout*>(LayDaneDokumentu->layout()))
        panels->insertWidget(panels->indexOf(LayGrVat) + 1, PanGr70);
    PanGr70->setVisible(false);

    // The other transactions of a sale.
    cxDBSpozosN = new QLineEdit;
    cxDBSpozosN->setObjectName("cxDBSpozosN");
    cxDBSpozosV = new QLineEdit;
    cxDBSpozosV->setObjectName("cxDBSpozosV");
    if (auto* box = qobject_cast<QVBoxLayout*>(ScrollSprz->layout())) {
        box->addWidget(cxDBSpozosN);
        box->addWidget(cxDBSpozosV);
    }
    cxDBSpozosN->setVisible(false);
    cxDBSpozosV->setVisible(false);

    RozrachBtn = new QPushButton("&Rozrachunki");
    RozrachBtn->setObjectName("RozrachBtn");
    RozrachBtn->setToolTip("Ustaw się na zapisie z kontem rozrachunkowym i przenieś zapisy do rozrachunków");
    if (EditButtons) EditButtons->insertWidget(1, RozrachBtn);

    for (RateColumn col : Columns) {
        Watch(NetEdits[Index(col)], [this, col] { NetFieldEnter(col); }, [this, col] { NetFieldExit(col); });
        Watch(VatEdits[Index(col)], [this, col] { VatFieldEnter(col); }, [this, col] { VatFieldExit(col); });
    }
    Watch(cxDBNetto00, {}, [this] { cxDBNetto00Exit(); });
    Watch(cxDBNetto00Zw, {}, [this] { cxDBNetto00ZwExit(); });
    Watch(cxDBNetto00Zw2, {}, [this] { cxDBNetto00Zw2Exit(); });
    Watch(cxDBSpozosN, {}, [this] { cxDBSpozosNExit(); });
    Watch(cxDBSpozosV, {}, [this] { cxDBSpozosVExit(); });
    // Amount fields refuse letters as they are typed.
    for (QLineEdit* e : {NetEdits[0], NetEdits[1], NetEdits[2], NetEdits[3], VatEdits[0], VatEdits[1], VatEdits[2],
                         VatEdits[3], cxDBNetto00, cxDBNetto00Zw, cxDBNetto00Zw2, cxDBSpozosN, cxDBSpozosV})
        qz::ui::SetInputRule(e, [](const std::string& ch) {
            return qz::ui::CharVerdict{!AmountCharacterAllowed(ch), ch};
        });
    // A code or a type moves amounts and may ask: it is chosen once, for the item
    // the box settles on, never for each one typing passes (before the form's
    // own keys are put on the sales type's box, BuildFormKeys).
    using qz::ui::ChoiceRoad;
    qz::ui::ChooseWhenSettled(cxTypZak, [this](ChoiceRoad by) { return cxDBLookupComboBox1PropertiesCloseUp(by); });
    qz::ui::ChooseWhenSettled(cxTypSprz, [this](ChoiceRoad by) { return cxDBLookupComboBox2PropertiesCloseUp(by); });
    connect(cxComboBox1, &QComboBox::activated, this, [this] { cxComboBox1PropertiesCloseUp(); });
    connect(RozrachBtn, &QPushButton::clicked, this, &TODowRRH::RozrachBtnClick);
}

void TODowRRH::LoadVatPanel() {
    const auto& c = Ctx();
    const int g = c.DocumentGroupCode;
    const VatSettings s = CurrentVatSettings();
    auto* grid = qobject_cast<QGridLayout*>(LayGrVat->layout());
    for (int i = 1; i < 4; ++i)
        if (auto* item = grid->itemAtPosition(i, 0))
            if (auto* label = qobject_cast<QLabel*>(item->widget())) label->setText(QString::number(s.rates[i]) + " %");
    // The second reduced rate is a purchase column only.
    const bool purchase = IsPurchaseGroup(g);
    // The row goes as a whole: a rate with its captions and no fields is not shown.
    for (int col = 0; col < grid->columnCount(); ++col)
        if (auto* item = grid->itemAtPosition(2, col); item && item->widget()) item->widget()->setVisible(purchase);
    if (g == 22 && c.CurrentYear > 2018) {
        cxComboBox1->clear();
        cxComboBox1->addItems({" 20%  w koszt podatk.- sam.osob.- NIE jest ŚRODKIEM TRWAŁYM",
                               " 75%  w koszt podatk.- sam.osob.-     JEST ŚRODKIEM TRWAŁYM",
                               "100% w koszt podatk. - RATY LEASINGOWE - umowy do 2018r."});
        cxComboBox1->setCurrentIndex(0);
        CarCostChoice = 0;
        LayProcKosztow->setVisible(std::fabs(Num(data_.header, "SUMBRUTTO")) <= 0.001);
    }
    SetColumn22Captions(NetCaption(g, data_.header.FieldByName("DZTYP").AsString(), c.CompanyVatPayer), "");
    if (g >= 10 && g <= 15) {
        LayOutForSalesType(SalesTypeLayoutOf(g, data_.header.FieldByName("DSTRANSPOZ").AsString()));
    } else {
        cxDBSpozosN->setVisible(false);
        cxDBSpozosV->setVisible(false);
    }
    RozrachBtn->setVisible(c.EditMode);
    PanGr70->setVisible(g == 70);
    ShowRegister();
}

void TODowRRH::LayOutForSalesType(const SalesTypeLayout& l) {
    LayGrVat->setTitle(QString::fromStdString(l.vatGroupCaption));
    // A collapsed group shows no rate row and its fields take no keyboard: Enter
    // and Tab pass them by, and nothing is typed into them. Its sums stay, as the
    // register sums the sale. (The 5% row belongs to the purchases, LoadVatPanel.)
    for (RateColumn col : Columns) SetEnabled({NetEdits[Index(col)], VatEdits[Index(col)]}, l.vatGroupExpanded);
    SetEnabled({cxDBNetto00, cxDBNetto00Zw}, l.vatGroupExpanded);
    if (auto* grid = qobject_cast<QGridLayout*>(LayGrVat->layout()))
        for (int row : {0, 1, 3, 4, 5})
            for (int col = 0; col < grid->columnCount(); ++col)
                if (auto* item = grid->itemAtPosition(row, col); item && item->widget())
                    item->widget()->setVisible(l.vatGroupExpanded);
    cxDBSpozosN->setVisible(l.outsideNetShown);
    cxDBSpozosV->setVisible(l.outsideVatShown);
}

void TODowRRH::TakeAmountsForSalesType() {
    auto& h = data_.header;
    const std::string type = h.FieldByName("DSTRANSPOZ").AsString();
    if (!Ctx().EditMode || type == "000" || !KnownSalesType(type)) return;
    const SalesTypeAmounts a = AmountsForSalesType(type, ReadRegister(), Num(h, "DSPOZOSN"), Num(h, "DSPOZOSV"));
    if (!a.domesticCleared) return;  // nothing stands in the domestic columns: the sale is left as it is
    EditRow(h);
    h.FieldByName("DSPOZOSN").SetAsFloat(a.outsideNet);
    h.FieldByName("DSPOZOSV").SetAsFloat(a.outsideVat);
    h.Post();
    WriteRegister(a.reg);
}

bool TODowRRH::NoteAmountShown() const { return PanGr70 && PanGr70->isVisibleTo(this); }

void TODowRRH::SetColumn22Captions(const std::string& net, const std::string& vat) {
    auto* grid = qobject_cast<QGridLayout*>(LayGrVat->layout());
    auto setLabel = [&](int column, const std::string& text) {
        if (text.empty() || !grid) return;
        if (auto* item = grid->itemAtPosition(0, column))
            if (auto* label = qobject_cast<QLabel*>(item->widget())) label->setText(QString::fromStdString(text));
    };
    setLabel(1, net);
    setLabel(3, vat);
}

std::vector<std::pair<QLineEdit*, std::string>> TODowRRH::CommittedAmountEditors() const {
    std::vector<std::pair<QLineEdit*, std::string>> out;
    for (RateColumn col : Columns) out.emplace_back(NetEdits[Index(col)], NetField(col));
    out.emplace_back(cxDBNetto00, "D1NETTO00");
    // A note's exempt net is its amount, typed in the note's own field.
    out.emplace_back(NoteAmountShown() ? cxDBNetto00Zw2 : cxDBNetto00Zw, "D1NETTOZW");
    for (RateColumn col : Columns) out.emplace_back(VatEdits[Index(col)], VatField(col));
    out.emplace_back(cxDBSpozosN, "DSPOZOSN");
    out.emplace_back(cxDBSpozosV, "DSPOZOSV");
    return out;
}

void TODowRRH::CommitVatPanel() {
    // Called by the saves with the header in edit state, once every editor's text
    // was judged (RefuseVatEditorText): the editors hold what the exits wrote,
    // plus anything typed in a field the cursor has not left. An empty editor, and
    // a text its field refuses, write nothing: the field keeps its stored value.
    auto& h = data_.header;
    for (const auto& [editor, field] : CommittedAmountEditors()) {
        if (!editor || editor->text().isEmpty()) continue;
        double value = 0;
        if (!AmountRefusal(editor, &value)) h.FieldByName(field).SetAsFloat(value);
    }
}

std::optional<Message> TODowRRH::AmountRefusal(const QLineEdit* editor, double* value) const {
    const qz::shared::TypedAmount read = EditorAmount(editor);
    if (read.fault == qz::shared::TypedAmountFault::NotAmount)
        // Not an amount: refused as typed, never read as 0 (an empty field is 0).
        return Message{MessageKind::WarningOk, "UWAGA BŁĄD!", qz::shared::NotAnAmountText(editor->text().toStdString())};
    const double typed = read.value;
    if (!HasAtMostTwoDecimals(typed)) return TwoDecimalsWarning(typed);
    if (!AmountWithinLimit(typed)) {
        // The field named as the register names it.
        std::string field;
        for (const auto& [e, name] : CommittedAmountEditors())
            if (e == editor) field = name;
        if (editor == cxDBNetto00Zw || editor == cxDBNetto00Zw2) field = "D1NETTOZW";
        return AmountBeyondLimitWarning(field, typed);
    }
    if (value) *value = typed;
    return std::nullopt;
}

bool TODowRRH::RefuseVatEditorText() {
    if (!Ctx().EditMode) return false;
    for (const auto& [editor, field] : CommittedAmountEditors()) {
        if (!editor) continue;
        const std::optional<Message> refusal = AmountRefusal(editor);
        if (!refusal) continue;
        // Said as the field's own exit says it; the keyboard goes back to the
        // field, its text kept to be corrected.
        ShowMessages({*refusal});
        HeaderRejected = true;
        ReturnToRefused(editor);
        return true;
    }
    return false;
}

void TODowRRH::ReturnToRefused(QLineEdit* editor) {
    // The keyboard stays in (or comes back to) the refused field, its text selected
    // to be corrected, once the move or the command in hand is over; the field it
    // went to meanwhile is not left by that.
    ReturningToRefused = editor;
    qz::ui::FocusFieldAfterEvent(editor);
    QTimer::singleShot(0, editor, [this, editor] {
        ReturningToRefused = nullptr;
        if (editor->hasFocus()) editor->selectAll();
    });
}

VatSettings TODowRRH::CurrentVatSettings() const {
    const auto& c = Ctx();
    VatSettings s;
    s.group = c.DocumentGroupCode;
    s.year = c.CurrentYear;
    s.payer = c.CompanyVatPayer == "0";
    s.ratio = c.VatDeductionRatio;
    s.purchaseCode = data_.header.FieldByName("DZTYP").AsString();
    s.carCostChoice = CarCostChoice;
    for (RateColumn col : Columns) {
        try {
            const qz::db::Value v = paramT_.FieldByName(RateField(col));
            s.rates[Index(col)] = v.IsNull() ? 0 : v.AsDouble();
        } catch (const std::exception&) {
            s.rates[Index(col)] = 0;
        }
    }
    return s;
}

VatRegister TODowRRH::ReadRegister() const {
    VatRegister r;
    for (RateColumn col : Columns) {
        r.Net(col) = Num(data_.header, NetField(col));
        r.Vat(col) = Num(data_.header, VatField(col));
    }
    r.netto00 = Num(data_.header, "D1NETTO00");
    r.nettoZw = Num(data_.header, "D1NETTOZW");
    return r;
}

void TODowRRH::WriteRegister(const VatRegister& r) {
    auto& h = EditRow(data_.header);
    for (RateColumn col : Columns) {
        h.FieldByName(NetField(col)).SetAsFloat(r.Net(col));
        h.FieldByName(VatField(col)).SetAsFloat(r.Vat(col));
    }
    h.FieldByName("D1NETTO00").SetAsFloat(r.netto00);
    h.FieldByName("D1NETTOZW").SetAsFloat(r.nettoZw);
    h.Post();
    ShowRegister();
}

void TODowRRH::ShowRegister() {
    auto text = [this](const char* field) {
        const auto& f = data_.header.FieldByName(field);
        return f.IsNull() ? QString() : AmountText(f.AsFloat());
    };
    for (RateColumn col : Columns) {
        NetEdits[Index(col)]->setText(text(NetField(col)));
        VatEdits[Index(col)]->setText(text(VatField(col)));
    }
    cxDBNetto00->setText(text("D1NETTO00"));
    cxDBNetto00Zw->setText(text("D1NETTOZW"));
    cxDBNetto00Zw2->setText(text("D1NETTOZW"));
    cxDBSpozosN->setText(text("DSPOZOSN"));
    cxDBSpozosV->setText(text("DSPOZOSV"));
    cxDBNettoSum->setText(QString::fromStdString(qz::core::FormatAmountGrouped(Num(data_.header, "SUMNETTO"))));
    cxDBVatSum->setText(QString::fromStdString(qz::core::FormatAmountGrouped(Num(data_.header, "SUMVAT"))));
    cxDBSumBrutto->setText(QString::fromStdString(qz::core::FormatAmountGrouped(Num(data_.header, "SUMBRUTTO"))));
}

void TODowRRH::RefreshGrossColour() {
    const bool agrees = std::fabs(Num(data_.header, "SUMBRUTTO") - Ctx().DocumentSum) <= 0.005;
    const QString style = agrees ? "color: black" : "color: red";
    cxDBSumBrutto->setStyleSheet(style);
    PanelSUM->setStyleSheet(style);
}

// --- Net fields ------------------------------------------------------------------------------------

void TODowRRH::NetFieldEnter(RateColumn c) {
    // The keyboard given back to a field whose text was refused: the operator is
    // still correcting it, not entering it anew.
    if (ReturningToRefused == NetEdits[Index(c)]) return;
    const NetEntry e = EnterNetField(CurrentVatSettings(), ReadRegister(), c);
    VatState.netBeforeEdit = e.netBeforeEdit;
    if (e.carCostShare) VatState.carCostShare = Ctx().CarCostShare = *e.carCostShare;
    Show(e.notice);
}

std::optional<double> TODowRRH::TakeAmount(QLineEdit* editor) {
    double typed = 0;
    const std::optional<Message> refusal = AmountRefusal(editor, &typed);
    HeaderRejected = refusal.has_value();
    if (!refusal) {
        NoteRefusal(false);
        return typed;
    }
    ShowMessages({*refusal});
    NoteRefusal(true);
    ReturnToRefused(editor);
    RefreshGrossColour();
    return std::nullopt;
}

void TODowRRH::NetFieldExit(RateColumn c) {
    QLineEdit* edit = NetEdits[Index(c)];
    const std::optional<double> typed = TakeAmount(edit);
    if (!typed) return;
    VatRegister r = ReadRegister();
    r.Net(c) = *typed;
    const NetExit x = LeaveNetField(CurrentVatSettings(), VatState, r, c, AskOperator);
    VatState.columnGross = x.columnGross;
    WriteRegister(x.reg);
    if (x.lockShareList) {
        LayProcKosztow->setFlat(true);
        cxComboBox1->setEnabled(false);
    }
    if (x.showShareList) {
        LayProcKosztow->setVisible(true);
        if (x.shareListFrame) LayProcKosztow->setFlat(false);
        cxComboBox1->setEnabled(true);
    }
    if (x.hideShareList) LayProcKosztow->setVisible(false);
    Show(x.box);
    if (x.focus == NetFocus::NetField) qz::ui::FocusFieldAfterEvent(edit);
    if (x.focus == NetFocus::ShareList) qz::ui::FocusFieldAfterEvent(cxComboBox1);
    RefreshGrossColour();
}

// The 0% and exempt net fields carry no VAT: leaving one only checks the amount
// and stores it in its register column.
void TODowRRH::StoreNetWithoutVat(QLineEdit* editor, double VatRegister::*column) {
    const std::optional<double> net = TakeAmount(editor);
    if (!net) return;
    VatRegister r = ReadRegister();
    r.*column = *net;
    WriteRegister(r);
    RefreshGrossColour();
}

void TODowRRH::cxDBSpozosNExit() {
    if (closing_ || !Ctx().EditMode) return;
    const std::optional<double> net = TakeAmount(cxDBSpozosN);
    if (!net) return;
    auto& h = EditRow(data_.header);
    h.FieldByName("DSPOZOSN").SetAsFloat(*net);
    // The VAT item proposes the VAT of the net at the basic rate while it is empty.
    if (cxDBSpozosV->isVisibleTo(this) && std::fabs(Num(h, "DSPOZOSV")) < 0.005 && std::fabs(*net) > 0.005) {
        const double vat = ComputeVatAmount(*net, CurrentVatSettings().rates[0]);
        h.FieldByName("DSPOZOSV").SetAsFloat(vat);
        cxDBSpozosV->setText(AmountText(vat));
    }
    h.Post();
    ShowRegister();  // the sums the register takes from the other transactions
    RefreshGrossColour();
}

void TODowRRH::cxDBSpozosVExit() {
    if (closing_ || !Ctx().EditMode) return;
    const std::optional<double> vat = TakeAmount(cxDBSpozosV);
    if (!vat) return;
    auto& h = EditRow(data_.header);
    h.FieldByName("DSPOZOSV").SetAsFloat(*vat);
    h.Post();
    ShowRegister();
    RefreshGrossColour();
}

void TODowRRH::cxDBNetto00Exit() { StoreNetWithoutVat(cxDBNetto00, &VatRegister::netto00); }

void TODowRRH::cxDBNetto00ZwExit() { StoreNetWithoutVat(cxDBNetto00Zw, &VatRegister::nettoZw); }

// The note's amount is checked and stored as the exempt net is.
void TODowRRH::cxDBNetto00Zw2Exit() { StoreNetWithoutVat(cxDBNetto00Zw2, &VatRegister::nettoZw); }

// --- VAT fields -------------------------------------------------------------------------------------

void TODowRRH::VatFieldEnter(RateColumn c) {
    if (c == RateColumn::C03) VatState.upArrowPressed = false;
}

void TODowRRH::VatFieldExit(RateColumn c) {
    const std::optional<double> typed = TakeAmount(VatEdits[Index(c)]);
    if (!typed) return;
    VatRegister r = ReadRegister();
    r.Vat(c) = *typed;
    VatExitInput in;
    in.newDocument = Ctx().NewDocument;
    in.salesPickerAvailable = cxTypSprz->isVisibleTo(this) && cxTypSprz->isEnabled() && ScrollSprz->isVisibleTo(this);
    in.purchasePickerAvailable = cxTypZak->isVisibleTo(this) && cxTypZak->isEnabled() && ScrollZak->isVisibleTo(this);
    const VatExit x = LeaveVatField(CurrentVatSettings(), VatState, r, c, in);
    VatState = x.state;
    WriteRegister(x.reg);
    Show(x.notice);
    switch (x.focus) {
        case VatFocus::ExemptNet: qz::ui::FocusFieldAfterEvent(cxDBNetto00Zw); break;
        case VatFocus::SalesType: qz::ui::FocusFieldAfterEvent(cxTypSprz); break;
        case VatFocus::PurchaseCode: qz::ui::FocusFieldAfterEvent(cxTypZak); break;
        // The keyboard goes on along the road after the amounts rather than onto the
        // templates button, where the next Enter would run its command.
        case VatFocus::TemplateButton: qz::ui::FocusFieldAfterEvent(StopAfterAmounts()); break;
        case VatFocus::RunTemplates: BtnSzablClick(); break;
        case VatFocus::None: break;
    }
    RefreshGrossColour();
}

// --- Pickers --------------------------------------------------------------------------------------------

bool TODowRRH::cxDBLookupComboBox1PropertiesCloseUp(qz::ui::ChoiceRoad road) {
    const auto& c = Ctx();
    PurchaseCodeInput in;
    in.group = c.DocumentGroupCode;
    in.code = cxTypZak->currentText().toStdString();
    in.ratio = c.VatDeductionRatio;
    in.reg = ReadRegister();
    in.sumNetto = Num(data_.header, "SUMNETTO");
    in.sumVat = Num(data_.header, "SUMVAT");
    SetEnabled({NowyZapis, LabEdycja}, true);
    cxMemo1->setPlainText(cxTypZak->currentData().toString());
    const PurchaseCodeOutcome o = PickPurchaseCode(in, AskOperator);
    auto& h = EditRow(data_.header);
    h.FieldByName("DZTYP").SetAsString(o.code);
    h.Post();
    WriteRegister(o.reg);
    if (o.code != in.code) {
        SelectQuietly(cxTypZak, o.code);
        cxMemo1->setPlainText(cxTypZak->currentData().toString());
    }
    SetColumn22Captions(o.net22Caption, o.vat22Caption);
    if (o.beep) qz::core::ErrorBeep();
    SetEnabled({NowyZapis, LabEdycja}, o.entryEditing);
    ShowMessages(o.messages);
    RefreshGrossColour();
    // Chosen as the box was left, the keyboard goes where the operator sent it.
    if (road == qz::ui::ChoiceRoad::Left) return false;
    switch (o.focus) {
        case CodeFocus::Picker: cxTypZak->setFocus(); break;
        case CodeFocus::Net22: cxDBNetto22->setFocus(); break;
        case CodeFocus::Vat22: cxDBVat22->setFocus(); break;
        case CodeFocus::None: return false;
    }
    return true;
}

void TODowRRH::cxDBLookupComboBox2PropertiesInitPopup() {
    PreviousSalesType = data_.header.FieldByName("DSTRANSPOZ").AsString();
}

bool TODowRRH::cxDBLookupComboBox2PropertiesCloseUp(qz::ui::ChoiceRoad road) {
    const auto& c = Ctx();
    SalesTypeInput in;
    in.group = c.DocumentGroupCode;
    in.newDocument = c.NewDocument;
    in.type = cxTypSprz->currentText().toStdString();
    // The type stored in the header is the one the sale had before the list was
    // opened or the code typed: the types typing passed were never chosen.
    in.previousType = data_.header.FieldByName("DSTRANSPOZ").AsString();
    PreviousSalesType = in.previousType;
    in.reg = ReadRegister();
    in.outsideNet = Num(data_.header, "DSPOZOSN");
    in.outsideVat = Num(data_.header, "DSPOZOSV");
    SetEnabled({NowyZapis, LabEdycja}, true);
    const SalesTypeOutcome o = PickSalesType(in);
    auto& h = EditRow(data_.header);
    h.FieldByName("DSTRANSPOZ").SetAsString(o.type);
    h.FieldByName("DSPOZOSN").SetAsFloat(o.outsideNet);
    h.FieldByName("DSPOZOSV").SetAsFloat(o.outsideVat);
    h.Post();
    WriteRegister(o.reg);
    if (o.type != in.type) SelectQuietly(cxTypSprz, o.type);
    LayOutForSalesType(LayoutOf(o));
    SetEnabled({NowyZapis, LabEdycja}, o.entryEditing);
    ShowMessages(o.messages);
    cxMemo2->setPlainText(cxTypSprz->currentData().toString());
    RefreshGrossColour();
    // Chosen as the box was left, the keyboard goes where the operator sent it.
    if (road == qz::ui::ChoiceRoad::Left || !o.focusPicker) return false;
    cxTypSprz->setFocus();
    return true;
}

void TODowRRH::cxComboBox1PropertiesCloseUp() {
    CarCostChoice = cxComboBox1->currentIndex();
    if (const auto share = CarCostShareOf(CarCostChoice)) VatState.carCostShare = Ctx().CarCostShare = *share;
}

// --- Settlements ------------------------------------------------------------------------------------------

void TODowRRH::RozrachBtnClick() {
    auto& c = Ctx();
    // The press of this click had a value refused: it was said, the keyboard goes back to it.
    if (RefusalInHand) return;
    // Whatever happens, the grid gets the keyboard, standing on the current entry.
    auto toGrid = [this] {
        ShowCurrentEntryInGrid();
        cxGridNoty->setFocus();
    };
    if (c.DocumentGroupCode == 15) {
        toGrid();
        return;
    }
    // The editors' values are the current entry's before it is judged: an entry
    // editor's value goes to its own entry now (by Alt+R as by a click), never to
    // the entry the cursor moves to afterwards; a refused one goes nowhere, and
    // nothing is stored while any amount field holds a text it refuses.
    if (!TakeEditorsForSave(RozrachBtn)) return;
    CommitEditors();
    auto& e = data_.entries;
    c.DocumentPaymentDate = IsoFromDisplay(cxData3->text().toStdString(), c.DateOrderIsYmd);

    // Whether the current entry may be handed over is decided from it alone, before
    // anything is stored: a refused hand-over shows only its own message.
    SettlementInput in;
    in.group = c.DocumentGroupCode;
    if (!e.IsEmpty()) {
        in.konto1 = e.FieldByName("KONTO1").AsString();
        in.konto2 = e.FieldByName("KONTO2").AsString();
        in.kwota = e.FieldByName("KWOTA").IsNull() ? 0 : e.FieldByName("KWOTA").AsFloat();
    }
    in.receivablesAccount = c.ReceivablesAccount;
    in.payablesAccount = c.PayablesAccount;
    const SettlementHandOff o = ChooseSettlementAccount(in);
    c.SettlementPrefix = o.prefix;
    if (std::fabs(in.kwota) > 0.001) c.SelectedAccountSymbol = o.account;
    ShowMessages(o.messages);
    if (!o.allowed) {
        toGrid();
        return;
    }

    // The settlements window reads the register and the entries from their tables:
    // the document is stored first as one unit, its entries in the balances and its
    // header as the close takes it from the form, its dates judged as the close
    // judges them (a refused one said and stored as the booking date, which the
    // editor then shows) and without the close's other checks. The form then takes
    // its entries out of the balances again in memory, as at its opening, and stays
    // open.
    const qz::data::Bookmark current = e.GetBookmark();
    bool saved = false;
    if (c.EditMode) {
        const StoreOutcome stored = StoreOpenDocument(data_, Editors());
        ShowJudgedDates(stored.dates);
        saved = stored.saved;
        ReverseOpenDocument(data_, true);
    } else {
        // A read-only document stores what an earlier failed save left waiting.
        saved = qz::core::ApplyUnitAndReport({&data_.header, &e, &data_.accounts,
                                              data_.contractors && data_.contractors->Active() ? data_.contractors : nullptr,
                                              data_.invoices && data_.invoices->Active() ? data_.invoices : nullptr});
    }
    if (e.BookmarkValid(current)) e.GotoBookmark(current);
    if (saved) {
        const std::int64_t lp = e.FieldByName("LP").AsInteger();
        if (qz::core::Launch().OpenSettlements()) {
            // The editor wrote the settlement marks into the table: take them back.
            if (e.ChangeCount() == 0) e.Refresh();
            // Ready for the next settlement: the next entry, or this one when it is the last.
            if (lp < e.RecordCount()) e.Locate("LP", {qz::db::Value(lp + 1)});
            else e.Locate("LP", {qz::db::Value(lp)});
        }
    }
    RefreshDocumentSums();
    toGrid();
}

}  // namespace qz::documents
