#pragma once
// The report preview: the laid-out pages drawn on screen, with zoom, paging,
// printing and export to PDF and CSV.
#include <QDialog>
#include <functional>
#include <string>

#include "platform/report/Document.h"

class QLabel;
class QScrollArea;
class QSpinBox;

namespace qz::report {

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `doc` must outlive the dialog.
    explicit PreviewDialog(const Document& doc, QWidget* parent = nullptr);

    int CurrentPage() const { return page_; }  // 0-based
    double Zoom() const { return zoom_; }
    void ShowPage(int index);
    void SetZoom(double zoom);  // 1.0 = real size on screen

    // Asks the file to export to ("" = cancelled); the default is the save-file dialog.
    using SaveAsker = std::function<std::string(QWidget* parent, const QString& caption, const QString& filter)>;
    static void SetSaveAsker(SaveAsker asker);

    void ExportPdf();
    void ExportCsv();
    void Print();

private:
    void UpdateControls();

    const Document& doc_;
    int page_ = 0;
    double zoom_ = 1.0;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

}  // namespace qz::report
