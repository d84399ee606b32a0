#pragma once
// The printouts of the document form: the print menu by register group, the six
// report templates (posting orders PK, the sales note, the cash vouchers KP and KW)
// and the one value handler that feeds them.
#include <string>

#include "documents/HeaderFields.h"
#include "platform/db/Value.h"
#include "platform/report/Template.h"

namespace qz::documents {

// The items of the print menu a group shows, and whether the print button pops the
// menu up (else it runs the first item at once).
struct PrintMenu {
    bool pk1 = true, pk2 = false, kp = false, kw = false;
    bool popsUp = false;
};
PrintMenu PrintMenuFor(int group);

// The template a menu item prints: `reportCode` 1..4 as the items set it; for KP and
// KW `singleEntry` is the operator's choice. Gives the template's name and its
// report code (110 note, 111 PK, 112 one KP/KW, 113 KP of all, 114 KW of all).
struct TemplateChoice {
    std::string name;
    int code = 0;
};
TemplateChoice TemplateFor(int reportCode, int group, bool singleEntry);

// Everything the value handler reads: the company and program values of the
// working context, the contractor values of the form and the prepared voucher.
struct PrintValues {
    std::string programTitle, companyCity, printDate, companyName1, companyName2, companyAddress, companyNip,
        companyBankAccount3, companyShortName, documentContractorNip;
    std::string contractorName, contractorAddress, contractorBankAccount;
    std::string yearText;  // the year editor's text
    VoucherValues voucher;
};
// The working context's values with the form's contractor values and the voucher.
PrintValues PrintValuesFromContext(const VoucherValues& voucher, const std::string& contractorName,
                                   const std::string& contractorAddress, const std::string& contractorBankAccount,
                                   const std::string& yearText);

// frxRepDow110NotySprzGetValue: the value of a report variable, the name compared
// without regard to letter case; a name it does not know is left as it is.
void DocumentReportValue(const PrintValues& v, const std::string& name, qz::db::Value& value);

// The template by its name; all are bound to the entries under the name "cdsNoty".
qz::report::ReportTemplate DocumentTemplate(const std::string& name);

}  // namespace qz::documents
