// The shipped definitions of the payroll forms against the value writers:
// each form written from a record with every date and amount set names
// only fields of its definition, in their order and kinds, and together
// the forms fill every field their definitions name; the rows past the
// form's own go to the continuation sections of the row rules.
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll-forms/QRepMTskpEldp.h"
#include "reports/data/payroll-forms/QRepMTskpEvidDoch.h"
#include "reports/data/payroll-forms/QRepMTskpInfo.h"
#include "reports/data/payroll-forms/QRepMTskpNastup.h"
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"
#include "reports/data/payroll-forms/QRepMTskpProhl.h"
#include "reports/data/payroll-forms/QRepMTskpRocZuct.h"
#include "reports/data/payroll-forms/QRepMTskpZPPP.h"
#include "reports/data/payroll-forms/QRepMTskpZapList.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "tests/reports/data/payroll-forms/PayrollFormDefinitionCheck.h"

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::reports::payroll_forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using forms_official::TTskpDefinition;

// One midnight timestamp serves the date fields below. The date writer leaves out the line of an
// unset date, so a field without a value would look to the test like one that no form fills.
const QDateTime kDay(QDate(2008, 3, 15), QTime(0, 0));

// Pairs a definition id with the call that appends the form's "Name=value" lines to a list. The
// closures built below capture their records by value, so they stay usable after EveryForm has
// returned.
struct TWrittenForm {
    QString DefId;
    std::function<void(QStringList&)> Write;
};

// Amounts are non-zero because an amount that comes out as zero leaves no line. Periods run
// backwards from 15.3.2008 in steps of 20 days and last 5 days counting both ends: n = 1 gives
// 24.2.2008 to 28.2.2008, so neighbours never touch.
TSTskpZaZapList ZapListWithPeriods(int periods)
{
    TSTskpZaZapList r;
    r.Datum = r.Narozeni = r.ZamestnanOd = r.ZamestnanDo = kDay;
    r.TydPracUvaz = 40;
    r.PrumCisMesVyd = 15000;
    r.DuchodKcZaMes = 8000;
    // Emptied first, so that the list holds exactly the requested number of periods whatever the
    // record starts with.
    r.Neschopnosti.clear();
    for (int n = 1; n <= periods; ++n)
        r.Neschopnosti.append({kDay.addDays(-20 * n), kDay.addDays(-20 * n + 4), 5});
    // Fills the deduction slots the record already has, by reference; the loop adds none.
    for (TZapListDeduction& s : r.Srazky)
        s = {1, 500, u"Věřitel"_s};
    return r;
}

// The period bounds and the date are ready-made texts in this record, not dates. Child n gets a
// name and a number ending in n, so the seventh reads "080101/0007" and can be told from its
// neighbours.
TSTskpDPFOZ255460V14 CertificateWithChildren(int children)
{
    TSTskpDPFOZ255460V14 r;
    r.ZdObdobi = 2008;
    r.UhrnPrijZC = 240000;
    r.Pojistne = 30000;
    r.PojistneCel = 90000;
    r.ZalohaNaDan = 20000;
    r.DanBonusy = 1000;
    r.ZuctovanoOd = u"1.2008"_s;
    r.ZuctovanoDo = u"12.2008"_s;
    r.Datum = u"20.2.2009"_s;
    for (int n = 1; n <= children; ++n)
        r.Deti.append({u"1.08-12.08"_s, u"Dítě%1"_s.arg(n), u"080101/000%1"_s.arg(n)});
    return r;
}

