/*
 * Edits one criterion per field, kept in a hash keyed by field name. The field list picks
 * currentField_; loadEditors() copies that field's criterion into the editors, and every editor
 * change writes it back through storeEditors(). loading_ stops that write-back while the editors
 * are being filled. showEvent() snapshots the criteria, done() restores them on rejection, and
 * accept() compiles them into a RowFilter, staying open on a FilterError.
 */
#include "filterdialog.h"

#include "dialogs/messagebox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx::filter {

namespace {

// Each list item's text is the field's title, and the field's name is stored under this role;
// every lookup goes by the name.
constexpr int kNameRole = Qt::UserRole;

// Sets the object name, and a tooltip only when a hint is given, then returns the same pointer so
// widgets can be built and stored in one statement.
template <typename W>
W* named(W* w, const char* objectName, const QString& hint = QString())
{
    w->setObjectName(QLatin1String(objectName));
    if (!hint.isEmpty())
        w->setToolTip(hint);
    return w;
}

QPushButton* clearButton(const char* objectName, const QString& hint)
{
    return named(new QPushButton(QStringLiteral("&Borrar")), objectName, hint);
}

// Range mode wins over the match kind, and nonMatching adds a prefix: Value, Exact and nonMatching
// give "NO Coincidencia Exacta".
QString typeText(const Criterion& c)
{
    const QString type = c.mode == Mode::Range ? QStringLiteral("Por Rango")
                         : c.match == Match::Exact ? QStringLiteral("Coincidencia Exacta")
                                                   : QStringLiteral("Coincidencia Parcial al inicio");
    return c.nonMatching ? QStringLiteral("NO ") + type : type;
}

// A range always shows both ends, so an empty start with end "10" reads " - 10".
QString valuesText(const Criterion& c)
{
    if (c.mode == Mode::Value)
        return c.value.trimmed();
    return c.rangeStart.trimmed() + QStringLiteral(" - ") + c.rangeEnd.trimmed();
}

} // namespace

FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent)
{
    buildUi();
}

