/*
 * Edits the warehouse settings of the current year: tax rates, cost percentage, print copies,
 * price and numbering choices, journals and prompt texts. The dialog opens the year's tables in
 * its constructor and writes a changed field or choice at once, so there is no cancelling of
 * earlier edits. StoreSettingsField judges typed numbers, while FieldLeft and ShowValues keep a
 * refused text on screen. Closing posts the parameter row a last time, copies its values into the
 * shared context and closes the tables; closed_ makes this happen once. RunWarehouseSettings
 * checks the lock before the dialog exists, because opening already writes.
 */
#include "warehouse/TOUstawaM.h"
#include "platform/ui/FieldEntry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/SharedProcedures.h"
#include "platform/os/Launch.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "shared/JournalPages.h"
#include "shared/SettingsLimits.h"
#include "shared/TypedAmount.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"
#include "platform/os/NumberText.h"

namespace qz::warehouse {

using qz::db::Table;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Shows up to 15 significant digits with a decimal comma: 8.5 becomes "8,5" and 23 stays "23".
std::string NumberText(double v) {
    std::string s = qz::os::GeneralText(v, 15);
    for (char& ch : s)
        if (ch == '.') ch = ',';
    return s;
}

bool IsRate(const std::string& f) { return qz::shared::IsVatRateField(f); }

// The row in edit: the year's, or a new one when the table is empty.
void EditRow(Table& p) {
    // Leaves the row open for changes: the caller sets its fields and then has to Post. Edit works
    // on the row the cursor stands on, so the cursor must not be moved between opening the
    // settings and storing them.
    if (p.IsEmpty()) {
        p.Append();
        p.SetField("ROK", Value(Mag().CurrentYearText));
    } else {
        p.Edit();
    }
}

}  // namespace

// Positions the parameter table on the current year's row, which the later edits rely on. Without
// such a row the user is informed and the three tables stay open.
void OpenWarehouseSettings(WarehouseSettingsTables& t) {
    const WarehouseContext& c = Mag();
    const std::string year = YearFolder();
    t.journals.Open(year, files::Journals);
    t.words.Open(year, files::Phrases);
    t.params.Open(year, files::YearParams);
    t.journals.First();
    t.words.First();
    if (!t.params.FindKey({Value(c.CurrentYearText)})) {
        qz::core::ShowInformation("Uwaga !", "Brak danych w zb. Param.db");
        return;
    }
    // The repair of zero rates is posted each time the settings are opened, so even a visit
    // without changes writes to the table.
    t.params.Edit();
    qz::shared::RepairZeroRatesOfRow(t.params, c.CurrentYear);
    t.params.Post();
}

// The tests run from general to specific, and the first that applies supplies the refusal. Nothing
// is opened for editing until all have passed, so a refused text leaves the stored row as it was.
bool StoreSettingsField(WarehouseSettingsTables& t, const std::string& field, const std::string& text) {
    const qz::shared::TypedAmount typed = qz::shared::ReadTypedAmount(text);
    // A number beyond the limit still counts as a number here, so that a rate can be refused with
    // the message about its own limits and not as unreadable text.
    const bool number =
        typed.fault == qz::shared::TypedAmountFault::None || typed.fault == qz::shared::TypedAmountFault::BeyondLimit;
    const double v = typed.value;
    std::string refusal;
    if (!number) {
        refusal = "Wpisana wartość < " + text + " > nie jest liczbą.";
    } else if (IsRate(field)) {
        // The limits of a rate in both programs.
        refusal = qz::shared::SettingsValueRefusal(field, v);
    } else if (field == "Kopie" && (v < 0 || v != std::floor(v))) {
        // 3 passes and 0 passes, while -1 and 2.5 are refused, the latter because it differs from
        // its floor 2.
        refusal = "Ilość kopii musi być liczbą całkowitą nie mniejszą od 0.";
    } else if (typed.fault == qz::shared::TypedAmountFault::BeyondLimit) {
        // Reached by the fields that are not rates: the cost percentage, and a number of copies
        // that is whole and not negative but too large.
        refusal = "Wpisana wartość < " + text + " > jest zbyt duża.";
    }
    if (!refusal.empty()) {
        qz::core::ShowWarning("Uwaga !", refusal + "\r\rPozostaje poprzednia wartość.");
        return false;
    }
    EditRow(t.params);
    // Copies are stored as an integer. The checks above have refused fractions and values beyond
    // the limit, so the cast drops no decimals.
    if (field == "Kopie") t.params.SetField(field, Value(static_cast<std::int64_t>(v)));
    else t.params.SetField(field, Value(v));
    t.params.Post();
    return true;
}

