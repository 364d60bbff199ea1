/*
 * Drives the main order-list window through its public widgets and slots after a real login,
 * checking list contents, sorting, filtering, opening orders, dialog placement, column widths,
 * quitting and report printing. Each test first calls loginWith, which can fill TALLER_DEMO with
 * generated orders, starts the application and accepts the login with the first company row. Tests
 * that expect a modal window register an onNextModal handler before the action that opens it; the
 * handler inspects and closes the window so the blocking call returns. A Capture held in scope
 * gathers the message boxes, so a test can check that none or exactly one appeared.
 */
#include "loginfixture.h"

#include "filter/filterdialog.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <QCollator>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "navbar/navigationbar.h"
#include "orders/receptiontab.h"
#include "reportengine/exports.h"
#include "reportengine/reportengine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using vx::dialogs::Capture;

// Logged in as the given user into TALLER_DEMO with some generated orders.
class MainWindowTest : public LoginFixture {
protected:
    // Orders are generated before start() so the list reads them on its first open. With zero, no
    // procedure runs, and the empty-list test relies on that. The ASSERT at the end leaves only
    // this helper when it fails, so the calling test runs on.
    void loginWith(const QString& user, const QString& password, int orders)
    {
        if (orders > 0)
            onDatabase(QStringLiteral("TALLER_DEMO.fdb"),
                       QStringLiteral("EXECUTE PROCEDURE SIM_GENERA_ORDENES(%1)").arg(orders));
        start();
        typeLogin(user, password);
        pickRow(0);
        login().btnAceptar->click();
        ASSERT_TRUE(windows->Form1.isVisible());
    }
    vx::app::TForm1& main() { return windows->Form1; }
};

TEST_F(MainWindowTest, ListShowsEveryOrderWithItsCustomer)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 25);
    auto& ds = main().dsOSPrincipal;
    // With 25 generated orders the list must hold exactly 25 rows, with the customer and both
    // observation columns present as fields of the data set.
    EXPECT_EQ(ds.rowCount(), 25);
    EXPECT_TRUE(ds.hasColumn(QStringLiteral("CLIENTE")));
    EXPECT_TRUE(ds.hasColumn(QStringLiteral("OBSERVACIONES1")));
    EXPECT_TRUE(ds.hasColumn(QStringLiteral("OBSERVACIONES_MEC1")));
}

TEST_F(MainWindowTest, OneSortDirectionForEveryColumnFlipsWithEachClick)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 25);
    auto& ds = main().dsOSPrincipal;
    const int folio = ds.columnIndex(QStringLiteral("FOLIO"));
    const int cliente = ds.columnIndex(QStringLiteral("CLIENTE"));
    // Direction is one flag shared by every column. The first click on CLIENTE sorts descending,
    // so each customer must compare greater than or equal to the next one.
    main().titleClick(QStringLiteral("CLIENTE"));  // first click: descending
    // Spanish (Mexico) collation ignoring case, so accented and lower-case names are compared the
    // way the list places them.
    QCollator spanish(QLocale(QLocale::Spanish, QLocale::Mexico));
    spanish.setCaseSensitivity(Qt::CaseInsensitive);
    for (int r = 1; r < ds.rowCount(); ++r) {
        // Rows with no customer are skipped; only named customers are checked against the row
        // before them.
        if (!ds.value(r, cliente).isValid())
            continue;
        EXPECT_GE(spanish.compare(ds.value(r - 1, cliente).toString(), ds.value(r, cliente).toString()), 0);
    }
    main().titleClick(QStringLiteral("FOLIO"));  // second click, other column: ascending
    for (int r = 1; r < ds.rowCount(); ++r)
        EXPECT_LE(ds.value(r - 1, folio).toDouble(), ds.value(r, folio).toDouble());
    // sortAscending reads false after two clicks and true after one click, as the grid test below
    // checks, while the first click sorts descending.
    EXPECT_FALSE(main().sortAscending);
}

