#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class QToolBar;
class QAction;

namespace vx::reportengine {

class ReportEngine;
class PageView;

// The preview of a prepared report: print, open and save a prepared report,
// export, zoom, find, outline, page setup, edit, and the page navigator.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(ReportEngine& engine, QWidget* parent = nullptr);

    int currentPage() const { return page_; }  // 0-based
    void goToPage(int index);
    double zoom() const;
    void setZoom(double factor);
    // Finds the next page from the current one holding `text`; false when none.
    bool find(const QString& text);

    QAction* printAction() const { return actPrint_; }
    QAction* editAction() const { return actEdit_; }

private:
    void refresh();
    void print();
    void open();
    void save();
    void exportTo(int filter);
    void askFind();
    void pageSetup();
    void edit();
    void fillOutline();
    void applyZoomChoice(int index);

    ReportEngine& engine_;
    PageView* view_;
    QScrollArea* scroll_;
    QComboBox* zoomBox_;
    QSpinBox* pageBox_;
    QLabel* pageCount_;
    QTreeWidget* outline_;
    QToolBar* bar_;
    QAction* actPrint_ = nullptr;
    QAction* actEdit_ = nullptr;
    int page_ = 0;
    QString findText_;
};

} // namespace vx::reportengine
