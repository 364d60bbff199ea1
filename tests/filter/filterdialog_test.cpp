/*
 * Drives FilterDialog as a user would. The fixture gives it the order fields and shows it, and
 * helpers find child widgets by object name, select fields in lstCampos, type with simulated keys
 * and click buttons. The tests then check the captions, the field list order, the criteria
 * gathered per field, the message boxes recorded by Capture, the summary tree, and how Aceptar and
 * Cancelar leave criteria() and the result code. Criteria are kept per field: changing the current
 * field keeps what was typed and loads that field's stored values.
 */
#include "orderfields.h"

#include "dialogs/messagebox.h"
#include "filter/filterdialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vx::filter;
using vx::dialogs::Capture;
using vx::dialogs::Icon;

namespace {

class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // lstCampos is filled from these fields in the order given. The logical-order test expects
        // that same sequence.
        dlg_.setFields(orderFields());
        dlg_.show();
    }

    template <typename W>
    W* get(const char* name)
    {
        // EXPECT_NE records a failure without stopping the test, so the caller can still receive
        // nullptr and must handle it, as ShowsEveryTextExactly does.
        W* w = dlg_.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QStringList listed()
    {
        QStringList out;
        auto* list = get<QListWidget>("lstCampos");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    void pickField(const char* title)
    {
        auto* list = get<QListWidget>("lstCampos");
        // Matches the visible title, not the column name, and requires exactly one hit. ASSERT_EQ
        // inside a void helper only returns from this helper, so the calling test goes on.
        const auto items = list->findItems(QString::fromUtf8(title), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title;
        // Changing the current item is what switches the dialog to that field's criterion.
        list->setCurrentItem(items.first());
    }

    void type(const char* box, const char* text)
    {
        auto* edit = get<QLineEdit>(box);
        // Clearing first leaves only the new text in the box. keyClicks sends real key events, so
        // the edit's signals fire as they would for typing.
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }

    void click(const char* button) { get<QAbstractButton>(button)->click(); }

    FilterDialog dlg_;
};

// One row of the caption table. An empty text or hint means the control must show none, because
// the test compares with the empty string.
struct TextCase {
    const char* objectName;
    const char* text;
    const char* hint;
};

// Each control's caption and hint, exactly as the users know them.
const TextCase kTexts[] = {
    {"grpCampos", "&Campos", ""},
    {"grpOrden", "Orden del campo", "Clasificar la lista de campos alfabéticamente o por su orden lógico natural"},
    {"rbAlfabetico", "&Alfabético", ""},
    {"rbLogico", "&Lógico", ""},
    {"grpMostrar", "", "Mostrar todos los campos o sólo los actualmente en búsqueda"},
    {"rbTodo", "&Todo", ""},
    {"rbBuscado", "&Buscado", ""},
    {"tabModo", "", "Buscar campos por valor o por rango"},
    {"lblValor", "&Valor del Campo", ""},
    {"edValor", "", "Introducir valor de búsqueda del campo"},
    {"btnBorrarValor", "&Borrar", "Borrar el valor de búsqueda del campo actual"},
    {"grpBuscarTipo", "Buscar Tipo", "Especificar cómo comparar el Valor de Campo"},
    {"rbExacta", "Coincidencia &Exacta", ""},
    {"rbInicio", "Coincidencia Parcial al &inicio", ""},
    {"lblInicio", "Rango de &Inicio", ""},
    {"edInicio", "", "Introducir rango inicial para el campo"},
    {"btnBorrarInicio", "&Borrar", "Borrar el rango inicial para el campo"},
    {"lblFinal", "Rango de &Final", ""},
    {"edFinal", "", "Introducir rango final para el campo"},
    {"btnBorrarFinal", "&Borrar", "Borrar el rango final para el campo"},
    {"chkMayMin", "Distinguir May/ Min", "La búsqueda distingue May/ Min"},
    {"chkNoCoincidentes", "Registros no-&coincidentes",
     "Mostrar los registros que no coinciden con los criterios de valor de campo"},
    {"btnResumen", "Ver &Resumen", "Ver Resumen del criterio actual de búsqueda"},
    {"btnNuevaBusqueda", "&Nueva Búsqueda", "Iniciar nueva búsqueda"},
    {"btnAceptar", "&Aceptar", ""},
    {"btnCancelar", "Cancelar", ""},
};

// Buttons (including radio and check boxes), labels and group boxes each store their caption
// differently. Any other widget, such as the tab widget or a line edit, yields an empty string,
// which is why those rows list no text.
QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

TEST_F(Dialog, ShowsEveryTextExactly)
{
    for (const TextCase& t : kTexts) {
        QWidget* w = get<QWidget>(t.objectName);
        // get() has already reported the missing name, so the loop skips this widget and checks
        // the rest.
        if (!w)
            continue;
        EXPECT_EQ(captionOf(w), QString::fromUtf8(t.text)) << t.objectName;
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(t.hint)) << t.objectName;
    }
    // Tab captions and the summary header have no object names of their own, so they are read
    // through their containers.
    auto* tabs = get<QTabWidget>("tabModo");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Por &Valor"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Por &Rango"));
    auto* header = get<QTreeWidget>("twResumen")->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Campo"));
    EXPECT_EQ(header->text(1), QStringLiteral("Buscar Tipo"));
    EXPECT_EQ(header->text(2), QStringLiteral("Campos"));
}

