#include "settlements/SettlementWindows.h"

#include <QLineEdit>

#include "platform/data/ClientDataSet.h"

namespace qz::settlements {

void MoveToGridRow(qz::data::ClientDataSet& ds, int row) {
    if (row >= 0 && ds.Active() && ds.RecNo() != row + 1) ds.SetRecNo(row + 1);
}

std::string UpperCaseSearchPrefix(QLineEdit* edit) {
    const QString typed = edit->text();
    if (typed != typed.toUpper()) {
        const int at = edit->cursorPosition();
        edit->setText(typed.toUpper());
        edit->setCursorPosition(at);
    }
    return edit->text().left(edit->cursorPosition()).remove(' ').toStdString();
}

}  // namespace qz::settlements
