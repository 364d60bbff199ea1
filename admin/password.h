#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace vx::data {
struct Session;
class Transaction;
}

namespace vx::admin {

// TfmContrasena: the administrator password prompt, and the check that guards
// operations only the administrator may do.
//
//     if (!fmContrasena.checkAdminPassword(trWriteOrden))
//         return;  // the user was already told why
//     ... the guarded operation ...
class TfmContrasena : public QDialog {
    Q_OBJECT
public:
    explicit TfmContrasena(vx::data::Session& session, QWidget* parent = nullptr);

    // The whole check: reads the stored password in `tr` (on the company
    // connection), asks for it, compares exactly (case counts, no blanks
    // trimmed). False, after telling the user, when none is configured, the
    // typed one differs or the reading fails; true when they are equal.
    bool checkAdminPassword(vx::data::Transaction& tr);
    // The same in the main transaction.
    bool checkAdminPassword();

    // Shows the prompt modally with an empty box; returns what was typed. The
    // prompt has no cancel: closing it any way gives the text as it is.
    QString ask();
    // What was typed at the last showing.
    QString typedText() const;

    QLineEdit* edContrasena = nullptr;
    QPushButton* btnAceptar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* messageParent();

    vx::data::Session& session_;
};

} // namespace vx::admin
