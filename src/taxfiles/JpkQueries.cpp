/*
 * Builds the SQL that selects booked register documents for the VAT file or the journal file, and
 * for the journal also a second statement that fetches their entries. Both statements carry the
 * same number, date and booked conditions and take the same four parameters from Bind, so a change
 * to one must be made in the other or entries would name documents outside the journal.
 */
#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkFormKind;
using qz::db::Value;

namespace {

void Bind(qz::db::Query& q, const JpkQueryScope& scope) {
    q.SetParam("low", Value(scope.low));
    q.SetParam("high", Value(scope.high));
    q.SetParam("dfrom", Value(scope.dateFrom));
    q.SetParam("dto", Value(scope.dateTo));
}

}  // namespace

bool PrepareJpkQueries(JpkFormKind kind, const std::string& zprogramu, const JpkQueryScope& scope,
                       qz::db::Query& qryRej, qz::db::Query* qryNoty) {
    // Closing comes before the program check, so a refused call leaves both queries closed too.
    qryRej.Close();
    if (qryNoty) qryNoty->Close();
    if (zprogramu != "DUD") return false;
    const bool vat = kind == JpkFormKind::Vat;
    // A document with DATAD 2018-01-31 and DATAR 2018-02-05 falls in February for VAT but in
    // January for the journal.
    const std::string dateField = vat ? "DATAR" : "DATAD";
    // The columns in the order of JpkRegisterColumn / JpkJournalColumn.
    const std::string columns =
        vat ? "DOWOD, DATAD, DATAR, TEKST, DFAKTZ, DSYMBOLKL, DSTRANSPOZ, DZTYP, D1NETTOZW, D1NETTO00, D1NETTO03, "
              "D1VAT03, D1NETTO05, D1VAT05, D1NETTO07, D1VAT07, D1NETTO22, D1VAT22, DSPOZOSN, DSPOZOSV, DZWYLOPN, "
              "DZWYLOPV, DZOPZWN, DZOPZWV"
            : "DOWOD, DATAD, DATAR, DYSP, TEKST, SUMAD, NRLPDATA";
    qryRej.SetFolder(scope.yearFolder);
    // The bounds compare as text: with low "10" and high "20" the number "100001" is selected,
    // "10" and "200001" are not.
    qryRej.SetSQL("SELECT " + columns + " FROM Rejestrqz where "
                  "(Rejestrqz.DOWOD >= '') AND "
                  "((Rejestrqz.DOWOD > :low) AND (Rejestrqz.DOWOD < :high)) AND "
                  "(Rejestrqz." + dateField + " >= :dfrom) AND (Rejestrqz." + dateField + " <= :dto) AND "
                  "(Rejestrqz.Ksiegn = 1)" +
                  std::string(vat ? " ORDER BY Rejestrqz.DATAR,Rejestrqz.DOWOD;" : " ORDER BY Rejestrqz.NRLPDATA;"));
    Bind(qryRej, scope);
    if (kind == JpkFormKind::Kr && qryNoty) {
        qryNoty->SetFolder(scope.yearFolder);
        // The entries of exactly the documents the journal query selects: every
        // entry then names a journal record of the file, whatever its own date.
        qryNoty->SetSQL("SELECT Notyqz.DOWOD, Notyqz.DATA, Notyqz.LP, Notyqz.KONTO1, Notyqz.KONTO2, Notyqz.OPIS, "
                        "Notyqz.KWOTA, Rejestrqz.NRLPDATA, Rejestrqz.DATAD "
                        "FROM Notyqz INNER JOIN Rejestrqz ON (Rejestrqz.DOWOD = Notyqz.DOWOD) "
                        "WHERE ((Rejestrqz.DOWOD > :low) AND (Rejestrqz.DOWOD < :high)) AND "
                        "(Rejestrqz.DATAD >= :dfrom) AND (Rejestrqz.DATAD <= :dto) AND (Rejestrqz.Ksiegn = 1) "
                        "ORDER BY Rejestrqz.NRLPDATA,Notyqz.Lp;");
        Bind(*qryNoty, scope);
    }
    return true;
}

}  // namespace qz::taxfiles