void StoreSettingsChoice(WarehouseSettingsTables& t, const std::string& field, const std::string& value) {
    EditRow(t.params);
    // The price choice is kept as an integer and any value but "1" becomes 0; the numbering choice
    // is stored as text, just as it is passed.
    if (field == "BrutNeto") t.params.SetField(field, Value(static_cast<std::int64_t>(value == "1" ? 1 : 0)));
    else t.params.SetField(field, Value(value));
    t.params.Post();
}

void CloseWarehouseSettings(WarehouseSettingsTables& t) {
    WarehouseContext& c = Mag();
    // If the parameter table is not open, the context keeps its earlier values, and the closing
    // calls below still run.
    if (t.params.Active()) {
        EditRow(t.params);
        t.params.SetField("ROK", Value(c.CurrentYearText));
        t.params.Post();
        // The values are read back from the posted row, so the session continues with what is
        // stored. Windows such as the stock report take PricesGross from this context.
        c.PrintCopies = static_cast<int>(t.params.FieldByName("Kopie").AsInt());
        c.PricesGross = static_cast<int>(t.params.FieldByName("BrutNeto").AsInt());
        c.CostPercent = t.params.FieldByName("PROCKOSZT").AsDouble();
        // The context holds the basic rate as text with a decimal point, unlike the comma shown in
        // the edit: 8.5 gives "8.5".
        c.BasicVatRate = qz::os::GeneralText(t.params.FieldByName("STVAT22").AsDouble(), 15);
        c.MonthlyRegisterNumbering = t.params.FieldByName("NrRejMc").AsString();
        // An empty field means the default numbering, the same choice ShowValues selects for it.
        if (c.MonthlyRegisterNumbering.empty()) c.MonthlyRegisterNumbering = "0";
    }
    t.params.Close();
    t.words.Close();
    t.journals.Close();
}

// Gives the number of a document that uses the journal. An empty result means that none was found
// or that the headers are not open, so it does not prove a journal unused while they are closed.
std::string WarehouseJournalUsedBy(int journal) {
    qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!h.Active()) return {};
    // The unfiltered clone also finds documents hidden by the current filter and leaves the cursor
    // of the shared dataset alone.
    auto all = h.CloneCursor();
    all->SetFiltered(false);
    if (!all->Locate("TRANSR", {Value(std::int64_t(journal))})) return {};
    return all->FieldByName("DOWOD").AsString();
}

