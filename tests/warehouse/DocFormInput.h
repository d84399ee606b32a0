#pragma once
// Typing into the warehouse document form as the operator does.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "warehouse/TODowMag.h"

namespace qz::test {

// A new line: goods, price, quantity, each field left as the operator leaves it.
inline void EnterDocumentLine(qz::warehouse::TODowMag& f, const char* symbol, const char* price, const char* qty) {
    f.AddLine();
    f.CBWinien->setText(symbol);
    f.CBWinienExit();
    f.cxEKWOTAEnter();
    f.cxEKWOTA->setText(price);
    ASSERT_TRUE(f.cxEKWOTAExit());
    f.cxDBIlosc->setText(qty);
    ASSERT_TRUE(f.cxDBIloscExit());
}

// The header's contractor and invoice number.
inline void EnterDocumentHeader(qz::warehouse::TODowMag& f, const char* contractor, const char* invoice) {
    f.edtSymbKl->setText(contractor);
    f.edtSymbKlExit();
    f.cxDBDFAKTZ->setText(invoice);
    f.cxDBDFAKTZExit();
}

}  // namespace qz::test