// Builds the entries of the forms except the attendance record, which needs a dataset and is
// written in the test itself. A record that serves two forms, such as the agreement, is entered
// twice with different writers.
std::vector<TWrittenForm> EveryForm()
{
    std::vector<TWrittenForm> forms;
    TSTskpZaOSSZPrihNP prihl;
    prihl.ZtelPredpPrij = 20000;
    prihl.ZtelUvazDny = 5;
    prihl.ZtelUvazHod = 40;
    prihl.DatVstDoZam = prihl.DatUkZam = prihl.DatumVypln = kDay;
    forms.push_back({u"nc_05PrihlNemPoj"_s, [prihl](QStringList& v) { WritePrihlNemPojValues(prihl, v); }});

    TSTskpZaPracSml smlouva;
    smlouva.DatumNarozeni = smlouva.DenNastupu = smlouva.Dne = kDay;
    smlouva.Vyse = 40;
    smlouva.Dovolena = 20;
    forms.push_back({u"no_03PracSmlouva"_s, [smlouva](QStringList& v) { WritePracSmlouvaValues(smlouva, v); }});

    TSTskpZaDohoda dohoda;
    dohoda.Dne = dohoda.Narozen = dohoda.PlatnostOd = dohoda.PlatnostDo = dohoda.Datum = kDay;
    dohoda.SjednanaPracDobaTydne = 10;
    forms.push_back({u"no_07DohOPracCin"_s, [dohoda](QStringList& v) { WriteDohodaPracCinValues(dohoda, v); }});
    forms.push_back({u"no_07DohOProvPrace"_s, [dohoda](QStringList& v) { WriteDohodaProvPrValues(dohoda, v); }});

    TSTskpZaDohodaRozPP rozvazani;
    rozvazani.DatumUkonceni = rozvazani.Narozen = rozvazani.Datum = kDay;
    forms.push_back({u"no_03RozPracPom"_s, [rozvazani](QStringList& v) { WriteDohodaRozPPValues(rozvazani, v); }});

    TSTskpZaDohHmOdp hmotna;
    hmotna.Datum = kDay;
    forms.push_back({u"no_07DohOHmotOdpov"_s, [hmotna](QStringList& v) { WriteDohHmOdpValues(hmotna, v); }});

    TSTskpZaInfZam info;
    info.DatNar = info.ZamVykOd = info.ZamVykDo = info.Datum = kDay;
    forms.push_back({u"ne_06InfONastZamVysVykPrac"_s, [info](QStringList& v) { WriteInfZamValues(info, v); }});
    // The end of employment uses the same record type and writer as the start. Nastup decides
    // which of the two sets of lines comes out, so the copy has to go with the other definition
    // id.
    TSTskpZaInfZam konec = info;
    konec.Nastup = false;
    forms.push_back({u"ne_06InfOUkonZamVykPrac"_s, [konec](QStringList& v) { WriteInfZamValues(konec, v); }});

    TSTskpZaPlatVym vymer;
    vymer.MesTarif = 20000;
    vymer.Datum = kDay;
    forms.push_back({u"no_03PlatVymer"_s, [vymer](QStringList& v) { WritePlatVymerValues(vymer, v); }});

    // Twelve periods fill exactly the form's own rows, T1R1 to T1R6 and T2R1 to T2R6. Fewer would
    // leave date fields unfilled, more would spill over to the continuation.
    const TSTskpZaZapList zapList = ZapListWithPeriods(12);
    forms.push_back({u"no_07ZapList"_s, [zapList](QStringList& v) { WriteZapListValues(zapList, v); }});

    TSTskpZaProhlPopl prohl;
    prohl.Datum = kDay;
    prohl.Deti = {{u"Eva Malá"_s, u"055101/0001"_s}, {u"Jan Malý"_s, u"070101/0002"_s}};
    forms.push_back({u"df_07DPFOZ5457_18"_s, [prohl](QStringList& v) { WriteProhlPoplValues(prohl, v); }});

    // Five children are as many as the form has rows for. One record feeds both editions of the
    // certificate, which differ in their writers.
    const TSTskpDPFOZ255460V14 potvrzeni = CertificateWithChildren(5);
    forms.push_back({u"df_07DPFOZ5460_15"_s, [potvrzeni](QStringList& v) { WritePotvrzeni15Values(potvrzeni, v); }});
    forms.push_back({u"df_08DPFOZ5460_16"_s, [potvrzeni](QStringList& v) { WritePotvrzeni16Values(potvrzeni, v); }});

    TSTskpDPFOZ2554601V11 zuctovani;
    zuctovani.Rok = 2008;
    // The values are kept by column name. One non-zero amount for each settlement column keeps a
    // field from going missing as a zero.
    for (const QString& column : SettlementColumns())
        zuctovani.Values.insert(column, 1200);
    forms.push_back({u"df_07DPFOZ54601_12"_s, [zuctovani](QStringList& v) { WriteRocniZuctValues(zuctovani, v); }});

    TSTskp04ELDP eldp;
    eldp.ZaRok = 2008;
    eldp.DatumNarozeni = eldp.Tr1Od = eldp.Tr1Do = eldp.Od = eldp.DatumVyhotoveni = kDay.date();
    eldp.Tr1Dny = 292;
    eldp.Tr1doby = 3;
    eldp.Tr1zaklad = 150000;
    forms.push_back({u"nc_08ELDP"_s, [eldp](QStringList& v) { WriteELDPValues(eldp, v); }});

    // The insurer's code decides both the definition id and the names of the values, so the same
    // code has to reach the record and InsurerOverviewDefId. The nine codes lead to nine different
    // definitions.
    for (const QString& kodZP :
         {u"201"_s, u"205"_s, u"207"_s, u"209"_s, u"211"_s, u"213"_s, u"217"_s, u"222"_s, u"111"_s}) {
        TSTskpZPPP overview;
        overview.KodZP = kodZP;
        overview.Mesic = 3;
        overview.Rok = 2008;
        overview.PocetZamcu = 2;
        overview.UhrnVymZakl = 25001;
        overview.Pojistne = 3376;
        overview.Dne = u"20.4.2008"_s;
        forms.push_back(
            {InsurerOverviewDefId(kodZP), [overview](QStringList& v) { WriteInsurerOverviewValues(overview, v); }});
    }
    return forms;
}