void FilterDialog::buildUi()
{
    setObjectName(QStringLiteral("FilterDialog"));

    // Fields, their order and which of them are listed.
    auto* grpCampos = named(new QGroupBox(QStringLiteral("&Campos")), "grpCampos");
    lstCampos_ = named(new QListWidget, "lstCampos");
    auto* grpOrden = named(new QGroupBox(QStringLiteral("Orden del campo")), "grpOrden",
                           QStringLiteral("Clasificar la lista de campos alfabéticamente o por su orden lógico natural"));
    rbAlfabetico_ = named(new QRadioButton(QStringLiteral("&Alfabético")), "rbAlfabetico");
    rbLogico_ = named(new QRadioButton(QStringLiteral("&Lógico")), "rbLogico");
    // Fields start in logical order, and all of them are listed.
    rbLogico_->setChecked(true);
    auto* ordenLayout = new QHBoxLayout(grpOrden);
    ordenLayout->addWidget(rbAlfabetico_);
    ordenLayout->addWidget(rbLogico_);
    auto* grpMostrar = named(new QGroupBox, "grpMostrar",
                             QStringLiteral("Mostrar todos los campos o sólo los actualmente en búsqueda"));
    rbTodo_ = named(new QRadioButton(QStringLiteral("&Todo")), "rbTodo");
    rbBuscado_ = named(new QRadioButton(QStringLiteral("&Buscado")), "rbBuscado");
    rbTodo_->setChecked(true);
    auto* mostrarLayout = new QHBoxLayout(grpMostrar);
    mostrarLayout->addWidget(rbTodo_);
    mostrarLayout->addWidget(rbBuscado_);
    auto* camposLayout = new QVBoxLayout(grpCampos);
    camposLayout->addWidget(lstCampos_);
    camposLayout->addWidget(grpOrden);
    camposLayout->addWidget(grpMostrar);

    // By value.
    auto* pgValor = named(new QWidget, "pgValor");
    auto* lblValor = named(new QLabel(QStringLiteral("&Valor del Campo")), "lblValor");
    edValor_ = named(new QLineEdit, "edValor", QStringLiteral("Introducir valor de búsqueda del campo"));
    lblValor->setBuddy(edValor_);
    auto* btnBorrarValor = clearButton("btnBorrarValor", QStringLiteral("Borrar el valor de búsqueda del campo actual"));
    auto* grpBuscarTipo = named(new QGroupBox(QStringLiteral("Buscar Tipo")), "grpBuscarTipo",
                                QStringLiteral("Especificar cómo comparar el Valor de Campo"));
    rbExacta_ = named(new QRadioButton(QStringLiteral("Coincidencia &Exacta")), "rbExacta");
    rbInicio_ = named(new QRadioButton(QStringLiteral("Coincidencia Parcial al &inicio")), "rbInicio");
    // Values match at the start of the text unless Exact is chosen.
    rbInicio_->setChecked(true);
    auto* tipoLayout = new QVBoxLayout(grpBuscarTipo);
    tipoLayout->addWidget(rbExacta_);
    tipoLayout->addWidget(rbInicio_);
    auto* valorLayout = new QGridLayout(pgValor);
    valorLayout->addWidget(lblValor, 0, 0, 1, 2);
    valorLayout->addWidget(edValor_, 1, 0);
    valorLayout->addWidget(btnBorrarValor, 1, 1);
    valorLayout->addWidget(grpBuscarTipo, 2, 0, 1, 2);
    valorLayout->setRowStretch(3, 1);

    // By range.
    auto* pgRango = named(new QWidget, "pgRango");
    auto* lblInicio = named(new QLabel(QStringLiteral("Rango de &Inicio")), "lblInicio");
    edInicio_ = named(new QLineEdit, "edInicio", QStringLiteral("Introducir rango inicial para el campo"));
    lblInicio->setBuddy(edInicio_);
    auto* btnBorrarInicio = clearButton("btnBorrarInicio", QStringLiteral("Borrar el rango inicial para el campo"));
    auto* lblFinal = named(new QLabel(QStringLiteral("Rango de &Final")), "lblFinal");
    edFinal_ = named(new QLineEdit, "edFinal", QStringLiteral("Introducir rango final para el campo"));
    lblFinal->setBuddy(edFinal_);
    auto* btnBorrarFinal = clearButton("btnBorrarFinal", QStringLiteral("Borrar el rango final para el campo"));
    auto* rangoLayout = new QGridLayout(pgRango);
    rangoLayout->addWidget(lblInicio, 0, 0, 1, 2);
    rangoLayout->addWidget(edInicio_, 1, 0);
    rangoLayout->addWidget(btnBorrarInicio, 1, 1);
    rangoLayout->addWidget(lblFinal, 2, 0, 1, 2);
    rangoLayout->addWidget(edFinal_, 3, 0);
    rangoLayout->addWidget(btnBorrarFinal, 3, 1);
    rangoLayout->setRowStretch(4, 1);

    tabModo_ = named(new QTabWidget, "tabModo", QStringLiteral("Buscar campos por valor o por rango"));
    tabModo_->addTab(pgValor, QStringLiteral("Por &Valor"));
    tabModo_->addTab(pgRango, QStringLiteral("Por &Rango"));

    chkMayMin_ = named(new QCheckBox(QStringLiteral("Distinguir May/ Min")), "chkMayMin",
                       QStringLiteral("La búsqueda distingue May/ Min"));
    chkNoCoincidentes_ = named(new QCheckBox(QStringLiteral("Registros no-&coincidentes")), "chkNoCoincidentes",
                               QStringLiteral("Mostrar los registros que no coinciden con los criterios de valor de campo"));

    twResumen_ = named(new QTreeWidget, "twResumen");
    twResumen_->setHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Buscar Tipo"), QStringLiteral("Campos")});
    twResumen_->setRootIsDecorated(false);
    // The summary stays hidden until btnResumen_ is checked.
    twResumen_->hide();

    btnResumen_ = named(new QPushButton(QStringLiteral("Ver &Resumen")), "btnResumen",
                        QStringLiteral("Ver Resumen del criterio actual de búsqueda"));
    btnResumen_->setCheckable(true);
    // With auto-default off on every other button, Enter goes to btnAceptar_, the one default.
    btnResumen_->setAutoDefault(false);
    auto* btnNueva = named(new QPushButton(QStringLiteral("&Nueva Búsqueda")), "btnNuevaBusqueda",
                           QStringLiteral("Iniciar nueva búsqueda"));
    btnNueva->setAutoDefault(false);
    auto* btnAceptar = named(new QPushButton(QStringLiteral("&Aceptar")), "btnAceptar");
    btnAceptar->setDefault(true);
    auto* btnCancelar = named(new QPushButton(QStringLiteral("Cancelar")), "btnCancelar");
    btnCancelar->setAutoDefault(false);
    for (QPushButton* b : {btnBorrarValor, btnBorrarInicio, btnBorrarFinal})
        b->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(tabModo_);
    right->addWidget(chkMayMin_);
    right->addWidget(chkNoCoincidentes_);
    auto* top = new QHBoxLayout;
    top->addWidget(grpCampos, 1);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnResumen_);
    buttons->addWidget(btnNueva);
    buttons->addStretch();
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnCancelar);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(twResumen_);
    main->addLayout(buttons);

    // Picking another field switches the editors to it. fillFieldList() and selectField() block
    // this signal and set currentField_ themselves.
    connect(lstCampos_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        currentField_ = item ? item->data(kNameRole).toString() : QString();
        loadEditors();
    });
    connect(rbAlfabetico_, &QRadioButton::toggled, this, [this] { fillFieldList(); });
    connect(rbBuscado_, &QRadioButton::toggled, this, [this] { fillFieldList(); });
    // Every keystroke stores the criterion, so leaving a field needs no extra save step.
    for (QLineEdit* e : {edValor_, edInicio_, edFinal_})
        connect(e, &QLineEdit::textChanged, this, [this] { storeEditors(); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbExacta_, chkMayMin_, chkNoCoincidentes_})
        connect(b, &QAbstractButton::toggled, this, [this] { storeEditors(); });
    // The tab index is the mode: 1 stores Range and 0 stores Value.
    connect(tabModo_, &QTabWidget::currentChanged, this, [this] { storeEditors(); });
    // Clearing emits textChanged, which stores the emptied value like typing would.
    connect(btnBorrarValor, &QPushButton::clicked, edValor_, &QLineEdit::clear);
    connect(btnBorrarInicio, &QPushButton::clicked, edInicio_, &QLineEdit::clear);
    connect(btnBorrarFinal, &QPushButton::clicked, edFinal_, &QLineEdit::clear);
    connect(btnResumen_, &QPushButton::toggled, this, [this](bool on) {
        twResumen_->setVisible(on);
        refreshSummary();
    });
    connect(btnNueva, &QPushButton::clicked, this, [this] { newSearch(); });
    connect(btnAceptar, &QPushButton::clicked, this, &FilterDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &FilterDialog::reject);

    // No field is current yet, so this disables the editors.
    loadEditors();
}

