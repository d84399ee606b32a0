/*
 * Lists the journals of the current year in a combo box and, on closing, puts the chosen number
 * and name into the working context. The items are plain text, so the number is parsed back out of
 * the one shown. The shared DziennikT table stays open from the constructor until done:
 * ListaChange moves it to the chosen journal, and done takes the name from the record it stands
 * on.
 */
#include "documents/TOWybdzH.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/InputRules.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

// JournalNumberOfItem depends on this layout: the number first, then exactly one space before the
// bar.
std::string JournalItemText(long long number, const std::string& name) {
    return qz::core::PadLeftWithChar(std::to_string(number), 3, " ") + " | " + name;
}

// Takes the text before the first bar less the space in front of it: in "  7 | Kasa" the bar is at
// 4, the head is the first 3 characters and stoi skips the blanks to give 7. A later bar in the
// name does not matter. Empty, non-numeric or overflowing text gives 0.
int JournalNumberOfItem(const std::string& item) {
    const auto bar = item.find('|');
    const std::string head = item.substr(0, bar == std::string::npos ? item.size() : (bar > 0 ? bar - 1 : 0));
    try {
        return std::stoi(head);
    } catch (const std::exception&) {
        return 0;
    }
}

TOWybdzH::TOWybdzH(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("OWybdzH");
    setWindowTitle(QString::fromUtf8("Wybór numeru dziennika"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Dziennik "), this);
    auto* inner = new QVBoxLayout(group);
    Lista = new QComboBox(group);
    Lista->setEditable(false);
    Lista->setProperty("qzOwnKeys", true);  // its keys are handled below
    Lista->installEventFilter(this);
    inner->addWidget(Lista);
    LabNazwa = new QLabel(group);
    LabNazwa->setToolTip(QStringLiteral("Nazwa dziennika-patrz ustawienia programu"));
    inner->addWidget(LabNazwa);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QString::fromUtf8("Lista dzienników zgodna z ustawieniami programu <F8>"), this));
    Dalej = new QPushButton(QStringLiteral("&Dalej"), this);
    Dalej->setToolTip(QString::fromUtf8("Kontynuuj procedurę"));
    layout->addWidget(Dalej);
    // Button and Escape alike close through reject; the choice leaves through the context,
    // whatever the result code.
    connect(Dalej, &QPushButton::clicked, this, &QDialog::reject);

    auto& t = dm_.DziennikT;
    // The table is shared, so it is closed first and reopened in the current year's folder.
    t.Close();
    try {
        t.Open(qz::os::JoinPath(Ctx().CompanyDataPath, Ctx().CurrentYearText), qz::core::files::Journals);
        t.SetIndexName("");
        for (t.First(); !t.Eof(); t.Next())
            Lista->addItem(QString::fromStdString(
                JournalItemText(t.FieldByName("Numer").AsInt(), t.FieldByName("Nazwadz").AsString())));
        t.First();
    } catch (const std::exception& e) {
        // The dialog still opens after a failure; with an empty list, done hands over number 0.
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby otwarcia zbioru : " +
                                             qz::core::files::Journals);
    }
    // Connected after filling, so adding items causes no lookups. The first item added is already
    // current, so setting index 0 emits nothing and ListaChange is called by hand.
    connect(Lista, &QComboBox::currentIndexChanged, this, &TOWybdzH::ListaChange);
    if (Lista->count() > 0) Lista->setCurrentIndex(0);
    ListaChange();
    Lista->setFocus();
}

// Closes the table only when the dialog is destroyed without having gone through done.
TOWybdzH::~TOWybdzH() {
    if (!closed_) dm_.DziennikT.Close();
}

// FindKey does double duty: it finds the name for the label and leaves the table on that record
// for done. Without a match the label keeps its text.
void TOWybdzH::ListaChange() {
    auto& t = dm_.DziennikT;
    if (!t.Active()) return;
    const int number = JournalNumberOfItem(Lista->currentText().toStdString());
    if (t.FindKey({Value(static_cast<std::int64_t>(number))}))
        LabNazwa->setText(QString::fromStdString(t.FieldByName("Nazwadz").AsString()));
}

// Number and name are read before the table closes; with no open table or no records the name is
// empty.
void TOWybdzH::done(int result) {
    auto& c = Ctx();
    auto& t = dm_.DziennikT;
    c.SelectedJournalNumber = JournalNumberOfItem(Lista->currentText().toStdString());
    c.SelectedJournalName = t.Active() && !t.IsEmpty() ? t.FieldByName("Nazwadz").AsString() : std::string();
    t.Close();
    closed_ = true;
    QDialog::done(result);
}

bool TOWybdzH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Lista && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool alt = k->modifiers() & Qt::AltModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            // Alt+Down opens the list and Alt+Enter is swallowed; without Alt these keys move on
            // to the next control.
            if (alt) {
                if (k->key() == Qt::Key_Down) Lista->showPopup();
                return true;
            }
            focusNextChild();
            return true;
        case Qt::Key_Up:
            if (alt) Lista->showPopup();
            return true;  // the list keeps the focus
        case Qt::Key_Delete: return true;
        // A space is printable too, so it does not open the list; Tab and Escape pass on to the
        // dialog.
        default:
            // The list cannot be typed into.
            if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::documents
