// The reports center as a user works it, and the order forms printed through
// its engine, against a company copy and a reports folder of the test's own.
#include "modalwatcher.h"
#include "testserver.h"

#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "reportengine/designer.h"
#include "reportengine/previewwindow.h"
#include "reportengine/reportengine.h"
#include "reports/reportscenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

using vx::dialogs::Answer;
using vx::reports::OrderForm;
using vx::reports::TfmReportes;

namespace {

// Joins the name onto VEXARO_TEMPLATES_DIR at compile time, so that macro must expand to a string
// literal; put copies templates from this folder into the test's own folder.
QString shipped(const QString& name)
{
    return QStringLiteral(VEXARO_TEMPLATES_DIR "/") + name;
}

// Members are built in declaration order: the company copy and the session exist before SetUp logs
// in and builds the center on that session. They are destroyed in reverse order, so the watcher
// goes first and the company copy last.
class ReportsCenter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; both of its steps are
        // harmless on a null center and an idle watcher.
        ASSERT_TRUE(folder.isValid());
        company.login(session);
        center = std::make_unique<TfmReportes>(session);
        // Tests copy files in before show() and expect them listed, so the list reflects the
        // folder as it stands when the window first shows.
        center->setReportsFolder(folder.path());
    }

    void TearDown() override
    {
        // Stopping the watcher first means a poll still pending cannot act on a window of the
        // center being torn down.
        watcher.stop();
        center.reset();
    }

    // QFile::copy does not overwrite, so putting the same name twice fails the test. The default
    // source makes put("Notas.txt") a file with template content under a name that is not .fr3.
    void put(const QString& file, const QString& from = QStringLiteral("Recepcion.fr3"))
    {
        ASSERT_TRUE(QFile::copy(shipped(from), folder.filePath(file))) << file.toStdString();
    }

    // Returns the texts in row order, so a comparison checks the sorting as well as the content.
    QStringList listed() const
    {
        QStringList l;
        for (int i = 0; i < center->lbReportes->count(); ++i) l << center->lbReportes->item(i)->text();
        return l;
    }

    // Requires exactly one exact match. Making it the current item is what drives the center's
    // selection handling, which the tests check through the description and the enabled actions.
    void select(const QString& name)
    {
        const auto items = center->lbReportes->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        center->lbReportes->setCurrentItem(items.first());
    }

    // Every preview or designer the engine opens closes again at once,
    // after `inside` has run in it.
    void closeEngineWindows(std::function<void(QWidget*)> inside = {})
    {
        // Each engine window is shown modally, so the work is deferred to the event loop. It runs
        // once that modal loop is running, calls `inside` while the window is still open, then
        // rejects it so the engine's call returns.
        auto close = [inside](QWidget* w) {
            // With w as the context object, the deferred call is dropped if the window is
            // destroyed first.
            QTimer::singleShot(0, w, [w, inside] {
                if (inside) inside(w);
                static_cast<QDialog*>(w)->reject();
            });
        };
        // With the center as context, both connections go away when the fixture resets the center.
        QObject::connect(&center->frxReport(), &vx::reportengine::ReportEngine::previewShown, center.get(), close);
        QObject::connect(&center->frxReport(), &vx::reportengine::ReportEngine::designerShown, center.get(), close);
    }

    // Inserts a service order with a fixed client and brand. The id and folio travel as
    // parameters, so the statement stays one fixed text that the SQL check accepts.
    void insertOrder(int id, int folio)
    {
        auto db = company.connect();
        vx::data::Transaction tr(*db, QStringLiteral("alta"));
        tr.start();
        vx::data::Query q(tr, QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, CLIENTE_ID, MARCA, ESTATUS) "
            "VALUES (:ID, CURRENT_DATE, :FOLIO, 103, 'Chevrolet', 'RECEPCION')"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("FOLIO"), folio);
        // Committed so the center's own session, a separate connection, can see the row.
        q.execute();
        tr.commit();
    }

    vx::test::TestCompany company;
    vx::data::Session session;
    QTemporaryDir folder;
    std::unique_ptr<TfmReportes> center;
    vx::test::ModalWatcher watcher;
};

