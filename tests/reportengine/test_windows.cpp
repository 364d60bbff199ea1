// The engine's own windows offscreen: the preview's navigator and search, and
// the designer editing a template with the mouse and keys, saving it, and the
// saved template preparing the same pages.
#include "modalwatcher.h"
#include "reportfixture.h"

#include "reportengine/designcanvas.h"
#include "reportengine/designer.h"
#include "reportengine/previewwindow.h"
#include "reportengine/reportengine.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::reportengine;
using vx::test::OrderCompany;

namespace {

// Every page's items as comparable text: kind, place and what it says.
QStringList pageSignature(const PreparedReport& r)
{
    QStringList out;
    // Page index, item kind as an int, the rectangle to two decimals and the resolved text; items
    // holding "Impreso el" compare as empty, so that text may differ between preparations.
    for (int p = 0; p < r.pageCount(); ++p)
        for (const PageItem& it : r.page(p)->items)
            out << QStringLiteral("%1|%2|%3,%4,%5,%6|%7")
                       .arg(p).arg(int(it.kind))
                       .arg(it.rect.x(), 0, 'f', 2).arg(it.rect.y(), 0, 'f', 2)
                       .arg(it.rect.width(), 0, 'f', 2).arg(it.rect.height(), 0, 'f', 2)
                       .arg(it.text.contains(QStringLiteral("Impreso el")) ? QString() : r.resolve(it.text));
    return out;
}

// Types text key by key into a widget, accents included, as a keyboard does.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // ASCII characters send their upper-case code, which matches Qt's key code for letters and
        // digits; others send Key_unknown, and the event text still carries the character, such as
        // ñ.
        const int key = c.unicode() < 128 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        // Sent synchronously, a press and a release for each character.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

class EngineWindows : public OrderCompany {
protected:
    void TearDown() override { watcher.stop(); }

    // Copies a shipped template into the test's folder and loads it from there.
    void loadCopy(ReportEngine& engine, const QString& name)
    {
        const QString path = out.filePath(name);
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(vx::test::shippedTemplate(name), path));
        // Owner read and write, so the designer's save can replace the copy.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(engine.loadFromFile(path));
        ASSERT_TRUE(engine.loadError().isEmpty());
    }

    // With VEXARO_KEEP_REPORTS set, a picture of the window beside the kept reports.
    void keepPicture(QWidget* w, const QString& name)
    {
        if (qEnvironmentVariableIsSet("VEXARO_KEEP_REPORTS")) {
            // Lets pending paint events run so the grab shows the window as drawn.
            QApplication::processEvents();
            w->grab().save(out.filePath(name));
        }
    }

    // Watches for modal dialogs during a test; stopped in TearDown.
    vx::test::ModalWatcher watcher;
};

TEST_F(EngineWindows, ThePreviewPagesThroughAReportAndFindsText)
{
    insertOrder(40);
    ReportEngine engine(db.get());
    loadCopy(engine, QStringLiteral("Recepcion.fr3"));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    PreviewWindow w(engine);
    w.resize(1366, 768);
    w.show();
    // The title shows the one-based page and the page total.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vista previa - Página 1 de 2"));
    auto* pageBox = w.findChild<QSpinBox*>(QStringLiteral("sePagina"));
    ASSERT_NE(pageBox, nullptr);
    // The spin box counts from 1 and currentPage from 0, so 2 in the box is page index 1.
    pageBox->setValue(2);
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vista previa - Página 2 de 2"));
    keepPicture(&w, QStringLiteral("vista-previa.png"));
    w.goToPage(0);
    // Searching from page 0, the signature line is found on the second page, and the preview moves
    // there.
    EXPECT_TRUE(w.find(QStringLiteral("Firma del cliente")));
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_FALSE(w.find(QStringLiteral("no está en ninguna página")));
    w.setZoom(2.0);
    EXPECT_DOUBLE_EQ(w.zoom(), 2.0);
}

