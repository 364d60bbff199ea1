/*
 * Support for report tests: the path of a shipped template, a PDF's text through the pdftotext
 * tool, and a fixture over a company database copy. The fixture connects in SetUp, and insertOrder
 * then adds one known service order with a chosen number of lines in one transaction. exportPdf
 * writes prepared reports into a temporary folder, which is kept for inspection when
 * VEXARO_KEEP_REPORTS is set.
 */
#pragma once

#include "testserver.h"

#include "data/database.h"
#include "data/query.h"
#include "data/transaction.h"
#include "reportengine/exports.h"
#include "reportengine/prepared.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

namespace vx::test {

// The templates the program ships, straight from the source tree.
inline QString shippedTemplate(const QString& name)
{
    // VEXARO_TEMPLATES_DIR is joined to the slash as a literal at compile time; only the name is
    // added at run time.
    return QStringLiteral(VEXARO_TEMPLATES_DIR "/") + name;
}

// Text of a PDF as poppler's pdftotext reads it (pages 1-based, 0: all).
inline QString pdfText(const QString& pdf, int firstPage = 0, int lastPage = 0)
{
    // -layout keeps text on its printed line, and "-" sends the text to standard output.
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout")};
    if (firstPage > 0) args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0) args << QStringLiteral("-l") << QString::number(lastPage);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // Failing to start, running over a minute, or exiting non-zero throws with the tool's error
    // output.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftotext failed: " + p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A company copy with one known order: folio 4321 for José Ñúñez Ibáñez, a
// Nissan Tsuru 2015, assigned to Ismael Núñez Garza, with `lines` service lines.
class OrderCompany : public ::testing::Test {
protected:
    // Database id of the order; kFolio is the number printed on it.
    static constexpr int kOrderId = 70001;
    static constexpr int kFolio = 4321;

    void SetUp() override
    {
        db = company.connect();
        // Checked after connecting, so an unusable output folder fails the test before any report
        // is written.
        ASSERT_TRUE(out.isValid());
        // To look at what a test printed: VEXARO_KEEP_REPORTS=1 keeps the folder.
        if (qEnvironmentVariableIsSet("VEXARO_KEEP_REPORTS")) {
            out.setAutoRemove(false);
            std::printf("reports in %s\n", qPrintable(out.path()));
        }
    }

    void insertOrder(int lines, int id = kOrderId, int folio = kFolio)
    {
        data::Transaction tr(*db, QStringLiteral("alta"));
        tr.start();
        data::Query q(tr, QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, CLIENTE_ID, "
            "MARCA, TIPO, ANNO, COLOR, PLACAS, VEHICULO, KILOMETRAJE, IMPRESO, OBSERVACIONES, OBSERVACIONES_MECANICO, "
            "ESTATUS, COND_PAGO_ID, FECHA_HORA_ASIGNACION, MECANICO_ID, TIEMPO_ENTREGA) VALUES (:ID, '2026-03-02', "
            ":FOLIO, '2026-03-02 09:15:00', 101, 'Nissan', 'Tsuru', '2015', 'Gris plata', 'JKL-12-34', '7', 85400, 'N', "
            "'Ruido en la suspensión delantera al frenar', 'Bujes del brazo inferior gastados', 'ASIGNACION', 1, "
            "'2026-03-02 11:40:00', 402, 120)"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("FOLIO"), folio);
        q.execute();
        // The six articles repeat in turn, so a seventh line uses article 201 again.
        static const int articles[] = {201, 202, 203, 204, 205, 206};
        data::Query line(tr, QStringLiteral(
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, TIEMPO_ESTIMADO, "
            "REVISION, GEN_COT, GEN_CM, MARGEN) VALUES (:SERVICIO_ID, :ID, :ARTICULO_ID, 401, :TIEMPO, :REVISION, 'N', 'N', 0)"));
        for (int i = 0; i < lines; ++i) {
            // Line ids come from the order id: order 70001 gives 7000100, 7000101 and so on.
            // Orders with different ids do not collide while each has fewer than 100 lines.
            line.setParam(QStringLiteral("SERVICIO_ID"), id * 100 + i);
            line.setParam(QStringLiteral("ID"), id);
            line.setParam(QStringLiteral("ARTICULO_ID"), articles[i % 6]);
            line.setParam(QStringLiteral("TIEMPO"), QTime(1, 30));
            // Only the first line is marked revised.
            line.setParam(QStringLiteral("REVISION"), i == 0 ? QStringLiteral("S") : QStringLiteral("N"));
            line.execute();
        }
        // The order and all its lines are committed together.
        tr.commit();
    }

    QString exportPdf(const reportengine::PreparedReport& r, const QString& name = QStringLiteral("forma.pdf"))
    {
        const QString path = out.filePath(name);
        QString error;
        // Throws with the exporter's message instead of returning false, so a test can use the
        // path directly.
        if (!reportengine::exportReport(r, reportengine::ExportFormat::Pdf, path, &error))
            throw std::runtime_error("PDF export failed: " + error.toStdString());
        return path;
    }

    TestCompany company;
    std::unique_ptr<data::Database> db;
    QTemporaryDir out;
};

} // namespace vx::test
