// Two workstations editing the same order at once, each with its own login
// and editor window: the second save meets the first's change, is told so,
// keeps what was typed and saves once the first is done, without putting
// back the values the first stored.
#include "editorfixture.h"

#include "data/dberror.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// One workstation: its own session and editor on the shared company.
struct Station {
    Station(vx::test::TestCompany& company, const QString& user = QStringLiteral("SYSDBA"),
            const QString& password = {})
    {
        company.login(session, user, password);
        editor = std::make_unique<vx::orders::TfmOrdenDeServicio>(session);
    }
    ~Station() { editor->hide(); }

    void open(int id, int lockTimeoutSeconds = vx::data::Transaction::kDefaultLockTimeoutSeconds)
    {
        editor->trWriteOrden.setLockTimeout(lockTimeoutSeconds);
        editor->prepareOrder(id);
        editor->show();
    }
    vx::orders::ReceptionTab& reception() { return *editor->tab<vx::orders::ReceptionTab>(); }
    // Replaces a field's text key by key, as a person does.
    void type(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    void saveAndLeave() { reception().tbGuardarSalir->click(); }

    vx::data::Session session;
    std::unique_ptr<vx::orders::TfmOrdenDeServicio> editor;
};

class TwoWorkstationsTest : public EditorTest {
protected:
    QString platesAndColor()
    {
        return stored("SELECT COALESCE(PLACAS, '-') || '|' || COALESCE(COLOR, '-') FROM DORVA_ORDENES_SERVICIOS "
                      "WHERE ORDEN_SERVICIO_ID = 1")
            .toString();
    }
};

QString lastMessage(const vx::dialogs::Capture& messages)
{
    return messages.empty() ? QString() : messages.last().text;
}

TEST_F(TwoWorkstationsTest, TheSecondSaveIsToldWhoHoldsTheOrderKeepsItsTextAndSavesOverNothingOnceTheFirstIsDone)
{
    addOrder(1, "RECEPCION", "1");
    Station first(company(), QStringLiteral("ASESOR"), QStringLiteral("asesor"));
    Station second(company());
    first.open(1);
    second.open(1, 1);

    // The first changes the plates and posts them without committing yet.
    first.type(first.reception().edPlacas, "AAA-111");
    ASSERT_TRUE(first.editor->postEdits()) << lastMessage(messages).toStdString();

    second.type(second.reception().edColor, "Rojo");
    second.saveAndLeave();
    ASSERT_TRUE(second.editor->isVisible());
    const QString held = lastMessage(messages);
    EXPECT_TRUE(held.contains(QStringLiteral("otra estación de trabajo está modificando esta orden"))) << held.toStdString();
    EXPECT_TRUE(held.contains(QStringLiteral("ASESOR"))) << held.toStdString();
    EXPECT_TRUE(held.contains(QStringLiteral("Lo que usted escribió sigue en pantalla"))) << held.toStdString();
    EXPECT_EQ(second.reception().edColor->text(), "Rojo");
    EXPECT_EQ(platesAndColor(), "-|-");

    // The first finishes; the second's next save first shows what it stored.
    first.saveAndLeave();
    ASSERT_FALSE(first.editor->isVisible()) << lastMessage(messages).toStdString();
    EXPECT_EQ(platesAndColor(), "AAA-111|-");
    const int told = int(messages.messages().size());
    second.saveAndLeave();
    ASSERT_TRUE(second.editor->isVisible());
    ASSERT_EQ(int(messages.messages().size()), told + 1);
    const QString merged = lastMessage(messages);
    EXPECT_TRUE(merged.contains(QStringLiteral("guardó cambios en esta orden"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("placas"))) << merged.toStdString();
    EXPECT_EQ(second.reception().edPlacas->text(), "AAA-111");
    EXPECT_EQ(second.reception().edColor->text(), "Rojo");
    EXPECT_EQ(platesAndColor(), "AAA-111|-");

    second.saveAndLeave();
    ASSERT_FALSE(second.editor->isVisible()) << lastMessage(messages).toStdString();
    EXPECT_EQ(platesAndColor(), "AAA-111|Rojo");
}

TEST_F(TwoWorkstationsTest, AChangeCommittedWhileTheSecondWaitsIsAConflictToldAndTakenBeforeItSaves)
{
    addOrder(1, "RECEPCION", "1");
    Station second(company());
    second.open(1);
    second.type(second.reception().edColor, "Rojo");
    second.type(second.reception().edPlacas, "BBB-222");

    // Another workstation holds the order and commits a moment after the
    // second has started waiting for it.
    vx::data::Database& holderDb = other();
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        vx::data::Transaction t(holderDb, QStringLiteral("t"));
        t.start();
        vx::data::Query(t, QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET MARCA = 'Toyota', PLACAS = 'ZZZ-999' "
                                          "WHERE ORDEN_SERVICIO_ID = 1"))
            .execute();
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        t.commit();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    second.saveAndLeave();
    holder.join();
    ASSERT_TRUE(second.editor->isVisible());
    const QString conflict = lastMessage(messages);
    EXPECT_TRUE(conflict.contains(QStringLiteral("guardó cambios en esta orden mientras usted la editaba")))
        << conflict.toStdString();
    EXPECT_EQ(second.reception().edPlacas->text(), "BBB-222");

    // The next save takes the stored brand, keeps the typed plates and
    // colour, and asks for a look first; the one after stores them.
    second.saveAndLeave();
    ASSERT_TRUE(second.editor->isVisible());
    const QString merged = lastMessage(messages);
    EXPECT_TRUE(merged.contains(QStringLiteral("marca"))) << merged.toStdString();
    EXPECT_EQ(second.reception().edMarca->text(), "Toyota");
    EXPECT_EQ(second.reception().edPlacas->text(), "BBB-222");
    EXPECT_EQ(stored("SELECT MARCA || '|' || PLACAS FROM DORVA_ORDENES_SERVICIOS").toString(), "Toyota|ZZZ-999");
    second.saveAndLeave();
    ASSERT_FALSE(second.editor->isVisible()) << lastMessage(messages).toStdString();
    EXPECT_EQ(stored("SELECT MARCA || '|' || PLACAS || '|' || COLOR FROM DORVA_ORDENES_SERVICIOS").toString(),
              "Toyota|BBB-222|Rojo");
}

TEST_F(TwoWorkstationsTest, AChangeCommittedBeforeTheSecondEverSavesIsShownBeforeItIsWrittenOver)
{
    addOrder(1, "RECEPCION", "1");
    Station second(company());
    second.open(1);
    second.type(second.reception().edColor, "Rojo");
    // Another workstation stores new plates and is done before this one saves.
    run("UPDATE DORVA_ORDENES_SERVICIOS SET PLACAS = 'ZZZ-999' WHERE ORDEN_SERVICIO_ID = 1");

    second.saveAndLeave();
    ASSERT_TRUE(second.editor->isVisible());
    const QString merged = lastMessage(messages);
    EXPECT_TRUE(merged.contains(QStringLiteral("guardó cambios en esta orden"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("placas"))) << merged.toStdString();
    EXPECT_EQ(second.reception().edPlacas->text(), "ZZZ-999");
    EXPECT_EQ(second.reception().edColor->text(), "Rojo");
    EXPECT_EQ(platesAndColor(), "ZZZ-999|-");

    second.saveAndLeave();
    ASSERT_FALSE(second.editor->isVisible()) << lastMessage(messages).toStdString();
    EXPECT_EQ(platesAndColor(), "ZZZ-999|Rojo");
}

} // namespace
