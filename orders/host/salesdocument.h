#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace vx::orders::host {

struct SalesStatements;

// A new Kordalis sales document header: folio from the sales folio counter
// of the series, branch 'Matriz', the customer's key, payment condition and
// main address. Database failures are thrown (data::DbError); the caller's
// savepoint undoes what was written.
class NuevoDoctoVE {
public:
    struct Input {
        QString serie;
        QString tipoDocto;        // 'C' for a quotation
        QDate fecha;
        QDate fechaOrdenCompra;
        QVariant clienteId;
        int almacenId = 0;
        QVariant vendedorId;      // below 1 or empty: none
        QString descripcion;
        QString ordenCompra;
    };
    enum Code { Written = 0, Missing = 8, Refused = -1 };
    struct Result {
        int code = Written;
        int doctoVeId = 0;
        QString folio;            // set as soon as it is made, also on a refusal
        QString errorText;        // the editor error text, when the step writes it
    };

    // Texts of the refusals.
    static QString noWarehouseText();
    static QString noMainBranchText();
    static QString folioTakenText();

    explicit NuevoDoctoVE(SalesStatements& st) : st_(st) {}
    Result run(const Input& in);

private:
    SalesStatements& st_;
};

// One line of a Kordalis sales document, inserted at the next position.
// Usable on its own (the purchase-order synchronisation adds lines to sales
// orders with it) given a prepared statements object.
class NuevoRenglonVE {
public:
    static QString errorTextOnFailure();

    explicit NuevoRenglonVE(SalesStatements& st) : st_(st) {}

    // The new DOCTO_VE_DET_ID, or -1 when the database refused the line: the
    // failed statement leaves nothing behind, errorText() says so and
    // databaseMessage() keeps the server's words.
    int run(int doctoVeId, int articuloId, double unidades, double precioUnitario, double pctjeDscto);

    QString errorText() const { return errorText_; }
    QString databaseMessage() const { return databaseMessage_; }

private:
    SalesStatements& st_;
    QString errorText_;
    QString databaseMessage_;
};

} // namespace vx::orders::host
