#pragma once
// A report as a form holds it: a template, its data sources, the form's value
// handler, and the pages once laid out; shown in the preview, printed, or
// exported to PDF or CSV.
#include <functional>
#include <string>

#include "platform/report/Document.h"
#include "platform/report/Layout.h"
#include "platform/report/Template.h"

class QWidget;

namespace qz::report {

class Report {
public:
    Report() = default;
    explicit Report(ReportTemplate tpl) : tpl_(std::move(tpl)) {}

    ReportTemplate& Template() { return tpl_; }
    void SetDataSource(const std::string& name, ReportDataSource* source) { sources_[name] = source; }
    void SetValueHandler(ValueHandler handler) { values_ = std::move(handler); }

    // Lays the report out anew from the data as it is now.
    const Document& Prepare();
    const Document& Prepared() const { return doc_; }

    // Lays out and shows the preview (modal). Goes through the preview hook when one is set.
    void ShowPreview(QWidget* parent = nullptr);
    // Lays out and prints through the current print port; true when printed.
    bool Print(QWidget* parent = nullptr);
    bool ExportPdf(const std::string& path, std::string* error = nullptr);
    bool ExportCsv(const std::string& path, std::string* error = nullptr);

    // Replaces the preview window (tests read the pages instead of showing them).
    using PreviewHook = std::function<void(const Document& doc, QWidget* parent)>;
    static void SetPreviewHook(PreviewHook hook);

private:
    ReportTemplate tpl_;
    DataSources sources_;
    ValueHandler values_;
    Document doc_;
};

}  // namespace qz::report
