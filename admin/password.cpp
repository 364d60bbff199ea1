/*
 * A modal prompt for the administrator password, plus a check built on it. checkAdminPassword
 * reads the stored password in the given transaction and tells the user when it cannot be read or
 * is empty. Otherwise it shows the prompt and compares the typed text with the stored one exactly.
 */
#include "password.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "dialogs/placement.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vx::admin {

TfmContrasena::TfmContrasena(data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmContrasena"));
    setWindowTitle(QStringLiteral("Contraseña de Administrador"));
    setModal(true);

    edContrasena = new QLineEdit(this);
    edContrasena->setObjectName(QStringLiteral("edContrasena"));
    edContrasena->setEchoMode(QLineEdit::Password);
    edContrasena->setMaxLength(50);
    edContrasena->setMinimumWidth(edContrasena->fontMetrics().averageCharWidth() * 30);
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    // Aceptar only closes the prompt; ask reads the text afterwards.
    connect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edContrasena);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAceptar);
    layout->addLayout(buttons);
    // The prompt keeps the fixed size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmContrasena::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Clears only on a show made by the program, so each ask starts empty while a restore keeps
    // the text.
    if (event->spontaneous())
        return;
    edContrasena->clear();
    edContrasena->setFocus();
}

QString TfmContrasena::ask()
{
    dialogs::centre(this, parentWidget());
    exec();
    // The result of exec is ignored: Aceptar, Escape and the title bar all return the text as it
    // stands.
    return typedText();
}

QString TfmContrasena::typedText() const { return edContrasena->text(); }

// Messages go over the window that opened the prompt, or over the prompt itself when it has no
// parent.
QWidget* TfmContrasena::messageParent() { return parentWidget() ? parentWidget() : this; }

bool TfmContrasena::checkAdminPassword(data::Transaction& tr)
{
    QString stored;
    try {
        stored = data::selectValue(tr, QStringLiteral("SELECT CONTRASENA_ADMIN FROM DORVA_CONFIGURACION")).toString();
    } catch (const data::DbError& e) {
        dialogs::error(e.text(), messageParent());
        return false;
    }
    // An empty or NULL stored password refuses without asking, so no configured password ever lets
    // the check pass.
    if (stored.isEmpty()) {
        dialogs::information(QStringLiteral("Configure la contraseña de Administrador en Preferencias del Módulo."),
                             messageParent());
        return false;
    }
    // The comparison is exact, so " abc" and "abc" differ, as do "Abc" and "abc".
    if (ask() != stored) {
        dialogs::information(QStringLiteral("Cotraseña erronea."), messageParent());
        return false;
    }
    return true;
}

bool TfmContrasena::checkAdminPassword() { return checkAdminPassword(session_.trTrans); }

} // namespace vx::admin
