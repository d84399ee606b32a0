/*
 * Turns a plain annex number into an Annex value and supplies the names and row count that go with
 * it. AnnexFromNumber is the checked way into the enum. Names takes the enum and hands out one of
 * four constant sets, each built once and kept until the program ends, so the reference stays
 * valid.
 */
#include "statements/Annex.h"

namespace qz::statements {

// Leaves `annex` untouched when nothing matches, so the result has to be looked at: 4 gives
// Annex::Micro and true, 2 gives false.
bool AnnexFromNumber(int number, Annex& annex) {
    for (Annex a : kAnnexes) {
        if (static_cast<int>(a) == number) {
            annex = a;
            return true;
        }
    }
    return false;
}

const AnnexNames& Names(Annex annex) {
    // The values follow the member order of AnnexNames. The last one has to equal the highest row
    // of the annex's list in BalancePositions.cpp, here 148.
    static const AnnexNames kOther{"Z1_Inne_",           "TOBilansInneZal1",   "INNE_Z1_",
                                   "SFJINZ (1)",         "Z1_Inne_Bil_Form.db", "Z1_Inne_Bil_rok.db",
                                   "Z1_Inne_Bil_pocz.db", "Z1_Inne_Bil_Mem_v1_2.db", "Inne_Z1_MemT",
                                   148};
    static const AnnexNames kMicro{"Z4_Mikro_",           "TOBilansMikroZal4",    "MIKRO_Z4_",
                                   "SFJMIZ (1)",          "Z4_Mikro_Bil_Form.db", "Z4_Mikro_Bil_rok.db",
                                   "Z4_Mikro_Bil_pocz.db", "Z4_Mikro_Bil_Mem_v1_2.db", "MikroZ4_MemT",
                                   17};
    static const AnnexNames kSmall{"Z5_Male_",           "TOBilansMaleZ5",      "MALE_Z5_",
                                   "SFJMAZ (1)",         "Z5_Male_Bil_Form.db", "Z5_Male_Bil_rok.db",
                                   "Z5_Male_Bil_pocz.db", "Z5_Male_Bil_Mem_v1_2.db", "Male_Z5_MemT",
                                   46};
    static const AnnexNames kNonProfit{"Z6_OP_",           "TOBilansOPZal6",    "OP_Z6_",
                                       "SFJOPZ (1)",       "Z6_OP_Bil_Form.db", "Z6_OP_Bil_rok.db",
                                       "Z6_OP_Bil_pocz.db", "Z6_OP_Bil_Mem_v1_2.db", "OP_Z6_MemT",
                                       24};
    switch (annex) {
        case Annex::Other: return kOther;
        case Annex::Micro: return kMicro;
        case Annex::Small: return kSmall;
        // Goes on to the return below, which also serves a value outside the enumerators.
        case Annex::NonProfit: break;
    }
    return kNonProfit;
}

}  // namespace qz::statements
