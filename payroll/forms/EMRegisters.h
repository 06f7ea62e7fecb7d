#pragma once

#include "payroll/forms/EMRegister.h"

#include <QPointer>

class QAction;

namespace pelorn::payroll {

// The payroll's small registers, each one grid over one table of the
// payroll data module, guarded by its access entity: the employee
// categories (MODVODY), notes and coins (MPLATIDL), the planning calendar
// (MPLANKAL), workplaces (MPRACOV), family states (MSTAV), tariff classes
// (MTRIDY), education levels (MVZDEL), kinds of piece work (MPRACE) and the
// wage component types (MSKLADBY). The categories and the component types
// add the rows of the starting data the company lacks, the calendar the
// months of 2008; the calendar and the component types propose the values
// of the payroll defaults.

class TfmMOdvody : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMOdvody(QWidget* parent = nullptr);
    // "Doplnit chybějící kategorie": asks first; false when not run.
    bool FillMissing();
    QAction* miDoplnit = nullptr;
};

class TfmMPlatidl : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMPlatidl(QWidget* parent = nullptr);
};

class TfmMPlankal : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMPlankal(QWidget* parent = nullptr);
    // "Doplnění záznamů pro rok 2008": asks first; refused while a month is
    // being edited; tells the year filled. False when nothing ran.
    bool Fill2008();
    QAction* miDoplnit = nullptr;
};

class TfmMPracov : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMPracov(QWidget* parent = nullptr);
};

class TfmMStav : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMStav(QWidget* parent = nullptr);
};

class TfmMTridy : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMTridy(QWidget* parent = nullptr);
};

class TfmMVzdel : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMVzdel(QWidget* parent = nullptr);
};

class TfmMPrace : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMPrace(QWidget* parent = nullptr);
};

class TfmMSkladby : public TfmMRegisterBase {
    Q_OBJECT
public:
    explicit TfmMSkladby(QWidget* parent = nullptr);
    // "Doplnit chybějící skladby": asks first; false when not run.
    bool FillMissing();
    QAction* miDoplnit = nullptr;
};

// The one window of each class while it is open.
extern QPointer<TfmMOdvody> fmMOdvody;
extern QPointer<TfmMPlatidl> fmMPlatidl;
extern QPointer<TfmMPlankal> fmMPlankal;
extern QPointer<TfmMPracov> fmMPracov;
extern QPointer<TfmMStav> fmMStav;
extern QPointer<TfmMTridy> fmMTridy;
extern QPointer<TfmMVzdel> fmMVzdel;
extern QPointer<TfmMPrace> fmMPrace;
extern QPointer<TfmMSkladby> fmMSkladby;

}  // namespace pelorn::payroll
