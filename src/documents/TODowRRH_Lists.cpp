// The document form's floating lists: the month's invoice numbers ("Faktury") under
// the invoice field, and the look-up lists of the debit and credit account fields
// over the chart of accounts. Each list reads its own cursor cloned from the data
// module's dataset, so the form's datasets keep their position and filter.
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/Entries.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/InputRules.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

namespace {

QTableView* FloatingList(QWidget* form, const char* name) {
    auto* v = new QTableView(form);
    v->setObjectName(name);
    v->setVisible(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    return v;
}

// Places a list under an editor: its left edge, 3 pixels below it.
void PlaceUnder(QTableView* list, QWidget* editor, QWidget* form, int width, int height) {
    const QPoint at = editor->mapTo(form, QPoint(0, editor->height() + 3));
    list->setGeometry(at.x(), at.y(), width, height);
    list->raise();
    list->setVisible(true);
}

}  // namespace

void TODowRRH::BuildLists() {
    cxFaktury = new QPushButton("Faktury", this);
    cxFaktury->setObjectName("cxFaktury");
    cxFaktury->setToolTip("Pokaż wprowadzone symbole faktur za bieżący miesiąc");
    if (auto* grid = qobject_cast<QGridLayout*>(LayDopisek->layout())) grid->addWidget(cxFaktury, 1, 4);
    connect(cxFaktury, &QPushButton::clicked, this, &TODowRRH::FakturyClick);

    cxGrid3 = FloatingList(this, "cxGrid3");
    // The list only shows: a double click returns to the invoice field.
    connect(cxGrid3, &QTableView::doubleClicked, this, [this] { cxDBDFAKTZ->setFocus(Qt::MouseFocusReason); });

    CBWinienList = FloatingList(this, "CBWinienList");
    CBMaList = FloatingList(this, "CBMaList");
    for (QTableView* list : {CBWinienList, CBMaList}) {
        // The account field keeps the focus while its list is open.
        list->setFocusPolicy(Qt::NoFocus);
        connect(list, &QTableView::clicked, this, [this, list](const QModelIndex& i) {
            listMarks_.Choose(list, i);
            CloseAccountList(list == CBWinienList ? CBWinien : CBMa, true);
        });
    }
    // The contractor field's list narrows as the symbol is typed; the field keeps the focus.
    edtSymbKlList = FloatingList(this, "edtSymbKlList");
    edtSymbKlList->setFocusPolicy(Qt::NoFocus);
    qz::ui::SetCapitals(edtSymbKl);
    connect(edtSymbKlList, &QTableView::clicked, this, [this](const QModelIndex& i) {
        listMarks_.Choose(edtSymbKlList, i);
        CloseContractorList(true);
        edtSymbKl->setFocus(Qt::MouseFocusReason);
    });
    connect(edtSymbKl, &QLineEdit::textEdited, this, [this] { FilterContractorList(true); });
    connect(CBWinien, &QLineEdit::textEdited, this, [this] { FilterAccountList(CBWinien); });
    connect(CBMa, &QLineEdit::textEdited, this, [this] { FilterAccountList(CBMa); });
}

// --- Invoice list -----------------------------------------------------------------

void TODowRRH::FakturyClick() {
    if (!data_.invoices || !data_.invoices->Active()) return;
    const auto& c = Ctx();
    cxGrid3->setModel(nullptr);
    invoiceModel_.reset();
    invoiceCursor_ = data_.invoices->CloneCursor();
    auto& cur = *invoiceCursor_;
    // All invoice rows of the group and month; the month text is the program's own.
    cur.SetFilter(InvoiceListFilter(c.DocumentGroupCode, c.CurrentMonthText));
    cur.SetFiltered(true);
    if (!cur.Locate("Faktura", {Value(cxDBDFAKTZ->text().trimmed().toStdString())}, {true, false})) cur.Last();
    invoiceModel_ = std::make_unique<qz::data::DataSetModel>(invoiceCursor_.get());
    invoiceModel_->SetColumns({"Faktura", "Dowod", "DataD", "Symbolkl"});
    invoiceModel_->SetCaption("Faktura", "Faktura");
    invoiceModel_->SetCaption("Dowod", "Dowód");
    invoiceModel_->SetCaption("DataD", "Data księg.");
    invoiceModel_->SetCaption("Symbolkl", "Symbol klienta");
    cxGrid3->setModel(invoiceModel_.get());
    if (!cur.IsEmpty()) cxGrid3->setCurrentIndex(invoiceModel_->index(cur.RecNo() - 1, 0));
    PlaceUnder(cxGrid3, cxDBDFAKTZ, this, 520, 200);
    cxGrid3->setFocus(Qt::OtherFocusReason);
}

void TODowRRH::CloseInvoiceList() {
    // The filter lives only while the list is shown.
    cxGrid3->setVisible(false);
    cxGrid3->setModel(nullptr);
    invoiceModel_.reset();
    invoiceCursor_.reset();
}

// --- Account look-up lists ------------------------------------------------------------

namespace {

struct AccountList {
    QTableView* view;
    std::unique_ptr<qz::data::ClientDataSet>* cursor;
    std::unique_ptr<qz::data::DataSetModel>* model;
};

}  // namespace

bool TODowRRH::AccountListOpen(QLineEdit* field) const {
    const QTableView* list = field == CBWinien ? CBWinienList : CBMaList;
    return list && list->isVisible();
}

void TODowRRH::FilterAccountList(QLineEdit* field) {
    const bool debit = field == CBWinien;
    AccountList l{debit ? CBWinienList : CBMaList, debit ? &symbolWN_ : &symbolMA_, debit ? &symbolWNModel_ : &symbolMAModel_};
    if (!*l.cursor) {
        if (!dm_.cdsKontaT.Active()) return;
        // cdsSymbolWN / cdsSymbolMA: the chart in the order of the symbols.
        *l.cursor = dm_.cdsKontaT.CloneCursor();
        (*l.cursor)->SetIndexFieldNames("SYMBOL");
        *l.model = std::make_unique<qz::data::DataSetModel>(l.cursor->get());
        (*l.model)->SetColumns({"SYMBOL", "NAZWA", "ROZNICA", "OSTDATA", "OSTDOW"});
        (*l.model)->SetCaption("SYMBOL", "Symbol");
        (*l.model)->SetCaption("NAZWA", "Nazwa");
        (*l.model)->SetCaption("ROZNICA", "Stan WN- Stan MA");
        (*l.model)->SetCaption("OSTDATA", "Ostatni zapis");
        (*l.model)->SetCaption("OSTDOW", "Ostatni Dowód");
        l.view->setModel(l.model->get());
    }
    auto& cur = **l.cursor;
    // The text before the caret, without blanks, is looked for as a plain value in
    // the symbol or the name.
    const std::string text = AccountListFilterText(field->text().left(field->cursorPosition()).toStdString());
    if (text.empty()) {
        cur.SetFiltered(false);
        cur.OnFilterRecord = nullptr;
        return;
    }
    cur.OnFilterRecord = [text](qz::data::ClientDataSet& d) {
        return AccountMatchesText(d.FieldByName("SYMBOL").AsString(), d.FieldByName("NAZWA").AsString(), text);
    };
    if (cur.Filtered()) cur.RefreshView();
    else cur.SetFiltered(true);
    if (l.view->isVisible() && (*l.model)->rowCount() > 0) {
        l.view->setCurrentIndex((*l.model)->index(0, 0));
        listMarks_.Forget(l.view);
    }
}

void TODowRRH::DropDownAccountList(QLineEdit* field) {
    const bool debit = field == CBWinien;
    FilterAccountList(field);
    auto& cursor = debit ? symbolWN_ : symbolMA_;
    auto& model = debit ? symbolWNModel_ : symbolMAModel_;
    QTableView* list = debit ? CBWinienList : CBMaList;
    if (!cursor) return;
    // Positioned on the field's account when it is listed.
    int row = 0;
    if (cursor->Locate("SYMBOL", {Value(field->text().trimmed().toStdString())}, {true, false}))
        row = cursor->RecNo() - 1;
    if (model->rowCount() > 0) list->setCurrentIndex(model->index(row, 0));
    listMarks_.Forget(list);
    PlaceUnder(list, field, this, 640, 260);
}

void TODowRRH::CloseAccountList(QLineEdit* field, bool take) {
    const bool debit = field == CBWinien;
    QTableView* list = debit ? CBWinienList : CBMaList;
    auto& cursor = debit ? symbolWN_ : symbolMA_;
    if (!list) return;
    if (take && list->isVisible() && list->currentIndex().isValid() && cursor) {
        // An account typed exactly is that account, whatever the list marks first.
        const std::string typed = qz::core::RemoveSpaces(field->text().toStdString());
        field->setText(QString::fromStdString(listMarks_.Take(list, *cursor, "SYMBOL", typed)));
        field->setCursorPosition(field->text().size());
    }
    list->setVisible(false);
    listMarks_.Forget(list);
    // Leaving the field clears the list's filter.
    if (!take && !field->hasFocus() && cursor && cursor->Filtered()) {
        cursor->SetFiltered(false);
        cursor->OnFilterRecord = nullptr;
    }
}

}  // namespace qz::documents