// "asignacion.fr3" is expected before "Recepcion.fr3" although 'a' (0x61) sorts after 'R' (0x52)
// in plain code order, so the sort ignores case. A .txt file and a directory named like a template
// are both left out. With no selection, only Actualizar and Crear nuevo are enabled.
TEST_F(ReportsCenter, ListsTheTemplatesOnlySortedByName)
{
    put(QStringLiteral("Recepcion.fr3"));
    put(QStringLiteral("asignacion.fr3"), QStringLiteral("Asignacion.fr3"));
    put(QStringLiteral("Notas.txt"));
    QDir(folder.path()).mkdir(QStringLiteral("Viejos.fr3"));  // a folder is not a template
    center->show();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("asignacion.fr3"), QStringLiteral("Recepcion.fr3")}));
    EXPECT_FALSE(center->btnModificar->isEnabled());
    EXPECT_FALSE(center->actVistaPrevia->isEnabled());
    EXPECT_FALSE(center->actEliminar->isEnabled());
    EXPECT_TRUE(center->actActualizar->isEnabled());
    EXPECT_TRUE(center->btnCrearNuevo->isEnabled());
}

TEST_F(ReportsCenter, AMissingFolderGivesAnEmptyList)
{
    center->setReportsFolder(folder.filePath(QStringLiteral("no-existe")));
    center->show();
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ReportsCenter, SelectingATemplateShowsItsDescriptionAndEnablesItsActions)
{
    put(QStringLiteral("Recepcion.fr3"));
    center->show();
    select(QStringLiteral("Recepcion.fr3"));
    EXPECT_EQ(center->currentName(), QStringLiteral("Recepcion.fr3"));
    EXPECT_TRUE(center->mmDescripcion->toPlainText().startsWith(QStringLiteral("Forma de recepción")));
    // With VEXARO_KEEP_REPORTS set, a picture of the window to look at.
    if (qEnvironmentVariableIsSet("VEXARO_KEEP_REPORTS")) {
        folder.setAutoRemove(false);
        QApplication::processEvents();
        center->grab().save(folder.filePath(QStringLiteral("centro.png")));
        std::printf("picture in %s\n", qPrintable(folder.path()));
    }
    EXPECT_TRUE(center->btnModificar->isEnabled());
    EXPECT_TRUE(center->actVistaPrevia->isEnabled());
    EXPECT_TRUE(center->actEliminar->isEnabled());
    // Clearing the selection must turn the per-template actions off again.
    center->lbReportes->clearSelection();
    EXPECT_FALSE(center->btnModificar->isEnabled());
    EXPECT_FALSE(center->actEliminar->isEnabled());
}

// A file copied in after show() is not listed until Actualizar reads the folder again.
TEST_F(ReportsCenter, ANewFileShowsAfterActualizarLista)
{
    center->show();
    EXPECT_TRUE(listed().isEmpty());
    put(QStringLiteral("Recepcion.fr3"));
    center->actActualizar->trigger();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Recepcion.fr3")});
}

// One answer to the delete confirmation, together with whether the template file must still exist
// afterwards.
struct DeleteCase {
    const char* name;
    Answer answer;
    bool fileStays;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeletingATemplate : public ReportsCenter, public ::testing::WithParamInterface<DeleteCase> {};

// Both answers must raise exactly one Yes/No question. Only Yes removes the selected file and its
// row, and the other template stays either way.
TEST_P(DeletingATemplate, AsksFirstAndDeletesOnlyOnYes)
{
    put(QStringLiteral("Asignacion.fr3"), QStringLiteral("Asignacion.fr3"));
    put(QStringLiteral("Recepcion.fr3"));
    center->show();
    select(QStringLiteral("Recepcion.fr3"));
    vx::dialogs::Capture capture;
    // Queues the case's answer, so the confirmation returns it instead of waiting for a person.
    capture.answerNext(GetParam().answer);
    center->actEliminar->trigger();
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().text, QStringLiteral("Esta seguro que desea eliminar el reporte seleccionado?"));
    EXPECT_EQ(capture.last().icon, vx::dialogs::Icon::Question);
    EXPECT_EQ(capture.last().buttons, vx::dialogs::Buttons::YesNo);
    EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("Recepcion.fr3"))), GetParam().fileStays);
    const QStringList expected = GetParam().fileStays
        ? QStringList{QStringLiteral("Asignacion.fr3"), QStringLiteral("Recepcion.fr3")}
        : QStringList{QStringLiteral("Asignacion.fr3")};
    EXPECT_EQ(listed(), expected);
}

