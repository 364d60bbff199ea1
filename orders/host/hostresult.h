#pragma once

#include <QString>

namespace vx::orders::host {

// What a Kordalis document writer answers for the refusals the user is told
// about; database failures are thrown as data::DbError instead. The window
// turns a refusal into its message box and, where it says so, into the
// editor error text.
struct HostResult {
    enum class Code {
        Ok,
        NoLines,          // nothing left to put into the document
        NoPreferences,    // series or warehouse not configured
        NoWarehouse,      // the configured warehouse is not in Kordalis
        NoMainBranch,     // no branch named 'Matriz'
        FolioTaken,       // the next folio already names a document
        ZeroUnits,        // a line to write has quantity 0
        LineFailed,       // the database refused a document line
        DocumentFailed,   // the totals or apply procedure failed
        Cancelled,        // the user answered Cancel; no message
        HeaderFailed,     // a purchase-order header was refused
        ZeroWithoutStock, // a part to buy has quantity 0 and no stock
        CloseFailed,      // totalling, applying or linking a purchase order failed
        DatabaseError,    // any other database error, with its message
        NothingBought,    // every line to buy had quantity 0 and stock; no message
    };
    enum class Icon { None, Information, Error };

    Code code = Code::Ok;
    QString text;         // the message shown to the user
    Icon icon = Icon::None;
    QString folio;        // the document's folio, also when a later step refused
    QString editorError;  // new editor error text; empty leaves the old one
    QString secondText;   // a second message shown after the first, same icon

    bool ok() const { return code == Code::Ok; }

    static HostResult success(const QString& folio) { return {Code::Ok, {}, Icon::None, folio, {}, {}}; }
    static HostResult refusal(Code code, Icon icon, const QString& text, bool writesEditorError = false,
                              const QString& folio = {})
    {
        return {code, text, icon, folio, writesEditorError ? text : QString(), {}};
    }
};

} // namespace vx::orders::host