TEST_F(MainWindowTest, FilterKeepsMatchingRowsAndANewSearchShowsThemAll)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 25);
    auto& ds = main().dsOSPrincipal;
    vx::filter::Criterion c;
    c.field = QStringLiteral("ESTATUS");
    c.value = QStringLiteral("CERRADO");
    c.match = vx::filter::Match::Exact;
    // An exact match on ESTATUS = CERRADO is set straight on the dialog. The modal handler only
    // accepts it, so FiltroClick applies these criteria.
    main().filterDialog->setCriteria({c});
    onNextModal([this](QWidget*) { main().filterDialog->accept(); });
    main().FiltroClick();
    // At least one row must be left and fewer than 25, so the filter both kept and dropped orders.
    ASSERT_GT(ds.rowCount(), 0);
    EXPECT_LT(ds.rowCount(), 25);
    for (int r = 0; r < ds.rowCount(); ++r)
        EXPECT_EQ(ds.value(r, ds.columnIndex(QStringLiteral("ESTATUS"))).toString(), QStringLiteral("CERRADO"));

    // From here on message boxes are collected; the test does not inspect them.
    Capture box;
    // An empty criteria list is a search without conditions and must bring back all 25 orders.
    main().filterDialog->setCriteria({});
    onNextModal([this](QWidget*) { main().filterDialog->accept(); });
    main().FiltroClick();
    EXPECT_EQ(ds.rowCount(), 25);
}

TEST_F(MainWindowTest, AbrirRegistroOnAnEmptyListDoesNothing)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 0);
    ASSERT_EQ(main().dsOSPrincipal.rowCount(), 0);
    bool opened = false;
    // The handler only records whether any modal opened. With an empty list, none may open.
    onNextModal([&](QWidget* w) {
        opened = true;
        w->close();
    });
    main().AbrirRegistroClick();
    EXPECT_FALSE(opened);
}

TEST_F(MainWindowTest, OpeningAnOrderShowsItsFolioAndReturnsToIt)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 10);
    auto& ds = main().dsOSPrincipal;
    // Row 4 of 10. Its id and folio are read first so the test can check the caption and that the
    // same order is current again after the editor closes.
    ds.setCurrentRow(4);
    const int id = ds.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt();
    const QString folio = ds.value(QStringLiteral("FOLIO")).toString();
    QString caption;
    onNextModal([&](QWidget* w) {
        caption = w->windowTitle();
        w->close();
    });
    main().AbrirRegistroClick();
    EXPECT_EQ(caption, QStringLiteral("Orden de Servicio con Folio: ") + folio);
    // The list is read anew after the editor, and the same ORDEN_ID must be current again, not
    // merely the same row index.
    EXPECT_EQ(ds.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt(), id);
}

