#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace vx::orders::host {

struct PurchaseStatements;

// A new Kordalis purchase-order header for one supplier, numbered from the
// purchase folio counter of the series and the branch 'Matriz'. A refusal or
// a database error writes no header and leaves the reason in errorText.
class NuevoDoctoCM {
public:
    struct Input {
        QString serie;
        QDate fecha;
        QVariant proveedorId;
        int almacenId = 0;
        QDate fechaEntrega;
        QString descripcion;
        QString tipoDocto;       // always 'O'
        QString folioProv;
    };
    enum Code { Written = 0, Missing = 8, Refused = -1 };
    struct Result {
        int code = Written;
        int doctoCmId = 0;
        QString folio;           // set as soon as it is made
        QString errorText;       // the editor error text on a non-zero code
    };

    static QString folioTakenText();

    explicit NuevoDoctoCM(PurchaseStatements& st) : st_(st) {}
    Result run(const Input& in);

private:
    Result write(const Input& in);

    PurchaseStatements& st_;
};

// One line of a Kordalis purchase order, at the next position, in the
// article's purchase unit (recorded only: the quantity is not converted).
class NuevoRenglonCM {
public:
    static QString errorTextOnFailure();

    explicit NuevoRenglonCM(PurchaseStatements& st) : st_(st) {}

    // The new DOCTO_CM_DET_ID, or -1 when the database refused the line;
    // message() is then what the user is shown.
    int run(int doctoCmId, int articuloId, double unidades, double precioUnitario, double pctjeDscto);

    QString errorText() const { return errorText_; }
    QString message() const { return message_; }

private:
    PurchaseStatements& st_;
    QString errorText_;
    QString message_;
};

} // namespace vx::orders::host
