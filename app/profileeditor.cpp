/*
 * Edits one connection profile in the profile store. The login window sets mode, profileName and
 * reloadProfiles, then calls open, which fills the boxes. Aceptar writes every value under one
 * key, and Eliminar removes the profile named in the box. After a new profile or a delete,
 * reloadProfiles refills the login window's list. Return or Enter moves focus through the boxes in
 * order, and a failed write is shown with the dialog left open.
 */
#include "profileeditor.h"

#include "dialogs/messagebox.h"
#include "dialogs/placement.h"
#include "profiles/connectionprofiles.h"
#include "profiles/systemstore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vx::app {

namespace {

QString storeErrorText(const profiles::StoreError& e) { return profiles::errorText(e); }

} // namespace

TfmConexion::TfmConexion(profiles::ConnectionProfiles& profiles, QWidget* parent)
    : QDialog(parent), profiles_(profiles)
{
    setObjectName(QStringLiteral("fmConexion"));
    setModal(true);
    cbTipoConexion = new QComboBox(this);
    cbTipoConexion->setObjectName(QStringLiteral("cbTipoConexion"));
    cbTipoConexion->addItems({QStringLiteral("Local"), QStringLiteral("Remota")});
    EditNombre = new QLineEdit(this);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    EditServidor = new QLineEdit(this);
    EditServidor->setObjectName(QStringLiteral("EditServidor"));
    EditPuerto = new QLineEdit(this);
    EditPuerto->setObjectName(QStringLiteral("EditPuerto"));
    // Only digits get in, typed or pasted; a TCP port has at most five.
    EditPuerto->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditPuerto));
    EditPuerto->setMaxLength(5);
    cbProtocolo = new QComboBox(this);
    cbProtocolo->setObjectName(QStringLiteral("cbProtocolo"));
    cbProtocolo->addItems(profiles::protocolNames());
    EditCarpetaDatos = new QLineEdit(this);
    // Room for a real data folder, such as "C:\Program Files (x86)\Kordalis\Datos\Empresas\".
    EditCarpetaDatos->setMinimumWidth(EditCarpetaDatos->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 56);
    EditCarpetaDatos->setObjectName(QStringLiteral("EditCarpetaDatos"));
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnEliminar = new QPushButton(QStringLiteral("Eliminar..."), this);
    btnEliminar->setObjectName(QStringLiteral("btnEliminar"));
    // No button is auto-default, so Return in a box does not press a button; the event filter
    // moves the focus instead.
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    btnEliminar->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Tipo de conexión:"), cbTipoConexion);
    form->addRow(QStringLiteral("Nombre:"), EditNombre);
    form->addRow(QStringLiteral("Servidor:"), EditServidor);
    form->addRow(QStringLiteral("Puerto:"), EditPuerto);
    form->addRow(QStringLiteral("Protocolo:"), cbProtocolo);
    form->addRow(QStringLiteral("Carpeta de datos:"), EditCarpetaDatos);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEliminar);
    buttons->addStretch();
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Return or Enter in these five boxes is handled by eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(cbTipoConexion), static_cast<QWidget*>(EditNombre),
                       static_cast<QWidget*>(EditServidor), static_cast<QWidget*>(cbProtocolo),
                       static_cast<QWidget*>(EditCarpetaDatos)})
        w->installEventFilter(this);
    // Switching between Local and Remota enables the server box only for Remota; FormShow blocks
    // this signal while it fills the boxes.
    connect(cbTipoConexion, &QComboBox::currentIndexChanged, this, &TfmConexion::cbTipoConexionChange);
    connect(btnAceptar, &QPushButton::clicked, this, &TfmConexion::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEliminar, &QPushButton::clicked, this, &TfmConexion::btnEliminarClick);
}

// Index 1 is "Remota", in the order the items were added.
bool TfmConexion::isRemote() const { return cbTipoConexion->currentIndex() == 1; }

// Fills the boxes before centring and running exec, and returns exec's result, which is Accepted
// after Aceptar or Eliminar.
int TfmConexion::open(const QString& caption)
{
    setWindowTitle(caption);
    FormShow();
    dialogs::centre(this);
    return exec();
}

