#pragma once

#include "prepared.h"
#include "template.h"

#include <QObject>
#include <QString>

class QWidget;

namespace vx::data {
class Database;
}

namespace vx::reportengine {

// One report engine: one template loaded at a time, its prepared pages, the
// preview and the designer. Queries of the template read the connection it is
// given (the company connection).
class ReportEngine : public QObject {
    Q_OBJECT
public:
    explicit ReportEngine(data::Database* db = nullptr, QObject* parent = nullptr);
    ~ReportEngine() override;

    void setDatabase(data::Database* db) { db_ = db; }
    data::Database* database() const { return db_; }

    // Empties the engine, then loads the file when it exists; returns whether
    // it existed. A file that exists but cannot be read as a template leaves
    // the engine empty and says why in loadError().
    bool loadFromFile(const QString& path);
    QString loadError() const { return loadError_; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString& path) { fileName_ = path; }
    // Writes the template to `path` (the designer's "Guardar").
    bool saveToFile(const QString& path, QString* error);

    QString description() const { return report_.description; }

    // Prepares and shows the preview; a failure is shown to the user.
    void showReport(QWidget* parent = nullptr);
    // Prepares; false with the reason in lastError().
    bool prepareReport();
    QString lastError() const { return lastError_; }
    void showPreparedReport(QWidget* parent = nullptr);
    // The designer, modal, on the loaded (or empty) template.
    void designReport(QWidget* parent = nullptr);
    // Empties the engine: a new template, as the designer starts one.
    void clear();

    void setVariable(const QString& name, int value);
    QVariant variable(const QString& name) const;

    // Whether printing first shows the print dialog (else the default printer).
    bool printDialog() const { return printDialog_; }
    void setPrintDialog(bool on) { printDialog_ = on; }
    // Prints the prepared pages. False when the user cancelled the dialog or
    // no printer could be used.
    bool print(QWidget* parent = nullptr);

    // Where the designer offers to save a new template.
    void setTemplatesFolder(const QString& dir) { templatesFolder_ = dir; }
    QString templatesFolder() const { return templatesFolder_; }

    Report& report() { return report_; }
    const Report& report() const { return report_; }
    PreparedReport& prepared() { return prepared_; }

    // A new template as the designer starts it: A4 portrait, 10 mm margins.
    static Report newTemplate();

signals:
    // For tests and the windows that wait on them: the preview or the
    // designer is up and about to run its modal loop.
    void previewShown(QWidget* window);
    void designerShown(QWidget* window);

private:
    data::Database* db_;
    Report report_;
    PreparedReport prepared_;
    QString fileName_;
    QString loadError_;
    QString lastError_;
    QString templatesFolder_;
    bool printDialog_ = false;
};

} // namespace vx::reportengine
