/*
 * Lays the report out afresh before each preview, print or export, then hands the pages to the
 * matching output.
 */
#include "platform/report/Report.h"

#include "platform/report/Output.h"
#include "platform/report/PreviewDialog.h"

namespace qz::report {

namespace {
Report::PreviewHook& HookSlot() {
    static Report::PreviewHook hook;
    return hook;
}
}  // namespace

void Report::SetPreviewHook(PreviewHook hook) { HookSlot() = std::move(hook); }

const Document& Report::Prepare() {
    doc_ = LayOut(tpl_, sources_, values_);
    return doc_;
}

// The dialog refers to doc_ without copying it; exec() returns only once it is closed, so printing
// or exporting from the preview uses these same pages.
void Report::ShowPreview(QWidget* parent) {
    Prepare();
    if (HookSlot()) {
        HookSlot()(doc_, parent);
        return;
    }
    PreviewDialog dialog(doc_, parent);
    dialog.exec();
}

bool Report::Print(QWidget* parent) {
    Prepare();
    return CurrentPrintPort().Print(doc_, parent);
}

bool Report::ExportPdf(const std::string& path, std::string* error) {
    Prepare();
    return WritePdf(doc_, path, error);
}

bool Report::ExportCsv(const std::string& path, std::string* error) {
    Prepare();
    return WriteCsv(doc_, path, error);
}

}  // namespace qz::report
