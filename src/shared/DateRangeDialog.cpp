/*
 * Shows the date question as a modal window and turns what was typed into an answer. The
 * constructor fills the fields from ProposeDateRange, the confirming button closes the window only
 * when CheckDateRange accepts, and cancelling goes through reject(), which empties the fields.
 * RunDateQuery ties this together: it runs the dialog, stores the result code and only then asks
 * for the answer.
 */
#include "shared/DateRangeDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::shared {

namespace {

// Digits only; the mask supplies the separators.
QString MaskOf(const ShortDate& f) {
    // In a Qt input mask "0" allows a digit without requiring it, and "; " makes a blank stand for
    // each position not filled. An empty year-first field thus shows "    -  -  ", which
    // ReadDisplayDate takes as Empty.
    const QString sep = QString::fromStdString(f.separator);
    return (f.yearFirst ? QString("0000") + sep + "00" + sep + "00" : QString("00") + sep + "00" + sep + "0000") +
           "; ";
}

}  // namespace

DateQueryDialog::DateQueryDialog(const DateRangeRequest& request, const char* formClass, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(formClass);
    const DateRangeProposal p = ProposeDateRange(request);
    setWindowTitle(QString::fromStdString(p.windowCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    msgLab_ = new QGroupBox(QString::fromStdString(p.groupCaption), this);
    msgLab_->setObjectName("MsgLab");
    auto* form = new QFormLayout(msgLab_);
    fromEdit_ = new QLineEdit(msgLab_);
    fromEdit_->setObjectName("FromEdit");
    toEdit_ = new QLineEdit(msgLab_);
    toEdit_->setObjectName("ToEdit");
    for (QLineEdit* e : {fromEdit_, toEdit_}) e->setInputMask(MaskOf(request.format));
    fromEdit_->setText(QString::fromStdString(p.fromText));
    toEdit_->setText(QString::fromStdString(p.toText));
    form->addRow("Od", fromEdit_);
    toLabel_ = new QLabel("Do", msgLab_);
    form->addRow(toLabel_, toEdit_);
    // A hidden field still holds its text, so a confirmed single-date answer carries the proposed
    // month end in dateTo.
    toEdit_->setVisible(p.toVisible);
    toLabel_->setVisible(p.toVisible);

    okBtn_ = new QPushButton("&Dalej", this);
    okBtn_->setObjectName("OkBtn");
    okBtn_->setToolTip("Kontynuuj procedurę");
    // Push buttons in a QDialog are auto-default unless told otherwise; with this off on both,
    // Enter in a date field presses neither.
    okBtn_->setAutoDefault(false);
    cancelBtn_ = new QPushButton("&Wyjście ", this);
    cancelBtn_->setObjectName("CancelBtn");
    cancelBtn_->setToolTip("Wyjście z procedury");
    cancelBtn_->setAutoDefault(false);
    connect(okBtn_, &QPushButton::clicked, this, &DateQueryDialog::OkBtnClick);
    connect(cancelBtn_, &QPushButton::clicked, this, &DateQueryDialog::CancelBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    auto* main = new QVBoxLayout(this);
    main->addWidget(msgLab_);
    main->addLayout(buttons);
    setTabOrder(fromEdit_, toEdit_);
    setTabOrder(toEdit_, okBtn_);
    setTabOrder(okBtn_, cancelBtn_);
    fromEdit_->setFocus();
}

// displayText() keeps the mask's blanks, whereas text() strips them and would shift the positions
// the date functions cut at.
std::string DateQueryDialog::FromText() const { return fromEdit_->displayText().toStdString(); }
std::string DateQueryDialog::ToText() const { return toEdit_->displayText().toStdString(); }

DateRangeAnswer DateQueryDialog::Answer() const {
    // Depends on result(), so it is meaningful only once the dialog has closed; until then it
    // reads as not confirmed.
    return CloseDateRange(result() == QDialog::Accepted, FromText(), ToText(), request_.format);
}

void DateQueryDialog::OkBtnClick() {
    switch (CheckDateRange(request_.mode, FromText(), ToText(), request_.format)) {
    case DateRangeVerdict::Accept:
        accept();
        return;
    case DateRangeVerdict::ToBeforeFrom:
        // The focus is set before the warning, and the dialog stays open because accept() is not
        // reached.
        toEdit_->setFocus();
        qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, kDateRangeCaption, kToBeforeFromText);
        return;
    case DateRangeVerdict::BadDate:
        (fromEdit_->hasFocus() ? fromEdit_ : toEdit_)->setFocus();
        qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, kDateRangeCaption, kBadDateText);
        return;
    }
}

void DateQueryDialog::CancelBtnClick() { reject(); }

// Overrides the QDialog slot, so Esc takes this path as well as the cancel button. The fields are
// emptied before the base class closes the window.
void DateQueryDialog::reject() {
    fromEdit_->clear();
    toEdit_->clear();
    QDialog::reject();
}

DateRangeAnswer RunDateQuery(DateQueryDialog& dialog) {
    const int result = qz::ui::Dialogs().RunModal(dialog);
    // Answer() judges by result(), so the code returned by the modal run has to be stored first;
    // anything but Accepted gives an unconfirmed answer with empty dates.
    dialog.setResult(result);
    return dialog.Answer();
}

}  // namespace qz::shared
