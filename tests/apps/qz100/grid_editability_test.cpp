// Every grid of the bookkeeping program takes typing only where its form stores
// what is typed; every other grid shows and chooses. The list below names each
// grid the forms hold, as they open over a first-start company year.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QWidget>

#include "FormCatalogue.h"
#include "support/GridEditing.h"

namespace {

TEST(GridEditability, EveryGridEditsOnlyWhereItsFormStoresTheTyping) {
    std::map<std::string, bool> found;
    qz::test::VisitEveryForm([&](QWidget& form, const char* name) { found.merge(qz::test::GridsOf(form, name)); });
    // The grids that take typing: the entries of a document, stored entry by entry.
    const std::map<std::string, bool> expected = {
    };
    qz::test::ExpectGridList(found, expected);
}

}  // namespace
