/*
 * Builds the controls and hands them back unconnected: the caller wires the signals, places them
 * and shows the progress bar when a run starts. The widgets belong to the passed parent, which
 * deletes them.
 */
#include "exchange/forms/QCsvFormatBoxes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pelorn::exchange::forms {

QComboBox* NewFormatBox(QWidget* parent, const char* name, const QString& hint, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Typing is allowed, so a character outside the list can be entered too.
    box->setEditable(true);
    box->addItems(items);
    box->setToolTip(hint);
    return box;
}

QProgressBar* NewRunProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setMaximumHeight(8);
    bar->setTextVisible(false);
    bar->hide();
    return bar;
}

// The row has no parent yet, so the caller must add it to a layout. The two references are
// outputs, set here for the caller to connect.
QHBoxLayout* NewPresetRow(QWidget* parent, QPushButton*& excel, QPushButton*& outlook)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Nastavit formát pro program"), parent));
    excel = new QPushButton(QStringLiteral("&Excel"), parent);
    excel->setObjectName(QStringLiteral("btFmtExcel"));
    excel->setToolTip(QStringLiteral("Nastaví hodnoty Formát tak jak je používá program Excel"));
    outlook = new QPushButton(QStringLiteral("O&utlook Express"), parent);
    outlook->setObjectName(QStringLiteral("btFmtOutlook"));
    outlook->setToolTip(QStringLiteral("Nastaví hodnoty Formát tak jak je používá program Outlook Express"));
    row->addWidget(excel);
    row->addWidget(outlook);
    row->addStretch();
    return row;
}

}  // namespace pelorn::exchange::forms
