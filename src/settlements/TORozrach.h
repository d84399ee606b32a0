#pragma once
// The settlements editor TORozrach ("Edycja rozrachunków") and its amount dialog
// TORozrach2 ("Rozliczenie transakcji"). The editor shows, for one receivable or
// payable account at a time, its transactions, the clearings of the focused
// transaction and the clearings not yet linked; its buttons run the operations of
// SettlementBook, which writes each change at once.
#include <memory>

#include <QDialog>

#include "settlements/SettlementBook.h"
#include "settlements/SettlementWindows.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QMenu;

namespace qz::settlements {

class TORozrach2 : public QDialog {
    Q_OBJECT
public:
    explicit TORozrach2(const AmountRequest& request, QWidget* parent = nullptr);

    QLineEdit *cxSaldoWn = nullptr, *cxSaldoMa = nullptr, *cxKwotaWn = nullptr, *cxKwotaMa = nullptr;
    QPushButton *ZapiszBtn = nullptr, *AnulujBtn = nullptr;
    QLabel *LabTransakcja = nullptr, *LabRozliczenie = nullptr;

    // The answer as the dialog closed (confirmed only with OK).
    AmountAnswer Answer() const;

public slots:
    // Leaving an amount field (true: the debit field).
    void AmountExit(bool debit);
    void ZapiszBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AmountRequest request_;
    double settledWn_ = 0, settledMa_ = 0;
    bool refused_ = false;
};

// Shows TORozrach2 through the dialog port.
AmountAnswer AskSettledAmount(const AmountRequest& request, QWidget* parent);

class TORozrach : public SettlementAccountsWindow {
    Q_OBJECT
public:
    explicit TORozrach(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TORozrach() override;

    QGroupBox *AktualneKonto = nullptr, *NierozliczoneGroup = nullptr, *SumGroup = nullptr, *SaldoGroup = nullptr;
    QCheckBox* PokazWszystkie = nullptr;
    QLabel *LabNierozliczona = nullptr, *LabSumaWn = nullptr, *LabSumaMa = nullptr, *LabSaldoWn = nullptr,
           *LabSaldoMa = nullptr;
    QPushButton *DodajDoRozl = nullptr, *OdlaczBtn = nullptr, *OdlaczTrBtn = nullptr, *DodajDoTrans = nullptr,
                *KasujBtn = nullptr, *DrukujBtn = nullptr, *ZamknijBtn = nullptr;
    // The printout menu that "&Drukuj" opens; the settlement printouts add their items here.
    QMenu* PrintMenu = nullptr;
    QAction* TerminItem1 = nullptr;
    // The printout menu's items (140, 141, 142, 145, 146).
    QAction *Wdr1 = nullptr, *Wdr2 = nullptr, *Wdr3 = nullptr, *Wdr4 = nullptr, *Wdr5 = nullptr;
    qz::ui::GridView *TransGrid = nullptr, *LinkGrid = nullptr, *UnlinkedGrid = nullptr;

    SettlementBook& Book() { return book_; }
    // The balance shown for the focused transaction.
    const TransactionBalance& Balance() const { return balance_; }

public slots:
    void DodajDoRozlClick();
    void OdlaczBtnClick();
    void KasujBtnClick();
    void DodajDoTransClick();
    void OdlaczTrBtnClick();
    void TerminItem1Click();
    void Wdr1Click();
    void Wdr2Click();
    void Wdr3Click();
    void Wdr4Click();
    void Wdr5Click();
    // The printout of ReportCode: the pending changes applied, the rows selected
    // and shown in the preview; the focus goes back to the account list.
    void PrepareSettlementPrintout();
    // The focused account changed (row of the account list).
    void ShowAccountSettlements();
    void PokazWszystkieClick();
    // The grid a list's focus went to: 0 accounts, 1 transactions, 2 clearings, 3 unlinked.
    void ListEntered(int list);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Recalc(bool closingAllowed);
    void SyncCursors();
    void UpdateCaption();
    void CloseEditor();

    qz::core::TDM& dm_;
    SettlementBook book_;
    qz::data::DataSetModel *transModel_ = nullptr, *linkModel_ = nullptr, *unlinkedModel_ = nullptr;
    QBoxLayout* rightLayout_ = nullptr;
    TransactionBalance balance_;
    bool ignoreAccountChanges_ = true;
    bool recalcAllowed_ = false;
    bool closed_ = false;
};

}  // namespace qz::settlements