void TfmConexion::FormShow()
{
    // Any mode other than "A" starts a new profile: named Local, local type, first protocol, and
    // the default port and data folder of ProfileValues.
    if (mode != QLatin1String("A")) {
        const profiles::ProfileValues fresh;
        cbTipoConexion->setCurrentIndex(0);
        EditNombre->setText(QStringLiteral("Local"));
        EditServidor->clear();
        EditPuerto->setText(fresh.port);
        cbProtocolo->setCurrentIndex(0);
        EditCarpetaDatos->setText(fresh.dataFolder);
        EditNombre->setEnabled(true);
        EditServidor->setEnabled(false);
    } else {
        EditNombre->setEnabled(false);
        try {
            const std::uint32_t type = profiles_.readNumber(profileName, profiles::kTipoDeAcceso);
            // A stored access type of 1 means local and 0 means remote; any other value leaves the
            // boxes as they were.
            if (type == 1 || type == 0) {
                // The blocker keeps cbTipoConexionChange from running while the type is set, so
                // the server box is enabled by hand below.
                const QSignalBlocker block(cbTipoConexion);
                cbTipoConexion->setCurrentIndex(type == 1 ? 0 : 1);
                EditNombre->setText(profileName);
                if (type == 1) {
                    EditServidor->clear();
                    EditServidor->setEnabled(false);
                } else {
                    EditServidor->setText(profiles_.readText(profileName, profiles::kNombreDelServidor));
                    EditServidor->setEnabled(true);
                }
                // The stored protocol number is used as the combo index as it stands.
                cbProtocolo->setCurrentIndex(int(profiles_.readNumber(profileName, profiles::kProtocolo)));
                EditCarpetaDatos->setText(profiles_.readText(profileName, profiles::kDirectorioDeDatos));
                // A port that cannot be read only empties the port box, while any other read
                // failure stops the fill and is shown.
                try {
                    EditPuerto->setText(profiles_.readText(profileName, profiles::kPuerto));
                } catch (const profiles::StoreError&) {
                    EditPuerto->clear();
                }
            }
        } catch (const profiles::StoreError& e) {
            dialogs::error(storeErrorText(e), this);
        }
    }
    cbProtocolo->setEnabled(true);
}

void TfmConexion::cbTipoConexionChange()
{
    EditServidor->setEnabled(isRemote());
    cbProtocolo->setEnabled(true);
}

bool TfmConexion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QWidget* next = nullptr;
            // For a new profile, the type combo leads to the name box. When editing, the name box
            // is disabled, so the combo leads to the server box for Remota or the protocol for
            // Local. The name box skips the server box for Local.
            if (watched == cbTipoConexion)
                next = mode != QLatin1String("A") ? static_cast<QWidget*>(EditNombre)
                     : isRemote()                 ? static_cast<QWidget*>(EditServidor)
                                                  : static_cast<QWidget*>(cbProtocolo);
            else if (watched == EditNombre)
                next = isRemote() ? static_cast<QWidget*>(EditServidor) : static_cast<QWidget*>(cbProtocolo);
            else if (watched == EditServidor)
                next = cbProtocolo;
            else if (watched == cbProtocolo)
                next = EditCarpetaDatos;
            else if (watched == EditCarpetaDatos)
                next = btnAceptar;
            // Only keys that move the focus are consumed; all other events go on to QDialog.
            if (next) {
                next->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmConexion::btnAceptarClick()
{
    // When editing, the key is the original profile name, since the name box is disabled; a new
    // profile is keyed by the name typed.
    const bool editing = mode == QLatin1String("A");
    const QString key = editing ? profileName : EditNombre->text();
    profiles::ProfileValues values;
    // Uses the inverse of the mapping FormShow reads: Remota is stored as 0 and Local as 1.
    values.accessType = isRemote() ? 0 : 1;
    // With no selection the combo index is -1, which is stored as protocol 0.
    values.protocol = std::uint32_t(std::max(0, cbProtocolo->currentIndex()));
    values.dataFolder = EditCarpetaDatos->text();
    values.serverName = EditServidor->text();
    values.port = EditPuerto->text();
    try {
        profiles_.write(key, values);
    } catch (const profiles::StoreError& e) {
        // Nothing is lost: the editor stays open with what was typed.
        dialogs::error(storeErrorText(e), this);
        return;
    }
    // Only a new profile adds a name to the login list, so an edit does not reload it.
    if (!editing && reloadProfiles)
        reloadProfiles();
    accept();
}

void TfmConexion::btnEliminarClick()
{
    try {
        // Removes by the name in the box, which is the edited profile's name when editing; the
        // list reloads and the dialog closes whether or not the remove succeeded.
        profiles_.remove(EditNombre->text());
    } catch (const profiles::StoreError& e) {
        dialogs::error(storeErrorText(e), this);
    }
    if (reloadProfiles)
        reloadProfiles();
    accept();
}

} // namespace vx::app
