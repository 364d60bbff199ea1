#pragma once

#include "template.h"

#include <QDialog>
#include <QString>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTabWidget;

namespace vx::reportengine {

class ReportEngine;
class DesignCanvas;

// The report designer, modal: the page and its bands to scale, objects placed,
// moved and resized with the mouse and the arrow keys, their properties, the
// queries, the variables and the description; undo; "Guardar" writes the
// template back to its file.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(ReportEngine& engine, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    Report& document() { return doc_; }
    DesignCanvas* canvas() const { return canvas_; }
    // Writes the template to its file (asks for a name in the reports folder
    // when it has none). False when not written.
    bool save();
    bool isModified() const { return modified_; }
    void undo();
    void redo();
    // Before each change: keeps the template as it was, for undo. Changes with
    // the same key in a row (typing in one box) make one undo step.
    void aboutToChange(const QString& key = QString());
    void changed();

    void addBand(BandKind kind);
    void addObject(ObjectKind kind);
    void deleteSelection();

    QAction* saveAction() const { return actSave_; }
    QAction* undoAction() const { return actUndo_; }

protected:
    void reject() override;

private:
    void buildProperties();
    void refreshProperties();
    void applyObjectProperties();
    void applyBandProperties();
    void applyPageProperties();
    void buildQueriesTab(QTabWidget* tabs);
    void buildVariablesTab(QTabWidget* tabs);
    void refreshQueries();
    void refreshQueryEditor();
    void applyQueryEditor();
    void refreshVariables();
    void applyVariables();
    void refreshAll();
    void updateTitle();
    void preview();

    ReportEngine& engine_;
    Report doc_;
    QString fileName_;
    bool modified_ = false;
    std::vector<QByteArray> undo_;
    std::vector<QByteArray> redo_;
    QString lastChangeKey_;
    bool loading_ = false;

    DesignCanvas* canvas_ = nullptr;
    QAction* actSave_ = nullptr;
    QAction* actUndo_ = nullptr;
    QAction* actRedo_ = nullptr;
    QStackedWidget* props_ = nullptr;
    // object properties
    QLineEdit* obName_ = nullptr;
    QDoubleSpinBox *obX_ = nullptr, *obY_ = nullptr, *obW_ = nullptr, *obH_ = nullptr;
    QPlainTextEdit* obText_ = nullptr;
    QFontComboBox* obFont_ = nullptr;
    QDoubleSpinBox* obSize_ = nullptr;
    QCheckBox *obBold_ = nullptr, *obItalic_ = nullptr, *obUnderline_ = nullptr;
    QComboBox *obHAlign_ = nullptr, *obVAlign_ = nullptr;
    QCheckBox *obFrameL_ = nullptr, *obFrameT_ = nullptr, *obFrameR_ = nullptr, *obFrameB_ = nullptr;
    QDoubleSpinBox* obFrameW_ = nullptr;
    QComboBox* obFormat_ = nullptr;
    QCheckBox *obStretch_ = nullptr, *obWrap_ = nullptr;
    QComboBox* obBarcode_ = nullptr;
    QLineEdit *obRows_ = nullptr, *obCols_ = nullptr, *obValue_ = nullptr;
    // band properties
    QLineEdit* bnName_ = nullptr;
    QLineEdit* bnKind_ = nullptr;
    QDoubleSpinBox* bnHeight_ = nullptr;
    QComboBox *bnDataset_ = nullptr, *bnOwner_ = nullptr;
    QLineEdit *bnCondition_ = nullptr, *bnOutline_ = nullptr;
    QCheckBox *bnReprint_ = nullptr, *bnNewPage_ = nullptr;
    // page properties
    QDoubleSpinBox *pgW_ = nullptr, *pgH_ = nullptr, *pgL_ = nullptr, *pgT_ = nullptr, *pgR_ = nullptr, *pgB_ = nullptr;
    QCheckBox* pgLandscape_ = nullptr;
    // queries, variables, description
    QListWidget* qList_ = nullptr;
    QLineEdit* qName_ = nullptr;
    QPlainTextEdit* qSql_ = nullptr;
    QTableWidget* qParams_ = nullptr;
    QTableWidget* vars_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
};

} // namespace vx::reportengine
