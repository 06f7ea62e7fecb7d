/*
 * Gives each small payroll register its window: a constructor hands TfmMRegisterBase the agenda,
 * the table, the data source and the column names, then sets the object name and title. Two
 * windows add a default value provider and three a menu command that fills in rows. Such a command
 * asks the user first and then goes through RunCommand, which calls the payroll data module and
 * turns its refusal into an error box. Nothing is written here directly; the tables belong to the
 * data module and the windows only point at them.
 */
#include "payroll/forms/EMRegisters.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FSysUtils.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMDefaults.h"

#include <QAction>

#include <functional>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

// QPointer turns null by itself when its window is destroyed, so test these before use instead of
// keeping a raw copy.
QPointer<TfmMOdvody> fmMOdvody;
QPointer<TfmMPlatidl> fmMPlatidl;
QPointer<TfmMPlankal> fmMPlankal;
QPointer<TfmMPracov> fmMPracov;
QPointer<TfmMStav> fmMStav;
QPointer<TfmMTridy> fmMTridy;
QPointer<TfmMVzdel> fmMVzdel;
QPointer<TfmMPrace> fmMPrace;
QPointer<TfmMSkladby> fmMSkladby;

namespace {

// Runs a command of the payroll data module under the wait cursor; its
// refusal is shown in an error box under Caption. True when it ran.
bool RunCommand(const QString& caption, const std::function<dataset::TRefusal(TdmM&)>& command)
{
    // Declared outside the inner block so that the command's answer outlives the wait cursor.
    dataset::TRefusal refusal;
    {
        // The scope closes before any box is opened below, so the user meets the refusal with the
        // normal cursor.
        TWaitCursorScope wait;
        // A false from ReportedCall ends the command here: the refusal was not filled in reliably
        // and is not looked at.
        if (!ReportedCall([&] { refusal = command(PayrollModule()); }))
            return false;
    }
    // A refusal that tests true means the module declined; its message is shown and the caller
    // gets false, just as after a failed call.
    if (refusal) {
        MsgBoxError(caption, refusal.Message());
        return false;
    }
    return true;
}

}  // namespace

// --- employee categories -------------------------------------------------------------------------