TEST_F(EngineWindows, APreparedReportSavedAndOpenedAgainShowsTheSamePages)
{
    insertOrder(40);
    ReportEngine engine(db.get());
    loadCopy(engine, QStringLiteral("Recepcion.fr3"));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    const QString path = out.filePath(QStringLiteral("recepcion.vxp"));
    QString error;
    ASSERT_TRUE(engine.prepared().save(path, &error)) << error.toStdString();
    PreparedReport opened;
    ASSERT_TRUE(opened.load(path, &error)) << error.toStdString();
    EXPECT_EQ(pageSignature(opened), pageSignature(engine.prepared()));
    // The total-pages mark resolves to 2 in the reopened report, so the page total is saved with
    // the pages.
    EXPECT_EQ(opened.resolve(PreparedReport::totalPagesMark()), QStringLiteral("2"));

    // A file that is not a prepared report, or one cut short, is refused and leaves nothing half read.
    QFile cut(out.filePath(QStringLiteral("cortado.vxp")));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    // Only the first half of the file's bytes, to make a truncated report.
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    EXPECT_FALSE(opened.load(cut.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed load also empties the report that held pages from the earlier load.
    EXPECT_EQ(opened.pageCount(), 0);
    // A template is recognised as not being a prepared report, with this exact message.
    EXPECT_FALSE(opened.load(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3")), &error));
    EXPECT_EQ(error, QStringLiteral("no es un reporte preparado de este programa"));
}

TEST_F(EngineWindows, ATemplateSavedByTheDesignerPreparesTheSamePages)
{
    insertOrder(12);
    ReportEngine engine(db.get());
    loadCopy(engine, QStringLiteral("Asignacion.fr3"));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    const QStringList before = pageSignature(engine.prepared());

    DesignerWindow d(engine);
    d.show();
    // save() writes back to the copy the engine loaded, out/Asignacion.fr3, which the second
    // engine reads below.
    ASSERT_TRUE(d.save());
    d.close();

    ReportEngine again(db.get());
    ASSERT_TRUE(again.loadFromFile(out.filePath(QStringLiteral("Asignacion.fr3"))));
    ASSERT_TRUE(again.loadError().isEmpty()) << again.loadError().toStdString();
    again.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(again.prepareReport()) << again.lastError().toStdString();
    EXPECT_EQ(pageSignature(again.prepared()), before);
}

TEST_F(EngineWindows, TheDesignerMovesAndSizesObjectsWithKeysAndMouseAndUndoes)
{
    ReportEngine engine(db.get());
    loadCopy(engine, QStringLiteral("Recepcion.fr3"));
    DesignerWindow d(engine);
    d.resize(1366, 768);
    d.show();
    DesignCanvas* canvas = d.canvas();
    keepPicture(&d, QStringLiteral("disenador.png"));
    // The folio in the page header: band 0, object 3.
    const QRectF start = d.document().bands[0].objects[3].rect;
    canvas->select(0, 3);
    canvas->setFocus();
    // Each arrow press moves by 1 unit: two Downs add 2 to y and Left takes 1 from x, while
    // Shift+Right widens by 1 and leaves x alone.
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    const QRectF moved = d.document().bands[0].objects[3].rect;
    EXPECT_DOUBLE_EQ(moved.y(), start.y() + 2);
    EXPECT_DOUBLE_EQ(moved.x(), start.x() - 1);
    EXPECT_DOUBLE_EQ(moved.width(), start.width() + 1);
    EXPECT_TRUE(d.isModified());

    // Drag it 10 mm to the left with the mouse.
    const QRectF area = canvas->objectArea(0, 3);
    const QPoint from = area.center().toPoint();
    // 10 mm becomes pixels through pxPerMm, truncated to whole pixels.
    const QPoint to = from - QPoint(int(10 * canvas->pxPerMm()), 0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // A move with the left button held, sent straight to the canvas between press and release, is
    // what turns the press into a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    // The 0.51 mm tolerance covers the pixel truncation above.
    EXPECT_NEAR(d.document().bands[0].objects[3].rect.x(), moved.x() - 10, 0.51);

    // Undo: the drag, the size, then both moves (typed in a row, one step).
    d.undo();
    EXPECT_EQ(d.document().bands[0].objects[3].rect, moved);
    d.undo();
    d.undo();
    // Three undos reach the start, since the Down, Down, Left presses form one step.
    EXPECT_EQ(d.document().bands[0].objects[3].rect, start);
}

TEST_F(EngineWindows, TextTypedInThePropertyPanelChangesTheObject)
{
    ReportEngine engine(db.get());
    loadCopy(engine, QStringLiteral("Recepcion.fr3"));
    DesignerWindow d(engine);
    d.show();
    d.canvas()->select(0, 1);
    auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("mmTexto"));
    ASSERT_NE(text, nullptr);
    text->setFocus();
    // Selecting all first makes the typed text replace the old text.
    text->selectAll();
    typeText(text, QStringLiteral("Recepción de vehículo Ñ"));
    // Each keystroke updates the document at once, accented letters included.
    EXPECT_EQ(d.document().bands[0].objects[1].text, QStringLiteral("Recepción de vehículo Ñ"));
    ASSERT_TRUE(d.save());
    ReportEngine again;
    // Reloading the saved copy shows the accents survive writing and reading the file.
    again.loadFromFile(out.filePath(QStringLiteral("Recepcion.fr3")));
    EXPECT_EQ(again.report().bands[0].objects[1].text, QStringLiteral("Recepción de vehículo Ñ"));
}

} // namespace