// The names become the test suffixes, giving /No and /Yes.
const DeleteCase kDeletes[] = {{"No", Answer::No, true}, {"Yes", Answer::Yes, false}};
INSTANTIATE_TEST_SUITE_P(ReportsCenter, DeletingATemplate, ::testing::ValuesIn(kDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is already gone when Yes is answered. The expected list is empty, so after the error
// the list is read again from the folder instead of only dropping the row.
TEST_F(ReportsCenter, AFailedDeletionIsToldWithTheFileAndTheListIsFilledAgain)
{
    put(QStringLiteral("Recepcion.fr3"));
    center->show();
    select(QStringLiteral("Recepcion.fr3"));
    // Another workstation deleted it meanwhile.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("Recepcion.fr3"))));
    vx::dialogs::Capture capture;
    capture.answerNext(Answer::Yes);
    center->actEliminar->trigger();
    // Two messages: first the confirmation, then the error.
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.last().icon, vx::dialogs::Icon::Error);
    EXPECT_TRUE(capture.last().text.contains(QStringLiteral("No se pudo eliminar el reporte \"Recepcion.fr3\"")))
        << capture.last().text.toStdString();
    EXPECT_TRUE(listed().isEmpty());
}

// Removing a file needs write permission on its folder, so owner read and execute alone make the
// deletion fail while the file still exists. The list read again must then keep it.
TEST_F(ReportsCenter, ATemplateInAReadOnlyFolderStaysListedWhenItCannotBeDeleted)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes files from read-only folders; the case above covers the message";
    put(QStringLiteral("Recepcion.fr3"));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    center->show();
    select(QStringLiteral("Recepcion.fr3"));
    vx::dialogs::Capture capture;
    capture.answerNext(Answer::Yes);
    center->actEliminar->trigger();
    // Write permission is restored before any assertion, so even a failed ASSERT leaves a folder
    // that QTemporaryDir can remove.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_TRUE(capture.last().text.contains(QStringLiteral("Recepcion.fr3")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Recepcion.fr3")});
}

