#pragma once
// The date-range dialog shared by both programs: "Od" .. "Do" (or one date),
// "&Dalej" and "&Wyjście ". The bookkeeping program's form is TDataQueryDlgH,
// the warehouse program's TDataQueryDlgM; both are this one shell over the
// rules of DateRange.h, fed from the program's own working context.
#include <QDialog>

#include "shared/DateRange.h"

class QLineEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qz::shared {

class DateQueryDialog : public QDialog {
    Q_OBJECT
public:
    DateQueryDialog(const DateRangeRequest& request, const char* formClass, QWidget* parent = nullptr);

    QLineEdit* FromEdit() const { return fromEdit_; }
    QLineEdit* ToEdit() const { return toEdit_; }
    QPushButton* OkBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QGroupBox* MsgLab() const { return msgLab_; }
    // The field texts as shown (blanks where nothing is typed).
    std::string FromText() const;
    std::string ToText() const;
    // The answer of the closed dialog (DialogConfirmed, DateFrom, DateTo).
    DateRangeAnswer Answer() const;

public slots:
    void OkBtnClick();      // "&Dalej": the checks, then OK
    void CancelBtnClick();  // "&Wyjście " and Escape: both fields emptied, then Cancel

protected:
    void reject() override;

private:
    DateRangeRequest request_;
    QGroupBox* msgLab_ = nullptr;
    QLineEdit* fromEdit_ = nullptr;
    QLineEdit* toEdit_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};

// The bookkeeping program's form.
class TDataQueryDlgH : public DateQueryDialog {
    Q_OBJECT
public:
    explicit TDataQueryDlgH(const DateRangeRequest& request, QWidget* parent = nullptr)
        : DateQueryDialog(request, "TDataQueryDlgH", parent) {}
};

// The warehouse program's form: the same layout, texts and rules.
class TDataQueryDlgM : public DateQueryDialog {
    Q_OBJECT
public:
    explicit TDataQueryDlgM(const DateRangeRequest& request, QWidget* parent = nullptr)
        : DateQueryDialog(request, "TDataQueryDlgM", parent) {}
};

// Shows the dialog modally through the dialog port and returns its answer.
DateRangeAnswer RunDateQuery(DateQueryDialog& dialog);

}  // namespace qz::shared
