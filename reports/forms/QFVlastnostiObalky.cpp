/*
 * Lets the user edit four envelope settings in a modal dialog and keeps them in one INI section
 * between uses. The constructor builds the widgets first and loads them last, because loading
 * writes straight into the fields. The buttons and the Escape key all end in the overridden
 * done(), which stores the fields before the dialog closes. The result code therefore tells the
 * caller only how the dialog was left, not whether the values were stored. Loading and storing
 * have to agree on the key names and on the number of address lines.
 */
#include "reports/forms/QFVlastnostiObalky.h"

#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kSection = u"Obalky"_s;
constexpr int kAddressLines = 5;
}  // namespace

TfmVlastnostiObalky::TfmVlastnostiObalky(const QString& iniFileName, QWidget* parent)
    : QDialog(parent), m_iniFileName(iniFileName)
{
    setObjectName(u"fmVlastnostiObalky"_s);
    setWindowTitle(u"Vlastnosti obálky"_s);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Nadpis = new QLineEdit(this);
    Nadpis->setObjectName(u"Nadpis"_s);
    Nadpis->setToolTip(u"Nadpis obálky"_s);
    form->addRow(u"&Nadpis"_s, Nadpis);
    Druh = new QComboBox(this);
    Druh->setObjectName(u"Druh"_s);
    Druh->setToolTip(u"Druh dopisu"_s);
    Druh->addItems({u"Obyčejný"_s, u"Doporučeně"_s, u"Do vlastních rukou"_s, u"Express"_s});
    form->addRow(u"&Druh"_s, Druh);
    meZpatecniAdresa = new QPlainTextEdit(this);
    meZpatecniAdresa->setObjectName(u"meZpatecniAdresa"_s);
    // Tab moves on to the next field; otherwise it would put a tab character into the address.
    meZpatecniAdresa->setTabChangesFocus(true);
    meZpatecniAdresa->setFixedHeight(fontMetrics().lineSpacing() * (kAddressLines + 1));
    form->addRow(u"&Zpáteční\r\nadresa"_s, meZpatecniAdresa);
    Text = new QLineEdit(this);
    Text->setObjectName(u"Text"_s);
    Text->setToolTip(u"Text na spodku obálky"_s);
    form->addRow(u"&Text"_s, Text);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btUpravit = new QPushButton(u"&Upravit"_s, this);
    btUpravit->setObjectName(u"btUpravit"_s);
    btOK = new QPushButton(u"&OK"_s, this);
    btOK->setObjectName(u"btOK"_s);
    btOK->setDefault(true);
    tbStorno = new QPushButton(u"&Storno"_s, this);
    tbStorno->setObjectName(u"tbStorno"_s);
    buttons->addWidget(btUpravit);
    buttons->addWidget(btOK);
    buttons->addWidget(tbStorno);
    layout->addLayout(buttons);
    connect(btUpravit, &QPushButton::clicked, this, [this] { done(kEdit); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(tbStorno, &QPushButton::clicked, this, &QDialog::reject);
    ReadValues();
}

void TfmVlastnostiObalky::ReadValues()
{
    TExIniFile ini(m_iniFileName);
    Nadpis->setText(ini.ReadString(kSection, u"Nadpis"_s, QString()));
    Text->setText(ini.ReadString(kSection, u"Text"_s, QString()));
    const QString kind = ini.ReadString(kSection, u"Druh"_s, QString());
    // An empty entry stands for the first kind. A text that is not in the list gives -1 from
    // findText and also falls back to the first kind.
    const int index = kind.isEmpty() ? 0 : Druh->findText(kind);
    Druh->setCurrentIndex(index < 0 ? 0 : index);
    QStringList lines;
    for (int i = 1; i <= kAddressLines; ++i)
        lines << ini.ReadString(kSection, u"ZpAdresaR%1"_s.arg(i), QString());
    meZpatecniAdresa->setPlainText(lines.join(u'\n'));
}

void TfmVlastnostiObalky::WriteValues()
{
    TExIniFile ini(m_iniFileName);
    ini.WriteString(kSection, u"Nadpis"_s, Nadpis->text());
    ini.WriteString(kSection, u"Text"_s, Text->text());
    // The first kind is stored as an empty text, which ReadValues turns back into index 0; the
    // other kinds are stored by their caption, so renaming a caption orphans the values already
    // stored.
    ini.WriteString(kSection, u"Druh"_s, Druh->currentIndex() <= 0 ? QString() : Druh->currentText());
    const QStringList lines = meZpatecniAdresa->toPlainText().split(u'\n');
    // All five keys are written each time, so a shortened address leaves no old lines behind: with
    // two lines typed, R3 to R5 become empty because value() gives an empty text past the end. A
    // sixth line and further ones are not stored.
    for (int i = 1; i <= kAddressLines; ++i)
        ini.WriteString(kSection, u"ZpAdresaR%1"_s.arg(i), lines.value(i - 1));
    ini.UpdateFile();
}

void TfmVlastnostiObalky::done(int result)
{
    // The dialog closes also when the values cannot be kept.
    try {
        WriteValues();
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
    }
    // Runs after a failed write too; without this call the dialog would stay open.
    QDialog::done(result);
}

bool AskEnvelopeProperties(const QString& iniFileName)
{
    TfmVlastnostiObalky dialog(iniFileName);
    // OK stores the values as well but gives false here, since its result is Accepted (1) and not
    // kEdit (2).
    return dialog.exec() == TfmVlastnostiObalky::kEdit;
}

}  // namespace pelorn::reports