// The file holds plain text and a name with ñ, so the error must name it correctly. A failed load
// must leave no description and no bands in the engine.
TEST_F(ReportsCenter, ADamagedTemplateIsNamedInAMessageAndLeavesTheEngineEmpty)
{
    QFile f(folder.filePath(QStringLiteral("Dañado.fr3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es una plantilla");
    f.close();
    center->show();
    // The capture is set up before select because selecting is what loads the template.
    vx::dialogs::Capture capture;
    select(QStringLiteral("Dañado.fr3"));
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, vx::dialogs::Icon::Error);
    EXPECT_TRUE(capture.last().text.contains(QStringLiteral("Dañado.fr3"))) << capture.last().text.toStdString();
    EXPECT_TRUE(center->mmDescripcion->toPlainText().isEmpty());
    EXPECT_TRUE(center->frxReport().report().bands.empty());
}

// One broken state of the Asignacion order form, and a piece of the error message it must produce.
struct FormFault {
    const char* name;
    const char* content;  // null: no file at all
    const char* messageHas;
};

void PrintTo(const FormFault& c, std::ostream* os) { *os << c.name; }

// The three faults fail at different steps: the file is absent, the file is not a readable
// template, or the template is read but its query cannot be prepared.
const FormFault kFormFaults[] = {
    {"missing", nullptr, "No se encontró la plantilla de la forma \"Asignacion.fr3\""},
    {"damaged", "object frxReport: TfrxReport", "No se pudo leer la plantilla de reporte"},
    {"bad_query",
     "<report><queries><query name=\"Orden\"><sql>SELECT NADA FROM DORVA_ORDENES_SERVICIOS "
     "WHERE ORDEN_SERVICIO_ID = :DoctoId</sql></query></queries><bands><band kind=\"MasterData\" "
     "name=\"Datos\" dataset=\"Orden\"/></bands></report>",
     "No se pudo preparar la forma \"Asignacion.fr3\""},
};

class OrderFormFaults : public ReportsCenter, public ::testing::WithParamInterface<FormFault> {};

// Whatever the fault, imprimeForma returns false, opens no preview and shows one error naming the
// form. The print-dialog option is still turned on.
TEST_P(OrderFormFaults, AreToldNamingTheFormAndNoPreviewOpens)
{
    // The QFile closes at the end of this block, flushing the content before imprimeForma reads
    // it.
    if (GetParam().content) {
        QFile f(folder.filePath(QStringLiteral("Asignacion.fr3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().content);
    }
    bool preview = false;
    closeEngineWindows([&preview](QWidget*) { preview = true; });
    vx::dialogs::Capture capture;
    // Order 70001 is never inserted here; each fault is expected before any order data matters.
    EXPECT_FALSE(center->imprimeForma(OrderForm::Asignacion, 70001));
    EXPECT_FALSE(preview);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, vx::dialogs::Icon::Error);
    EXPECT_TRUE(capture.last().text.contains(QString::fromUtf8(GetParam().messageHas))) << capture.last().text.toStdString();
    EXPECT_TRUE(capture.last().text.contains(QStringLiteral("Asignacion.fr3")));
    EXPECT_TRUE(center->frxReport().printDialog()) << "the option is on from the first order form";
}

INSTANTIATE_TEST_SUITE_P(ReportsCenter, OrderFormFaults, ::testing::ValuesIn(kFormFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The message must carry the full path in native separators, so on Windows it has backslashes.
TEST_F(ReportsCenter, AMissingOrderFormMessageSaysWhereItWasLookedFor)
{
    vx::dialogs::Capture capture;
    center->imprimeForma(OrderForm::Recepcion, 70001);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_TRUE(capture.last().text.contains(QDir::toNativeSeparators(folder.filePath(QStringLiteral("Recepcion.fr3")))))
        << capture.last().text.toStdString();
}

// No message at all, a one-page preview, and DoctoId set to the order id. DoctoId is the parameter
// name the templates' queries use, as in the bad_query case.
TEST_F(ReportsCenter, AnOrderFormOpensItsPreviewForTheOrder)
{
    put(QStringLiteral("Recepcion.fr3"));
    insertOrder(80001, 555);
    QString title;
    closeEngineWindows([&title](QWidget* w) { title = w->windowTitle(); });
    vx::dialogs::Capture capture;
    EXPECT_TRUE(center->imprimeForma(OrderForm::Recepcion, 80001));
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(title, QStringLiteral("Vista previa - Página 1 de 1"));
    EXPECT_EQ(center->frxReport().variable(QStringLiteral("DoctoId")).toInt(), 80001);
}

// The print-dialog option starts off, an order form turns it on, and it must stay on for a later
// preview of a listed template. Each preview's print action is checked by catching the
// QPrintDialog it opens.
TEST_F(ReportsCenter, AfterAnOrderFormThePreviewOfTheCenterPrintsThroughThePrintDialog)
{
    put(QStringLiteral("Recepcion.fr3"));
    put(QStringLiteral("Ordenes abiertas por estatus.fr3"), QStringLiteral("Ordenes abiertas por estatus.fr3"));
    insertOrder(80001, 555);
    EXPECT_FALSE(center->frxReport().printDialog()) << "off when the program starts";
    bool sawPrintDialog = false;
    closeEngineWindows([&](QWidget* w) {
        auto* preview = qobject_cast<vx::reportengine::PreviewWindow*>(w);
        if (!preview) return;
        // Polls every 5 ms for a visible print dialog. The print action below blocks in that
        // dialog's modal loop, where the timer still fires and rejects it.
        watcher.when(
            [] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (qobject_cast<QPrintDialog*>(t) && t->isVisible()) return t;
                return static_cast<QWidget*>(nullptr);
            },
            [&](QWidget* d) {
                sawPrintDialog = true;
                static_cast<QDialog*>(d)->reject();
            });
        preview->printAction()->trigger();
        // Stopped once printing returns, so a dialog that never showed leaves no poll running into
        // the next preview.
        watcher.stop();
    });
    ASSERT_TRUE(center->imprimeForma(OrderForm::Recepcion, 80001));
    EXPECT_TRUE(center->frxReport().printDialog());
    EXPECT_TRUE(sawPrintDialog);

    sawPrintDialog = false;
    center->show();
    select(QStringLiteral("Ordenes abiertas por estatus.fr3"));
    center->actVistaPrevia->trigger();
    EXPECT_TRUE(sawPrintDialog) << "the option stays on for previews from the center";
    EXPECT_TRUE(center->frxReport().printDialog());
}

// With a template selected, Crear nuevo must still open the designer, known by its object name, on
// an empty report. Closing it unsaved adds nothing to the list.
TEST_F(ReportsCenter, CrearNuevoOpensTheDesignerOnAnEmptyA4Template)
{
    put(QStringLiteral("Recepcion.fr3"));
    center->show();
    select(QStringLiteral("Recepcion.fr3"));
    bool designer = false;
    closeEngineWindows([&](QWidget* w) {
        designer = w->objectName() == QLatin1String("frxDesigner");
        EXPECT_TRUE(center->frxReport().report().bands.empty());
    });
    center->btnCrearNuevo->click();
    EXPECT_TRUE(designer);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Recepcion.fr3")});
}

// The designer gets one band holding one object, and Guardar names it through an input dialog that
// the watcher fills in. The list then shows the name with .fr3 added, before Recepcion.fr3, which
// code order would not give ('Ó' is U+00D3, 'R' is U+0052).
TEST_F(ReportsCenter, ATemplateCreatedAndSavedInTheDesignerIsListed)
{
    put(QStringLiteral("Recepcion.fr3"));
    center->show();
    QObject::connect(&center->frxReport(), &vx::reportengine::ReportEngine::designerShown, center.get(), [this](QWidget* w) {
        QTimer::singleShot(0, w, [this, w] {
            auto* d = static_cast<vx::reportengine::DesignerWindow*>(w);
            d->addBand(vx::reportengine::BandKind::ReportTitle);
            d->addObject(vx::reportengine::ObjectKind::Text);
            // "Guardar" asks for the name of the new report.
            watcher.when([] { return qobject_cast<QWidget*>(QApplication::activeModalWidget()
                                  ? qobject_cast<QInputDialog*>(QApplication::activeModalWidget()) : nullptr); },
                         [](QWidget* dlg) {
                             auto* input = static_cast<QInputDialog*>(dlg);
                             input->setTextValue(QStringLiteral("Órdenes del día"));
                             input->accept();
                         });
            // The save blocks in the input dialog's modal loop, where the watcher's poll finds it
            // and accepts it.
            EXPECT_TRUE(d->save());
            static_cast<QDialog*>(d)->reject();
        });
    });
    center->btnCrearNuevo->click();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Órdenes del día.fr3"), QStringLiteral("Recepcion.fr3")}));
    // A separate engine reads the saved file back. It must hold the one band and its one object,
    // on a page 210 wide, the width of A4 in millimetres.
    vx::reportengine::ReportEngine check;
    ASSERT_TRUE(check.loadFromFile(folder.filePath(QStringLiteral("Órdenes del día.fr3"))));
    EXPECT_TRUE(check.loadError().isEmpty());
    ASSERT_EQ(check.report().bands.size(), 1u);
    EXPECT_EQ(check.report().bands[0].objects.size(), 1u);
    EXPECT_EQ(check.report().page.width, 210);
}

} // namespace
