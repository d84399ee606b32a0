#pragma once
// The settlement update window TRozrachAktualO ("Aktualizacja rozrachunków"):
// the account list of one side on the left, the current account's unplaced
// entries on the transaction side and on the clearing side on the right, and the
// buttons that place the focused entries. A shell over SettlementUpdate.
#include <memory>

#include <QDialog>

#include "core/DataModule.h"
#include "settlements/SettlementUpdate.h"
#include "settlements/SettlementWindows.h"

namespace qz::settlements {

class TRozrachAktualO : public SettlementAccountsWindow {
    Q_OBJECT
public:
    // The side is SettlementUpdateSide, the account SelectedAccountSymbol.
    explicit TRozrachAktualO(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TRozrachAktualO() override;

    SettlementUpdate& Update() { return update_; }

    QGroupBox *KontaGroup = nullptr, *AktualneKonto = nullptr, *TransGroup = nullptr, *RozlGroup = nullptr;
    qz::ui::GridView *TransGrid = nullptr, *RozlGrid = nullptr;
    QPushButton *DodajDoRozl = nullptr, *DodajTrans = nullptr, *DodajRozl = nullptr, *PomocBtn = nullptr,
                *ZamknijBtn = nullptr;

public slots:
    void DodajDoRozlClick();
    void DodajTransClick();
    void DodajRozlClick();
    // The focused account's lists, captions and buttons (skipped while account
    // changes are ignored).
    void LoadUnsettledEntries();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void UpdateCaption();
    void UpdateButtons();
    void AfterOperation();
    void CloseForm();

    qz::core::TDM& dm_;
    SettlementUpdate update_;
    qz::data::DataSetModel *transModel_ = nullptr, *rozlModel_ = nullptr;
    bool ignoreAccountChanges_ = true;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace qz::settlements
