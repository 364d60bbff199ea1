#pragma once

#include "aboutwindow.h"
#include "companypicker.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "profileeditor.h"

#include "admin/mechanics.h"
#include "admin/password.h"
#include "admin/preferences.h"
#include "data/session.h"
#include "orders/ordereditor.h"
#include "orders/sync/kordalissync.h"
#include "profiles/connectionprofiles.h"
#include "reports/reminder.h"
#include "reports/reportscenter.h"

#include <memory>

namespace vx::app {

// Every window of the program, each created once at start, in this order,
// and kept until the program ends.
struct Windows {
    Windows(vx::data::Session& session, vx::profiles::ConnectionProfiles& profiles, const QString& settingsPath);

    // What the order editor's opening reads back from Kordalis; before the
    // editor, which holds it.
    vx::orders::KordalisSync ordersSync;

    TfmConfigConexion fmConfigConexion;
    TfmConexion fmConexion;
    TfmEmpresas fmEmpresas;
    TForm1 Form1;
    TForm2 Form2;
    vx::reports::TfmReportes fmReportes;
    vx::orders::TfmOrdenDeServicio fmOrdenDeServicio;
    vx::admin::TfmMecanicos fmMecanicos;
    vx::admin::TfmPreferencias fmPreferencias;
    vx::reports::TfmEnvioEmail fmEnvioEmail;
    vx::admin::TfmContrasena fmContrasena;

    // The login window's start-up work (settings file, profile list) and its showing.
    void start();
};

} // namespace vx::app
