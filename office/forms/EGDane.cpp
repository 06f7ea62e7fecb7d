/*
 * Shows the taDane table as a tree of years and edits one obligation at a time. The tree is filled
 * by Reload with its own query, while the edits, the note and the commands work on the table's
 * current record. CurrentChanged ties the two by locating the tree row's Klic in the table, and
 * Reload ties them back by selecting the table's record. m_loading is raised while code rather
 * than the user changes the tree or the note, so that the signal handlers stay quiet. The table
 * must be open before Reload runs.
 */
#include "office/forms/EGDane.h"

#include "data/DataModG.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace pelorn::office {

using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kKlicRole = Qt::UserRole + 1;
// On an obligation row this role holds its QDate, on a year group the bare year number, so a
// reader has to tell the two apart by the parent first.
constexpr int kDateRole = Qt::UserRole + 2;
const QColor kSystemBack(192, 192, 192);  // silver

enum TCommand { cmInsert, cmDelete, cmEdit, cmPost, cmCancel };

// Throws instead of handing out a null reference; a call outside ReportedCall, such as the
// constructor's, lets the exception through.
data::TdmG& G()
{
    if (!data::dmG)
        throw std::logic_error("TfmnGDane: chybí datový modul obecných číselníků");
    return *data::dmG;
}

}  // namespace

TfmnGDane::TfmnGDane(QWidget* owner) : QDialog(owner)
{
    setObjectName(u"fmnGDane"_s);
    setWindowTitle(u"Seznam daňových povinností"_s);
    resize(560, 520);
    data::TdmG& g = G();
    if (!g.taDane.Active())
        g.taDane.Open();

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({u"Datum"_s, u"Popis"_s});
    grDane = new QTreeView(this);
    grDane->setObjectName(u"grDane"_s);
    // The model is set before the connection below because setModel gives the view a new selection
    // model; a connection made earlier would watch the wrong one.
    grDane->setModel(m_model);
    grDane->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grDane->setSelectionBehavior(QAbstractItemView::SelectRows);
    grDane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grDane->setUniformRowHeights(true);
    grDane->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(grDane->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CurrentChanged(); });

    edDatum = new TFDBEdit(this);
    edDatum->setObjectName(u"edDatum"_s);
    edDatum->SetDataSource(&g.dsDane);
    edDatum->SetDataField(u"Datum"_s);
    edPopis = new TFDBEdit(this);
    edPopis->setObjectName(u"edPopis"_s);
    edPopis->SetDataSource(&g.dsDane);
    edPopis->SetDataField(u"Popis"_s);
    meComment = new QPlainTextEdit(this);
    meComment->setObjectName(u"meComment"_s);
    meComment->setMaximumHeight(90);
    connect(meComment, &QPlainTextEdit::textChanged, this, [this] {
        // LoadComment fires textChanged too; without this test, merely moving to another row would
        // put the table into edit.
        if (m_loading)
            return;
        ReportedCall([this] {
            // With an empty table there is no record to take the note, so typing is ignored until
            // an insert has begun. Otherwise the first keystroke starts the edit and each change
            // goes into the field at once.
            dataset::TTable& t = G().taDane;
            if (t.IsEmpty() && t.State() == TDataSetState::dsBrowse)
                return;
            if (t.State() == TDataSetState::dsBrowse)
                t.Edit();
            t.FieldByName(u"Comment"_s)->SetValue(meComment->toPlainText());
        });
        // The keystroke may have started an edit, which swaps the enabled buttons.
        UpdateButtons();
    });

    auto* fields = new QFormLayout;
    fields->addRow(u"Datum"_s, edDatum);
    fields->addRow(u"Popis"_s, edPopis);
    fields->addRow(u"Poznámka"_s, meComment);

    auto* navigator = new QHBoxLayout;
    // Each entry points at the member that receives the button, so the loop both creates and
    // stores it.
    const struct {
        QPushButton** button;
        const char16_t* name;
        const char16_t* caption;
        int command;
    } commands[] = {
        {&btNovy, u"btNovy", u"Nový", cmInsert},        {&btSmazat, u"btSmazat", u"Smazat", cmDelete},
        {&btUpravit, u"btUpravit", u"Upravit", cmEdit}, {&btUlozit, u"btUlozit", u"Uložit", cmPost},
        {&btZrusit, u"btZrusit", u"Zrušit", cmCancel},
    };
    for (const auto& c : commands) {
        *c.button = new QPushButton(QString::fromUtf16(c.caption), this);
        (*c.button)->setObjectName(QString::fromUtf16(c.name));
        (*c.button)->setAutoDefault(false);
        // Copied by value because a click comes long after this local array is gone.
        const int command = c.command;
        connect(*c.button, &QPushButton::clicked, this, [this, command] { RunTableCommand(command); });
        navigator->addWidget(*c.button);
    }
    navigator->addStretch();
    btVlozit = new QPushButton(u"Vložit"_s, this);
    btVlozit->setObjectName(u"btVlozit"_s);
    // With autoDefault on, Enter in an edit field could press one of the dialog's buttons.
    btVlozit->setAutoDefault(false);
    // ResultClose equals QDialog::Accepted, so a caller has to compare with ResultInsert and not
    // test for acceptance.
    connect(btVlozit, &QPushButton::clicked, this, [this] { done(ResultInsert); });
    btZavrit = new QPushButton(u"&Zavřít"_s, this);
    btZavrit->setObjectName(u"btZavrit"_s);
    btZavrit->setAutoDefault(false);
    connect(btZavrit, &QPushButton::clicked, this, [this] { done(ResultClose); });
    navigator->addWidget(btVlozit);
    navigator->addWidget(btZavrit);

    miVlozitJakoUdalosti = new QAction(u"Vložit jako události"_s, grDane);
    miVlozitJakoUdalosti->setObjectName(u"miVlozitJakoUdalosti"_s);
    miVlozitJakoUdalosti->setStatusTip(u"Označené řádky jako celodenní události"_s);
    connect(miVlozitJakoUdalosti, &QAction::triggered, this, [this] { done(ResultInsert); });
    miNahled = new QAction(u"Náhled tisku"_s, grDane);
    miNahled->setObjectName(u"miNahled"_s);
    miNahled->setStatusTip(u"Náhled tisku daňových povinností"_s);
    connect(miNahled, &QAction::triggered, this, [] {
        ReportedCall([] {
            reports::PrintGridAutoReport(G().taDane, u"Seznam daňových povinností"_s, QString(), true,
                                         {{u"Datum"_s, 1.0}, {u"Popis"_s, 4.0}});
        });
    });
    grDane->addAction(miVlozitJakoUdalosti);
    grDane->addAction(miNahled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grDane, 1);
    layout->addLayout(fields);
    layout->addLayout(navigator);
    // Comes last, since it uses the open table, the tree, the note and the buttons created above.
    Reload();
}