TEST_F(Dialog, ListsTheFieldsInLogicalOrAlphabeticalOrder)
{
    // These are the titles in the order orderFields() lists them. The alphabetical order below
    // sorts these titles, not the column names.
    const QStringList logical = {"Folio",  "Cliente", "Fecha",         "Tipo de Vehículo",      "Color",
                                 "Placas", "Estatus", "OBSERVACIONES", "OBSERVACIONES_MECANICO"};
    EXPECT_EQ(listed(), logical);
    // These are the defaults on opening: partial match at the start and the by-value tab.
    EXPECT_TRUE(get<QRadioButton>("rbInicio")->isChecked());
    EXPECT_EQ(get<QTabWidget>("tabModo")->currentIndex(), 0);

    click("rbAlfabetico");
    EXPECT_EQ(listed(), (QStringList{"Cliente", "Color", "Estatus", "Fecha", "Folio", "OBSERVACIONES",
                                     "OBSERVACIONES_MECANICO", "Placas", "Tipo de Vehículo"}));
    click("rbLogico");
    EXPECT_EQ(listed(), logical);
}

TEST_F(Dialog, AceptarWithoutACriterionSaysSoAndClearsTheFilter)
{
    // Capture is created before the click, so the message box raised during the click is recorded
    // for the checks that follow.
    Capture boxes;
    click("btnAceptar");
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("No ha seleccionado ningún criterio de búsqueda"));
    EXPECT_EQ(boxes.last().icon, Icon::Information);
    // A search with no criterion is still an acceptance. The dialog closes with Accepted after the
    // information message, and both the criteria list and the filter are empty.
    EXPECT_EQ(dlg_.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg_.criteria().isEmpty());
    EXPECT_TRUE(dlg_.rowFilter().isEmpty());
}

TEST_F(Dialog, BuildsOneCriterionPerFieldFromTheControls)
{
    Capture boxes;
    pickField("Cliente");
    type("edValor", "juan or pedro");
    click("rbExacta");
    click("chkNoCoincidentes");
    pickField("Folio");
    // Moving to the range tab while Folio is current makes Folio's criterion a range one.
    get<QTabWidget>("tabModo")->setCurrentIndex(1);
    type("edInicio", "10");
    type("edFinal", "20");
    click("btnAceptar");

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg_.result(), QDialog::Accepted);
    const QList<Criterion> got = dlg_.criteria();
    // Folio comes out first even though Cliente was filled first, as in the fields' logical order.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].field, QStringLiteral("FOLIO"));
    EXPECT_EQ(got[0].mode, Mode::Range);
    EXPECT_EQ(got[0].rangeStart, QStringLiteral("10"));
    EXPECT_EQ(got[1].field, QStringLiteral("CLIENTE"));
    EXPECT_EQ(got[1].value, QStringLiteral("juan or pedro"));
    EXPECT_EQ(got[1].match, Match::Exact);
    EXPECT_TRUE(got[1].nonMatching);
    // Folio 15 lies within 10 to 20, and "María" is neither "juan" nor "pedro", so the negated
    // exact rule keeps the row. "Juan" is an exact match ignoring case, so that row is dropped.
    EXPECT_TRUE(dlg_.rowFilter().accepts(QVariantMap{{"FOLIO", 15}, {"CLIENTE", "María"}}));
    EXPECT_FALSE(dlg_.rowFilter().accepts(QVariantMap{{"FOLIO", 15}, {"CLIENTE", "Juan"}}));
}