QString TextOf(const TWrittenForm& form)
{
    QStringList values;
    form.Write(values);
    return PayrollFormDataText(form.DefId, values, QString());
}

TEST(PayrollFormDefinitions, NameEveryValueTheFormsWrite)
{
    // Collects the value names met, per form id, for the way back from definition to writer. The
    // pointer into the hash serves one call at a time, since a later insertion may move the
    // entries.
    QHash<QString, QSet<QString>> written;
    for (const TWrittenForm& form : EveryForm())
        test::ExpectNamedByDefinition(TextOf(form), &written[form.DefId]);

    // The attendance record of two employees.
    dataset::TMemTable employees;
    // Only Prac and Prijmeni get a value below; the other three columns stay null, as for an
    // employee without a first name or titles.
    for (const QString& name : {u"Prac"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s})
        employees.AddFieldDef(name, dataset::TFieldType::ftString, 40);
    employees.Open();
    for (const QString& prac : {u"A1"_s, u"B2"_s}) {
        employees.Append();
        employees.FieldByName(u"Prac"_s)->SetAsString(prac);
        employees.FieldByName(u"Prijmeni"_s)->SetAsString(u"Novák"_s);
        employees.Post();
    }
    QStringList attendance;
    WriteEvidDochValues(attendance, employees, u"Firma"_s, 2008, 3);
    test::ExpectNamedByDefinition(PayrollFormDataText(u"no_06EvidDoch"_s, attendance, QString()),
                                  &written[u"no_06EvidDoch"_s]);

    // Every form id of the entries has its definition, and each field the
    // definitions name is filled by some form.
    const QStringList ids{u"nc_05PrihlNemPoj"_s,
                          u"no_03PracSmlouva"_s,
                          u"no_07ZapList"_s,
                          u"no_07DohOPracCin"_s,
                          u"no_07DohOProvPrace"_s,
                          u"no_03RozPracPom"_s,
                          u"ne_06InfONastZamVysVykPrac"_s,
                          u"ne_06InfOUkonZamVykPrac"_s,
                          u"no_03PlatVymer"_s,
                          u"no_07DohOHmotOdpov"_s,
                          u"no_06EvidDoch"_s,
                          u"df_07DPFOZ5457_18"_s,
                          u"df_07DPFOZ5460_15"_s,
                          u"df_08DPFOZ5460_16"_s,
                          u"df_07DPFOZ54601_12"_s,
                          u"nc_08ELDP"_s,
                          u"nj_03VoZPPrehlPlatPojist"_s,
                          u"nj_04HZPPrehlPlatPojist"_s,
                          u"nj_07OZPPrehlPlatPojist"_s,
                          u"nj_06ZPSPrehlPlatPojist"_s,
                          u"nj_06ZPMVCRPrehlPlatPojist"_s,
                          u"nj_05RBPPrehlPlatPojist"_s,
                          u"nj_04ZPMAHlasPlatPoj"_s,
                          u"nj_04CNZPPrehlPlatPojist"_s,
                          u"nj_05VZPPrehlPlatPojist"_s};
    // Equal sizes together with the look-up of each id below show that the two sets of ids match:
    // a form written under an unlisted id would leave a listed one without any names.
    EXPECT_EQ(written.size(), size_t(ids.size()));
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        TTskpDefinition def;
        QString error;
        // An ASSERT, because the checks after it read def, which is of no use when loading failed.
        ASSERT_TRUE(forms_official::LoadTskpDefinition(test::ShippedPayrollDefinitions(), id, def, error))
            << error.toStdString();
        EXPECT_EQ(def.Group, u"Mzdy"_s);
        EXPECT_FALSE(def.Title.isEmpty());
        for (const forms_official::TTskpFieldDef& f : def.Fields) {
            // value() returns an empty set for an id that was not written, so the missing fields
            // are reported one by one and the hash stays unchanged.
            EXPECT_TRUE(written.value(id).contains(f.Name)) << f.Name.toStdString() << " never written";
            // The writers put a flag down as 1 or 0, so the definition has to read it in that
            // form.
            if (f.Kind == forms_official::TTskpFieldKind::Flag) {
                EXPECT_EQ(f.FlagForm, forms_official::TTskpFlagForm::OneZero) << f.Name.toStdString();
            }
        }
    }
}