TEST_F(MainWindowTest, PreferencesOpenOnlyForSysdba)
{
    // Logged in as asesor, the action must open nothing and show no message either.
    loginWith(QStringLiteral("asesor"), QStringLiteral("asesor"), 0);
    Capture box;
    bool opened = false;
    // watch re-arms the handler before each trigger and records only whether the window that
    // opened is fmPreferencias.
    auto watch = [&] {
        onNextModal([&](QWidget* w) {
            opened = w->objectName() == QStringLiteral("fmPreferencias");
            w->close();
        });
    };
    watch();
    main().actPreferencias->trigger();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(box.empty());
    // The check takes the user name now in the login window's box and ignores case. Changing it to
    // SysDba, with no new login, is enough to open the preferences.
    login().EditUsuario->setText(QStringLiteral("SysDba"));
    watch();
    main().actPreferencias->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(MainWindowTest, ModalWindowsOpenInTheMiddleOfTheMainWindowEveryTime)
{
    loginWith(QStringLiteral("sysdba"), vx::test::TestServer::password(), 0);
    // showNormal so the geometry set next is the one used.
    main().showNormal();
    // Inside the screen, so that no window is pushed back onto it.
    const QRect desk = main().screen()->availableGeometry();
    // Shrinking by 20 left, 10 top, 40 right and 20 bottom moves the window's center 10 px left
    // and 5 px up from the desktop's. That is more than the 2 px allowed below, so a dialog
    // centered on the desktop instead of the window fails.
    main().setGeometry(desk.adjusted(20, 10, -40, -20));
    Capture box;
    // One opener per dialog: preferences from its action, mechanics from the navigation bar's
    // entry.
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"fmPreferencias", [this] { main().actPreferencias->trigger(); }},
        {"fmMecanicos", [this] { main().navigation->activate(QStringLiteral("Mecánicos")); }},
    };
    for (const auto& [name, open] : openers) {
        QList<QRect> shown;
        // Each dialog is opened three times; all three frames must be equal, so later openings may
        // not drift from the first.
        for (int i = 0; i < 3; ++i) {
            onNextModal([&](QWidget* w) {
                shown << w->frameGeometry();
                EXPECT_EQ(w->objectName(), QString::fromLatin1(name));
                w->close();
            });
            open();
        }
        ASSERT_EQ(shown.size(), 3) << name;
        EXPECT_EQ(shown[1], shown[0]) << name;
        EXPECT_EQ(shown[2], shown[0]) << name;
        // Up to 2 px, in x plus y, is allowed for rounding when odd sizes are halved.
        EXPECT_LE((shown[0].center() - main().frameGeometry().center()).manhattanLength(), 2) << name;
    }
}

TEST_F(MainWindowTest, ListColumnsShowTheirWholeValuesAndTitlesAndNeverShrinkBelowTheirWrittenWidth)
{
    loginWith(QStringLiteral("sysdba"), vx::test::TestServer::password(), 40);
    const vx::grid::DataGrid& g = *main().grid;
    const vx::data::DataSet& ds = main().dsOSPrincipal;
    ASSERT_GT(ds.rowCount(), 0);
    // Cell text is measured with the view's font and titles with the header's font, since the two
    // may differ.
    const QFontMetrics cells = g.view()->fontMetrics();
    const QFontMetrics titles(g.view()->horizontalHeader()->font());
    // chars is each column's written minimum width, turned into pixels by pixelsForChars.
    const struct {
        const char* field;
        const char* title;
        int chars;
    } columns[] = {{"FOLIO", "Folio", 10},
                   {"CLIENTE", "Cliente", 30},
                   {"FECHA_HORA_RECEPCION", "Fecha", 18},
                   {"TIPO", "Tipo de Vehículo", 10},
                   {"ESTATUS", "Estatus", 10},
                   {"OBSERVACIONES_MEC1", "Observaciones del Mecanico", 25}};
    for (const auto& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        const int w = g.columnWidth(field);
        EXPECT_GE(w, g.pixelsForChars(c.chars)) << c.field;
        EXPECT_GT(w, titles.horizontalAdvance(QString::fromUtf8(c.title))) << c.field;
        const int col = ds.columnIndex(field);
        ASSERT_GE(col, 0) << c.field;
        for (int r = 0; r < ds.rowCount(); ++r)
            ASSERT_GT(w, cells.horizontalAdvance(ds.displayText(r, col)) + 4) << c.field << " row " << r;
    }
}