TEST_F(Dialog, AnUnusableValueIsReportedAndKeptForCorrection)
{
    Capture boxes;
    pickField("Folio");
    type("edValor", "12,5");
    pickField("Cliente");
    type("edValor", "juan");
    // Buscado narrows the list to fields that have a criterion. Cliente is then picked again, so
    // the invalid Folio value is not the field on screen.
    click("rbBuscado");
    pickField("Cliente");
    click("btnAceptar");

    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.last().icon, Icon::Error);
    EXPECT_EQ(boxes.last().text, QStringLiteral("«12,5» no es un número válido para el campo «Folio»."));
    // On the error the dialog stays open, moves the current item back to the offending field and
    // keeps its text for correction. Both criteria remain stored.
    EXPECT_TRUE(dlg_.isVisible());
    EXPECT_EQ(get<QListWidget>("lstCampos")->currentItem()->text(), QStringLiteral("Folio"));
    EXPECT_EQ(get<QLineEdit>("edValor")->text(), QStringLiteral("12,5"));
    EXPECT_EQ(dlg_.criteria().size(), 2);
}

TEST_F(Dialog, BuscadoListsOnlyTheFieldsSearchedOn)
{
    pickField("Placas");
    type("edValor", "null");
    click("rbBuscado");
    EXPECT_EQ(listed(), QStringList{"Placas"});
    // A field that has a criterion is shown in bold in the list.
    EXPECT_TRUE(get<QListWidget>("lstCampos")->item(0)->font().bold());
    click("rbTodo");
    EXPECT_EQ(listed().size(), 9);
}

TEST_F(Dialog, SummaryShowsEachCriterion)
{
    pickField("Cliente");
    type("edValor", "juan");
    click("chkNoCoincidentes");
    pickField("Fecha");
    get<QTabWidget>("tabModo")->setCurrentIndex(1);
    type("edInicio", "01.02.2024");
    click("btnResumen");

    auto* tree = get<QTreeWidget>("twResumen");
    EXPECT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const QTreeWidgetItem* cliente = tree->topLevelItem(0);
    EXPECT_EQ(cliente->text(0), QStringLiteral("Cliente"));
    // A negated start-match criterion is described with a "NO" prefix before the match type. A
    // range joins start and end with " - " and leaves a missing end blank.
    EXPECT_EQ(cliente->text(1), QStringLiteral("NO Coincidencia Parcial al inicio"));
    EXPECT_EQ(cliente->text(2), QStringLiteral("juan"));
    const QTreeWidgetItem* fecha = tree->topLevelItem(1);
    EXPECT_EQ(fecha->text(0), QStringLiteral("Fecha"));
    EXPECT_EQ(fecha->text(1), QStringLiteral("Por Rango"));
    EXPECT_EQ(fecha->text(2), QStringLiteral("01.02.2024 - "));
}

TEST_F(Dialog, ClearButtonsAndNuevaBusquedaEmptyTheBoxes)
{
    pickField("Cliente");
    type("edValor", "juan");
    click("btnBorrarValor");
    EXPECT_TRUE(get<QLineEdit>("edValor")->text().isEmpty());
    // Emptying the only value removes the criterion entirely rather than keeping an empty one.
    EXPECT_TRUE(dlg_.criteria().isEmpty());

    get<QTabWidget>("tabModo")->setCurrentIndex(1);
    type("edInicio", "A");
    type("edFinal", "C");
    // Each range clear button empties only its own box.
    click("btnBorrarFinal");
    EXPECT_TRUE(get<QLineEdit>("edFinal")->text().isEmpty());
    EXPECT_EQ(get<QLineEdit>("edInicio")->text(), QStringLiteral("A"));
    pickField("Color");
    type("edValor", "rojo");

    // Nueva Búsqueda drops every stored criterion, here the partial range on Cliente and the Color
    // value, and blanks the current boxes.
    click("btnNuevaBusqueda");
    EXPECT_TRUE(dlg_.criteria().isEmpty());
    EXPECT_TRUE(get<QLineEdit>("edValor")->text().isEmpty());
}

TEST_F(Dialog, CancelarBringsBackTheCriteriaItWasShownWith)
{
    Criterion kept;
    kept.field = QStringLiteral("ESTATUS");
    kept.value = QStringLiteral("CERRADO");
    // The criteria are set while the dialog is hidden and then it is shown again. These are the
    // criteria that Cancelar later brings back.
    dlg_.hide();
    dlg_.setCriteria({kept});
    dlg_.show();

    pickField("Estatus");
    EXPECT_EQ(get<QLineEdit>("edValor")->text(), QStringLiteral("CERRADO"));
    type("edValor", "TRABAJO");
    pickField("Color");
    type("edValor", "rojo");
    click("btnCancelar");

    // Cancelar discards both the edit to Estatus and the new Color criterion, restoring exactly
    // the one criterion the dialog was given.
    EXPECT_EQ(dlg_.result(), QDialog::Rejected);
    ASSERT_EQ(dlg_.criteria().size(), 1);
    EXPECT_EQ(dlg_.criteria()[0].value, QStringLiteral("CERRADO"));
}

} // namespace