TfmMOdvody::TfmMOdvody(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMOdvody"), PayrollModule().taOdvody, PayrollModule().dsOdvody,
                       {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"OSSZ"_s, u"Nem"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMOdvody"_s);
    setWindowTitle(u"Kategorie pracovníků"_s);
    // The menu command drops the result of FillMissing; the bool serves callers that run it from
    // code.
    miDoplnit = AddFunction(u"miDoplnitOdvody"_s, u"Doplnit chybějící kategorie"_s, [this] { FillMissing(); });
}

// Any answer but Yes returns false before the data module is touched. After Yes the result is that
// of RunCommand, whose error box carries the window title.
bool TfmMOdvody::FillMissing()
{
    if (MsgBoxQuestion(u"Odvody"_s, u"Chcete naplnit chybějící kategorie (odvody)?"_s) != IDYES)
        return false;
    // Captured by reference, which works because RunCommand calls the lambda before it returns; do
    // not defer the call.
    int added = 0;
    return RunCommand(windowTitle(), [&added](TdmM& m) { return m.FillMissingOdvody(added); });
}

// --- notes and coins ------------------------------------------------------------------------------

TfmMPlatidl::TfmMPlatidl(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMPlatidl"), PayrollModule().taPlatidl, PayrollModule().dsPlatidl,
                       {u"Castka"_s}, parent)
{
    setObjectName(u"fmMPlatidl"_s);
    setWindowTitle(u"Platidla"_s);
}

// --- planning calendar ----------------------------------------------------------------------------

TfmMPlankal::TfmMPlankal(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMPlankal"), PayrollModule().taPlankal, PayrollModule().dsPlankal,
                       {u"Mesic"_s, u"Rok"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s, u"Poznamka"_s},
                       parent)
{
    setObjectName(u"fmMPlankal"_s);
    setWindowTitle(u"Plánovací kalendář"_s);
    // Values proposed for the calendar's fields come from PlankalDefaultValue in the payroll
    // defaults.
    SetDefaultProvider(&PlankalDefaultValue);
    miDoplnit = AddFunction(u"miDoplnit2008"_s, u"Doplnění záznamů pro rok 2008"_s, [this] { Fill2008(); });
}

bool TfmMPlankal::Fill2008()
{
    // Feeds only the texts of the boxes. FillPlanKal2008 takes no year, so changing this constant
    // alone would announce one year and fill another.
    constexpr int kRok = 2008;
    const QString caption = u"Plánovací kalendář"_s;
    if (MsgBoxQuestion(caption, u"Chcete naplnit plánovací kalendář pro rok %1?"_s.arg(kRok)) != IDYES)
        return false;
    int added = 0;
    // A refusal or failure has been dealt with in RunCommand, so leaving here keeps the closing
    // message for a run that succeeded.
    if (!RunCommand(caption, [&added](TdmM& m) { return m.FillPlanKal2008(added); }))
        return false;
    MsgBoxInfo(caption, u"Do plánovacího kalendáře byly doplněny záznamy roku %1"_s.arg(kRok));
    return true;
}

// --- workplaces, family states, tariff classes, education, piece work ------------------------------

TfmMPracov::TfmMPracov(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMPracov"), PayrollModule().taPracov, PayrollModule().dsPracov,
                       {u"Pracoviste"_s, u"Nazev"_s, u"Stredisko"_s, u"CaNazevStrediska"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMPracov"_s);
    setWindowTitle(u"Pracoviště"_s);
}

TfmMStav::TfmMStav(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMStav"), PayrollModule().taStav, PayrollModule().dsStav,
                       {u"Stav"_s, u"Nazev"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMStav"_s);
    setWindowTitle(u"Rodinné stavy"_s);
}

TfmMTridy::TfmMTridy(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMTridy"), PayrollModule().taPlTridy, PayrollModule().dsPlTridy,
                       {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMTridy"_s);
    setWindowTitle(u"Platové tarifní třídy"_s);
}

TfmMVzdel::TfmMVzdel(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMVzdel"), PayrollModule().taVzdel, PayrollModule().dsVzdel,
                       {u"Vzdelani"_s, u"Nazev"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMVzdel"_s);
    setWindowTitle(u"Číselník vzdělání"_s);
}

TfmMPrace::TfmMPrace(QWidget* parent)
    : TfmMRegisterBase(PayrollAgenda("TfmMPrace"), PayrollModule().taPrace, PayrollModule().dsPrace,
                       {u"Prace"_s, u"Nazev"_s, u"Sazba"_s, u"Jednotka"_s, u"Poznamka"_s}, parent)
{
    setObjectName(u"fmMPrace"_s);
    setWindowTitle(u"Číselník prací"_s);
}

// --- wage component types -------------------------------------------------------------------------

TfmMSkladby::TfmMSkladby(QWidget* parent)
    : TfmMRegisterBase(
          PayrollAgenda("TfmMSkladby"), PayrollModule().taSkladby, PayrollModule().dsSkladby,
          {u"Skladba"_s, u"DruhSkladby"_s, u"CaNazevDruhu"_s, u"Nazev"_s, u"TypSkladby"_s, u"CaNazevTypu"_s, u"Sazba"_s,
           u"CaTypSazby"_s, u"OmluvAbs"_s, u"VyloucDoby"_s, u"ZapList"_s, u"Poznamka"_s},
          parent)
{
    setObjectName(u"fmMSkladby"_s);
    setWindowTitle(u"Skladby mzdy"_s);
    SetDefaultProvider(&SkladbyDefaultValue);
    miDoplnit = AddFunction(u"miDoplnitSkladby"_s, u"Doplnit chybějící skladby"_s, [this] { FillMissing(); });
}

// Works like the categories' command. The question has its own caption, "Číselník skladeb", while
// a refusal appears under the window title, "Skladby mzdy".
bool TfmMSkladby::FillMissing()
{
    if (MsgBoxQuestion(u"Číselník skladeb"_s, u"Chcete naplnit chybějící skladby?"_s) != IDYES)
        return false;
    int added = 0;
    return RunCommand(windowTitle(), [&added](TdmM& m) { return m.FillMissingSkladby(added); });
}

}  // namespace pelorn::payroll
