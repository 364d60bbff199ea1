/*
 * Builds every window of the program from one session, the profile list and the settings path,
 * then wires them together. The login window gets the profile editor, the company picker and the
 * main window. The main window gets its sub-windows and two callbacks that ask the login window
 * for the user name and for a new login. The order editor gets the order synchronisation, a form
 * printer and an admin-password check. start() then runs the login window's start-up, centres it
 * and shows it.
 */
#include "windows.h"

#include "dialogs/placement.h"
#include "reports/orderforms.h"

namespace vx::app {

Windows::Windows(data::Session& session, profiles::ConnectionProfiles& profiles, const QString& settingsPath)
    : fmConfigConexion(session, profiles, settingsPath),
      fmConexion(profiles, &fmConfigConexion),
      fmEmpresas(&fmConfigConexion),
      Form1(session),
      Form2(&Form1),
      fmReportes(session, &Form1),
      fmOrdenDeServicio(session, &Form1),
      fmMecanicos(session, &Form1),
      fmPreferencias(session, &Form1),
      fmEnvioEmail(session, &Form1),
      fmContrasena(session, &fmOrdenDeServicio)
{
    fmConfigConexion.setWindows(&fmConexion, &fmEmpresas, &Form1);
    MainWindowLinks links;
    links.editor = &fmOrdenDeServicio;
    links.mechanics = &fmMecanicos;
    links.preferences = &fmPreferencias;
    links.reports = &fmReportes;
    links.reminder = &fmEnvioEmail;
    links.about = &Form2;
    links.userName = [this] { return fmConfigConexion.userName(); };
    links.loginAgain = [this] { fmConfigConexion.loginAgain(); };
    Form1.setLinks(links);
    fmOrdenDeServicio.setOrderSynchronisation(&ordersSync);
    // "Imprimir forma" of the editor prints through the reports center's engine.
    fmOrdenDeServicio.setFormPrinter([this](const QString& form, int orderId) {
        // Only the Asignacion form's file name selects that form; any other name prints Recepcion.
        const auto which = form == reports::orderFormFile(reports::OrderForm::Asignacion) ? reports::OrderForm::Asignacion
                                                                                           : reports::OrderForm::Recepcion;
        fmReportes.imprimeForma(which, orderId, &fmOrdenDeServicio);
    });
    fmOrdenDeServicio.setAdminCheck([this](data::Transaction& tr) { return fmContrasena.checkAdminPassword(tr); });
}

void Windows::start()
{
    fmConfigConexion.FormCreate();
    dialogs::centre(&fmConfigConexion);
    fmConfigConexion.show();
}

} // namespace vx::app
