/*
 * Shows the result of a query in a tree, flat or grouped by one field, and lets the user confirm
 * it or open the source of the focused row. SelectRecordSet drives it: SetOpenSource stores the
 * callback and the key fields, Load runs the query and builds the model, and exec follows only
 * when there are rows. Load also records the field names in column order, which FocusedKey needs
 * later to turn a key field into a column.
 */
#include "invoicing/forms/QFVyberMnozinu.h"

#include "data/QGDescriptions.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// The company's kind of books for the descriptions: "P" double entry, "H"
// a household, "J" otherwise.
QString BooksKind()
{
    // With no company open the kind is an empty string. Double entry is tested first and so wins
    // over household.
    if (!ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return QString();
    return ledger::dmL->IsDoubleEntry() ? u"P"_s : ledger::dmL->IsHousehold() ? u"H"_s : u"J"_s;
}

}  // namespace

TfmVyberMnozinu::TfmVyberMnozinu(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmVyberMnozinu"_s);
    auto* layout = new QVBoxLayout(this);
    grMain = new QTreeView(this);
    grMain->setObjectName(u"grMain"_s);
    grMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QStandardItemModel(this);
    grMain->setModel(m_model);
    layout->addWidget(grMain, 1);
    auto* buttons = new QHBoxLayout;
    btnOpenSource = new QPushButton(u"Otevřít"_s, this);
    btnOpenSource->setObjectName(u"btnOpenSource"_s);
    btnOpenSource->hide();
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnCancel = new QPushButton(u"Zrušit"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    buttons->addWidget(btnOpenSource);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOpenSource, &QPushButton::clicked, this, [this] {
        // Without a callback the click does nothing. Otherwise the dialog closes by reject, even
        // when a focused group header gives no key, and SelectRecordSet then returns false.
        if (!m_open)
            return;
        const QString key = FocusedKey();
        if (!key.isEmpty())
            m_open(key);
        reject();
    });
    resize(600, 400);
}

QString TfmVyberMnozinu::ColumnCaption(const QString& sourceTable, const QString& field)
{
    data::TFieldInfo info;
    const QString table = sourceTable.toUpper();
    // The raw field name serves as caption whenever the description is not found, is hidden or
    // calculated, or has no label, so no column is left without a heading.
    if (data::FindFieldInfo(table, field, BooksKind(), info) && info.Visible && !info.Calculated &&
        !info.DisplayLabel.isEmpty())
        return info.DisplayLabel;
    return field;
}

bool TfmVyberMnozinu::Load(const shell::TRecordListQuery& query, const QString& groupField, const QString& sourceTable)
{
    dataset::TQuery q;
    q.SetDatabase(query.Database);
    q.SetSQL(query.SqlText);
    for (auto it = query.Params.cbegin(); it != query.Params.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    // An empty result leaves before the model is touched and tells the caller not to open the
    // window.
    if (q.IsEmpty())
        return false;
    m_fields.clear();
    QStringList captions;
    for (int i = 0; i < q.FieldCount(); ++i) {
        m_fields << q.Fields(i)->FieldName();
        captions << ColumnCaption(sourceTable, q.Fields(i)->FieldName());
    }
    // clear() removes the header labels too, so they have to be set after it.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(captions);
    // A group field that the query does not return gives -1, and the rows are then listed flat.
    const int group = static_cast<int>(m_fields.indexOf(groupField));
    m_grouped = group >= 0;
    QHash<QString, QStandardItem*> groups;
    for (q.First(); !q.Eof(); q.Next()) {
        QList<QStandardItem*> row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << new QStandardItem(q.Fields(i)->AsString());
        if (!m_grouped) {
            m_model->appendRow(row);
            continue;
        }
        const QString value = q.Fields(group)->AsString();
        // The reference points into the hash, so a new header is stored for later rows by the
        // assignment. Rows of one group need not be adjacent: values A, B, A give two headers,
        // with two rows under A.
        QStandardItem*& parent = groups[value];
        if (!parent) {
            parent = new QStandardItem(captions.at(group) + u": "_s + value);
            m_model->appendRow(parent);
        }
        parent->appendRow(row);
    }
    grMain->expandAll();
    // In a grouped tree the first top item is a header, so its first child is focused; FocusedKey
    // then has a data row from the start.
    const QModelIndex first = m_grouped ? m_model->index(0, 0, m_model->index(0, 0)) : m_model->index(0, 0);
    grMain->setCurrentIndex(first);
    return true;
}

QString TfmVyberMnozinu::FocusedKey() const
{
    // The key is the text of the first two listed fields joined without a separator: "FV" and
    // "0012" give "FV0012". Fewer than two names, or focus on a group header, give an empty key,
    // and a field absent from the query adds nothing.
    const QStringList names = m_keyFields.split(u';');
    if (names.size() < 2)
        return QString();
    const QModelIndex current = grMain->currentIndex();
    if (!current.isValid() || (m_grouped && !current.parent().isValid()))
        return QString();
    QString key;
    for (int n = 0; n < 2; ++n) {
        const int column = static_cast<int>(m_fields.indexOf(names.at(n)));
        if (column >= 0)
            key += m_model->index(current.row(), column, current.parent()).data().toString();
    }
    return key;
}

void TfmVyberMnozinu::SetOpenSource(TOpenSource open, const QString& keyFields)
{
    m_open = std::move(open);
    m_keyFields = keyFields;
}

void TfmVyberMnozinu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SelectRecordSet(const QString& caption, const shell::TRecordListQuery& query, TfmVyberMnozinu::TOpenSource open,
                     const QString& groupField, const QString& keyFields, const QString& sourceTable)
{
    TfmVyberMnozinu form;
    form.setWindowTitle(caption);
    form.btnOpenSource->show();
    form.SetOpenSource(std::move(open), keyFields);
    // False stands for three outcomes: no rows, a cancel, and leaving through "Otevřít". Only OK
    // gives true.
    if (!form.Load(query, groupField, sourceTable))
        return false;
    return form.exec() == QDialog::Accepted;
}

}  // namespace pelorn::invoicing::forms
