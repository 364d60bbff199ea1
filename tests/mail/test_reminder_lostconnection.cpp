// The reminder window when the server goes away before "Enviar": one Spanish
// message about the lost connection, no mail sent, the window still closes.
#include "sqlrecorder.h"
#include "smtptestserver.h"

#include "data/database.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "reports/reminder.h"
#include "reports/remindermail.h"
#include "testserver.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

using vx::test::SmtpTestServer;

TEST(ReminderLostConnection, SaysSoOnceSendsNothingAndCloses)
{
    // The test mail server gets the same account that is written into the configuration, so a send
    // that reached it would log in and be recorded, and smtp.received() staying empty shows that
    // no mail was sent.
    const QString sender = QStringLiteral("servicio@tallerdemo.example.com");
    const QString password = QStringLiteral("correo123");
    SmtpTestServer::Options options;
    options.user = sender;
    options.password = password;
    SmtpTestServer smtp(options);
    vx::test::OwnServer server;
    // Capture is created before the form, so every message box shown from here on is recorded and
    // answered instead of blocking; the two count checks below read it.
    vx::dialogs::Capture messages;
    {
        // The preparation runs in its own block, so its "preparar" Database object is destroyed
        // before the session connects to the same company database.
        vx::test::OwnSql own;
        vx::data::Database db(QStringLiteral("preparar"));
        db.setDatabaseName(server.companyDbString());
        db.addParam(QStringLiteral("user_name=SYSDBA"));
        db.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        db.open();
        // This points the company's mail settings at the loopback test server with SSL and TLS
        // off, so a send that got that far would land in smtp.received().
        db.executeImmediate(QStringLiteral("UPDATE DORVA_CONFIGURACION SET MAIL_SERVIDOR = '127.0.0.1', "
                                           "MAIL_PUERTO = '%1', MAIL_CORREOEMISOR = '%2', MAIL_CONTRASENIA = '%3', "
                                           "SSL = 'N', TLS = 'N'")
                                .arg(QString::number(smtp.port()), sender, password));
        // This adds one closed order for customer 101. Its closing time is CURRENT_DATE minus 180
        // days plus 0.5 of a day, which puts it at noon 180 days back.
        db.executeImmediate(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, CLIENTE_ID, "
                                           "ESTATUS, FECHA_HORA_CIERRE_OS) VALUES (1, 101, 'CERRADO', "
                                           "CAST(CURRENT_DATE - 180 AS TIMESTAMP) + 0.5)"));
    }
    vx::data::Session session;
    session.IBDatabase1.setDatabaseName(server.companyDbString());
    session.IBDatabase1.addParam(QStringLiteral("user_name=SYSDBA"));
    session.IBDatabase1.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
    session.IBDatabase1.open();
    // The transaction is started before the form is built because the form is constructed from
    // this session.
    session.trTrans.start();
    session.userName = QStringLiteral("SYSDBA");
    session.company = QStringLiteral("EMPRESA");
    {
        vx::reports::TfmEnvioEmail fm(session);
        fm.show();
        // The data server is stopped only after show(), so whatever the form loaded on opening is
        // already there, and the failure hits only the work done on "Enviar".
        server.stop();
        QTest::mouseClick(fm.toolbar->widgetForAction(fm.tbEnviar), Qt::LeftButton);

        // ASSERT stops the test if there are zero or several messages, because the next line reads
        // last().
        ASSERT_EQ(messages.messages().size(), 1u);
        const QString told = messages.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("Se perdió la conexión con el servidor de datos.")))
            << told.toStdString();
        // An override cursor still set here would mean the busy pointer was not restored on the
        // failure path.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back to normal";
        EXPECT_TRUE(smtp.received().empty());

        fm.close();
        EXPECT_FALSE(fm.isVisible());
        // Closing must not add a second message, so the count is still exactly one.
        EXPECT_EQ(messages.messages().size(), 1u) << messages.last().text.toStdString();
    }
}