// Resets the criteria, the current field and the compiled filter, so nothing from an older field
// set survives.
void FilterDialog::setFields(const QList<Field>& fields)
{
    fields_ = fields;
    criteria_.clear();
    currentField_.clear();
    filter_ = RowFilter();
    fillFieldList();
}

// A later criterion for the same field replaces an earlier one. Criteria for fields missing from
// fields_ stay in the hash but criteria() never returns them.
void FilterDialog::setCriteria(const QList<Criterion>& criteria)
{
    criteria_.clear();
    for (const Criterion& c : criteria)
        criteria_.insert(c.field, c);
    fillFieldList();
    loadEditors();
}

// Walks fields_ rather than the hash, which gives logical order and skips criteria that are unset
// or for unknown fields.
QList<Criterion> FilterDialog::criteria() const
{
    QList<Criterion> out;
    for (const Field& f : fields_) {
        const auto it = criteria_.constFind(f.name);
        if (it != criteria_.constEnd() && it->isSet())
            out << *it;
    }
    return out;
}

// operator[] inserts a default Criterion when the field has none. Callers check first that
// currentField_ is not empty.
Criterion& FilterDialog::current()
{
    Criterion& c = criteria_[currentField_];
    c.field = currentField_;
    return c;
}

// In Buscado mode only fields with a set criterion are listed. The alphabetical sort uses titles
// and is stable, so equal titles keep logical order. The current field is kept when still listed;
// otherwise selectField() falls back to the first row.
void FilterDialog::fillFieldList()
{
    QList<Field> shown;
    for (const Field& f : fields_) {
        const auto it = criteria_.constFind(f.name);
        if (rbTodo_->isChecked() || (it != criteria_.constEnd() && it->isSet()))
            shown << f;
    }
    if (rbAlfabetico_->isChecked()) {
        std::stable_sort(shown.begin(), shown.end(), [](const Field& a, const Field& b) {
            return QString::localeAwareCompare(a.title, b.title) < 0;
        });
    }
    const QString keep = currentField_;
    {
        // Blocked so that clearing and refilling do not run the selection handler for each passing
        // current item.
        const QSignalBlocker block(lstCampos_);
        lstCampos_->clear();
        for (const Field& f : shown) {
            auto* item = new QListWidgetItem(f.title.isEmpty() ? f.name : f.title, lstCampos_);
            item->setData(kNameRole, f.name);
        }
    }
    selectField(keep);
    refreshMarks();
}

// Selects the row holding name, or row 0 when it is absent, or none when the list is empty. With
// signals blocked, currentField_ and the editors are then updated here by hand.
void FilterDialog::selectField(const QString& name)
{
    int row = lstCampos_->count() ? 0 : -1;
    for (int i = 0; i < lstCampos_->count(); ++i) {
        if (lstCampos_->item(i)->data(kNameRole).toString() == name)
            row = i;
    }
    {
        const QSignalBlocker block(lstCampos_);
        lstCampos_->setCurrentRow(row);
    }
    QListWidgetItem* item = lstCampos_->currentItem();
    currentField_ = item ? item->data(kNameRole).toString() : QString();
    loadEditors();
}

