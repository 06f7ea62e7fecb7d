/*
 * Asks for a new value for one dataset field and for the operator to combine it with, without
 * changing the field itself. AskFieldChangeValue builds the dialog, and Setup turns the field's
 * type into m_kind, which decides the visible input, the operators on offer and how EnteredValue
 * later reads the entry. btnOKClick checks the entry before it accepts, and after that the value
 * is read again from the still living dialog. Setup must run before the dialog is shown, because
 * m_kind starts as Other and the operator box starts empty.
 */
#include "framework/QFAskZadaniHodnoty.h"

#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "platform/dataset/TField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pelorn::shell {

namespace {
using dataset::TFieldType;

// Decimal places of a display format such as "#,##0.00"; 2 without one.
int DecimalsOfFormat(const QString& format)
{
    // Counts the 0 and # signs straight after the first dot and stops at another character.
    // "#,##0.00" gives 2, "0.0 x" gives 1, and "#,##0" has no dot and gives 0; the default of 2 is
    // for an empty format only.
    const int dot = format.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return format.isEmpty() ? 2 : 0;
    int n = 0;
    for (int i = dot + 1; i < format.size() && (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#'));
         ++i)
        ++n;
    return n;
}
}  // namespace

TfmZadaniHodnoty::TfmZadaniHodnoty(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmZadaniHodnoty"));
    setWindowTitle(QStringLiteral("Zadání hodnoty údaje pro změnu"));
    auto* laPrompt = new QLabel(QStringLiteral("Zadejte novou hodnotu pro  údaj: "), this);
    laUdajName = new QLabel(this);
    laUdajName->setObjectName(QStringLiteral("laUdajName"));
    QFont bold = laUdajName->font();
    bold.setBold(true);
    laUdajName->setFont(bold);
    auto* laNova = new QLabel(QStringLiteral("Nová hodnota"), this);
    cmbOperace = new QComboBox(this);
    cmbOperace->setObjectName(QStringLiteral("cmbOperace"));
    edText = new TFEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    chkHodnota = new TFCheckBox(QString(), this);
    chkHodnota->setObjectName(QStringLiteral("chkHodnota"));
    chkHodnota->hide();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Zrušit"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps this button from becoming the default when it gets the focus, so Enter still goes to
    // btnOK.
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* prompt = new QHBoxLayout;
    prompt->addWidget(laPrompt);
    prompt->addWidget(laUdajName, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(laNova);
    entry->addWidget(cmbOperace);
    entry->addWidget(edText, 1);
    entry->addWidget(chkHodnota, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(prompt);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    resize(314, 118);
}

void TfmZadaniHodnoty::Setup(const dataset::TField& field)
{
    laUdajName->setText(field.DisplayName());
    cmbOperace->clear();
    // Operators are added in the order of TChangeOperation, since Operation returns the bare
    // index: "*" is the fourth entry, index 3, and so Multiply. Text fields stop after "+", which
    // keeps index 1 for Add.
    cmbOperace->addItem(QStringLiteral("="));
    cmbOperace->setEnabled(true);
    edText->SetDisplayFormat(QString());
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            m_kind = TKind::Boolean;
            // No other case shows edText again, so one dialog serves one Setup call.
            edText->hide();
            chkHodnota->show();
            chkHodnota->setChecked(field.AsBoolean());
            cmbOperace->setEnabled(false);
            break;
        case TFieldType::ftString:
            m_kind = TKind::Text;
            cmbOperace->addItem(QStringLiteral("+"));
            edText->SetEditValueType(TEditValueType::evtText);
            edText->setMaxLength(std::max(field.DisplayWidth(), 1));
            edText->setText(field.AsString());
            break;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            m_kind = TKind::Date;
            edText->SetEditValueType(TEditValueType::evtDate);
            // Both types share one kind, but only ftDateTime presets the time of day as well.
            if (field.DataType() == TFieldType::ftDate)
                edText->SetAsDate(field.AsDate());
            else
                edText->SetAsDateTime(field.Value().toDateTime());
            cmbOperace->setEnabled(false);
            break;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            const bool isFloat = field.DataType() == TFieldType::ftFloat || field.DataType() == TFieldType::ftCurrency;
            m_kind = isFloat ? TKind::Float : TKind::Integer;
            for (const char* op : {"+", "-", "*", "/"})
                cmbOperace->addItem(QString::fromLatin1(op));
            // Whole numbers use the float edit too, with 0 decimals, so EnteredValue can read both
            // kinds through AsFloat.
            edText->SetEditValueType(TEditValueType::evtFloat);
            edText->SetDecimalPlaces(isFloat ? DecimalsOfFormat(field.DisplayFormat()) : 0);
            if (isFloat) {
                edText->SetDisplayFormat(field.DisplayFormat());
                edText->SetAsFloat(field.AsFloat());
            } else {
                edText->SetAsInteger(field.AsInteger());
            }
            break;
        }
        default:
            m_kind = TKind::Other;
            edText->setText(field.AsString());
            break;
    }
    cmbOperace->setCurrentIndex(0);
}

int TfmZadaniHodnoty::Operation() const { return cmbOperace->currentIndex(); }

QVariant TfmZadaniHodnoty::EnteredValue() const
{
    switch (m_kind) {
        case TKind::Boolean:
            return chkHodnota->isChecked();
        case TKind::Date: {
            QString text = edText->text().trimmed();
            if (text.isEmpty())
                return QVariant();
            // Works on a local copy of the text, so a completed date does not show in the edit.
            if (!CompleteDateEntry(text, QDate::currentDate()))
                return QVariant();
            QDateTime stamp;
            // A date with a time is tried first, then a date alone, which becomes the start of
            // that day. Either way the caller gets a QDateTime.
            if (TryStrToDateTime(text, stamp))
                return stamp;
            QDate date;
            return TryStrToDate(text, date) ? QVariant(date.startOfDay()) : QVariant();
        }
        case TKind::Float:
        case TKind::Integer: {
            const QString text = TFEdit::NormalizeNumber(edText->text());
            if (!TFEdit::IsNumberText(text))
                return QVariant();
            const double number = edText->AsFloat();
            if (m_kind == TKind::Float)
                return number;
            // An integer entry must be whole and within plus or minus 2147483647: 12 passes as the
            // int 12, while 2.5 and 2147483648 give an invalid QVariant. The range test must come
            // before the cast, which is undefined for a double outside the range of int.
            if (number != std::floor(number) || std::fabs(number) > 2147483647.0)
                return QVariant();
            return static_cast<int>(number);
        }
        case TKind::Text:
        case TKind::Other:
            return edText->text();
    }
    return QVariant();
}

void TfmZadaniHodnoty::btnOKClick()
{
    const QVariant value = EnteredValue();
    const bool needsValue = m_kind == TKind::Date || m_kind == TKind::Float || m_kind == TKind::Integer;
    // Only text that cannot be read is refused. A blank date passes with an invalid QVariant, so
    // the caller can receive IDOK with an empty value.
    if (needsValue && !value.isValid() && !edText->text().trimmed().isEmpty()) {
        MsgBoxError(windowTitle(), m_kind == TKind::Date ? QStringLiteral("Chybné datum: %1").arg(edText->text())
                                                         : QStringLiteral("Chybné číslo: %1").arg(edText->text()));
        edText->setFocus();
        return;
    }
    // Only number fields offer index 4. An invalid QVariant converts to 0.0, so dividing by a
    // missing value is refused here too.
    if (Operation() == static_cast<int>(TChangeOperation::Divide) && value.toDouble() == 0.0) {
        MsgBoxError(windowTitle(), QStringLiteral("Nelze dělit číslem nula"));
        edText->setFocus();
        return;
    }
    accept();
}

int AskFieldChangeValue(QWidget* owner, const dataset::TField& field, QVariant& value, int& operation)
{
    TfmZadaniHodnoty dialog(owner);
    dialog.Setup(field);
    value = QVariant();
    operation = 0;
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    value = dialog.EnteredValue();
    operation = dialog.Operation();
    return IDOK;
}

}  // namespace pelorn::shell
