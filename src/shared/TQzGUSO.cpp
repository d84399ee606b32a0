/*
 * Fetches a company's data from GUS by its NIP and shows it in read-only boxes, in red where it
 * differs from the contractor data held. RunGusLookupDialog drives this: it creates the window,
 * has FormShow do the lookup and fill the boxes, and only then runs it modally. Everything passes
 * through the state that GusState returns, including the caller code that decides what is compared
 * and whether insertion is offered. The user's consent is merely recorded there, in
 * DialogConfirmed.
 */
#include "shared/TQzGUSO.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::shared {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Only an exact, upper-case prefix with its space is cut: "UL. DŁUGA" becomes "DŁUGA", while
// "UL.DŁUGA" and "ul. Długa" come back unchanged.
std::string StripStreetPrefix(const std::string& street) {
    return street.rfind("UL. ", 0) == 0 ? street.substr(4) : street;
}

// Also changes the state: the shortened street is written back, so later readers of s.Gus get it
// without the prefix. Differences are looked for only with LookupCaller 0 or 2, and the match is
// exact, so a different letter case already makes a box red.
std::vector<GusBox> GusDialogBoxes(GusLookupState& s) {
    s.Gus.Street = StripStreetPrefix(s.Gus.Street);
    const bool compare = s.LookupCaller == 0 || s.LookupCaller == 2;
    auto box = [&](const char* name, const std::string& value, const std::string* held) {
        return GusBox{name, value, compare && held && value != *held, true};
    };
    // The two sides name their fields differently: Gus.City is compared with Held.PostOffice, and
    // Gus.Locality with Held.City. REGON is compared for caller 0 alone. The last three boxes have
    // no held counterpart and are disabled.
    std::vector<GusBox> out{
        GusBox{"NIP", s.NipDigits, false, true},
        GusBox{"REGON", s.Gus.Regon, s.LookupCaller == 0 && s.Gus.Regon != s.Held.Regon, true},
        box("Nazwa pełna", s.Gus.Name, &s.Held.Name),
        box("Kod", s.Gus.Postcode, &s.Held.Postcode),
        box("Poczta", s.Gus.City, &s.Held.PostOffice),
        box("Miejscowość", s.Gus.Locality, &s.Held.City),
        box("Ulica", s.Gus.Street, &s.Held.Street),
        box("Nr domu", s.Gus.Building, &s.Held.HouseNo),
        box("Nr lokalu", s.Gus.Flat, &s.Held.FlatNo),
        GusBox{"Województwo", s.Gus.Province, false, false},
        GusBox{"Powiat", s.Gus.District, false, false},
        GusBox{"Gmina", s.Gus.Commune, false, false},
    };
    return out;
}

TQzGUSO::TQzGUSO(QWidget* parent) : QDialog(parent) {
    setObjectName("QzGUSO");
    setWindowTitle(QString::fromUtf8("Pobrane dane z bazy GUS"));
    auto* layout = new QVBoxLayout(this);
    kind_ = new QLabel(QString::fromUtf8("Rodzaj : "), this);
    layout->addWidget(kind_);
    auto* grid = new QGridLayout;
    // These names are the keys Box searches by, so they must match the names in GusDialogBoxes
    // letter for letter; FormShow uses the box it finds without a null test.
    const char* names[] = {"NIP", "REGON", "Nazwa pełna", "Kod", "Poczta", "Miejscowość",
                           "Ulica", "Nr domu", "Nr lokalu", "Województwo", "Powiat", "Gmina"};
    int row = 0;
    for (const char* n : names) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setObjectName(QString::fromUtf8(n));
        // The added spaces belong to the visible label only; the key stored in boxes_ stays
        // "REGON".
        grid->addWidget(new QLabel(QString::fromUtf8(std::string(n) == "REGON" ? "  REGON" : n), this), row, 0);
        grid->addWidget(edit, row++, 1);
        boxes_.emplace_back(n, edit);
    }
    layout->addLayout(grid);
    note_ = new QLabel(QString::fromUtf8("Pola wyświetlane czerwoną czcionką zostaną nadpisane w bazie kontrahentów"), this);
    layout->addWidget(note_);
    auto* buttons = new QHBoxLayout;
    insertBtn_ = new QPushButton(QString::fromUtf8("&Wstaw dane"), this);
    insertBtn_->setObjectName("WstawBtn");
    closeBtn_ = new QPushButton(QString::fromUtf8("&Zakończ  "), this);
    closeBtn_->setObjectName("ZakonczBtn");
    buttons->addStretch();
    buttons->addWidget(insertBtn_);
    buttons->addWidget(closeBtn_);
    layout->addLayout(buttons);
    connect(insertBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    Box("NIP")->installEventFilter(this);
    Box("REGON")->installEventFilter(this);
}

QLineEdit* TQzGUSO::Box(const std::string& name) const {
    for (const auto& [n, e] : boxes_)
        if (n == name) return e;
    return nullptr;
}

bool TQzGUSO::eventFilter(QObject* watched, QEvent* event) {
    // Enter or Down in the NIP or REGON box takes the values over, as the button does.
    if (event->type() == QEvent::KeyPress && insertBtn_->isEnabled() && insertBtn_->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false only when the lookup throws, and then the window must not be run. A lookup that
// failed or found nothing is reported, blocks insertion and still returns true. Old results are
// cleared first so they cannot pass for the new ones.
bool TQzGUSO::FormShow() {
    GusLookupState& s = GusState();
    setWindowTitle(Q("Pobrane dane z bazy GUS dla NIP = " + s.NipDigits));
    ClearGusResults(s);
    try {
        TGUSController::Execute(s.NipDigits, s);
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
        return false;
    }
    if (s.GusLookupFailed) {
        insertBtn_->setEnabled(false);
        qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !!! ", "Błąd : " + s.GusErrorText);
    }
    if (s.GusNotFound) {
        insertBtn_->setEnabled(false);
        qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !!! ", "Błąd : " + s.GusErrorText);
    }
    if (s.LookupCaller == 1) {
        insertBtn_->setVisible(false);
        note_->setText(QString::fromUtf8(
            "Skopiuj NIP aby sprawdzić czy podmiot jest zarejestrowany jako podatnik VAT czynny "));
    }
    for (const GusBox& b : GusDialogBoxes(s)) {
        QLineEdit* e = Box(b.name);
        e->setText(Q(b.value));
        e->setEnabled(b.enabled);
        e->setStyleSheet(b.red ? "color: red;" : "");
        e->setProperty("red", b.red);
    }
    kind_->setText(Q("Rodzaj : " + qz::os::UpperCase(s.Gus.EntityKind)));
    return true;
}

// The return value says whether the window was run, not whether the user agreed; that is in
// DialogConfirmed. It is reset first, so an early return cannot leave an earlier consent standing.
bool RunGusLookupDialog(QWidget* parent, bool warehouse) {
    GusLookupState& s = GusState();
    s.DialogConfirmed = false;
    // Deleting the dialog here is compatible with its having a parent, as a destroyed QObject
    // removes itself from the parent's children.
    std::unique_ptr<TQzGUSO> dlg(warehouse ? new TMagGUSO(parent) : new TQzGUSO(parent));
    if (!dlg->FormShow()) return false;
    s.DialogConfirmed = qz::ui::Dialogs().RunModal(*dlg) == QDialog::Accepted;
    return true;
}

}  // namespace qz::shared
