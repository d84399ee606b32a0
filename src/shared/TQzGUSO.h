#pragma once
// The business-register lookup dialog "Pobrane dane z bazy GUS": runs the
// lookup for GusState().NipDigits when shown, shows the register's values and
// paints red those that differ from the caller's held values. The warehouse
// program's TMagGUSO is the same dialog under its own class name.
#include <QDialog>
#include <string>
#include <vector>

#include "shared/GusLookup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::shared {

// One read-only box of the dialog: its caption, the value shown and whether it
// is painted red (the value differs from the held one and the caller compares).
struct GusBox {
    std::string name;
    std::string value;
    bool red = false;
    bool enabled = true;
};
// The dialog's boxes for the lookup's values. Removes a leading "UL. " from the
// register's street first (in the state, so the caller writes it back without it).
std::vector<GusBox> GusDialogBoxes(GusLookupState& s);
// Removes a leading "UL. " from a street.
std::string StripStreetPrefix(const std::string& street);

class TQzGUSO : public QDialog {
    Q_OBJECT
public:
    explicit TQzGUSO(QWidget* parent = nullptr);

    // Runs the lookup and fills the dialog (what showing it does). False when the
    // lookup raised an error: it is shown in the standard error box and the dialog
    // must not open.
    bool FormShow();

    QPushButton* WstawBtn() const { return insertBtn_; }
    QLineEdit* Box(const std::string& name) const;
    QLabel* Note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* insertBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* kind_ = nullptr;
    std::vector<std::pair<std::string, QLineEdit*>> boxes_;
};

class TMagGUSO : public TQzGUSO {
    Q_OBJECT
public:
    explicit TMagGUSO(QWidget* parent = nullptr) : TQzGUSO(parent) { setObjectName("MagGUSO"); }
};

// Shows the lookup dialog modally (through the dialog port) for the values in
// GusState(): sets DialogConfirmed there (true only for "&Wstaw dane"). False when
// the dialog did not run. `warehouse` picks TMagGUSO.
bool RunGusLookupDialog(QWidget* parent, bool warehouse = false);

}  // namespace qz::shared