// Reads data::dmG directly instead of calling G(), which would throw out of a destructor if the
// data module were already gone.
TfmnGDane::~TfmnGDane()
{
    // An obligation left in edit is not stored by closing the dialog.
    if (data::dmG && data::dmG->taDane.Active() && data::dmG->taDane.State() != TDataSetState::dsBrowse)
        ReportedCall([] { data::dmG->taDane.Cancel(); });
}

void TfmnGDane::Reload()
{
    data::TdmG& g = G();
    dataset::TTable& t = g.taDane;
    // Taken from the table, not from the tree, so the line chosen below follows the table's record
    // even if the tree stood elsewhere.
    const QVariant current = t.IsEmpty() ? QVariant() : t.FieldByName(u"Klic"_s)->Value();
    m_loading = true;
    // removeRows keeps the header labels, which clear() would drop as well.
    m_model->removeRows(0, m_model->rowCount());
    std::map<int, QStandardItem*> years;
    ReportedCall([&] {
        db::Database& db = *g.dbS();
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Klic"_s, u"Datum"_s, u"Popis"_s, u"System"_s}).raw(u" from "_s);
        // The date order also puts the year groups in order, because a group is appended when its
        // first row arrives.
        q.ident(db.requireTable(u"GDane.DB"_s)).raw(u" order by "_s).ident(u"Datum"_s);
        db::Statement st = db.prepare(q);
        while (st.next()) {
            // The column numbers follow the identList above: 0 Klic, 1 Datum, 2 Popis, 3 System.
            // Changing that list means changing these reads.
            const QDate datum = st.date(1);
            // QDate knows no year 0, so 0 is free to mark rows without a date: 31.3.2024 goes
            // under "2024", an invalid date under "(bez data)".
            const int year = datum.isValid() ? datum.year() : 0;
            // A reference into the map: it is null for the first row of a year and is filled
            // below, so later rows of that year join the same group.
            QStandardItem*& group = years[year];
            if (!group) {
                group = new QStandardItem(year ? QString::number(year) : u"(bez data)"_s);
                group->setData(year, kDateRole);
                m_model->appendRow({group, new QStandardItem});
            }
            auto* date = new QStandardItem(datum.toString(u"d.M.yyyy"_s));
            date->setData(qlonglong(st.int64(0)), kKlicRole);
            date->setData(datum, kDateRole);
            auto* popis = new QStandardItem(st.text(2));
            if (st.boolean(3)) {
                date->setBackground(kSystemBack);
                popis->setBackground(kSystemBack);
            }
            group->appendRow({date, popis});
        }
    });
    grDane->expandAll();
    grDane->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Lowered before the selection below, so that setCurrentIndex reaches CurrentChanged and the
    // table moves along.
    m_loading = false;
    // The table's obligation stays the current line.
    QModelIndex select;
    for (int g = 0; g < m_model->rowCount() && !select.isValid(); ++g) {
        QStandardItem* group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r)
            if (!current.isNull() && group->child(r)->data(kKlicRole).toLongLong() == current.toLongLong()) {
                select = group->child(r)->index();
                break;
            }
    }
    // Falls back to the first obligation when the key is no longer in the tree or the table had no
    // record.
    if (!select.isValid() && m_model->rowCount() > 0 && m_model->item(0)->rowCount() > 0)
        select = m_model->item(0)->child(0)->index();
    if (select.isValid())
        grDane->setCurrentIndex(select);
    // Called directly as well, because an empty tree gets no current line and so triggers no
    // CurrentChanged.
    LoadComment();
    UpdateButtons();
}