// Slots past the form's own: the sickness periods 13 and 14, the sixth and
// seventh child of the certificate and every child of the declaration and
// employee of the attendance record stand in their continuation sections.
TEST(PayrollFormDefinitions, FurtherRowsOnTheContinuation)
{
    struct Case {
        const char* name;
        QString defId;
        std::function<void(QStringList&)> write;
        QStringList names;
        QString section;
    };
    // Period n stands in table 1 for n up to 6 and in table 2 at row n - 6 after that, which puts
    // 13 and 14 at T2R7 and T2R8, just past the form's last row.
    const TSTskpZaZapList zapList = ZapListWithPeriods(14);
    const TSTskpDPFOZ255460V14 potvrzeni = CertificateWithChildren(7);
    TSTskpZaProhlPopl prohl;
    prohl.Deti = {{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}, {u"C"_s, u"3"_s}};
    // The writers capture the records by reference; these are declared before the array and so
    // outlive it.
    const Case cases[] = {
        {"sickness periods 13 and 14",
         u"no_07ZapList"_s,
         [&](QStringList& v) { WriteZapListValues(zapList, v); },
         {u"T2R7C1"_s, u"T2R7C2"_s, u"T2R7C3"_s, u"T2R8C1"_s, u"T2R8C3"_s},
         u"pokracovani"_s},
        {"children 6 and 7",
         u"df_08DPFOZ5460_16"_s,
         [&](QStringList& v) { WritePotvrzeni16Values(potvrzeni, v); },
         {u"DetiOdDo6"_s, u"DetiJmRC6"_s, u"DetiOdDo7"_s, u"DetiJmRC7"_s},
         u"deti_dalsi"_s},
        {"declared children",
         u"df_07DPFOZ5457_18"_s,
         [&](QStringList& v) { WriteProhlPoplValues(prohl, v); },
         {u"U3JmPrijmA1"_s, u"U3RodCisA3"_s},
         u"deti"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList values;
        c.write(values);
        const QString text = PayrollFormDataText(c.defId, values, QString());
        test::ExpectNamedByDefinition(text);
        forms_official::TTskpDataText data;
        QString error;
        ASSERT_TRUE(forms_official::ParseTskpDataText(text, data, error));
        TTskpDefinition def;
        ASSERT_TRUE(forms_official::LoadTskpDefinition(test::ShippedPayrollDefinitions(), c.defId, def, error));
        // Widens the shipped definition by fields for the values it does not list. The loop below
        // needs both: the name has to be unknown to def and known to shown.
        const TTskpDefinition shown = forms_official::TskpDefinitionWithFallback(&def, def.DefID, data.Values);
        for (const QString& name : c.names) {
            EXPECT_EQ(def.Field(name), nullptr) << name.toStdString() << " is no row of the form itself";
            const forms_official::TTskpFieldDef* field = shown.Field(name);
            ASSERT_NE(field, nullptr) << name.toStdString();
            EXPECT_EQ(field->Section, c.section) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace pelorn::reports::payroll_forms