// loading_ stays true while the editors are filled. Each setText or setChecked would otherwise
// call storeEditors() and save a mix of old and new editor values under the new field. A field
// with no criterion loads a default one, and with no field the editors are disabled.
void FilterDialog::loadEditors()
{
    loading_ = true;
    const Criterion c = criteria_.value(currentField_);
    tabModo_->setCurrentIndex(c.mode == Mode::Range ? 1 : 0);
    edValor_->setText(c.value);
    edInicio_->setText(c.rangeStart);
    edFinal_->setText(c.rangeEnd);
    (c.match == Match::Exact ? rbExacta_ : rbInicio_)->setChecked(true);
    chkMayMin_->setChecked(c.caseSensitive);
    chkNoCoincidentes_->setChecked(c.nonMatching);
    const bool any = !currentField_.isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{tabModo_, chkMayMin_, chkNoCoincidentes_})
        w->setEnabled(any);
    loading_ = false;
}

// Copies every editor into the current field's criterion and creates the criterion if needed, so
// even a cleared value leaves an entry, which isSet() then ignores.
void FilterDialog::storeEditors()
{
    if (loading_ || currentField_.isEmpty())
        return;
    Criterion& c = current();
    c.mode = tabModo_->currentIndex() == 1 ? Mode::Range : Mode::Value;
    c.value = edValor_->text();
    c.rangeStart = edInicio_->text();
    c.rangeEnd = edFinal_->text();
    c.match = rbExacta_->isChecked() ? Match::Exact : Match::Start;
    c.caseSensitive = chkMayMin_->isChecked();
    c.nonMatching = chkNoCoincidentes_->isChecked();
    // Bold marks and the summary follow each change.
    refreshMarks();
}

// Fields searched on are shown in bold.
void FilterDialog::refreshMarks()
{
    // A field is bold only when its criterion isSet(); whitespace-only values do not count.
    for (int i = 0; i < lstCampos_->count(); ++i) {
        QListWidgetItem* item = lstCampos_->item(i);
        QFont font = item->font();
        font.setBold(criteria_.value(item->data(kNameRole).toString()).isSet());
        item->setFont(font);
    }
    refreshSummary();
}

void FilterDialog::refreshSummary()
{
    // Both are checked because the toggle handler runs this right after setVisible(true), and
    // isVisible() is still false while the dialog itself is hidden.
    if (!twResumen_->isVisible() && !btnResumen_->isChecked())
        return;
    twResumen_->clear();
    for (const Criterion& c : criteria()) {
        // The summary follows criteria() order; a field with no title is shown by its name.
        const auto f = std::find_if(fields_.begin(), fields_.end(), [&](const Field& x) { return x.name == c.field; });
        const QString title = f == fields_.end() || f->title.isEmpty() ? c.field : f->title;
        new QTreeWidgetItem(twResumen_, {title, typeText(c), valuesText(c)});
    }
}

// Drops every criterion but keeps the fields and the current field.
void FilterDialog::newSearch()
{
    criteria_.clear();
    fillFieldList();
    loadEditors();
}

// With no criterion the filter is reset and the dialog still closes accepted. On a FilterError,
// filter_ keeps its previous value, the offending field is selected and the dialog stays open.
void FilterDialog::accept()
{
    const QList<Criterion> chosen = criteria();
    if (chosen.isEmpty()) {
        dialogs::information(QStringLiteral("No ha seleccionado ningún criterio de búsqueda"), this);
        filter_ = RowFilter();
        QDialog::accept();
        return;
    }
    try {
        filter_ = RowFilter(fields_, chosen);
    } catch (const FilterError& e) {
        dialogs::error(e.message(), this);
        selectField(e.field());
        return;
    }
    QDialog::accept();
}

// The snapshot taken at each showing is what a rejection brings back.
void FilterDialog::showEvent(QShowEvent* event)
{
    shownWith_ = criteria();
    QDialog::showEvent(event);
}

void FilterDialog::done(int result)
{
    // QDialog::reject(), Escape and closing the window all reach here as Rejected, so each one
    // undoes the edits made since showing. Accepted keeps them.
    if (result == QDialog::Rejected) {
        criteria_.clear();
        for (const Criterion& c : shownWith_)
            criteria_.insert(c.field, c);
        fillFieldList();
    }
    QDialog::done(result);
}

} // namespace vx::filter
