#pragma once
// A prepared data root for the core tests: RQ/SYSTEM, RQ/-PARAM-, a company
// folder with WSPOLNY and its 2019 year folder, every declared table created
// from its declaration in its folder.
#include <initializer_list>
#include <string>

#include "support/TempFolder.h"

namespace qz::test {

struct PreparedYear {
    TempFolder root;
    std::string program;  // with a trailing separator
    std::string rq;       // with a trailing separator
    std::string system, param, company, common, year;

    PreparedYear();
    // Points the working context at this data root, company "FIRMA", year 2019.
    void SetContext() const;
};

// Creates RQ/-PARAM- and RQ/SYSTEM under `rqRoot` (with a trailing separator) and a
// company list holding the given symbols, each a VAT payer named symbol + " SA".
void MakeCompanyList(const std::string& rqRoot, std::initializer_list<const char*> symbols);

}  // namespace qz::test
