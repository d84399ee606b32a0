#pragma once
// The register queries of the bookkeeping program's JPK files: the booked
// documents of a year whose number lies strictly between two group texts and
// whose date (VAT date for JPK_VAT, document date for JPK_KR) lies in the period;
// for JPK_KR also the entries of those documents.
#include <string>

#include "core/JpkFrame.h"
#include "platform/db/Query.h"

namespace qz::taxfiles {

struct JpkQueryScope {
    std::string yearFolder;  // CompanyDataPath + "\" + year + Rozsz
    std::string low, high;   // exclusive bounds of DOWOD ("10", "20")
    std::string dateFrom, dateTo;
};

// (Re)opens qryRej on the scope; for JPK_KR, when it holds rows, also qryNoty
// (may be nullptr for JPK_VAT): the entries of those same documents. Only for the hand-off's program "DUD"; for
// another program the queries are closed and false returned. Throws DbError.
bool OpenJpkQueries(qz::core::JpkFormKind kind, const std::string& zprogramu, const JpkQueryScope& scope,
                    qz::db::Query& qryRej, qz::db::Query* qryNoty);

}  // namespace qz::taxfiles
