// Nothing a person types reaches the server as part of a statement: every
// SQL text sent while the editor is used is one of the program's own, and
// what was typed travels only as a parameter's value.
#include "editorfixture.h"

#include "sqlrecorder.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QToolButton>

namespace {

using SqlTextTest = EditorTest;

TEST_F(SqlTextTest, QuotesAndSqlWordsTypedIntoTheHeaderAreStoredAsTypedAndNeverBecomeSql)
{
    // Short markers for the narrow fields, a whole statement for the memo.
    const QString shortMark = QStringLiteral("Q'\"Z;--");
    const QString longMark = QStringLiteral("x'); DELETE FROM DORVA_ORDENES_SERVICIOS; --\"'");
    openNew();  // the editor's statements are prepared here, before the recorder
    vx::test::SqlRecorder recorder;
    auto& r = reception();
    for (QLineEdit* ed : {r.edMarca, r.edTipo, r.edPlacas, r.edVehiculo, r.edColor})
        QTest::keyClicks(ed, shortMark);
    QTest::keyClicks(r.memObservaciones, longMark);
    r.tbGuardarSalir->click();
    ASSERT_FALSE(editor().isVisible()) << (messages.empty() ? "" : messages.last().text.toStdString());
    // Opened again, the order is read through the same statements.
    open(editor().currentOrderId());
    EXPECT_EQ(r.edMarca->text(), shortMark);

    EXPECT_FALSE(recorder.texts().isEmpty());
    EXPECT_EQ(recorder.containing(shortMark), QStringList());
    EXPECT_EQ(recorder.containing(QStringLiteral("DELETE FROM DORVA_ORDENES_SERVICIOS;")), QStringList());
    EXPECT_EQ(stored("SELECT MARCA || '|' || TIPO || '|' || PLACAS || '|' || VEHICULO || '|' || COLOR "
                     "FROM DORVA_ORDENES_SERVICIOS")
                  .toString(),
              QStringList(5, shortMark).join(QLatin1Char('|')));
    EXPECT_EQ(stored("SELECT CAST(OBSERVACIONES AS VARCHAR(100)) FROM DORVA_ORDENES_SERVICIOS").toString(), longMark);
}

} // namespace
