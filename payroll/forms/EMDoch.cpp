#include "payroll/forms/EMDoch.h"

#include "payroll/data/QMAgendas.h"

namespace pelorn::payroll {

QPointer<TfmMDoch> fmMDoch;

TfmMDoch::TfmMDoch(QWidget* parent)
    : TfmMRegisterBase(
          PayrollAgenda("TfmMDoch"), PayrollModule().taDoch, PayrollModule().dsDoch,
          {QStringLiteral("Prac"), QStringLiteral("Prichod"), QStringLiteral("PrichodT"), QStringLiteral("Odchod"),
           QStringLiteral("OdchodT"), QStringLiteral("Odprac"), QStringLiteral("Poznamka"), QStringLiteral("CisPozn"),
           QStringLiteral("Zmeneno"), QStringLiteral("Vyber"), QStringLiteral("UID"), QStringLiteral("Klic")},
          parent)
{
    setObjectName(QStringLiteral("fmMDoch"));
    setWindowTitle(QStringLiteral("Docházka"));
}

}  // namespace pelorn::payroll