// --- Contractor list ------------------------------------------------------------------

namespace qz::documents {

namespace {

bool ContractorMatchesText(const std::vector<std::string>& fields, const std::string& text) {
    const QString wanted = QString::fromStdString(text).toUpper();
    for (const std::string& f : fields)
        if (QString::fromStdString(f).toUpper().contains(wanted)) return true;
    return false;
}

}  // namespace

bool TODowRRH::ContractorListOpen() const { return edtSymbKlList && edtSymbKlList->isVisible(); }

void TODowRRH::FilterContractorList(bool show) {
    if (!contractorCursor_) {
        if (!dm_.cdsKlienciT.Active()) return;
        contractorCursor_ = dm_.cdsKlienciT.CloneCursor();
        contractorCursor_->SetIndexFieldNames("SYMBOLKL");
        contractorModel_ = std::make_unique<qz::data::DataSetModel>(contractorCursor_.get());
        contractorModel_->SetColumns({"SYMBOLKL", "NAZWASKR", "NIP", "KOD", "MIASTO", "PRZELNAZ1", "PRZELNAZ2"});
        contractorModel_->SetCaption("SYMBOLKL", "Symbol");
        contractorModel_->SetCaption("NAZWASKR", "Nazwa skrócona");
        contractorModel_->SetCaption("NIP", "NIP");
        contractorModel_->SetCaption("KOD", "Kod");
        contractorModel_->SetCaption("MIASTO", "Miejscowość");
        contractorModel_->SetCaption("PRZELNAZ1", "Kontakt");
        contractorModel_->SetCaption("PRZELNAZ2", "e-mail");
        edtSymbKlList->setModel(contractorModel_.get());
    }
    auto& cur = *contractorCursor_;
    // The text before the caret, without blanks, is looked for in the symbol, the
    // short name, the NIP, the town and the contact fields.
    QString typed = edtSymbKl->text().left(edtSymbKl->cursorPosition());
    typed.remove(QLatin1Char(' '));
    const std::string text = typed.toStdString();
    if (text.empty()) {
        cur.SetFiltered(false);
        cur.OnFilterRecord = nullptr;
    } else {
        cur.OnFilterRecord = [text](qz::data::ClientDataSet& d) {
            std::vector<std::string> fields;
            for (const char* f : {"NAZWASKR", "SYMBOLKL", "NIP", "MIASTO", "PRZELNAZ1", "PRZELNAZ2"})
                if (qz::data::Field* field = d.FindField(f)) fields.push_back(field->AsString());
            return ContractorMatchesText(fields, text);
        };
        if (cur.Filtered()) cur.RefreshView();
        else cur.SetFiltered(true);
    }
    const int rows = contractorModel_->rowCount();
    if (rows == 0 || (!show && !ContractorListOpen())) {
        if (rows == 0) edtSymbKlList->setVisible(false);
        return;
    }
    edtSymbKlList->setCurrentIndex(contractorModel_->index(0, 0));
    listMarks_.Forget(edtSymbKlList);
    if (!ContractorListOpen()) {
        PlaceUnder(edtSymbKlList, edtSymbKl, this, 640, 12 * edtSymbKlList->verticalHeader()->defaultSectionSize() +
                                                           edtSymbKlList->horizontalHeader()->sizeHint().height() + 4);
        edtSymbKlList->resizeColumnsToContents();
    }
}

void TODowRRH::CloseContractorList(bool take) {
    if (!edtSymbKlList) return;
    if (take && ContractorListOpen() && edtSymbKlList->currentIndex().isValid()) {
        // A symbol typed exactly is that contractor, whatever the list marks first.
        const std::string typed = edtSymbKl->text().trimmed().toStdString();
        edtSymbKl->setText(
            QString::fromStdString(listMarks_.Take(edtSymbKlList, *contractorCursor_, "SYMBOLKL", typed)));
        edtSymbKl->setCursorPosition(edtSymbKl->text().size());
    }
    edtSymbKlList->setVisible(false);
    listMarks_.Forget(edtSymbKlList);
    if (contractorCursor_ && contractorCursor_->Filtered()) {
        contractorCursor_->SetFiltered(false);
        contractorCursor_->OnFilterRecord = nullptr;
    }
}

}  // namespace qz::documents