TEST_F(MainWindowTest, SalirDelProgramaAsksFirst)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 0);
    Capture box;
    // The first answer is No. That must give exactly one Yes/No question, no end of the
    // application and a window still visible.
    box.answerNext(vx::dialogs::Answer::No);
    main().SalirDelProgramaClick();
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().text, QStringLiteral("¿Desea salir completamente de la aplicación?"));
    EXPECT_EQ(box.last().buttons, vx::dialogs::Buttons::YesNo);
    // ended counts the times the application was ended; only the Yes answer may raise it to 1.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(main().isVisible());
    box.answerNext(vx::dialogs::Answer::Yes);
    main().SalirDelProgramaClick();
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, TheListGridShowsNineColumnsAndItsTitlesSortAndDoubleClickOpens)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 12);
    // GridProbe reads what the grid shows and drives it by column titles and cells, rather than
    // through the data set.
    vx::grid::GridProbe probe(*main().grid);
    EXPECT_EQ(probe.titles(), (QStringList{QStringLiteral("Folio"), QStringLiteral("Cliente"), QStringLiteral("Fecha"),
                                           QStringLiteral("Tipo de Vehículo"), QStringLiteral("Color"),
                                           QStringLiteral("Placas"), QStringLiteral("Estatus"),
                                           QStringLiteral("Observaciones"), QStringLiteral("Observaciones del Mecanico")}));
    EXPECT_GT(probe.width(QStringLiteral("Cliente")), probe.width(QStringLiteral("Folio")));
    // Timestamps as "dd.mm.yyyy hh:mm AMPM".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d [ap]\\.m\\.$"))
                    .match(probe.text(0, QStringLiteral("FECHA_HORA_RECEPCION")))
                    .hasMatch());
    probe.clickTitle(QStringLiteral("FOLIO"));  // first click after start: descending
    // With 12 orders, row 0 must hold a folio at least as large as row 11, the last row.
    EXPECT_GE(probe.text(0, QStringLiteral("FOLIO")).toInt(), probe.text(11, QStringLiteral("FOLIO")).toInt());
    EXPECT_TRUE(main().sortAscending);

    QString caption;
    onNextModal([&](QWidget* w) {
        caption = w->windowTitle();
        w->close();
    });
    // The folio is read from the grid before the double-click, so the caption is checked against
    // the row clicked: row 2 after the descending sort.
    const QString folio = probe.text(2, QStringLiteral("FOLIO"));
    probe.doubleClick(2, QStringLiteral("CLIENTE"));
    EXPECT_EQ(caption, QStringLiteral("Orden de Servicio con Folio: ") + folio);
}

TEST_F(MainWindowTest, SalirInTheMenuClosesWithoutAQuestion)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 0);
    Capture box;
    // Unlike SalirDelProgramaClick, the menu action asks nothing and ends the application at once.
    main().actSalir->trigger();
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, ThePickerSearchesByTheFirstLetterTyped)
{
    // The login is driven by hand so the company picker stays open for the onPicker handler
    // instead of being answered by pickRow.
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), vx::test::TestServer::password());
    QString current;
    onPicker([&](vx::app::TfmEmpresas& p) {
        // N starts a search. D starts a new one of its own rather than extending N, then T and
        // Return pick the row the picker ends on.
        QTest::keyClick(p.grid(), Qt::Key_N);
        QTest::keyClick(p.grid(), Qt::Key_D);  // a new search, by "D"
        current = p.grid()->item(p.grid()->currentRow(), 0)->text();
        QTest::keyClick(p.grid(), Qt::Key_T);
        QTest::keyClick(p.grid(), Qt::Key_Return);
    });
    login().btnAceptar->click();
    EXPECT_EQ(current, QStringLiteral("TALLER_DEMO"));  // "D" matches nothing: the row stays
    EXPECT_EQ(login().chosenCompany, QStringLiteral("TALLER_DEMO"));
}

TEST_F(MainWindowTest, HerramientasOpensTheReminderMailOverTheMainWindow)
{
    // The mail tool opens for asesor; it is not held to SYSDBA like the preferences.
    loginWith(QStringLiteral("asesor"), QStringLiteral("asesor"), 0);
    Capture box;
    QString name, caption, subject;
    bool overMain = false;
    onNextModal([&](QWidget* w) {
        name = w->objectName();
        caption = w->windowTitle();
        if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edAsunto")))
            subject = edit->text();
        // The mail window must be a child of the main window, the parent Qt places a dialog over.
        overMain = w->parentWidget() == &main();
        w->close();
    });
    main().actEnvioEmails->trigger();
    EXPECT_EQ(name, QStringLiteral("fmEnvioEmail"));
    EXPECT_EQ(caption, QStringLiteral("Envio masivo de email."));
    EXPECT_EQ(subject, QStringLiteral("Recordatorio de servicio"));
    EXPECT_TRUE(overMain);
    EXPECT_TRUE(box.empty());
}

