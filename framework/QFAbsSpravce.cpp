/*
 * Lays out a manager window and leads its command buttons, double clicks and command keys through
 * one gate, RunCommand, which checks the button and the selection before it calls the descendant's
 * method. Because that gate relies on the enabled state, UpdateButtons is called again on clicks,
 * row changes, focus and key presses in the list. Each ID travels with its item as user-role data.
 * To keep the selection over a refill, a descendant calls RememberSelectedId before it and
 * SelectRememberedId after it.
 */
#include "framework/QFAbsSpravce.h"

#include "framework/QFMainLink.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace pelorn::shell {

QPushButton* TfmAbsSpravce::NewSpravceButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(75, 25);
    button->setFixedHeight(25);
    button->setAutoDefault(false);
    return button;
}

TfmAbsSpravce::TfmAbsSpravce(QWidget* parent) : TfmAbsMdi(parent)
{
    Label1 = new QLabel(QStringLiteral("O&bsah"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFixedHeight(18);
    lbSeznam = new QListWidget(this);
    lbSeznam->setObjectName(QStringLiteral("lbSeznam"));
    // The mnemonic in the label's text works only with a buddy: it moves the focus to the list.
    Label1->setBuddy(lbSeznam);
    btNovy = NewSpravceButton(QStringLiteral("btNovy"), QStringLiteral("&Nová ..."), this);
    btZkopirovat = NewSpravceButton(QStringLiteral("btZkopirovat"), QStringLiteral("K&opie ..."), this);
    btSmazat = NewSpravceButton(QStringLiteral("btSmazat"), QStringLiteral("Sm&azat"), this);
    btVlastnosti = NewSpravceButton(QStringLiteral("btVlastnosti"), QStringLiteral("&Vlastnosti ..."), this);
    btPouzit = NewSpravceButton(QStringLiteral("btPouzit"), QStringLiteral("&Použít"), this);
    btPouzit->setDefault(true);
    btKonec = NewSpravceButton(QStringLiteral("btKonec"), QStringLiteral("&Konec"), this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto* column = new QVBoxLayout;
    column->addWidget(btNovy);
    column->addWidget(btZkopirovat);
    column->addWidget(btSmazat);
    column->addWidget(btVlastnosti);
    column->addWidget(btPouzit);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addWidget(btKonec);
    column->addStretch();
    auto* columnWidget = new QWidget(this);
    // The designed 89 pixels, or what the widest caption of the column needs.
    columnWidget->setMinimumWidth(89);
    // Holds the column at the width its contents ask for, so that extra window width goes to the
    // list.
    columnWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    columnWidget->setLayout(column);
    auto* body = new QHBoxLayout;
    body->addWidget(lbSeznam, 1);
    body->addWidget(columnWidget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(Label1);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar1);
    resize(239, 243);

    // The only connection that passes true: a new item can be made while the list is empty or
    // nothing is selected.
    connect(btNovy, &QPushButton::clicked, this, [this] { RunCommand(btNovy, &TfmAbsSpravce::DoNew, true); });
    connect(btZkopirovat, &QPushButton::clicked, this, [this] { RunCommand(btZkopirovat, &TfmAbsSpravce::DoCopy); });
    connect(btSmazat, &QPushButton::clicked, this, [this] { RunCommand(btSmazat, &TfmAbsSpravce::DoDelete); });
    connect(btVlastnosti, &QPushButton::clicked, this,
            [this] { RunCommand(btVlastnosti, &TfmAbsSpravce::DoProperties); });
    connect(btPouzit, &QPushButton::clicked, this, [this] { RunCommand(btPouzit, &TfmAbsSpravce::DoUse); });
    // Closing skips RunCommand, as it depends on no selected item.
    connect(btKonec, &QPushButton::clicked, this, [this] { DoClose(); });
    // Needed beside currentRowChanged, which stays silent when the row clicked is the current one
    // already.
    connect(lbSeznam, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(lbSeznam, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Checked against btPouzit, so a double click does nothing while that button is disabled.
    connect(lbSeznam, &QListWidget::itemDoubleClicked, this, [this] { RunCommand(btPouzit, &TfmAbsSpravce::DoUse); });
    lbSeznam->installEventFilter(this);
}

bool TfmAbsSpravce::eventFilter(QObject* watched, QEvent* event)
{
    // A key press is seen here before the list handles it, so the buttons are refreshed for the
    // old row; if the key moves the row, currentRowChanged refreshes them again. The event itself
    // is left to the base.
    if (watched == lbSeznam && (event->type() == QEvent::FocusIn || event->type() == QEvent::KeyPress))
        UpdateButtons();
    return TfmAbsMdi::eventFilter(watched, event);
}

void TfmAbsSpravce::RunCommand(QPushButton* button, void (TfmAbsSpravce::*command)(), bool needsNoSelection)
{
    if (!button->isEnabled())
        return;
    // GetSelectedName is virtual, so a descendant overriding it also decides what counts as a
    // selection here. The command is virtual too, and the call through the member pointer reaches
    // the override.
    if (!needsNoSelection && GetSelectedName().isEmpty())
        return;
    (this->*command)();
}

QString TfmAbsSpravce::GetSelectedName()
{
    QListWidgetItem* item = lbSeznam->currentItem();
    // In Qt an item can be current without being selected, for example after its selection was
    // cleared. Both are required, so such an item counts as none.
    return item && item->isSelected() ? item->text() : QString();
}

void TfmAbsSpravce::DoClose() { FormWindow()->close(); }

void TfmAbsSpravce::AddItem(const QString& name, int id)
{
    // Passing the list to the constructor inserts the item and makes the list its owner.
    auto* item = new QListWidgetItem(name, lbSeznam);
    item->setData(Qt::UserRole, id);
}

int TfmAbsSpravce::GetSelectedId()
{
    QListWidgetItem* item = lbSeznam->currentItem();
    // As -1 means no selection, it cannot serve as the ID of a real item.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void TfmAbsSpravce::SelectRememberedId()
{
    const int index = IndexOfId(m_rememberedId);
    // With the IDs 4, 7 and 9, a remembered 7 selects row 1, while a remembered 5 is not found and
    // selects row 0. An empty list is left alone.
    if (lbSeznam->count() > 0)
        lbSeznam->setCurrentRow(index >= 0 ? index : 0);
}

int TfmAbsSpravce::IndexOfId(int id)
{
    for (int i = 0; i < lbSeznam->count(); ++i) {
        // An item without user data reads as 0, so it would match a search for ID 0.
        if (lbSeznam->item(i)->data(Qt::UserRole).toInt() == id)
            return i;
    }
    return -1;
}

// The index must lie between 0 and count() - 1, because item() gives null outside that range.
int TfmAbsSpravce::GetIdAt(int index) { return lbSeznam->item(index)->data(Qt::UserRole).toInt(); }

void TfmAbsSpravce::CloseIfNoAccess()
{
    TfmAbsMdi::CloseIfNoAccess();
    UpdateButtons();
}

void TfmAbsSpravce::FormCreate()
{
    TfmAbsMdi::FormCreate();
    // Called from here and not from the constructor, where a virtual call would not reach the
    // descendant's override.
    InitList();
}

void TfmAbsSpravce::FormActivate()
{
    TfmAbsMdi::FormActivate();
    // Selects the first row only when nothing is selected, so returning to the window keeps the
    // user's choice. The test of selectedItems() matters for a selected item with an empty name,
    // which GetSelectedName alone would report as no selection.
    if (lbSeznam->count() > 0 && GetSelectedName().isEmpty() && lbSeznam->selectedItems().isEmpty())
        lbSeznam->setCurrentRow(0);
}

void TfmAbsSpravce::FormKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            RunCommand(btVlastnosti, &TfmAbsSpravce::DoProperties);
            return;
        case Qt::Key_Insert:
            // Unlike the button, the key needs a selected item.
            event->accept();
            RunCommand(btNovy, &TfmAbsSpravce::DoNew);
            return;
        case Qt::Key_Delete:
            event->accept();
            RunCommand(btSmazat, &TfmAbsSpravce::DoDelete);
            return;
        case Qt::Key_F5:
            RefreshData();
            return;
        case Qt::Key_Escape:
            event->accept();
            // Goes through the button, so Esc takes the same path as the mouse and does nothing
            // while the button is disabled.
            btKonec->click();
            return;
        default:
            TfmAbsMdi::FormKeyDown(event);
    }
}

}  // namespace pelorn::shell
