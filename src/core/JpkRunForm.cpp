/*
 * Drives the JPK dialog from hand-off data to finished file. Construction only lays out widgets;
 * FormCreate then loads the data, borrows the program's month and hides the later parts.
 * UtworzBtnClick uncovers the purpose box, and WykonajBtnClick names the file and passes control
 * to the subclass through PrepareFolder, RunWriter and ShowTotals. The flags loaded_ and
 * knownKind_ decide whether a run may start, and monthRestored_ keeps the borrowed month from
 * being put back twice.
 */
#include "core/JpkRunForm.h"

#include <filesystem>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/KeyReach.h"
#include "platform/ui/WindowAccelerators.h"

namespace qz::core {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The profile is kept by reference and used up to the destructor, so it must outlive the form.
// Until FormCreate recognises the context's kind, kind_ holds the profile's default.
JpkRunForm::JpkRunForm(const JpkFormProfile& profile, QWidget* parent)
    : QDialog(parent),
      cdsDll_(std::make_unique<qz::data::ClientDataSet>("cdsDll")),
      kind_(profile.defaultKind),
      profile_(profile) {
    setObjectName(profile.objectName);
    BuildWidgets();
}

// Covers a form destroyed without passing through done(); after done() this call does nothing.
JpkRunForm::~JpkRunForm() { RestoreMonth(); }

void JpkRunForm::BuildWidgets() {
    auto* root = new QVBoxLayout(this);

    LayDanePodatnika = new QGroupBox(QStringLiteral("Dane podatnika"), this);
    auto* panel = new QFormLayout(LayDanePodatnika);
    NipLabel = new QLabel(LayDanePodatnika);
    NazwaLabel = new QLabel(LayDanePodatnika);
    AdresLabel = new QLabel(LayDanePodatnika);
    panel->addRow(QStringLiteral("NIP"), NipLabel);
    panel->addRow(QStringLiteral("Nazwa"), NazwaLabel);
    panel->addRow(QStringLiteral("Adres"), AdresLabel);
    root->addWidget(LayDanePodatnika);

    LayUtworz = new QGroupBox(this);
    auto* file = new QVBoxLayout(LayUtworz);
    cxLabelNazwaPliku = new QLabel(LayUtworz);
    cxLabelNazwaPliku->setObjectName("cxLabelNazwaPliku");
    file->addWidget(cxLabelNazwaPliku);
    LayWykonaj = new QGroupBox(LayUtworz);
    auto* purpose = new QHBoxLayout(LayWykonaj);
    LayOpisNrCelu = new QLabel(LayWykonaj);
    purpose->addWidget(LayOpisNrCelu);
    purpose->addWidget(new QLabel(QStringLiteral("Nr celu złożenia"), LayWykonaj));
    cxLicznik = new QSpinBox(LayWykonaj);
    cxLicznik->setObjectName("cxLicznik");
    cxLicznik->setRange(profile_.purposeMinimum, 255);
    // The filter is installed only for profiles that ask for it, so eventFilter does not test the
    // profile again.
    if (profile_.purposeKeysMoveOn) cxLicznik->installEventFilter(this);
    purpose->addWidget(cxLicznik);
    WykonajBtn = new QPushButton(QStringLiteral("&Wykonaj"), LayWykonaj);
    WykonajBtn->setObjectName("WykonajBtn");
    purpose->addWidget(WykonajBtn);
    file->addWidget(LayWykonaj);
    root->addWidget(LayUtworz);

    // The totals groups side by side, two read-only boxes each.
    auto* totalsRow = new QHBoxLayout;
    for (const JpkTotalsGroup& g : profile_.totals) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), this);
        auto* l = new QFormLayout(box);
        for (const char* caption : {g.firstCaption, g.secondCaption}) {
            auto* edit = new QLineEdit(box);
            // Names count from 1 across all groups, while TotalsEdit counts from 0: the second
            // group's boxes are cxCalcEdit3 and cxCalcEdit4, reached as TotalsEdit(2) and
            // TotalsEdit(3).
            edit->setObjectName(QStringLiteral("cxCalcEdit%1").arg(totalsEdits_.size() + 1));
            edit->setReadOnly(true);
            edit->setAlignment(Qt::AlignRight);
            l->addRow(new QLabel(QString::fromUtf8(caption), box), edit);
            totalsEdits_.push_back(edit);
        }
        totalsBoxes_.push_back(box);
        totalsRow->addWidget(box);
    }
    root->addLayout(totalsRow);

    grid_ = new QTableView(this);
    grid_->setObjectName(profile_.gridName);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The check grid shows what the file holds; nothing typed into it would reach the file.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    UtworzBtn = new QPushButton(QStringLiteral("&Utwórz plik"), this);
    UtworzBtn->setObjectName("UtworzBtn");
    WeryfikBtn = new QPushButton(QStringLiteral("&Weryfikuj"), this);
    WeryfikBtn->setObjectName("WeryfikBtn");
    CancelBtn = new QPushButton(QStringLiteral("&Zakończ  "), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(UtworzBtn);
    buttons->addWidget(WeryfikBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);

    connect(UtworzBtn, &QPushButton::clicked, this, &JpkRunForm::UtworzBtnClick);
    connect(WykonajBtn, &QPushButton::clicked, this, &JpkRunForm::WykonajBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &JpkRunForm::CancelBtnClick);
    connect(WeryfikBtn, &QPushButton::clicked, this, &JpkRunForm::WeryfikBtnClick);
    // Alt+W runs "&Wykonaj", the form's job, while it is offered; once the file
    // is made (or before "&Utwórz plik") it runs "&Weryfikuj".
    qz::ui::ResolveLetter(*WykonajBtn, *WeryfikBtn);
    resize(1100, 680);
}