TEST_F(MainWindowTest, ALongListIsReadAsItIsNeededAndSortingAndReturningStillSeeEveryOrder)
{
    // 250 orders are more than the first screen reads, so the list starts only partly fetched.
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 250);
    auto& ds = main().dsOSPrincipal;
    vx::grid::GridProbe probe(*main().grid);
    // The first screen does not wait for the whole list.
    EXPECT_LT(ds.rowCount(), 250);
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(probe.rowCount(), ds.rowCount());

    probe.clickTitle(QStringLiteral("FOLIO"));  // descending: the highest folio of all first
    // Sorting needs every row, so the click reads the rest first; both the data set and the grid
    // then show 250.
    EXPECT_EQ(ds.rowCount(), 250);
    EXPECT_EQ(probe.rowCount(), 250);
    // The highest folio is taken over all 250 rows, so a sort over only the first block would
    // leave a smaller folio on top.
    int highest = 0;
    for (int r = 0; r < ds.rowCount(); ++r)
        highest = std::max(highest, ds.value(r, ds.columnIndex(QStringLiteral("FOLIO"))).toInt());
    EXPECT_EQ(probe.text(0, QStringLiteral("FOLIO")).toInt(), highest);

    // The order worked on is found again after the list is read anew in
    // folio order, where it is the last row, far past the first ones.
    ds.first();
    const int id = ds.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt();
    // The editor is closed at once; only the return to the list matters here.
    onNextModal([](QWidget* w) { w->close(); });
    main().AbrirRegistroClick();
    EXPECT_EQ(ds.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt(), id);
}

TEST_F(MainWindowTest, ImprimirFormaOnTheReceptionTabPrintsTheOrderOpenInTheEditor)
{
    loginWith(QStringLiteral("SYSDBA"), vx::test::TestServer::password(), 10);
    // Reports are taken from the templates folder given at build time, where the reception form
    // lives.
    windows->fmReportes.setReportsFolder(QStringLiteral(VEXARO_TEMPLATES_DIR));
    auto& ds = main().dsOSPrincipal;
    // Row 3 of 10 is the order opened in the editor; its folio must appear in the printed PDF.
    ds.setCurrentRow(3);
    const QString folio = ds.value(QStringLiteral("FOLIO")).toString();
    ASSERT_FALSE(folio.isEmpty());

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("forma.pdf"));
    QString exportError;
    bool exported = false;
    auto& engine = windows->fmReportes.frxReport();
    // When the engine shows its preview, a zero-delay timer exports the prepared report to PDF and
    // rejects the preview. The timer lets the preview be shown first instead of acting inside the
    // signal. The context objects drop the connection and the timer call if the main window or the
    // preview is destroyed.
    QObject::connect(&engine, &vx::reportengine::ReportEngine::previewShown, &main(), [&](QWidget* preview) {
        QTimer::singleShot(0, preview, [&, preview] {
            exported = vx::reportengine::exportReport(engine.prepared(), vx::reportengine::ExportFormat::Pdf, pdf,
                                                      &exportError);
            static_cast<QDialog*>(preview)->reject();
        });
    });
    Capture box;
    // The reception tab's print button is clicked from inside the editor's modal handler; by the
    // time AbrirRegistroClick returns, the export must have run.
    onNextModal([](QWidget* w) {
        auto* editor = static_cast<vx::orders::TfmOrdenDeServicio*>(w);
        editor->tab<vx::orders::ReceptionTab>()->tbImprimirRecepcion->click();
        w->close();
    });
    main().AbrirRegistroClick();
    ASSERT_TRUE(exported) << exportError.toStdString();
    EXPECT_TRUE(box.empty());
    QProcess text;
    // pdftotext with "-" writes the PDF's text to standard output, where the folio is looked for;
    // the wait allows 30 seconds.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(folio)) << folio.toStdString();
}
