#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QWidget;

// The controls both CSV wizards share.
namespace pelorn::exchange::forms {

// An editable format box ("cbSeparator", "cbDelimiter") with its items.
QComboBox* NewFormatBox(QWidget* parent, const char* name, const QString& hint, const QStringList& items);
// The thin progress bar under the pages, hidden until a run.
QProgressBar* NewRunProgressBar(QWidget* parent);
// "Nastavit formát pro program" with "&Excel" and "O&utlook Express".
QHBoxLayout* NewPresetRow(QWidget* parent, QPushButton*& excel, QPushButton*& outlook);

}  // namespace pelorn::exchange::forms
