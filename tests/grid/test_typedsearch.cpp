#include "gridfixture.h"

#include "grid/lookupedit.h"
#include "grid/searchdialog.h"
#include "modalwatcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace vx::grid;

namespace {

const QString kNombre = QStringLiteral("NOMBRE");

// One key per character, accented letters with the key code a Spanish
// keyboard gives them (QTest's own typing knows ASCII only).
void typeKeys(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, char(ch.unicode()));
            continue;
        }
        const ushort upper = ch.toUpper().unicode();
        const Qt::Key key = upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(ch), Qt::NoModifier);
    }
}

struct TypedWord {
    const char* typed;   // key by key, the first one opening the dialog
    const char* stored;  // what Enter in the dialog leaves in the field
};

// Real dialogs, shown modally: the rest of the word is typed into whatever
// has the focus once the dialog is up, as a person keeps typing.
class TypedSearch : public GridTest, public ::testing::WithParamInterface<TypedWord> {
protected:
    // Types the first key into `start`, the rest into the dialog it opens,
    // then Enter; gives what the search field held before Enter.
    QString typeWord(QWidget* start, const QString& word)
    {
        QString searched;
        bool inSearchField = false;
        watcher.onNextModal([&](QWidget* dlg) {
            QWidget* focused = dlg->focusWidget();
            inSearchField = qobject_cast<QLineEdit*>(focused) != nullptr;
            if (!focused)
                return;
            typeKeys(focused, word.mid(1));
            if (auto* edit = qobject_cast<QLineEdit*>(focused))
                searched = edit->text();
            QTest::keyClick(focused, Qt::Key_Return);
        });
        typeKeys(start, word.left(1));
        watcher.stop();
        EXPECT_TRUE(inSearchField) << "the dialog's search field has the focus";
        return searched;
    }

    vx::test::ModalWatcher watcher;
};

TEST_P(TypedSearch, AGridCellSearchesEveryKeyTypedAndStoresThatArticle)
{
    const QString word = QString::fromUtf8(GetParam().typed);
    window->show();
    GridProbe probe(*grid);
    probe.click(0, kNombre);
    QWidget* view = window->focusWidget();
    ASSERT_TRUE(view);
    EXPECT_EQ(typeWord(view, word), word);
    EXPECT_EQ(probe.text(0, kNombre), QString::fromUtf8(GetParam().stored));
}

TEST_P(TypedSearch, AHeaderLookupSearchesEveryKeyTypedAndLeavesTheListOnThatRow)
{
    const QString word = QString::fromUtf8(GetParam().typed);
    auto* lookup = new LookupEdit(window.get());
    window->layout()->addWidget(lookup);
    lookup->setTitle(QStringLiteral("Buscar artículo Kordalis"));
    lookup->setList(articles.get(), {{kNombre, QStringLiteral("Nombre"), 50}});
    window->show();
    lookup->setFocus();
    bool chosen = false;
    QObject::connect(lookup, &LookupEdit::closedUp, [&](bool c) { chosen = c; });
    EXPECT_EQ(typeWord(lookup->lineEdit(), word), word);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(articles->value(kNombre).toString(), QString::fromUtf8(GetParam().stored));
}

// Losing the first key would search "ují", "iltro" or "nf": no article starts
// so and the dialog would stay on the cell's own "Aceite".
INSTANTIATE_TEST_SUITE_P(Words, TypedSearch,
                         ::testing::Values(TypedWord{"Bují", "Bujía"}, TypedWord{"Filtro", "Filtro"},
                                           TypedWord{"Ánf", "Ánfora"}, TypedWord{"bal", "Balata"}));

TEST_F(GridTest, KeysReachingTheGridWhileItsSearchIsOpenGoOnIntoTheSearch)
{
    window->show();
    GridProbe probe(*grid);
    probe.click(0, kNombre);
    QWidget* view = window->focusWidget();
    ASSERT_TRUE(view);
    QString searched;
    vx::test::ModalWatcher watcher;
    watcher.onNextModal([&](QWidget* dlg) {
        // Typed faster than the dialog took the focus: they still land on the grid.
        typeKeys(view, QStringLiteral("ilt"));
        if (auto* d = qobject_cast<SearchDialog*>(dlg)) {
            searched = d->searchText();
            d->accept();
        }
    });
    typeKeys(view, QStringLiteral("F"));
    EXPECT_EQ(searched, "Filt");
    EXPECT_EQ(probe.text(0, kNombre), "Filtro");
}

} // namespace
