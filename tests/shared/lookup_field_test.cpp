// The rule the look-up fields share: which code a confirmed field takes, and the
// stored code a typed text is when the rows hold it in more than one spelling.
#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "shared/LookupField.h"

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;
using qz::shared::LookupFieldTakes;
using qz::shared::StoredCode;

TEST(LookupField, TheCodeTypedWinsOverTheListsFirstRowButNotOverTheOperatorsMove) {
    struct Case {
        const char* typed;
        const char* stored;
        const char* marked;
        bool moved;
        const char* takes;
    };
    const Case cases[] = {
        {"402", "402", "0402", false, "402"},      // the list shows another code first
        {"402", "402", "0402", true, "0402"},      // the operator moved to it
        {"40", "", "0402", false, "0402"},         // no code: the list's row
        {"hurtex", "HURTEX", "", false, "HURTEX"}, // no row marked: the stored code
        {"XYZ", "", "", false, "XYZ"},             // neither: the text as typed
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + (k.moved ? ", moved to " : ", marked ") + k.marked);
        EXPECT_EQ(LookupFieldTakes(k.typed, k.stored, k.marked, k.moved), k.takes);
    }
}

TEST(LookupField, TheStoredCodeIsTheSpellingTypedWhenTheRowsHoldSeveral) {
    ClientDataSet ds;
    ds.AddField("SYMBOL", DataType::String, 20);
    ds.CreateDataSet();
    for (const char* s : {"490-HURTEX", "0402", "490-hurtex", "402"}) ds.AppendRecord({Value(s)});
    ds.SetFilter("[SYMBOL] = '0402'");
    ds.SetFiltered(true);  // the rows a list shows do not narrow the search
    EXPECT_EQ(StoredCode(ds, "SYMBOL", "490-hurtex"), "490-hurtex");
    EXPECT_EQ(StoredCode(ds, "SYMBOL", "490-HURTEX"), "490-HURTEX");
    EXPECT_EQ(StoredCode(ds, "SYMBOL", "490-Hurtex"), "490-HURTEX");
    EXPECT_EQ(StoredCode(ds, "SYMBOL", "402"), "402");
    EXPECT_EQ(StoredCode(ds, "SYMBOL", "40"), "");
    EXPECT_EQ(StoredCode(ds, "SYMBOL", ""), "");
}
