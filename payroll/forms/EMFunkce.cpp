#include "payroll/forms/EMFunkce.h"

#include "payroll/data/QMAgendas.h"

namespace pelorn::payroll {

QPointer<TfmMFunkce> fmMFunkce;

TfmMFunkce::TfmMFunkce(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMFunkce"), PayrollModule().taFunkce, PayrollModule().dsFunkce,
                       {QStringLiteral("Funkce"), QStringLiteral("Nazev"), QStringLiteral("Poznamka")}, parent)
{
    setObjectName(QStringLiteral("fmMFunkce"));
    setWindowTitle(QStringLiteral("Funkce"));
}

}  // namespace pelorn::payroll
