/*
 * Builds the vehicle register window. The constructor hands the base class the agenda, the table
 * and the data source of the office module, then puts the detail panel together group by group:
 * AddGroup returns a form layout, and the calls after it name a table field, its caption and that
 * layout. ShowKAutaForm passes fmKAuta, the pointer to the open window, to the shared ShowKForm.
 */
#include "office/forms/EKAuta.h"

#include "office/data/QKAgendas.h"

namespace pelorn::office {

// QPointer turns null by itself when the window is destroyed, so no stale address stays here.
QPointer<TfmKAuta> fmKAuta;

TfmKAuta::TfmKAuta(QWidget* parent)
    : TfmKRegisterBase(OfficeAgenda("TfmKAuta"), OfficeModule().taAuta, OfficeModule().dsAuta,
                       data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert, 0, true,
                       parent)
{
    setObjectName(QStringLiteral("fmKAuta"));
    setWindowTitle(QStringLiteral("Seznam vozidel"));
    // The returned layout is the target of the calls below up to the next AddGroup; a field moves
    // to another box by getting another layout.
    QFormLayout* vozidlo = AddGroup(QStringLiteral("gbVozidlo"), QStringLiteral(" Vozidlo "));
    AddEditPair(QStringLiteral("Vozidlo"), QStringLiteral("Nazev"), QStringLiteral("Vozidlo"), vozidlo, false);
    AddEdit(QStringLiteral("SPZ"), QStringLiteral("SPZ"), vozidlo);
    AddEdit(QStringLiteral("CisMotoru"), QStringLiteral("Číslo motoru"), vozidlo);
    AddEdit(QStringLiteral("Palivo"), QStringLiteral("Palivo"), vozidlo);
    AddEdit(QStringLiteral("ObsahValcu"), QStringLiteral("Obsah válců"), vozidlo);
    AddEdit(QStringLiteral("ObjemNadrze"), QStringLiteral("Objem nádrže"), vozidlo);
    AddEditPair(QStringLiteral("Kategorie"), QStringLiteral("caNazevKategorie"), QStringLiteral("Kategorie"), vozidlo,
                true);
    AddEdit(QStringLiteral("PrumSpotreba"), QStringLiteral("Spotřeba dle TP"), vozidlo);
    AddEdit(QStringLiteral("Sazba"), QStringLiteral("Náhrada/km"), vozidlo);
    AddEdit(QStringLiteral("SpotrebaSkut"), QStringLiteral("Skutečná spotřeba"), vozidlo);
    AddEditPair(QStringLiteral("Ridic"), QStringLiteral("caJmenoRidice"), QStringLiteral("Řidič"), vozidlo, true);
    AddCheck(QStringLiteral("Soukrome"), QStringLiteral("Soukromé vozidlo"), vozidlo);
    AddEdit(QStringLiteral("Napravy"), QStringLiteral("Počet náprav"), vozidlo);
    AddEdit(QStringLiteral("DatumZarazeni"), QStringLiteral("Zařazeno"), vozidlo);
    AddEdit(QStringLiteral("Tuny"), QStringLiteral("Hmotnost"), vozidlo);

    QFormLayout* pocatecni = AddGroup(QStringLiteral("gbPocatecni"), QStringLiteral(" Počáteční stavy "));
    AddEdit(QStringLiteral("PocStavKm"), QStringLiteral("Tachometr"), pocatecni);
    AddEdit(QStringLiteral("PocStavNadrze"), QStringLiteral("Palivo"), pocatecni);

    // The totals are moved by the trips only.
    QFormLayout* celkem = AddGroup(QStringLiteral("gbCelkem"), QStringLiteral(" Celkové hodnoty "));
    // The last argument is passed in this group alone and goes with the read-only fields the
    // header promises, so a new total needs it too.
    AddEdit(QStringLiteral("KonStavTach"), QStringLiteral("Tachometr"), celkem, true);
    AddEdit(QStringLiteral("CelkemUjeteKm"), QStringLiteral("Ujeto km"), celkem, true);
    AddEdit(QStringLiteral("CelkemCerpano"), QStringLiteral("Čerpáno l"), celkem, true);
    AddEdit(QStringLiteral("Celkem"), QStringLiteral("Čerpáno Kč"), celkem, true);

    QFormLayout* kontroly = AddGroup(QStringLiteral("gbKontroly"), QStringLiteral(" Kontroly "));
    AddEdit(QStringLiteral("VymenaOleje"), QStringLiteral("Výměna oleje"), kontroly);
    AddEdit(QStringLiteral("Kontrola"), QStringLiteral("Kontrola"), kontroly);
    AddEdit(QStringLiteral("PlatnostTK"), QStringLiteral("Datum STK"), kontroly);
    AddEdit(QStringLiteral("PlatnostEmise"), QStringLiteral("Datum emise"), kontroly);

    QFormLayout* poznamka = AddGroup(QStringLiteral("gbPoznamka"), QStringLiteral(" Poznámka "));
    // The caption is empty because the group's title already names the one field in the box.
    AddEdit(QStringLiteral("Poznamka"), QString(), poznamka);
}

bool ShowKAutaForm() { return ShowKForm(fmKAuta); }

}  // namespace pelorn::office