// Adds the first row with that date to the selection and makes it current. Rows selected before
// stay selected, so calling it for several dates collects them for SelectedRows.
bool TfmnGDane::SelectDate(const QDate& date)
{
    for (int g = 0; g < m_model->rowCount(); ++g) {
        QStandardItem* group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r)
            if (group->child(r)->data(kDateRole).toDate() == date) {
                grDane->selectionModel()->select(group->child(r)->index(),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // NoUpdate moves the current line without touching the selection just extended.
                grDane->selectionModel()->setCurrentIndex(group->child(r)->index(), QItemSelectionModel::NoUpdate);
                // Needed when the row was already current, since currentChanged is then not
                // emitted.
                CurrentChanged();
                return true;
            }
    }
    return false;
}

std::vector<data::TObligationRow> TfmnGDane::SelectedRows() const
{
    std::vector<data::TObligationRow> rows;
    for (const QModelIndex& index : grDane->selectionModel()->selectedRows(0)) {
        if (!index.parent().isValid())
            continue;  // a year group
        const QModelIndex popis = index.siblingAtColumn(1);
        rows.push_back({index.data(kDateRole).toDate(), popis.data().toString()});
    }
    // The selection model promises no order for its rows, hence the sort by date.
    std::sort(rows.begin(), rows.end(),
              [](const data::TObligationRow& a, const data::TObligationRow& b) { return a.Datum < b.Datum; });
    return rows;
}

int TfmnGDane::SelectedLineCount() const { return int(grDane->selectionModel()->selectedRows(0).size()); }

void TfmnGDane::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Over the owner: centred on its client area.
    if (QWidget* owner = parentWidget()) {
        // The offset is half the difference in size: over an owner 1000 wide, a dialog 560 wide
        // starts 220 from the left edge.
        const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
        move(origin + QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2));
    }
    grDane->expandAll();
    grDane->setFocus();
}

void TfmnGDane::CurrentChanged()
{
    if (m_loading)
        return;
    const QModelIndex index = grDane->currentIndex();
    // The current cell may lie in the Popis column, but the key is stored on the first one.
    const QModelIndex first = index.siblingAtColumn(0);
    // A year group has no parent and carries no key, so the table keeps its record when one
    // becomes current.
    if (first.isValid() && first.parent().isValid()) {
        ReportedCall([&] {
            dataset::TTable& t = G().taDane;
            // During an edit or insert the table stays on its record; only the tree's current line
            // moves.
            if (t.State() == TDataSetState::dsBrowse)
                t.Locate(u"Klic"_s, first.data(kKlicRole));
        });
    }
    LoadComment();
    UpdateButtons();
}

void TfmnGDane::LoadComment()
{
    // The old value is put back at the end, not plain false, so a call made while loading does not
    // end that state early.
    const bool loading = m_loading;
    m_loading = true;
    QString text;
    dataset::TTable& t = G().taDane;
    if (t.Active() && !t.IsEmpty())
        text = t.FieldByName(u"Comment"_s)->AsString();
    meComment->setPlainText(text);
    m_loading = loading;
}

// Browsing and editing exclude each other: in browse state the starting commands and "Vložit" are
// open, otherwise only store and cancel. Delete and edit also need a record.
void TfmnGDane::UpdateButtons()
{
    dataset::TTable& t = G().taDane;
    const bool browsing = t.State() == TDataSetState::dsBrowse;
    btNovy->setEnabled(browsing);
    btSmazat->setEnabled(browsing && !t.IsEmpty());
    btUpravit->setEnabled(browsing && !t.IsEmpty());
    btUlozit->setEnabled(!browsing);
    btZrusit->setEnabled(!browsing);
    btVlozit->setEnabled(browsing);
}

// Runs one navigator command on the table. The reload flag is set only after the table call has
// returned, so a Post that throws leaves it false and the tree is not rebuilt.
void TfmnGDane::RunTableCommand(int command)
{
    dataset::TTable& t = G().taDane;
    bool reload = false;
    ReportedCall([&] {
        switch (command) {
            case cmInsert:
                t.Append();
                break;
            case cmDelete:
                t.Delete();
                reload = true;
                break;
            case cmEdit:
                t.Edit();
                break;
            case cmPost:
                t.Post();
                reload = true;
                break;
            case cmCancel:
                t.Cancel();
                reload = true;
                break;
        }
    });
    // Reload would move the current line, so it waits until the table is back in browse state.
    // After an insert the tree stays as it is and LoadComment shows the new record's note.
    if (reload && t.State() == TDataSetState::dsBrowse)
        Reload();
    else
        LoadComment();
    UpdateButtons();
    if (command == cmInsert || command == cmEdit)
        edDatum->setFocus();
}

}  // namespace pelorn::office
