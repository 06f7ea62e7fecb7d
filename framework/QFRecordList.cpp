/*
 * Runs one parameterised query and shows its rows in a modal window, where the user picks a row,
 * marks several or just reads. The free functions at the end drive the form in a fixed order:
 * OpenQuery, ApplyTables to title the query's fields, ShowResult, then exec. The marking variant
 * opens a work table before the query and, after ShowResult, copies the rows into it and switches
 * the grid over. Chosen values are read after exec returns, while the form and its open datasets
 * still exist.
 */
#include "framework/QFRecordList.h"

#include "data/DataModUtils.h"
#include "data/QDbFirma.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/Transaction.h"
#include "framework/QReportTables.h"

#include <QAbstractItemView>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
// The wait cursor from the creation of the window until just before it is
// shown, also when the query fails.
class TWaitScope {
public:
    TWaitScope() { BeginWaitCursor(); }
    ~TWaitScope() { End(); }
    void End()
    {
        // End is called by hand before exec and again by the destructor; the flag makes the second
        // call do nothing, so one BeginWaitCursor is matched by one EndWaitCursor.
        if (m_on)
            EndWaitCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};
}  // namespace

// The data source is built from the query in the initialiser list, so m_query has to stay declared
// before m_dsQ.
TfmRecordList::TfmRecordList(QWidget* parent)
    : QDialog(parent),
      m_query(std::make_unique<dataset::TQuery>()),
      m_dsQ(std::make_unique<dataset::TDataSource>(m_query.get()))
{
    setObjectName(QStringLiteral("fmRecordList"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    FDBGrid1 = new TFDBGrid(this);
    FDBGrid1->setObjectName(QStringLiteral("FDBGrid1"));
    paMsg = new QLabel(this);
    paMsg->setObjectName(QStringLiteral("paMsg"));
    paMsg->setFrameShape(QFrame::Panel);
    paMsg->setFrameShadow(QFrame::Sunken);
    paMsg->setAlignment(Qt::AlignCenter);
    btOK = new QPushButton(this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("&Zavřít"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The grid moves to the row on the double click itself; OK is pressed
    // after that, with the row current.
    FDBGrid1->viewport()->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    // Grid and message panel have the same stretch. ShowResult hides one of them, and the other
    // then fills the whole area above the buttons.
    layout->addWidget(FDBGrid1, 1);
    layout->addWidget(paMsg, 1);
    layout->addLayout(buttons);
    resize(504, 242);
    SetOpenRecordMode(false);
}

TfmRecordList::~TfmRecordList()
{
    // The members go before the QDialog base deletes its child widgets, so the grid outlives the
    // data sources. Detaching it first keeps it from pointing at a source that is gone.
    FDBGrid1->SetDataSource(nullptr);
    if (m_query->Active())
        m_query->Close();
    // The work table leaves exclusive use before its database closes.
    m_dsTaQ.reset();
    // OpenWorkTable registered this table for the reports; the entry is withdrawn while the object
    // still exists.
    if (m_taQ)
        UnregisterReportTable(*m_taQ);
    if (m_taQ && m_taQ->Active())
        m_taQ->Close();
    m_taQ.reset();
    m_workDb.reset();
}

bool TfmRecordList::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events of an item view arrive at its viewport, so that is the object to compare with.
    // The event is only observed and still passed on; the queued click runs once control is back
    // in the event loop.
    if (watched == FDBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(btOK, &QPushButton::click, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

bool TfmRecordList::OpenQuery(const TRecordListQuery& query)
{
    // The parameters are named in the text, so the text is set first, then the values are bound,
    // and only then is the query opened. Nothing is caught here: an exception from any step goes
    // on to the caller.
    m_query->SetDatabase(query.Database);
    m_query->SetSQL(query.SqlText);
    for (auto it = query.Params.cbegin(); it != query.Params.cend(); ++it)
        m_query->ParamByName(it.key()).SetValue(it.value());
    m_query->Open();
    return !m_query->IsEmpty();
}

void TfmRecordList::SetOpenRecordMode(bool openRecordMode)
{
    // The ampersand makes the first letter the shortcut: Alt+O in open-record mode, Alt+V
    // otherwise.
    btOK->setText(QStringLiteral("&") + (openRecordMode ? QStringLiteral("Otevřít záznam") : QStringLiteral("Vybrat")));
    btOK->setFixedWidth(openRecordMode ? 95 : 75);
}

void TfmRecordList::ShowResult(bool hasRows, bool showOk, bool rowSelect)
{
    if (hasRows) {
        paMsg->hide();
        FDBGrid1->SetDataSource(m_dsQ.get());
        FDBGrid1->SetReadOnly(true);
        FDBGrid1->show();
        FDBGrid1->setFocus();
        // With rowSelect false the grid keeps the selection behaviour it already had; nothing is
        // reset here.
        if (rowSelect)
            FDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Enter follows the default button: it confirms when OK is offered and closes the window
        // when the rows are for reading only.
        btOK->setVisible(showOk);
        btOK->setDefault(showOk);
        btCancel->setDefault(!showOk);
    } else {
        paMsg->setText(QStringLiteral("Nenalezen žádný odpovídající záznam."));
        paMsg->show();
        FDBGrid1->hide();
        btOK->hide();
        btOK->setDefault(false);
        btCancel->setDefault(true);
        btCancel->setFocus();
    }
}

QVariantList TfmRecordList::CurrentRowValues() const
{
    QVariantList values;
    // Values come in the query's field order, so a caller indexes them by column: for SELECT Id,
    // Name the list holds Id at 0 and Name at 1.
    for (int i = 0; i < m_query->FieldCount(); ++i)
        values.append(m_query->Fields(i)->Value());
    return values;
}

QString WorkFolderDatabaseFile() { return QDir(data::CurrentWorkDir()).filePath(QString::fromLatin1(db::kWorkFile)); }

bool IsPlainWorkTableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Dots inside a name are fine: "a.b" passes, while "a/b" and "C:x" are refused.
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void TfmRecordList::OpenWorkTable(const QString& workTableName)
{
    // The check comes before anything is opened, so a refused name leaves the form as it was.
    if (!IsPlainWorkTableName(workTableName))
        throw dataset::EDatabaseError(QStringLiteral("Neplatný název pracovní tabulky \"%1\".").arg(workTableName));
    m_workDb = std::make_unique<db::Database>(QStringLiteral("PelornRecordListWork"));
    m_workDb->setPath(WorkFolderDatabaseFile());
    m_workDb->open();
    if (m_taQ)
        UnregisterReportTable(*m_taQ);
    m_taQ = std::make_unique<TFTable>(m_workDb.get());
    m_taQ->SetName(QStringLiteral("taQ"));
    // The rows picked from are offered to the reports by this name.
    RegisterReportTable(this, *m_taQ);
    // Name and exclusive mode are set while the table is still closed, so that Open already takes
    // it exclusively, before the rows are deleted.
    m_taQ->SetTableName(workTableName);
    m_taQ->SetExclusive(true);
    m_taQ->SetConfirmUsrPost(false);
    m_taQ->SetConfirmUsrDelete(false);
    m_taQ->Open();
    // The name reaches the statement only as the stored name of a table the
    // catalogue knows, quoted as an identifier.
    m_workDb->exec(QStringLiteral("DELETE FROM ") + db::quoteIdentifier(m_workDb->requireTable(workTableName)));
    // The delete went through the database and not through m_taQ, so the open table has to read
    // its rows again.
    m_taQ->Refresh();
    m_dsTaQ = std::make_unique<dataset::TDataSource>(m_taQ.get());
}

void TfmRecordList::FillWorkTable(bool showFirstField)
{
    TFTable& table = *m_taQ;
    std::vector<std::pair<dataset::TField*, const dataset::TField*>> pairs;
    for (int i = 0; i < table.FieldCount(); ++i) {
        dataset::TField* target = table.Fields(i);
        // The pairs are found once, before the loop. A work-table field the query lacks gets no
        // pair and no value: with Id, Name, Note in the table and Id, Name in the query there are
        // two pairs.
        if (const dataset::TField* source = m_query->FindField(target->FieldName())) {
            target->SetDisplayLabel(source->DisplayLabel());
            pairs.emplace_back(target, source);
        }
    }
    // The grid must not follow every appended row. Both ways out, normal and by exception, switch
    // the controls on again.
    table.DisableControls();
    try {
        // One unit of work for the whole copy; the engine writes it once.
        auto tx = m_workDb->begin();
        m_query->First();
        while (!m_query->Eof()) {
            table.Append();
            for (const auto& [target, source] : pairs)
                target->SetValue(source->Value());
            data::PostWithoutConfirmation(table);
            m_query->Next();
        }
        tx.commit();
    } catch (...) {
        // A failure between Append and the post leaves a half-filled new record; it is dropped
        // before the controls come back, and the exception then goes on.
        if (table.State() == dataset::TDataSetState::dsInsert)
            table.Cancel();
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    // The appends leave the table away from its start; the first row becomes the current one,
    // which is what WorkRowValues returns if the user confirms at once.
    table.First();
    // Hiding concerns the display only: WorkRowValues goes through all fields, so the hidden one
    // still stands first in the returned values.
    if (!showFirstField && table.FieldCount() > 0)
        table.Fields(0)->SetVisible(false);
    FDBGrid1->SetDataSource(m_dsTaQ.get());
    FDBGrid1->SetReadOnly(true);
}

QVariantList TfmRecordList::WorkRowValues() const
{
    QVariantList values;
    for (int i = 0; i < m_taQ->FieldCount(); ++i)
        values.append(m_taQ->Fields(i)->Value());
    return values;
}

std::vector<QVariantList> TfmRecordList::MarkedRowValues()
{
    std::vector<QVariantList> rows;
    TMarkedRows& marked = m_taQ->MarkedRows();
    // Returning early for no marks leaves the table on the row the user chose, which the caller
    // then reads with WorkRowValues.
    const int count = marked.Count();
    if (count == 0)
        return rows;
    rows.reserve(count);
    // Walking the marks moves taQ itself, which is why WorkRowValues can read each row. The size
    // test also bounds the loop: with Count 3 at most three rows are collected.
    for (bool on = marked.First(); on && int(rows.size()) < count; on = marked.Next())
        rows.push_back(WorkRowValues());
    return rows;
}

void CopyFieldDisplay(const dataset::TDataSet& source, dataset::TDataSet& target)
{
    for (int i = 0; i < target.FieldCount(); ++i) {
        dataset::TField* field = target.Fields(i);
        const dataset::TField* from = source.FindField(field->FieldName());
        if (!from)
            continue;
        // A table without a title of its own for the field (its label is
        // the bare field name) leaves the title another table gave.
        const QString label = from->DisplayLabel();
        // A field "Nazev" labelled "Nazev" is passed over, while the label "Název firmy" is
        // copied.
        if (!label.isEmpty() && label != from->FieldName())
            field->SetDisplayLabel(label);
        if (from->IsNumeric() && field->IsNumeric())
            field->SetDisplayFormat(from->DisplayFormat());
    }
}

namespace {
void ApplyTables(TfmRecordList& form, const std::vector<const dataset::TDataSet*>& tables)
{
    // Null entries in the list are allowed and skipped.
    for (const dataset::TDataSet* table : tables) {
        if (table)
            CopyFieldDisplay(*table, form.Q());
    }
}
}  // namespace

bool SelectFromRecordList(const QString& caption, const TRecordListQuery& query,
                          const std::vector<const dataset::TDataSet*>& tables, bool openRecordMode,
                          QVariantList& values, bool rowSelect)
{
    // Cleared first, so the caller sees an empty list after a cancel or an exception too.
    values.clear();
    TWaitScope wait;
    TfmRecordList form;
    form.setWindowTitle(caption);
    form.SetOpenRecordMode(openRecordMode);
    const bool hasRows = form.OpenQuery(query);
    if (hasRows)
        ApplyTables(form, tables);
    form.ShowResult(hasRows, true, rowSelect);
    wait.End();
    if (form.exec() != QDialog::Accepted)
        return false;
    values = form.CurrentRowValues();
    return true;
}

bool ShowRecordList(const QString& caption, const TRecordListQuery& query,
                    const std::vector<const dataset::TDataSet*>& tables)
{
    TWaitScope wait;
    TfmRecordList form;
    form.setWindowTitle(caption);
    if (!form.OpenQuery(query))
        return true;
    ApplyTables(form, tables);
    form.ShowResult(true, false, true);
    wait.End();
    return form.exec() == QDialog::Accepted;
}

bool SelectMarkedFromRecordList(const QString& caption, const TRecordListQuery& query, const QString& workTableName,
                                const std::vector<const dataset::TDataSet*>& tables, bool openRecordMode,
                                QVariantList& values, int& count, bool rowSelect, bool showFirstField)
{
    values.clear();
    count = 0;
    TWaitScope wait;
    TfmRecordList form;
    form.setWindowTitle(caption);
    form.SetOpenRecordMode(openRecordMode);
    // Opened before the query, so a refused name or a table in use fails before the query is run.
    form.OpenWorkTable(workTableName);
    const bool hasRows = form.OpenQuery(query);
    if (hasRows)
        ApplyTables(form, tables);
    form.ShowResult(hasRows, true, rowSelect);
    // Has to follow ShowResult, which attaches the query to the grid and would otherwise undo the
    // switch to the work table.
    if (hasRows)
        form.FillWorkTable(showFirstField);
    wait.End();
    if (form.exec() != QDialog::Accepted)
        return false;
    const std::vector<QVariantList> marked = form.MarkedRowValues();
    if (marked.empty()) {
        values = form.WorkRowValues();
        return true;
    }
    count = int(marked.size());
    // Each row is wrapped in a QVariant because appending a bare QVariantList would join its
    // elements: two rows of three fields would give six entries instead of two.
    for (const QVariantList& row : marked)
        values.append(QVariant(row));
    return true;
}

}  // namespace pelorn::shell