std::string JpkRunForm::HandOffText(std::string_view name) const {
    for (int i = 0; i < cdsDll_->FieldCount(); ++i)
        if (qz::os::EqualNoCase(cdsDll_->Fields(i).FieldName(), name)) return cdsDll_->Fields(i).AsString();
    return {};
}

// No pointer to the caption labels is kept, so the label is found through the form layout that
// pairs it with the edit. The box index must be one that BuildWidgets created.
void JpkRunForm::SetTotalsCaption(int box, const char* caption) {
    QLineEdit* e = TotalsEdit(box);
    if (auto* form = qobject_cast<QFormLayout*>(e->parentWidget()->layout()))
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(e))) label->setText(QString::fromUtf8(caption));
}

void JpkRunForm::SetTotalsVisible(bool visible) {
    for (QGroupBox* box : totalsBoxes_) box->setVisible(visible);
}

void JpkRunForm::FormCreate() {
    JpkFormContext c = Context();
    // Saved before anything can change it. If the read below fails, monthRestored_ is still true
    // and RestoreMonth leaves the month alone.
    savedMonth_ = *c.currentMonth;
    loaded_ = ReadHandOffFile(*cdsDll_, c.paramFolderPath);
    if (!loaded_) return;  // nothing is changed
    // Cleared before the month changes, so every later way out puts the saved value back.
    monthRestored_ = false;
    // Characters 5 and 6 hold the month: "2024-03-01" gives "03", hence 3. A shorter date, or one
    // without a number there, leaves the current month in place.
    if (c.dateFrom.size() >= 7) {
        try {
            *c.currentMonth = std::stoi(c.dateFrom.substr(5, 2));
        } catch (const std::exception&) {
        }
    }
    timestamp_ = JpkTimestampNow();
    // This is a text comparison, which follows the calendar only while both values start with
    // year, month and day in fixed width. It warns and carries on.
    if (c.dateTo > timestamp_) {
        ShowWarning("Uwaga błąd !", MessageLines({" Data Do dnia : " + c.dateTo, " Data wytworzenia JPK : " + timestamp_,
                                                 "", " Data Do nie może być większa od daty wytworzenia JPK "}));
    }
    JpkKindHeader header{};
    // A profile bound to one kind rejects any other before the header is looked up. When the kind
    // is unknown, kind_ keeps the default, the title and file label stay unset, and UtworzBtnClick
    // leaves the run box disabled.
    knownKind_ = (profile_.onlyKind == 0 || c.jpkKind == profile_.onlyKind) && JpkHeaderOf(c.jpkKind, header);
    if (knownKind_) kind_ = static_cast<JpkFormKind>(c.jpkKind);
    KindChosen();
    const std::string name = HandOffText("NAZWAU");
    if (knownKind_) {
        const std::string from = RemoveThreeChars(c.dateFrom, "-", "", "");
        const std::string to = RemoveThreeChars(c.dateTo, "-", "", "");
        setWindowTitle(Q("  " + std::string(header.kodFormularza) + " za okres od: " + c.dateFrom + "  do: " +
                         c.dateTo + "  dla: " + c.companySymbol + "  " + name));
        // The purpose number is not chosen yet, so the label shows X in its position;
        // WykonajBtnClick later shows the real name.
        const std::string base = std::string(header.kodFormularza) + "_" + c.companySymbol + "_X_" + from + "_" + to;
        cxLabelNazwaPliku->setText(Q(kind_ == JpkFormKind::Vat
                                         ? base + ".xml" + "   oraz   " + base + ".csv" +
                                               "   (gdzie za X wstawi nr celu złożenia)"
                                         : base + ".xml" + "   (gdzie za X wstawi nr celu złożenia)"));
    }
    NipLabel->setText(Q(c.nipDigits));
    NazwaLabel->setText(Q(name));
    AdresLabel->setText(Q(c.companyAddress));
    LayUtworz->setVisible(false);
    // Nothing in this class shows the totals again, so the subclass has to do it, for instance in
    // ShowTotals.
    SetTotalsVisible(false);
    grid_->setVisible(false);
    UtworzBtn->setFocus();
}

