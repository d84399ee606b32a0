#pragma once
// A company year in May 2019 (the contractors HURTEX and ABC, the accounts a sale
// and a purchase of HURTEX post to) opened in the main window with the month's
// document list and the program's own launcher: a new document is opened by its
// group's command and played in the real document form. The ports record every
// box (answering Yes) and fail on a window no step expects.
#include <functional>
#include <string>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/MainWindow.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

namespace qz::core {
class DocumentListPanel;
}
namespace qz::documents {
class TODowRRH;
}

namespace qz::test {

struct NewDocumentWindow {
    DocumentYear y;
    qz::core::TDM& dm;
    qz::apps::QzLauncher launcher;
    SaidMessages boxes;
    ScriptedDialogs dialogs;
    qz::core::TfrmMain frame{false};
    qz::core::DocumentListPanel* list = nullptr;

    // `vatPayer`: "0" the company deducts VAT, "1" it is outside VAT; `stored` adds
    // documents to the tables before the year opens.
    explicit NewDocumentWindow(const char* vatPayer = "0", const std::function<void(DocumentYear&)>& stored = {});
    ~NewDocumentWindow();

    // The new document of `group` opened by its command, `fill` played in its form
    // (ending with its save, or leaving it unsaved). With `purchase`, the internal
    // purchase a sale's close makes is saved as its form opens; `purchaseContractor`
    // gets what that form's contractor field shows.
    void NewDocument(int group, const std::function<void(qz::documents::TODowRRH&)>& fill, bool purchase = false,
                     std::string* purchaseContractor = nullptr);
    // The stored document `dowod` marked in the month's list and opened by "Edytuj",
    // `fill` played in its form (ending with its save).
    void Edit(const std::string& dowod, const std::function<void(qz::documents::TODowRRH&)>& fill);
    // The number the group's new document gets ("14-05-00002-TEU").
    static std::string Number(int group);

    // Played in the internal purchase's form as it opens, before its save.
    std::function<void(qz::documents::TODowRRH&)> onPurchase;
};

}  // namespace qz::test
