#pragma once
// The register queries of the bookkeeping program's JPK files: the booked
// documents of a year whose number lies strictly between two group texts and
// whose date (VAT date for JPK_VAT, document date for JPK_KR) lies in the period;
// for JPK_KR also the entries of those documents. The queries are prepared here
// and read once, row by row, by the file writers (Query::ForEachRow), so that a
// year's registers never sit whole in memory.
#include <string>

#include "core/JpkFrame.h"
#include "platform/db/Query.h"

namespace qz::taxfiles {

struct JpkQueryScope {
    std::string yearFolder;  // CompanyDataPath + "\" + year + Rozsz
    std::string low, high;   // exclusive bounds of DOWOD ("10", "20")
    std::string dateFrom, dateTo;
};

// The columns of the streamed rows, in the order the queries select them.
// JPK_KR journal (qryRej, by NRLPDATA):
enum JpkJournalColumn { kjDowod, kjDatad, kjDatar, kjDysp, kjTekst, kjSumad, kjNrlpdata };
// JPK_KR entries (qryNoty, by NRLPDATA and LP):
enum JpkEntryColumn { keDowod, keData, keLp, keKonto1, keKonto2, keOpis, keKwota, keNrlpdata, keDatad };
// JPK_VAT register rows (qryRej, by DATAR and DOWOD):
enum JpkRegisterColumn {
    krDowod, krDatad, krDatar, krTekst, krDfaktz, krSymbol, krCode, krType,
    krNettoZw, krNetto00, krNetto03, krVat03, krNetto05, krVat05, krNetto07, krVat07, krNetto22, krVat22,
    krOtherNet, krOtherVat, krTaxedNet, krTaxedVat, krMixedNet, krMixedVat
};

// Prepares qryRej on the scope and, for JPK_KR (qryNoty not nullptr), qryNoty:
// the entries of exactly the documents qryRej selects. Nothing is read yet. Only
// for the hand-off's program "DUD"; for another program false is returned.
bool PrepareJpkQueries(qz::core::JpkFormKind kind, const std::string& zprogramu, const JpkQueryScope& scope,
                       qz::db::Query& qryRej, qz::db::Query* qryNoty);

}  // namespace qz::taxfiles