void JpkRunForm::UtworzBtnClick() {
    LayDanePodatnika->setVisible(true);
    LayUtworz->setVisible(true);
    // Enables the box again after a run has disabled it, which makes this button the way to start
    // another run.
    LayWykonaj->setEnabled(knownKind_);
    if (profile_.newFileHidesTotals) SetTotalsVisible(false);
    const JpkKindHeader& h = JpkHeaderOf(kind_);
    LayOpisNrCelu->setText(Q(h.purposeCaption));
    // The spin box clamps to its range: a default of 0 with a minimum of 1 shows 1.
    cxLicznik->setValue(h.defaultPurpose);
    WykonajBtn->setFocus();
}

bool JpkRunForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxLicznik && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool digit = t.size() == 1 && t[0].isDigit();
        // Keys without text, such as arrows and Shift, must pass or the box could not be edited
        // normally. Tab carries a text character, so it counts as moving on.
        const bool passes = digit || key->key() == Qt::Key_Backspace || t.isEmpty();
        if (enter || !passes) {
            // Enter, or any other character, moves on to "&Wykonaj".
            WykonajBtn->setFocus();
            // Swallows the key, so neither the spin box nor the dialog's default button handling
            // acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool JpkRunForm::PrepareFolder(const std::string&) { return true; }

void JpkRunForm::WykonajBtnClick() {
    // The slot is public and can be called without the button, so the conditions are checked here
    // too.
    if (!loaded_ || !knownKind_ || !LayWykonaj->isEnabled()) return;
    const JpkFormContext c = Context();
    const std::string folder = qz::os::JoinPath(c.paramFolderPath, "JPK");
    if (!PrepareFolder(folder)) return;
    // Commits digits still being typed, so that value() matches what the operator sees.
    cxLicznik->interpretText();
    const int purpose = cxLicznik->value();
    fileName_ = qz::core::JpkFileName(kind_, c.companySymbol, purpose, c.dateFrom, c.dateTo, ".xml");
    // Cuts the four characters of ".xml", so the name must end with the extension passed above.
    const std::string csvName = fileName_.substr(0, fileName_.size() - 4) + ".csv";
    cxLabelNazwaPliku->setText(Q(kind_ == JpkFormKind::Vat ? fileName_ + "   oraz   " + csvName : fileName_));
    // Has to come before the writer creates the file. The message only informs; the run continues
    // once it is closed.
    if (std::filesystem::exists(qz::os::JoinPath(folder, fileName_))) {
        ShowInformation("Uwaga - nadpisanie pliku !",
                        MessageLines({"Plik w lokalizacji : ", folder, "", "o nazwie : ", fileName_, "",
                                      "dla tego samego okresu Od..Do oraz",
                                      "o tym samym numerze celu złożenia już istnieje i zostanie nadpisany.", "",
                                      "- Pomiń to ostrzeżenie w sytuacji braku wysyłki takiego pliku lub ",
                                      "- 1. Kliknij w przycisk <Utwórz plik>",
                                      "- 2. Wybierz kolejny numer celu złożenia i kliknij <Wykonaj>"}));
    }
    // Clears the message of an earlier successful run, which would otherwise remain if this one
    // fails.
    LayUtworz->setTitle(QString());
    const bool written = RunWriter(purpose);
    if (written) {
        ShowTotals();
        LayUtworz->setTitle(Q("W lokalizacji : " + folder + "       " +
                              (kind_ == JpkFormKind::Vat
                                   ? std::string("Utworzono pliki JPK_VAT_*.xml  oraz  JPK_VAT_*.csv")
                                   : "Utworzono plik " + std::string(JpkHeaderOf(kind_).kodFormularza) + "_*.xml  ")));
    }
    grid_->setVisible(true);
    grid_->resizeColumnsToContents();
    // One run per press of UtworzBtn, whether it succeeded or not. WykonajBtn sits inside this
    // box, so the focus is moved elsewhere next.
    LayWykonaj->setEnabled(false);
    if (written || !profile_.failedRunFocusesGrid) CancelBtn->setFocus();
    else grid_->setFocus();
}

// QDialog::reject ends in done(), where the cleanup happens.
void JpkRunForm::CancelBtnClick() { reject(); }

void JpkRunForm::WeryfikBtnClick() { qz::os::OpenUrl(JpkVerificationUrl); }

void JpkRunForm::RestoreMonth() {
    if (monthRestored_) return;
    monthRestored_ = true;
    *Context().currentMonth = savedMonth_;
}

// CloseChecks is virtual and belongs to the subclass, so it is called here while that object is
// whole; the base destructor could not reach it. The base done() comes last, so code waiting for
// the dialog to finish already sees the restored month.
void JpkRunForm::done(int result) {
    // The datasets are closed and the program's month is given back.
    CloseChecks();
    cdsDll_->Close();
    RestoreMonth();
    QDialog::done(result);
}

}  // namespace qz::core
