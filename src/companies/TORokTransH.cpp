#include "companies/TORokTransH.h"

#include "core/WorkingContext.h"
#include "platform/ui/MessagePort.h"

namespace qz::companies {

TORokTransH::TORokTransH(QWidget* owner) : QDialog(owner) {
    setObjectName("ORokTransH");
    setWindowTitle(QString::fromUtf8("Transmisja podstawowych danych"));
    FormCreate();
}

void TORokTransH::FormCreate() {
    // The steps report their own failures and go on; anything else ends the
    // preparation with the standard error box and the caller carries on.
    try {
        report_ = PrepareYearFolder(qz::core::Ctx());
    } catch (const std::exception& e) {
        report_.failures.push_back({"", e.what()});
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "Błąd", e.what());
    }
}

}  // namespace qz::companies