TOUstawaM::TOUstawaM(QWidget* parent) : QDialog(parent) {
    setObjectName("OUstawaM");
    // Its close stores the settings: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    const WarehouseContext& c = Mag();
    // Has to come before the pages are built and before ShowValues, as both work on these open
    // tables.
    OpenWarehouseSettings(t_);
    setWindowTitle(Q(c.ProgramTitle + "    Dane stałe w: " + c.CurrentYearText + " r.     dla firmy : " +
                     c.CurrentCompanySymbol + " - " + c.CompanyShortName));
    auto* v = new QVBoxLayout(this);
    GrupaZakladek = new QTabWidget(this);
    GrupaZakladek->setObjectName("GrupaZakladek");
    v->addWidget(GrupaZakladek, 1);

    auto* page = new QWidget(GrupaZakladek);
    auto* form = new QFormLayout(page);
    // The number of copies takes digits, "," and "-"; a rate and the cost percent
    // keep every character as typed, so that a point typed for the decimal comma
    // ("8.5", the keypad's point) stays: the field's exit reads the text as every
    // typed amount is read and refuses, with its word, a text that is no number.
    auto* copies = new QRegularExpressionValidator(QRegularExpression("[0-9,\\-]*"), page);
    // The order of this list is also the order of the form rows and of the Tab, Enter and arrow
    // movement between the editable fields.
    const std::pair<const char*, const char*> fields[] = {
        {"Stawka podstawowa:", "STVAT22"}, {"Stawka obniżona", "STVAT07"},
        {"Stawka dodatkowa 1 RR", "STVAT05"}, {"Stawka dodatkowa 2", "STVAT03"},
        {"Stawka zerowa", "STVAT00"},      {"Zwolnione", "STVATZW"},
        {"Procent kosztów zaopatrzenia ( dotyczy  Wdr 200 )", "PROCKOSZT"}, {"Ilość kopii", "Kopie"}};
    QLineEdit* previous = nullptr;
    for (const auto& [label, field] : fields) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString("cxE") + field);
        e->setMaximumWidth(110);
        // An owned copy of the name, which the exit handler below captures by value, since it runs
        // long after this loop has ended.
        const std::string f = field;
        if (f == "Kopie") e->setValidator(copies);
        // These two rates are shown but not typed: they get no exit handler and no place in
        // order_, so leaving fields or pressing arrows does not reach them.
        if (f == "STVAT00" || f == "STVATZW") {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        } else {
            connect(e, &QLineEdit::editingFinished, this, [this, f] { FieldLeft(f); });
            if (previous) setTabOrder(previous, e);
            previous = e;
            order_.push_back(e);
            e->installEventFilter(this);
        }
        edits[f] = e;
        form->addRow(Q(label), e);
    }
    BrutNeto = new QComboBox(page);
    // The item position is the stored value, 0 for net and 1 for gross prices. The numbering list
    // below works the same way, so items must not be reordered.
    BrutNeto->setObjectName("BrutNeto");
    BrutNeto->addItems({Q("Ceny Netto"), Q("Ceny Brutto")});
    form->addRow(Q("Ceny  Netto / Brutto"), BrutNeto);
    NrRejMc = new QComboBox(page);
    NrRejMc->setObjectName("NrRejMc");
    NrRejMc->addItems({Q("0 - Numeracja rejestrów domyślna - narastająco"),
                       Q("1 - Każdy rejestr za miesiąc od numeru 1   ( ZALECANE )")});
    form->addRow(Q("Numeracja rejestrów dziennika"), NrRejMc);
    form->addRow(new QLabel(Q("Przed pierwszym zapisem dowodu w roku zaleca się ustawienie cen Netto / Brutto."), page));
    form->addRow(new QLabel(Q("Ewentualne zmiany parametru będą wiązać się z koniecznością edycji wszystkich dowodów."), page));
    GrupaZakladek->addTab(page, Q("&1 Stałe podatkowe -Inne"));

    qz::shared::JournalProfile journals;
    // Lets the journal page ask which document uses a journal, without knowing the warehouse
    // headers itself.
    journals.usedBy = [](int n) { return WarehouseJournalUsedBy(n); };
    journalPage = new qz::shared::JournalPage(t_.journals, journals, GrupaZakladek);
    GrupaZakladek->addTab(journalPage, Q("&2  Dzienniki  "));
    wordPage = new qz::shared::WordPage(t_.words, {}, GrupaZakladek);
    GrupaZakladek->addTab(wordPage, Q("&3  Podpowiedzi"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* pomoc = new QPushButton(Q("&Pomoc  "), this);
    pomoc->setObjectName("Pomoc");
    pomoc->setAutoDefault(false);
    connect(pomoc, &QPushButton::clicked, this, [] { qz::os::OpenUrl(WarehouseHelpAddress()); });
    buttons->addWidget(pomoc);
    Zamknij = new QPushButton(Q("&Zamknij"), this);
    Zamknij->setObjectName("Zamknij");
    Zamknij->setToolTip(Q("Zapisz zmiany i zamknij okno"));
    Zamknij->setAutoDefault(false);
    buttons->addWidget(Zamknij);
    v->addLayout(buttons);
    // accept leads to done, where the settings are stored and the tables closed.
    connect(Zamknij, &QPushButton::clicked, this, &QDialog::accept);
    ShowValues();
    // Connected after the first ShowValues, so filling the window does not write to the table.
    // From here on a change of choice is stored at once, without waiting for the close.
    connect(BrutNeto, &QComboBox::currentIndexChanged, this, [this](int i) {
        qz::ui::GuardedRun([&] { StoreSettingsChoice(t_, "BrutNeto", i == 1 ? "1" : "0"); });
    });
    connect(NrRejMc, &QComboBox::currentIndexChanged, this, [this](int i) {
        qz::ui::GuardedRun([&] { StoreSettingsChoice(t_, "NrRejMc", i == 1 ? "1" : "0"); });
    });
    // The list pages give their list the focus.
    connect(GrupaZakladek, &QTabWidget::currentChanged, this, [this](int tab) {
        // The first tab gives null and keeps its ordinary focus; just the journal and word pages
        // pass it to their list.
        QWidget* page = tab == 1 ? static_cast<QWidget*>(journalPage) : tab == 2 ? wordPage : nullptr;
        if (!page) return;
        if (auto* list = page->findChild<QAbstractItemView*>()) list->setFocus();
    });
    GrupaZakladek->setCurrentIndex(0);
    resize(760, 520);
}

bool TOUstawaM::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto at = std::find(order_.begin(), order_.end(), watched);
        auto* k = static_cast<QKeyEvent*>(event);
        // Keys from objects outside order_ and keys pressed with Alt are left to the dialog.
        if (at != order_.end() && !(k->modifiers() & Qt::AltModifier)) {
            const int key = k->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
                // Moving the focus makes the left field emit editingFinished by itself. The last
                // field has no successor and keeps the focus, so the signal is emitted by hand to
                // have its text stored.
                if (at + 1 != order_.end()) (*(at + 1))->setFocus(Qt::TabFocusReason);
                else (*at)->editingFinished();
                // Swallowing the key keeps the edit from handling Enter a second time and the
                // dialog from acting on it.
                return true;
            }
            if (key == Qt::Key_Up) {
                // On the first field Up moves nowhere but is still swallowed.
                if (at != order_.begin()) (*(at - 1))->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Covers a window destroyed without passing through done; after an ordinary close closed_ is
// already true and nothing is stored twice.
TOUstawaM::~TOUstawaM() {
    if (!closed_) {
        closed_ = true;
        qz::ui::GuardedRun([&] { CloseWarehouseSettings(t_); });
    }
}

// Reloads the edits and both lists from the stored row, so a number accepted in another spelling
// takes the standard form: "8.50" comes back as "8,5". Without a row the edits are blank and both
// lists stand at their first item.
void TOUstawaM::ShowValues() {
    Table& p = t_.params;
    const bool row = p.Active() && !p.IsEmpty();
    for (auto& [field, e] : edits) {
        if (field == refusedField_) continue;  // a refused text stays until its field is left again
        e->setText(row ? Q(field == "Kopie" ? std::to_string(p.FieldByName(field).AsInt())
                                            : NumberText(p.FieldByName(field).AsDouble()))
                       : QString());
    }
    // Without the blockers setting the index would emit currentIndexChanged, and showing a value
    // would write it back to the table.
    const QSignalBlocker b1(BrutNeto), b2(NrRejMc);
    BrutNeto->setCurrentIndex(row && p.FieldByName("BrutNeto").AsInt() == 1 ? 1 : 0);
    NrRejMc->setCurrentIndex(row && p.FieldByName("NrRejMc").AsString() == "1" ? 1 : 0);
}

void TOUstawaM::FieldLeft(const std::string& field) {
    // Closing the window can take the focus from a field and bring its exit signal here after the
    // tables are closed; such a late call must not store anything.
    if (closed_) return;
    QLineEdit* e = edits[field];
    bool refused = false;
    // The field is being judged anew, so its earlier refusal is forgotten first. A refusal of
    // another field stays remembered.
    if (refusedField_ == field) refusedField_.clear();
    qz::ui::GuardedRun([&] { refused = !StoreSettingsField(t_, field, e->text().toStdString()); });
    // Must be set before ShowValues, which would otherwise replace the refused text with the
    // stored value.
    if (refused) refusedField_ = field;
    ShowValues();
    if (refused) {
        // The table keeps its value; the refused text stays in its field to be corrected.
        e->setFocus();
        e->selectAll();
    }
}

// accept, reject and the window's close button all arrive here, so Escape stores the settings just
// as the close button of the form does.
void TOUstawaM::done(int result) {
    if (!closed_) {
        // Set before the tables are closed, so that a field exit raised meanwhile is ignored by
        // FieldLeft and the destructor does not close them again.
        closed_ = true;
        qz::ui::GuardedRun([&] { CloseWarehouseSettings(t_); });
    }
    QDialog::done(result);
}

void RunWarehouseSettings(QWidget* parent) {
    // The settings are the year's tables, written as they are opened and
    // changed: only under this program's lock of the warehouse.
    if (!WarehouseLockHeld(true)) return;
    // A year whose main tables failed to open is mended by the reindex first.
    if (Mag().DataEngineFailed) {
        // The beep is the only sign given in this branch; no window opens and no table is touched.
        qz::core::ErrorBeep();
        return;
    }
    // Built only after both checks, because the constructor opens the year's tables and may
    // already post a repaired row.
    TOUstawaM form(parent);
    qz::ui::Dialogs().RunModal(form);
}

}  // namespace qz::warehouse
