/*
 * A modal list of form groups works straight on the selection table: the grid is bound to the
 * table's own data source, and the two mark buttons fill its whole Select column through
 * MarkAllGroups. The dialog keeps no copy, so closing it undoes nothing. ShowFormGroupsDialog runs
 * the dialog, waits for it to be gone and then stores the table.
 */
#include "admin/forms/QFUpdateGroups.h"

#include "data/QGUpdateTables.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::admin {

TfmDefGr::TfmDefGr(data::TGUpdateTables& tables, QWidget* parent) : QDialog(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("fmDefGr"));
    setWindowTitle(QStringLiteral("Skupiny formulářů"));
    grDefGr = new TFDBGrid(this);
    grDefGr->setObjectName(QStringLiteral("grDefGr"));
    grDefGr->SetDataSource(&tables.dsSelDefGr);
    grDefGr->SetColumnReadOnly(QStringLiteral("Group"), true);
    grDefGr->installEventFilter(this);
    btnFormOzn = new QPushButton(QStringLiteral("Označit vše"), this);
    btnFormZrus = new QPushButton(QStringLiteral("Zrušit vše"), this);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setDefault(true);
    auto* side = new QVBoxLayout;
    side->addWidget(btnFormOzn);
    side->addWidget(btnFormZrus);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(grDefGr, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(420, 320);
    connect(btnFormOzn, &QPushButton::clicked, this, &TfmDefGr::btnFormOznClick);
    connect(btnFormZrus, &QPushButton::clicked, this, &TfmDefGr::btnFormZrusClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

// The data source belongs to the tables object, which outlives the dialog, so the grid lets go of
// it before the child widgets are destroyed.
TfmDefGr::~TfmDefGr() { grDefGr->SetDataSource(nullptr); }

void TfmDefGr::MarkAllGroups(bool value)
{
    // The grid takes no input while the column is rewritten. The local object's destructor enables
    // it again on every way out, an exception from MarkAll included.
    grDefGr->setEnabled(false);
    struct TEnable {
        QWidget* grid;
        ~TEnable() { grid->setEnabled(true); }
    } enable{grDefGr};
    m_tables.MarkAll(m_tables.mtSelDefGr, QStringLiteral("Select"), value);
}

bool TfmDefGr::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the grid sees it; other keys take the normal way.
    if (watched == grDefGr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_F2 || key == Qt::Key_Insert)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowFormGroupsDialog(data::TGUpdateTables& tables, const TUpdateFolders& folders)
{
    {
        // The inner block destroys the dialog, and so detaches its grid, before the selection is
        // saved.
        TfmDefGr dialog(tables);
        dialog.exec();
    }
    SaveFormGroupSelection(tables, folders);
}

}  // namespace pelorn::admin
