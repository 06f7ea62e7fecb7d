// The record checks of invoice headers and items, the item lifecycle's
// guards and the item fill-in from the price list.
#include "warehouse/data/WarehouseTestSupport.h"
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <gtest/gtest.h>

#include <optional>

#include <QLocale>
#include <QScopeGuard>

#include <deque>
#include <functional>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using dataset::TField;

namespace {

// Stands in for the user: a box is answered with its default button and its text is kept, so code
// that asks or warns runs on without a window and the test can read afterwards what was said.
class AnsweringBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        shown << text;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    // Texts pile up for the whole test, so a test clears the list just before the step whose
    // messages it compares.
    QStringList shown;
};

// Takes the place of the window that lists a record's discrepancies. It keeps the error lines and
// returns a default answer, and the tests then see the refused store as EAbort.
class ListedDiscrepancies : public data::TErrorWarningListView {
public:
    // With warnings off the recorded lines are errors only, so a warning of the test data can't
    // disturb a comparison of the list.
    bool ReportWarnings() const override { return false; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList& errors, const QStringList&) override
    {
        lines << errors;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    // One entry per error, without the name of its field. Like the message texts it grows until a
    // test clears it.
    QStringList lines;
};

// A VAT-paying double-entry company in CZK with the series "FP" and "FV",
// the kinds of the warehouse parameters, the VAT types "PD" (received) and
// "UD" (issued), a small chart of accounts and the shipped VAT rates.
class InvoiceChecks : public warehouse::test::WarehouseTest {
protected:
    // The receivables and payables tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + u"+C"_s; }
    // The base's tables are made first and the C set is added to them. A table that can't be made
    // ends the step with the collected reasons in the failure text, instead of a puzzling error in
    // a later test.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    // The shipped registers of the shared program data.
    QString MoreProgramDataKey() const override { return u"registers"_s; }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
    // Builds the company from the outside in: the base's databases and modules, the general
    // registers, the company with its VAT status, then the rows the checks look up, the user's
    // rights and at last the message handlers and the open tables. The pointers given to global
    // setters belong to this fixture, so TearDown has to take them back.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // The base can skip an engine or fail fatally, and neither stops this function by itself.
        // Going on would use modules that were not made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The local part of the general data lives in the test's own directory, so what a test
        // writes there does not reach the next one.
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // CZK is the company's own currency, the total is kept to hundredths (-2), and N makes new
        // documents unposted, so the account rules stay quiet until a case turns posting on.
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        // The company is marked as a VAT payer before it becomes the current one, so code that
        // asks the current company sees a finished object.
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
        // Makes sixteen kinds, a prefix with one letter of the item type: PFQ, PFZ, VFQ and so on.
        // Received kinds point to the VAT type PD and issued ones to UD. The item tests rely on
        // this pattern when they expect PF or VF followed by TypPolozky.
        for (const QString& prefix : {u"PF"_s, u"VF"_s})
            for (const QChar typ : u"ZVPOLSNQ"_s)
                Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s}, {prefix + typ, prefix == u"PF"_s ? u"PD"_s : u"UD"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"UD"_s, u"U"_s});
        // The one VAT type with the EU flag. The EU rules are tested by putting it on a header, on
        // an item or on both.
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"EU"_s}, {u"UEU"_s, u"U"_s, true});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        // 311 has two analytic accounts and so may not be posted to directly, while 311100 and
        // 604100 have none and may. The cases use 999 and 999999 as accounts that are not in the
        // chart.
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"PocetAU"_s}, {u"311"_s, 2});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"PocetAU"_s}, {u"311100"_s, 0});
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"PocetAU"_s}, {u"604100"_s, 0});
        // The user may post the invoices automatically.
        for (const int entity : {invoicing::kEntityPrijateFaktury, invoicing::kEntityVydaneFaktury})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, 260);
        // The series were inserted past the dataset, so it is read again before a designation is
        // looked up in it.
        m_ledger->taDoklRady.Refresh();
        // The previous handlers are remembered and put back in TearDown, because the ones set here
        // are members and die with the fixture.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        // Headers stand before their items in this list, so a master is open by the time its
        // detail is opened. Tables the base has already opened are left alone.
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
    }
    // Undoes SetUp in an order that leaves no global pointer to a dead object: open edits are
    // cancelled, handlers and global databases are taken back, the base tidies up, and only then
    // the company and the general data are destroyed. The items are cancelled before the headers,
    // since an item's cancel can end the header edit that it began.
    void TearDown() override
    {
        // A skipped engine has no module to tidy.
        if (m_sklad)
            for (TFTable* t : {&S().taVydaneFaktP, &S().taPrijateFaktP, &S().taVydaneFaktH, &S().taPrijateFaktH})
                if (t->Active() && t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        // Destroyed after the base's TearDown, when the current company has already been reset and
        // the modules are tidied.
        m_firma.reset();
        m_general.reset();
    }
    // Needs a module, so it may be used only in a test whose SetUp ran through to the end;
    // TearDown therefore tests the pointer first.
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& Header(bool received) { return received ? S().taPrijateFaktH : S().taVydaneFaktH; }
    TFTable& Items(bool received) { return received ? S().taPrijateFaktP : S().taVydaneFaktP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // A header in insert state that passes every error rule: a domestic
    // invoice of 1.3.2008, not posted automatically.
    void CleanHeader(bool received)
    {
        // The header is left in insert state on purpose. The caller stores it or cancels it, and
        // until then changes it freely to break a single rule.
        TFTable& h = Header(received);
        h.Insert();
        const QDate d(2008, 3, 1);
        // The order of the assignments matters: the designation and the kind fill other fields
        // when they are set, so the fields that depend on them come afterwards and have the last
        // word.
        F(h, u"DokladS"_s)->SetAsString(received ? u"FP0001"_s : u"FV0001"_s);
        F(h, u"KdyVyhotUD"_s)->SetValue(d);
        F(h, u"KdyUskutUP"_s)->SetValue(d);
        F(h, u"Druh"_s)->SetAsString(received ? u"PFQ"_s : u"VFQ"_s);
        F(h, u"TypDokladu"_s)->SetAsString(u"F"_s);
        F(h, u"SmerPlatby"_s)->SetAsString(received ? u"V"_s : u"P"_s);
        F(h, u"TypPlneni"_s)->SetAsString(u"T"_s);
        F(h, u"Mena"_s)->SetAsString(u"CZK"_s);
        // Without automatic posting the accounts may stay empty, and a case about accounts has to
        // set A itself.
        F(h, u"ZpusobUctovani"_s)->SetAsString(u"N"_s);
        F(h, u"DatumDPH"_s)->SetValue(d);
        F(h, u"TypDPH"_s)->SetAsString(received ? u"PD"_s : u"UD"_s);
        F(h, u"ZpracovatDPH"_s)->SetAsBoolean(true);
        // Digits only, since a letter here is an error and an empty symbol a warning; a clean
        // header must cause neither.
        F(h, u"VarSym"_s)->SetAsString(u"2008001"_s);
        // Payment in cash needs no bank account. With an unknown way of payment the warning about
        // a missing account would come too.
        F(h, u"ZpusobUhrady"_s)->SetAsString(u"H"_s);
    }
    // The lines of a check as "field|message".
    static QStringList Lines(const data::TCheckList& list)
    {
        // Joins field and message into one string, so a comparison also proves which field the
        // line would lead the user to. A line without a field gets a dash in front.
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            lines << (list.Fields.at(size_t(i)) ? list.Fields.at(size_t(i))->FieldName() : u"-"_s) + u"|"_s +
                         list.Lines.at(i);
        return lines;
    }

    // Both objects are owned here, while the global setters only get raw pointers to them.
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    AnsweringBoxes m_boxes;
    ListedDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};

PELORN_DATA_BOTH_ENGINES(InvoiceChecks);

// The field's label goes in for %1. The header cases can write DokladS there, and the store test
// asks the field for its DisplayLabel.
const QString kRequired = u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s;
const QString kNonDigit = u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s;
const QString kPositiveCredit =
    u"Kladná částka u dobropisu. U typu dokladu D (dobropis) zadejte částku i údaje DPH záporně."_s;

// Runs the error rules of one header directly, without storing it. A case starts from the clean
// header, breaks it by its change and compares the lines found, in their order. The two clean rows
// matter most: they show that a line in another row comes from the change and not from the base
// data.
TEST_P(InvoiceChecks, HeaderErrorsByRuleFieldAndMode)
{
    struct Case {
        const char* name;
        bool received;
        // May be empty, which leaves the clean header as it is.
        std::function<void(TFTable&)> change;
        const char* field;  // null: the whole record
        // False leaves only the VAT rules: the empty designation, two lines with this flag, gives
        // none without it, and an unknown VAT type is found either way.
        bool allRules;
        // Also fixes the function's return value, which has to be true exactly when lines are
        // expected.
        QStringList expected;
    };
    // Shortens the cases that change one field. The value is copied into the returned function,
    // but the name stays a pointer, so it has to be a literal.
    const auto set = [](const char* name, QVariant value) {
        return [name, value](TFTable& h) { h.FieldByName(QString::fromLatin1(name))->SetValue(value); };
    };
    const Case cases[] = {
        {"clean received", true, nullptr, nullptr, true, {}},
        {"clean issued", false, nullptr, nullptr, true, {}},
        // The designation's and the kind's own cascades refill the fields that
        // follow them; these cases keep those fields clean to see one rule each.
        {"empty designation",
         true,
         [](TFTable& h) {
             h.FieldByName(u"DokladS"_s)->SetAsString(QString());
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"F"_s);
         },
         nullptr,
         true,
         {u"DokladS|"_s + kRequired.arg(u"DokladS"_s),
          u"DokladS|Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové záznamy "
          u"vyberte dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s}},
        {"empty designation, VAT rules only", true, set("DokladS", QString()), nullptr, false, {}},
        {"non-digit variable symbol", true, set("VarSym", u"12A"_s), nullptr, true, {u"VarSym|"_s + kNonDigit}},
        {"non-digit variable symbol issued",
         false,
         set("VarSym", u"1'2"_s),
         "VarSym",
         true,
         {u"VarSym|"_s + kNonDigit}},
        {"received credit note, field KonSym",
         true,
         [](TFTable& h) {
             // For a received credit note the positive total is not reported while the question is
             // about KonSym. The issued twin below gets the line for CelkemVlastni although the
             // same other field was asked.
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"D"_s);
             h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(100);
         },
         "KonSym",
         true,
         {}},
        {"issued credit note, field KonSym",
         false,
         [](TFTable& h) {
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"D"_s);
             // 100 on a document of type D has the wrong sign. The issued check tests it whichever
             // field it was called for here, and the line leads to the amount and not to KonSym.
             h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(100);
         },
         "KonSym",
         true,
         {u"CelkemVlastni|"_s + kPositiveCredit}},
        {"document type FA passes", true, set("TypDokladu", u"FA"_s), nullptr, true, {}},
        {"document type X",
         false,
         set("TypDokladu", u"X"_s),
         "TypDokladu",
         true,
         {u"TypDokladu|Chybný typ dokladu X (seznam možných hodnot zobrazíte klávesou F12)."_s}},
        {"unknown VAT type",
         true,
         set("TypDPH", u"XX"_s),
         "TypDPH",
         false,
         {u"TypDPH|Typ DPH XX není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů DPH."_s}},
        {"unknown VAT type issued",
         false,
         set("TypDPH", u"XX"_s),
         nullptr,
         false,
         {u"TypDPH|Typ DPH XX není v seznamu typů DPH. Opravte typ DPH nebo jej doplňte do seznamu typů DPH."_s,
          u"TypDPH|Typ DPH neodpovídá zadanému druhu (resp. typ plnění neodpovídá směru platby). Uveďte typ DPH do "
          u"souladu s druhem (resp. směrem platby)- u příjmu má být uskutečněné plnění, u výdeje přijaté plnění nebo "
          u"vrácení daně cizincům."_s}},
        {"unknown kind",
         true,
         [](TFTable& h) {
             h.FieldByName(u"Druh"_s)->SetAsString(u"ZZZ"_s);
             h.FieldByName(u"SmerPlatby"_s)->SetAsString(u"V"_s);
         },
         nullptr,
         true,
         {u"Druh|Chybný druh účtování ZZZ. Opravte druh nebo jej doplňte do seznamu druhů."_s}},
        {"wrong direction issued",
         false,
         set("SmerPlatby", u"V"_s),
         "SmerPlatby",
         true,
         {u"Druh|V dokladu lze použít pouze směr platby příjem. Změňte druh účtování"_s}},
        {"wrong direction received",
         true,
         set("SmerPlatby", u"P"_s),
         "SmerPlatby",
         true,
         {u"Druh|V dokladu lze použít pouze směr platby výdej. Změňte druh účtování"_s}},
        {"received stock document that does not exist, written off",
         true,
         [](TFTable& h) {
             // A received invoice looks its stock document up only when something was written off;
             // the next case, with the amount left at zero, expects nothing. The issued invoice
             // looks it up in either case.
             h.FieldByName(u"DokladSkladu"_s)->SetAsString(u"SP999"_s);
             h.FieldByName(u"CelkemOdepsat"_s)->SetAsFloat(10);
         },
         "DokladSkladu",
         true,
         {u"DokladSkladu|Zadaný doklad neexistuje ve skladových operacích. Vymažte jej nebo zadejte existující."_s}},
        {"received stock document that does not exist, nothing written off",
         true,
         set("DokladSkladu", u"SP999"_s),
         "DokladSkladu",
         true,
         {}},
        {"issued stock document that does not exist",
         false,
         set("DokladSkladu", u"SV999"_s),
         "DokladSkladu",
         true,
         {u"DokladSkladu|Zadaný doklad neexistuje ve skladových operacích. Vymažte jej nebo zadejte existující."_s}},
        {"empty supply kind",
         true,
         set("TypPlneni", QVariant()),
         "TypPlneni",
         true,
         {u"TypPlneni|Typ dokladu může být pouze T, E, M"_s}},
        {"VAT date without a VAT type",
         true,
         set("TypDPH", QVariant()),
         "TypDPH",
         false,
         {u"TypDPH|Zadané datum DPH a nevyplněný typ DPH. Zadejte typ DPH (seznam možných hodnot zobrazíte "
          u"klávesou F12)."_s}},
        {"processed proforma",
         true,
         [](TFTable& h) {
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"P"_s);
             // Set again after the type, so that the change of type can't take the flag away and
             // the rule for processed proformas has something to find.
             h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(true);
         },
         "ZpracovatDPH",
         false,
         {u"ZpracovatDPH|Proforma faktura se nesmí zahrnout do zpracování. Změňte příznak zahrnout do zpracování."_s}},
        {"VAT amounts without a VAT date",
         true,
         [](TFTable& h) {
             // The date goes and the base of 100 stays, the pair that the rule reports: VAT data
             // without a date to book them on.
             h.FieldByName(u"DatumDPH"_s)->Clear();
             h.FieldByName(u"ZaklDPHz"_s)->SetAsFloat(100);
         },
         nullptr,
         false,
         {u"DatumDPH|Nezadané datum DPH a vyplněné informace o DPH. U zdanitelného plnění doplňte datum DPH, u "
          u"nezdanitelného plnění smažte informace o DPH."_s}},
        {"automatic posting, synthetic and missing account",
         true,
         [](TFTable& h) {
             // The accounts are tested only under A. 311 is in the chart but has analytic
             // accounts, 999999 is not there at all, so both rules speak and in the order debit,
             // credit.
             h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
             h.FieldByName(u"UcetMD"_s)->SetAsString(u"311"_s);
             h.FieldByName(u"UcetDal"_s)->SetAsString(u"999999"_s);
         },
         nullptr,
         true,
         {u"UcetMD|Použitý syntetický účet 311 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, "
          u"použijte analytický účet."_s,
          u"UcetDal|Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s}},
        {"posting mode of an advance",
         true,
         [](TFTable& h) {
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"Z"_s);
             h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
             // An advance must not be posted automatically. The processing flag is switched off so
             // that the posting mode is the only thing left to complain about.
             h.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
         },
         nullptr,
         true,
         {u"ZpusobUctovani|Zálohová faktura nebo proforma faktura se neúčtuje. Změňte typ účtování."_s}},
        {"automatic posting without the right",
         false,
         [](TFTable& h) {
             // Takes the right away from the current user, not from the header, so it outlasts
             // this case and the cancel. A later issued case with automatic posting would have to
             // give it back; SetUp does so for the next test.
             data::CurrentUser->SetRight(data::FirmaAll, invoicing::kEntityVydaneFaktury, false, 260);
             h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
             h.FieldByName(u"UcetMD"_s)->SetAsString(u"311100"_s);
             h.FieldByName(u"UcetDal"_s)->SetAsString(u"604100"_s);
         },
         nullptr,
         true,
         {u"ZpusobUctovani|Nemáte právo automaticky zaúčtovat do deníku. Změňte způsob účtování nebo upravte "
          u"uživatelská práva."_s}},
        {"issued to an EU VAT payer with a base at a rate",
         false,
         [](TFTable& h) {
             // The EU type together with a foreign VAT number makes the partner a payer in the EU,
             // whose amounts belong to the zero rate. The base of 100 at the basic rate breaks
             // that.
             h.FieldByName(u"TypDPH"_s)->SetAsString(u"UEU"_s);
             h.FieldByName(u"FirmaDIC"_s)->SetAsString(u"SK2020123456"_s);
             h.FieldByName(u"ZaklDPHz"_s)->SetAsFloat(100);
         },
         "TypDPH",
         false,
         {u"TypDPH|Částka na dokladu do EU pro plátce daně musí být v nulové sazbě DPH"_s}},
        {"VAT date on an import outside the EU",
         true,
         set("TypPlneni", u"M"_s),
         "DatumDPH",
         true,
         {u"DatumDPH|Na dokladu, který je dovozem mimo státy EU, nelze zadat datum DPH. Zrušte datum DPH."_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanHeader(c.received);
        TFTable& h = Header(c.received);
        if (c.change) {
            // The values go in as they stand: typed, the wrong ones would be
            // refused by the field's own checks.
            invoicing::TdmS::TCheckSwitchOff off(c.received ? S().InvoiceCheckSwitches.PFHChecksOn
                                                            : S().InvoiceCheckSwitches.VFHChecksOn);
            c.change(h);
        }
        data::TCheckList list;
        TField* field = c.field ? h.FieldByName(QString::fromLatin1(c.field)) : nullptr;
        // Called after the switch's scope has ended, so the check is on again and sees the wrong
        // values that were let in.
        const bool found = c.received ? S().CheckPrijateFaktHErrors(list, field, c.allRules)
                                      : S().CheckVydaneFaktHErrors(list, field, c.allRules);
        EXPECT_EQ(Lines(list), c.expected);
        EXPECT_EQ(found, !c.expected.isEmpty());
        // Nothing is stored, so the next case can use the same designation FV0001 or FP0001 again.
        h.Cancel();
    }
}

// Warnings first one by one, as the errors above, then the runner that puts errors and warnings
// together. Here the changes go in with the fields' own reactions on, so VAT is computed from a
// base as it would be for a user.
TEST_P(InvoiceChecks, HeaderWarningsAndTheRunnerSkipWarningsAfterAnError)
{
    struct Case {
        const char* name;
        bool received;
        std::function<void(TFTable&)> change;
        QStringList expected;
    };
    const QString kLate =
        u"KdyVyhotUD|Okamžik vystavení dokladu je později než 15 dnů od data zdanitelného plnění DPH."_s;
    // A base of 1000 with its VAT, and a total that much over the table.
    const auto totalOverTable = [](double over) {
        // Reads the VAT back from the field rather than writing a figure, so the total stands off
        // the table by the wanted amount whatever the field computed. With a VAT of 190, one unit
        // over gives a total of 1191, which warns, and 0.99 over gives 1190.99, which does not.
        return [over](TFTable& h) {
            h.FieldByName(u"ZaklDPHz"_s)->SetAsFloat(1000);
            h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(h.FieldByName(u"DPHz"_s)->AsFloat() + 1000 + over);
        };
    };
    const Case cases[] = {
        {"clean received", true, nullptr, {}},
        {"clean issued", false, nullptr, {}},
        {"issued 16 days later",
         true,
         [](TFTable& h) { h.FieldByName(u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 17)); },
         {kLate}},
        {"issued 15 days later",
         true,
         [](TFTable& h) { h.FieldByName(u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 16)); },
         {}},
        {"empty variable symbol",
         true,
         [](TFTable& h) { h.FieldByName(u"VarSym"_s)->SetAsString(QString()); },
         {u"VarSym|Není vyplněn variabilní symbol. Doplňte variabilní symbol."_s}},
        {"basic rate of another period",
         true,
         [](TFTable& h) { h.FieldByName(u"SazbaDPHz"_s)->SetAsFloat(20); },
         {u"SazbaDPHz|V aktuálním období je platná základní sazba 19"_s}},
        {"unknown centre",
         false,
         [](TFTable& h) { h.FieldByName(u"Stredisko"_s)->SetAsString(u"S9"_s); },
         {u"Stredisko|Středisko S9 není v seznamu středisek. Opravte středisko nebo jej doplňte do seznamu."_s}},
        {"cancelled and posted automatically",
         false,
         [](TFTable& h) {
             h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
             h.FieldByName(u"Stornovano"_s)->SetAsBoolean(true);
         },
         {u"ZpusobUctovani|Stornovaný doklad nemůže být automaticky zaúčtován. Změňte způsob účtování."_s}},
        {"payment by an unknown way",
         false,
         [](TFTable& h) { h.FieldByName(u"ZpusobUhrady"_s)->SetAsString(u"X"_s); },
         {u"BaUcet|Není vyplněn bankovní účet. Zadejte bankovní účet. Uveďte hlavní bankovní účet v nastavení firmy."_s,
          u"ZpusobUhrady|Způsob úhrady by měl obsahovat pouze N, H, B, P, D, Z, O, K, J. Zadejte správnou hodnotu."_s}},
        {"unknown job",
         false,
         [](TFTable& h) { h.FieldByName(u"Zakazka"_s)->SetAsString(u"Z99"_s); },
         {u"Zakazka|Zakázka Z99 není v seznamu zakázek. Opravte zakázku nebo ji doplňte do seznamu."_s}},
        {"bank code not in the banks register",
         false,
         [](TFTable& h) { h.FieldByName(u"KodBanky"_s)->SetAsString(u"9999"_s); },
         {u"KodBanky|Zadaný kód banky 9999 neexistuje v číselníku bank. Opravte kód banky"_s}},
        {"total one unit away from the VAT table",
         false,
         totalOverTable(1),
         {u"CelkemVlastni|Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. Zkontrolujte "
          u"zda chcete záznam takto ponechat."_s}},
        {"total within a unit of the VAT table", false, totalOverTable(0.99), {}},
        {"received amounts the VAT type has no return line for",
         true,
         totalOverTable(0),
         {u"TypDPH|Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu PD se nezadává základ daně v základní "
          u"sazbě, daň v základní sazbě. Vyplňte jen údaje, které mají uveden řádek přiznání v seznamu typů DPH."_s}},
        {"VAT typed apart from its base",
         false,
         [](TFTable& h) {
             // 1000 at 19 % carries 190, so 150 is far beyond a rounding difference. The total is
             // set to 1150 to agree with the typed values, which keeps the rule about the total
             // silent.
             h.FieldByName(u"ZaklDPHz"_s)->SetAsFloat(1000);
             h.FieldByName(u"DPHz"_s)->SetAsFloat(150);
             h.FieldByName(u"CelkemVlastni"_s)->SetAsFloat(1150);
         },
         {u"DPHz|Daň neodpovídá základu daně v sazbě 19% (větší rozdíl, než jaký vzniká výpočtem z ceny s daní a "
          u"zaokrouhlením)."_s}},
        {"summary document at prices with VAT",
         false,
         [](TFTable& h) {
             h.FieldByName(u"SouhrnyDoklad"_s)->SetAsBoolean(true);
             // Both flags are needed: a summary document is filled in without VAT in its prices,
             // so prices with VAT contradict it.
             h.FieldByName(u"CenySDPH"_s)->SetAsBoolean(true);
         },
         {u"SouhrnyDoklad|Souhrnný doklad se vyplňuje v cenách bez DPH"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanHeader(c.received);
        TFTable& h = Header(c.received);
        if (c.change)
            c.change(h);
        data::TCheckList list;
        // The result of the call is not used, because the lines compared next say more than found
        // or not found.
        c.received ? S().CheckPrijateFaktHWarnings(list, nullptr, true)
                   : S().CheckVydaneFaktHWarnings(list, nullptr, true);
        EXPECT_EQ(Lines(list), c.expected);
        h.Cancel();
    }

    // An error stops the runner before the warnings; a switch turned off
    // runs nothing and comes back on when its scope ends.
    CleanHeader(true);
    TFTable& h = Header(true);
    F(h, u"VarSym"_s)->SetAsString(u"A"_s);
    // Makes a late issue date, 31 days after the supply, next to the letter in the variable
    // symbol. The warning is therefore waiting, and its absence below shows that the error held it
    // back.
    F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 4, 1));
    data::TCheckList errors, warnings, hints;
    EXPECT_TRUE(S().RunCheckPrijateFaktH(errors, warnings, hints, nullptr));
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(warnings.IsEmpty());
    // Back at zero, so the runner has ended the wait cursor on this path too, where it stops early
    // at an error.
    EXPECT_EQ(WaitCursorNesting(), 0);
    {
        // The switch used is the one of the window checks, not the one that guards the fields and
        // the store. The lists come back empty, so lines of the previous run don't stay on show.
        invoicing::TdmS::TCheckSwitchOff off(S().InvoiceCheckSwitches.PFHWindowChecksOn);
        EXPECT_FALSE(S().RunCheckPrijateFaktH(errors, warnings, hints, nullptr));
        EXPECT_TRUE(errors.IsEmpty());
    }
    EXPECT_TRUE(S().InvoiceCheckSwitches.PFHWindowChecksOn);
    F(h, u"VarSym"_s)->SetAsString(u"1"_s);
    // With the symbol corrected the runner gets as far as the warnings, and it returns true for a
    // warning alone.
    EXPECT_TRUE(S().RunCheckPrijateFaktH(errors, warnings, hints, nullptr));
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_EQ(Lines(warnings), QStringList{kLate});
    h.Cancel();
}

// Prefix and number of an account are each tested by modulo 11; the "/" of
// a bank code typed into the account gets its own message.
// The header's record checks run when it is stored, for both kinds: an
// invoice posted automatically without its accounts, or with a synthetic
// account that has analytic accounts, is refused at its own store with the
// list of its errors and nothing is stored; with the accounts it stores.
// Its switch off, the store does not ask the checks.
TEST_P(InvoiceChecks, HeaderStoreRunsTheRecordChecks)
{
    // The series and the number together name one document in the header table as well as in the
    // receivables and payables.
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        const QString headerTable = received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        const QString rada = received ? u"FP"_s : u"FV"_s;
        TFTable& h = Header(received);
        CleanHeader(received);
        // Posting is switched on and the accounts are emptied, because the document type or the
        // kind may have filled them.
        F(h, u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
        F(h, u"UcetMD"_s)->Clear();
        F(h, u"UcetDal"_s)->Clear();
        struct Case {
            const char* name;
            QVariant ucetMD, ucetDal;
            QStringList expected;
        };
        // The messages carry no field name here, since they are read from the list shown to the
        // user and not from the check list.
        const Case cases[] = {
            {"no accounts",
             QVariant(),
             QVariant(),
             {kRequired.arg(F(h, u"UcetMD"_s)->DisplayLabel()), kRequired.arg(F(h, u"UcetDal"_s)->DisplayLabel())}},
            {"synthetic account with analytics",
             u"311"_s,
             u"604100"_s,
             {u"Použitý syntetický účet 311 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické účty, "
              u"použijte analytický účet."_s}},
            {"account not in the chart",
             u"311100"_s,
             u"999999"_s,
             {u"Účet 999999 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            F(h, u"UcetMD"_s)->SetValue(c.ucetMD);
            F(h, u"UcetDal"_s)->SetValue(c.ucetDal);
            m_discrepancies.lines.clear();
            // The store itself asks the checks, unlike the tests above that call them directly.
            // The refusal leaves the record in insert state, so the next row only changes the two
            // accounts and tries again.
            EXPECT_THROW(h.Post(), dataset::EAbort);
            EXPECT_EQ(m_discrepancies.lines, c.expected);
            EXPECT_EQ(h.State(), dataset::TDataSetState::dsInsert);
            // An unset value means that there is no row. Both tables are looked at, because the
            // header and its receivable or payable have to be written together or not at all.
            EXPECT_EQ(Value(headerTable, u"DokladS"_s, key, {rada, u"0001"_s}), QVariant());
            EXPECT_EQ(Value(u"CPZ.DB"_s, u"DokladS"_s, key, {rada, u"0001"_s}), QVariant());
        }
        // The checks off, the same header is not asked about; on again, the
        // accounts in order store it with its receivable or payable.
        {
            invoicing::TdmS::TCheckSwitchOff off(received ? S().InvoiceCheckSwitches.PFHChecksOn
                                                          : S().InvoiceCheckSwitches.VFHChecksOn);
            F(h, u"UcetDal"_s)->Clear();
            // Takes the number 0002, so that the clean header stored afterwards can still have
            // 0001.
            F(h, u"DokladS"_s)->SetAsString(rada + u"0002"_s);
            m_discrepancies.lines.clear();
            h.Post();
            EXPECT_TRUE(m_discrepancies.lines.isEmpty());
        }
        CleanHeader(received);
        F(h, u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
        F(h, u"UcetMD"_s)->SetAsString(u"311100"_s);
        F(h, u"UcetDal"_s)->SetAsString(u"604100"_s);
        m_discrepancies.lines.clear();
        h.Post();
        EXPECT_TRUE(m_discrepancies.lines.isEmpty()) << m_discrepancies.lines.join(u'\n').toStdString();
        // Read from the database, not from the dataset, to prove that the values were really
        // written.
        EXPECT_EQ(Value(headerTable, u"UcetMD"_s, key, {rada, u"0001"_s}).toString(), u"311100"_s);
        EXPECT_EQ(Value(u"CPZ.DB"_s, u"DokladS"_s, key, {rada, u"0001"_s}).toString(), rada + u"0001"_s);
    }
}

// The digits are weighted 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 from the right and the sum must divide by
// 11. Prefix 19 gives 9 + 2 = 11. The number 2000145399 gives 121. 123459 gives 79 and fails, but
// joined with its prefix 1 it gives 88, so testing the digits as one number would let it through.
TEST_P(InvoiceChecks, BankAccountOfTheHeaderIsTestedInItsTwoParts)
{
    const QString kModulo =
        u"BaUcet|Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet."_s;
    const QString kSlash =
        u"BaUcet|Nepovolený znak (/) v čísle účtu. Odstraňte lomítko z čísla účtu, kód banky zadejte "
        u"do samostatného údaje."_s;
    // Zeros alone divide by 11 and still are no account, so they need a rule of their own. The
    // slash case expects two lines, as the slash is reported besides the failed sum.
    const struct {
        const char* account;
        QStringList expected;
    } cases[] = {
        {"19-2000145399", {}},
        {"2000145399", {}},
        {"1-123459", {kModulo}},  // the digits joined would pass
        {"123459", {kModulo}},
        {"2000145399/0800", {kModulo, kSlash}},
        {"1234567-2000145399", {kModulo}},  // a prefix of seven digits
        {"19-19", {}},                      // a short prefix and number
        {"0", {kModulo}},                   // no account: a number of zeros
        {"00", {kModulo}},
        {"000000-0000000000", {kModulo}},
    };
    for (const bool received : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.account);
            CleanHeader(received);
            TFTable& h = Header(received);
            // A payment through the bank, so that the account is asked for. The bank code is
            // filled too, and the question is limited to BaUcet, which keeps other warnings out.
            F(h, u"ZpusobUhrady"_s)->SetAsString(u"P"_s);
            F(h, u"BaUcet"_s)->SetAsString(QString::fromLatin1(c.account));
            F(h, u"KodBanky"_s)->SetAsString(u"0800"_s);
            data::TCheckList list;
            received ? S().CheckPrijateFaktHWarnings(list, F(h, u"BaUcet"_s), true)
                     : S().CheckVydaneFaktHWarnings(list, F(h, u"BaUcet"_s), true);
            EXPECT_EQ(Lines(list), c.expected);
            h.Cancel();
        }
}

// Tries the item rules on one stored header of either kind. A change gets the header as well as
// the item, because many rules compare the two, and errors and warnings are expected in separate
// lists.
TEST_P(InvoiceChecks, ItemErrorsAndTheQuantityWarning)
{
    struct Case {
        const char* name;
        bool received;
        std::function<void(TFTable& h, TFTable& p)> change;
        QStringList errors, warnings;
    };
    const Case cases[] = {
        {"clean received", true, nullptr, {}, {}},
        {"clean issued", false, nullptr, {}, {}},
        {"unknown VAT type",
         true,
         [](TFTable&, TFTable& p) { p.FieldByName(u"TypDPH"_s)->SetAsString(u"XX"_s); },
         {u"TypDPH|Zadaný typ DPH neexistuje v seznamu typů DPH. Změňte typ DPH"_s},
         {}},
        {"positive quantity of a credit note",
         false,
         [](TFTable& h, TFTable& p) {
             // Only the document type turns the positive 2 into an error; on an ordinary invoice
             // the quantity would be in order.
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"D"_s);
             p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(2);
         },
         {u"Mnozstvi|Kladné množství u položky dobropisu. U typu dokladu D (dobropis) zadejte záporně množství."_s},
         {}},
        {"stock item not in the price list",
         false,
         [](TFTable&, TFTable& p) {
             // The price list has A1 in warehouse 00001. The pair with 00002 does not exist, so
             // the lookup has to go by both fields and not by the item code alone.
             p.FieldByName(u"Sklad"_s)->SetAsString(u"00002"_s);
             p.FieldByName(u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
         },
         {u"PolozkaSkladu|Položka není v ceníku nebo neexistuje sklad . Opravte položku, sklad nebo zadejte položku do "
          u"ceníku."_s},
         {}},
        {"rate outside the header",
         true,
         [](TFTable&, TFTable& p) { p.FieldByName(u"SazbaDPH"_s)->SetAsFloat(5); },
         {u"SazbaDPH|Sazba DPH není v hlavičce dokladu. Sazba DPH může být pouze 19,  9,  0 "_s},
         {}},
        {"unknown kind issued",
         false,
         [](TFTable&, TFTable& p) { p.FieldByName(u"Druh"_s)->SetAsString(u"ZZ"_s); },
         {u"Druh|Zadaný druh neexistuje v seznamu druhů účtování. Změňte druh účtování."_s},
         {}},
        {"automatic posting, account missing from the chart",
         true,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"ZpusobUctovani"_s)->SetAsString(u"A"_s);
             // 999 is not in the chart and so can't be an account without analytics either, which
             // is why it is reported twice. 311100 on the other side passes.
             p.FieldByName(u"UcetMD"_s)->SetAsString(u"999"_s);
             p.FieldByName(u"UcetDal"_s)->SetAsString(u"311100"_s);
         },
         {u"UcetMD|Zadaný účet neexistuje v účetním rozvrhu. Změňte účet."_s,
          u"UcetMD|Použitý syntetický účet 999 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - F5), "
          u"zkontrolujte v seznamu druhů účtování."_s},
         {}},
        {"quantity 0 at price 0",
         true,
         [](TFTable&, TFTable& p) {
             // An item without a quantity and without a price is let through, for example a line
             // of text. The next case shows that the same zero at a price of 10 warns.
             p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0);
             p.FieldByName(u"JednCena"_s)->SetAsFloat(0);
         },
         {},
         {}},
        {"quantity 0 at price 10",
         false,
         [](TFTable&, TFTable& p) { p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0); },
         {},
         {u"Mnozstvi|Zadané množství je menší nebo rovné nule. Zkontrolujte, zda má mít položka nulové nebo záporné "
          u"množství."_s}},
        {"quantity 0 on a credit note",
         true,
         [](TFTable& h, TFTable& p) {
             // On a credit note a quantity of zero gives no warning, while a positive one is an
             // error.
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"D"_s);
             p.FieldByName(u"Mnozstvi"_s)->SetAsFloat(0);
         },
         {},
         {}},
        {"summary document item not processed for VAT",
         true,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"SouhrnyDoklad"_s)->SetAsBoolean(true);
             // The item gets the header's date, so the missing processing flag is the only rule
             // broken; without the date another line would come.
             p.FieldByName(u"DatumDPH"_s)->SetValue(h.FieldByName(u"DatumDPH"_s)->Value());
             p.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(false);
         },
         {u"ZpracovatDPH|Položka souhrnného dokladu musí mít nastaven příznak zpracovat DPH"_s},
         {}},
        {"received rate and VAT type without the header's VAT date",
         true,
         [](TFTable& h, TFTable& p) {
             // Without the header's VAT date the supply is not taxed, so both the item's rate of
             // 19 and its VAT type are wrong. The issued twin below reports the VAT type alone.
             h.FieldByName(u"DatumDPH"_s)->Clear();
             p.FieldByName(u"TypDPH"_s)->SetAsString(u"PD"_s);
         },
         {u"SazbaDPH|U nezdanitelných plnění nesmí být vyplněna zkratka DPH. Zrušte zkratku DPH"_s,
          u"TypDPH|Zadaný typ DPH u položky, která neobsahuje DPH. Zrušte typ DPH"_s},
         {}},
        {"issued VAT type without the header's VAT date",
         false,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"DatumDPH"_s)->Clear();
             p.FieldByName(u"TypDPH"_s)->SetAsString(u"UD"_s);
         },
         {u"TypDPH|Zadaný typ DPH u položky, která neobsahuje DPH. Zrušte typ DPH"_s},
         {}},
        {"advance item on an advance invoice",
         true,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"TypDokladu"_s)->SetAsString(u"Z"_s);
             // An advance invoice asks for an advance, so one of its items can't at the same time
             // deduct one.
             p.FieldByName(u"Zaloha"_s)->SetAsBoolean(true);
         },
         {u"Zaloha|U zálohové faktury nesmí být zadána položka zálohy. Zrušte zatržení pole záloha"_s},
         {}},
        {"received EU item on a domestic invoice",
         true,
         [](TFTable&, TFTable& p) { p.FieldByName(u"TypDPH"_s)->SetAsString(u"UEU"_s); },
         {u"TypDPH|Typ DPH musí být také z EU jako typ DPH v hlavičce dokladu"_s},
         {}},
        {"issued EU item on a domestic invoice",
         false,
         [](TFTable&, TFTable& p) { p.FieldByName(u"TypDPH"_s)->SetAsString(u"UEU"_s); },
         {u"TypDPH|Typ DPH musí být také do EU jako typ DPH v hlavičce dokladu"_s},
         {}},
        {"summary document item without a VAT date",
         true,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"SouhrnyDoklad"_s)->SetAsBoolean(true);
             p.FieldByName(u"DatumDPH"_s)->Clear();
             p.FieldByName(u"ZpracovatDPH"_s)->SetAsBoolean(true);
         },
         {u"DatumDPH|U souhrnného dokladu musí být vyplněno datum DPH"_s},
         {}},
        {"issued rate on an invoice to an EU VAT payer",
         false,
         [](TFTable& h, TFTable& p) {
             h.FieldByName(u"TypDPH"_s)->SetAsString(u"UEU"_s);
             h.FieldByName(u"FirmaDIC"_s)->SetAsString(u"SK2020123456"_s);
             // The item has the same EU type as the header, which satisfies the rule that both
             // agree. What remains is the rate of 19, which must be 0 or empty for a payer in the
             // EU.
             p.FieldByName(u"TypDPH"_s)->SetAsString(u"UEU"_s);
         },
         {u"SazbaDPH|Sazba daně na dokladu do EU pro plátce daně musí být 0 nebo nezadána"_s},
         {}},
        {"rate without a VAT type",
         true,
         [](TFTable&, TFTable& p) { p.FieldByName(u"TypDPH"_s)->Clear(); },
         {u"TypDPH|Není zadaný typ DPH u položky. Zadejte typ DPH"_s},
         {}},
    };
    // Both headers are stored beforehand and stay in browse state, so that an item's insert is
    // what opens the header for editing.
    for (const bool received : {true, false}) {
        CleanHeader(received);
        Header(received).Post();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFTable& h = Header(c.received);
        TFTable& p = Items(c.received);
        p.Insert();
        // Inserting an item puts its header into edit, since the totals of the header depend on
        // the items. The changes of the header in the cases rely on it: they set its fields
        // without calling Edit.
        ASSERT_EQ(h.State(), dataset::TDataSetState::dsEdit);
        // Text, rate and price are what a clean item needs; a case breaks one thing on top of
        // them.
        F(p, u"Text"_s)->SetAsString(u"Zboží"_s);
        F(p, u"SazbaDPH"_s)->SetAsFloat(19);
        F(p, u"JednCena"_s)->SetAsFloat(10);
        if (c.change)
            c.change(h, p);
        data::TCheckList errors, warnings, hints;
        c.received ? S().CheckPrijateFaktP(errors, warnings, hints, nullptr)
                   : S().CheckVydaneFaktP(errors, warnings, hints, nullptr);
        EXPECT_EQ(Lines(errors), c.errors);
        EXPECT_EQ(Lines(warnings), c.warnings);
        // The item's cancel takes back the header's edit that it began.
        p.Cancel();
        EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    }
}

// Company VAT period 1.4.–30.6.2008: nothing that moves the base or VAT of
// an invoice dated before it changes; other item data do.
TEST_P(InvoiceChecks, ClosedVatPeriodRefusesEveryChangeOfBaseOrVat)
{
    // The header below is dated 15.3.2008, two weeks before the first day of the open period, so
    // its base and VAT are closed.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 6, 30)});
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        const QString rada = received ? u"FP"_s : u"FV"_s;
        // Stored while its VAT period was open.
        Insert(received ? u"SPFH.DB"_s : u"SVFH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Mena"_s, u"DatumDPH"_s, u"KdyVyhotUD"_s,
                u"KdyUskutUP"_s, u"TypDokladu"_s, u"TypDPH"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"PocetPolozek"_s,
                u"ZpusobUctovani"_s, u"Druh"_s, u"SmerPlatby"_s, u"TypPlneni"_s, u"VarSym"_s, u"CenySDPH"_s},
               {rada, u"0001"_s, rada + u"0001"_s, u"CZK"_s, QDate(2008, 3, 15), QDate(2008, 3, 15), QDate(2008, 3, 15),
                u"F"_s, received ? u"PD"_s : u"UD"_s, 19.0, 9.0, 1, u"N"_s, received ? u"PFQ"_s : u"VFQ"_s,
                received ? u"V"_s : u"P"_s, u"T"_s, u"1"_s, false});
        // The receivable or payable is inserted beside the header, because the header is stored
        // again at the end of the test and a header without that row is refused.
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s},
               {rada, u"0001"_s, received ? u"PF"_s : u"VF"_s});
        TFTable& h = Header(received);
        // The rows went straight into the database, past the checks that would have refused them
        // now, so the dataset has to be read again to find them.
        h.Refresh();
        ASSERT_TRUE(h.Locate(u"DokladS"_s, rada + u"0001"_s));
        const QString itemTable = received ? u"SPFP.DB"_s : u"SVFP.DB"_s;
        // One piece at 100 with 19 of VAT, figures that agree with each other, so a refusal can
        // come only from the change made.
        Insert(
            itemTable,
            {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"JednCena"_s,
             u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s, u"TypDPH"_s, u"Zaloha"_s},
            {rada, u"0001"_s, 1, u"Zboží"_s, 1.0, 1.0, 100.0, 19.0, 100.0, 19.0, received ? u"PD"_s : u"UD"_s, false});
        TFTable& p = Items(received);
        p.Refresh();
        ASSERT_FALSE(p.IsEmpty());
        const QString refusal = u"Nelze měnit údaje v uzavřeném období DPH."_s;
        // Four ways to move the base or the VAT; the discount acts through the price and the rate
        // through the tax.
        const struct {
            const char* name;
            std::function<void()> change;
        } refused[] = {
            {"quantity", [&] { F(p, u"Mnozstvi"_s)->SetAsFloat(2); }},
            {"price", [&] { F(p, u"JednCena"_s)->SetAsFloat(120); }},
            {"rate", [&] { F(p, u"SazbaDPH"_s)->SetAsFloat(9); }},
            {"discount", [&] { F(p, u"ProcSlevy"_s)->SetAsFloat(10); }},
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            m_discrepancies.lines.clear();
            p.Edit();
            c.change();
            // The field takes the new value and only the store refuses it, so the record stays in
            // edit and has to be cancelled.
            EXPECT_THROW(p.Post(), dataset::EAbort);
            ASSERT_EQ(m_discrepancies.lines.size(), 1);
            // Only the beginning of the message is compared, which leaves room for details after
            // it.
            EXPECT_TRUE(m_discrepancies.lines.at(0).startsWith(refusal)) << m_discrepancies.lines.at(0).toStdString();
            p.Cancel();
            // The database still has the quantity 1 and the price 100 after the cancel, so nothing
            // of the refused change got through.
            EXPECT_DOUBLE_EQ(Value(itemTable, u"Mnozstvi"_s, key, {rada, u"0001"_s}).toDouble(), 1);
            EXPECT_DOUBLE_EQ(Value(itemTable, u"JednCena"_s, key, {rada, u"0001"_s}).toDouble(), 100);
        }
        // A new item and a delete move the base too.
        m_discrepancies.lines.clear();
        p.Insert();
        F(p, u"Text"_s)->SetAsString(u"Nové"_s);
        EXPECT_THROW(p.Post(), dataset::EAbort);
        p.Cancel();
        // Back to the stored item after the cancelled insert, so that the delete is tried on a row
        // that exists.
        p.First();
        EXPECT_THROW(p.Delete(), dataset::EAbort);
        // One list for the refused insert and one for the refused delete.
        EXPECT_EQ(m_discrepancies.lines.size(), 2);
        // The text alone is stored.
        p.Edit();
        F(p, u"Text"_s)->SetAsString(u"Jiný text"_s);
        p.Post();
        EXPECT_EQ(Value(itemTable, u"Text"_s, key, {rada, u"0001"_s}).toString(), u"Jiný text"_s);
        // Inside the period the quantity changes.
        h.Edit();
        // Moves the invoice itself into the open period, 15.5. lying between 1.4. and 30.6. The
        // item that was refused a moment ago can now change to 2, so the date of the document
        // decides and not the age of the item.
        F(h, u"DatumDPH"_s)->SetValue(QDate(2008, 5, 15));
        h.Post();
        p.Edit();
        F(p, u"Mnozstvi"_s)->SetAsFloat(2);
        p.Post();
        EXPECT_DOUBLE_EQ(Value(itemTable, u"Mnozstvi"_s, key, {rada, u"0001"_s}).toDouble(), 2);
    }
}

// Follows a new item through insert and cancel: what it takes over from the header and the
// warehouses, and in which state it leaves the header. The header's edit ends with the item only
// if the item began it.
TEST_P(InvoiceChecks, NewItemDefaultsAndItsCancelKeepTheHeadersOwnEdits)
{
    CleanHeader(false);
    TFTable& h = Header(false);
    F(h, u"TypDokladu"_s)->SetAsString(u"P"_s);
    // A proforma must not be processed for VAT, so the flag goes off with the type; otherwise the
    // header's store would be refused.
    F(h, u"ZpracovatDPH"_s)->SetAsBoolean(false);
    h.Post();
    TFTable& p = Items(false);
    // Two warehouses: none is taken.
    p.Insert();
    EXPECT_TRUE(F(p, u"Sklad"_s)->AsString().isEmpty());
    EXPECT_TRUE(F(p, u"ZalohaProforma"_s)->AsBoolean());
    // The kind comes from the header, VFQ, and the item type is its last letter.
    EXPECT_EQ(F(p, u"Druh"_s)->AsString(), u"VFQ"_s);
    EXPECT_EQ(F(p, u"TypPolozky"_s)->AsString(), u"Q"_s);
    p.Cancel();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    // The user's own header edit stays when the new item is cancelled.
    h.Edit();
    // An edit of the user's own, begun before the item. The item's cancel finds the header already
    // in edit and must leave both the state and the typed symbol alone.
    F(h, u"VarSym"_s)->SetAsString(u"777"_s);
    p.Insert();
    p.Cancel();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(F(h, u"VarSym"_s)->AsString(), u"777"_s);
    h.Post();
    // One warehouse: it is the item's.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    p.Insert();
    // With only one warehouse left there is nothing to choose between, so the new item gets it at
    // once.
    EXPECT_EQ(F(p, u"Sklad"_s)->AsString(), u"00001"_s);
    p.Cancel();
}

// An issued stock item asks the stock for the quantity it takes: beyond
// what is on hand it is refused and the quantity becomes 0.
TEST_P(InvoiceChecks, IssuedQuantityBeyondTheStockBecomesZero)
{
    CleanHeader(false);
    Header(false).Post();
    TFTable& p = Items(false);
    p.Insert();
    F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
    F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    // Choosing a stock item turns the write-off on, and with it the question whether the stock
    // suffices.
    EXPECT_TRUE(F(p, u"Odepsat"_s)->AsBoolean());
    // 8 is covered by the stock and 12 is not, so the limit lies between them. The refusal does
    // not throw: the user gets a message and the field drops to 0.
    F(p, u"Mnozstvi"_s)->SetAsFloat(8);
    EXPECT_DOUBLE_EQ(F(p, u"Mnozstvi"_s)->AsFloat(), 8);
    m_boxes.shown.clear();
    F(p, u"Mnozstvi"_s)->SetAsFloat(12);
    EXPECT_DOUBLE_EQ(F(p, u"Mnozstvi"_s)->AsFloat(), 0);
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_TRUE(m_boxes.shown.at(0).startsWith(u"Na skladě není požadované množství"_s));
    // A unit of 12 pieces takes 12 base units per line unit.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Jednotka1"_s, u"MnozstviJ1"_s},
                                          {u"bal"_s, 12.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    // One piece is accepted; only the change of unit makes it 12 pieces, the same amount that was
    // refused above. The quantity therefore has to be asked again when the unit changes.
    F(p, u"Mnozstvi"_s)->SetAsFloat(1);
    F(p, u"Jednotka"_s)->SetAsString(u"bal"_s);
    EXPECT_DOUBLE_EQ(F(p, u"Mnozstvi"_s)->AsFloat(), 0);
    p.Cancel();
}

// An issued stock item of an open invoice of type F blocks its quantity: the
// reservation row and the price list's blocked quantity follow the item's
// store, its write-off flag and its delete, and the invoice's designation;
// they belong to the item's unit, so an item whose header cannot be stored
// leaves them as they were. A proforma touches no reservation.
TEST_P(InvoiceChecks, IssuedStockItemKeepsItsReservationInItsUnit)
{
    // The price list is found by warehouse and item, the reservation by series, number and agenda
    // VF of the invoice.
    const QStringList itemKey = {u"Sklad"_s, u"PolozkaSkladu"_s};
    const QVariantList a1 = {u"00001"_s, u"A1"_s};
    const QStringList rowKey = {u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s};
    // Read from the database each time it is called, so it shows what was stored and not what a
    // dataset remembers.
    const auto blokace = [&] { return Value(u"SCENIK.DB"_s, u"Blokace"_s, itemKey, a1).toDouble(); };
    const auto reserved = [&](const QString& cislo) {
        return Value(u"SREZERV.DB"_s, u"AditMnozstvi"_s, rowKey, {u"FV"_s, cislo, u"VF"_s});
    };
    // Counts rows, because a missing reservation and one with an empty quantity would look alike
    // when only the value is read.
    const auto rows = [&](const QString& table, const QStringList& fields, const QVariantList& values) {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s)
            .ident(m_shared->requireTable(table))
            .where(db::SqlBuilder::equals(fields, values));
        return m_shared->scalar(q).toInt();
    };
    const auto reservations = [&](const QString& cislo) {
        return rows(u"SREZERV.DB"_s, rowKey, {u"FV"_s, cislo, u"VF"_s});
    };
    // The checks add to this value instead of expecting a fixed number, so they hold for whatever
    // the test data have blocked already.
    const double before = blokace();
    // The series of ordinary invoices, so that a renamed invoice stays one.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                          db::SqlBuilder::equals({u"Rada"_s}, {u"FV"_s})));
    m_ledger->taDoklRady.Refresh();
    CleanHeader(false);
    TFTable& h = Header(false);
    h.Post();
    TFTable& p = Items(false);
    p.Insert();
    F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
    F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    ASSERT_TRUE(F(p, u"Odepsat"_s)->AsBoolean());
    F(p, u"Mnozstvi"_s)->SetAsFloat(3);
    p.Post();
    // The reservation is tied to the item by this key, which the item has got by the time it is
    // stored.
    const int klicSklad = F(p, u"KlicSklad"_s)->AsInteger();
    EXPECT_DOUBLE_EQ(reserved(u"0001"_s).toDouble(), 3);
    EXPECT_EQ(Value(u"SREZERV.DB"_s, u"KlicPol"_s, rowKey, {u"FV"_s, u"0001"_s, u"VF"_s}).toInt(), klicSklad);
    EXPECT_DOUBLE_EQ(blokace(), before + 3);
    p.Edit();
    m_boxes.shown.clear();
    // From 3 to 5. The blocked quantity must end at the old value plus 5 and not plus 8, so the
    // earlier 3 has to be given back first.
    F(p, u"Mnozstvi"_s)->SetAsFloat(5);
    p.Post();
    // What the item blocked already counts as available to it.
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(reserved(u"0001"_s).toDouble(), 5);
    EXPECT_DOUBLE_EQ(blokace(), before + 5);

    // The header cannot be stored (its receivable is gone): the item, its
    // reservation and the blocked quantity stay as they were.
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    // Read before the row is removed; the check further down that it was not empty proves that the
    // removal took away something real.
    const QStringList cpz = Row(u"CPZ.DB"_s, key, {u"FV"_s, u"0001"_s});
    m_shared->exec(
        db::SqlBuilder::remove(m_shared->requireTable(u"CPZ.DB"_s), db::SqlBuilder::equals(key, {u"FV"_s, u"0001"_s})));
    p.Edit();
    F(p, u"Mnozstvi"_s)->SetAsFloat(7);
    // A different exception from the EAbort of the record checks: the store was tried and turned
    // down. The item stays in edit with its 7, and the user can cancel or try again.
    EXPECT_THROW(p.Post(), dataset::ERefused);
    EXPECT_EQ(p.State(), dataset::TDataSetState::dsEdit);
    p.Cancel();
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"Mnozstvi"_s, key, {u"FV"_s, u"0001"_s}).toDouble(), 5);
    // Reservation and price list are written in the same unit as the item and the header, so a
    // header that fails takes them back as well. Otherwise 7 would be blocked for an item that
    // still says 5.
    EXPECT_DOUBLE_EQ(reserved(u"0001"_s).toDouble(), 5);
    EXPECT_DOUBLE_EQ(blokace(), before + 5);
    // Puts the receivable back, or the following stores would be refused for the same reason.
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"Agenda"_s, u"DokladS"_s},
           {u"FV"_s, u"0001"_s, u"VF"_s, u"FV0001"_s});
    ASSERT_FALSE(cpz.isEmpty());

    // Not written off: the reservation goes; written off again: it comes back.
    p.Edit();
    // The flag alone decides: the quantity stays 5 in both steps, the row is deleted without the
    // write-off and made anew with it.
    F(p, u"Odepsat"_s)->SetAsBoolean(false);
    p.Post();
    EXPECT_EQ(reservations(u"0001"_s), 0);
    EXPECT_DOUBLE_EQ(blokace(), before);
    p.Edit();
    F(p, u"Odepsat"_s)->SetAsBoolean(true);
    p.Post();
    EXPECT_DOUBLE_EQ(reserved(u"0001"_s).toDouble(), 5);

    // The invoice renamed: its reservation follows the designation and the
    // new issue date.
    h.Edit();
    F(h, u"DokladS"_s)->SetAsString(u"FV0005"_s);
    F(h, u"KdyVyhotUD"_s)->SetValue(QDate(2008, 3, 5));
    h.Post();
    // The designation FV0005 is split into the series FV and the number 0005, and the number is
    // the part that changes the key of the reservation.
    ASSERT_EQ(F(h, u"DoklSCislo"_s)->AsString(), u"0005"_s);
    EXPECT_DOUBLE_EQ(reserved(u"0005"_s).toDouble(), 5);
    EXPECT_EQ(Value(u"SREZERV.DB"_s, u"DatumRezervace"_s, rowKey, {u"FV"_s, u"0005"_s, u"VF"_s}).toDate(),
              QDate(2008, 3, 5));
    // The old key must have no row left, or the same pieces would be reserved twice; the blocked
    // quantity is unchanged for the same reason.
    EXPECT_EQ(reservations(u"0001"_s), 0);
    EXPECT_DOUBLE_EQ(blokace(), before + 5);

    // The item deleted: its reservation and blocked quantity go with it.
    p.Refresh();
    ASSERT_FALSE(p.IsEmpty());
    p.Delete();
    EXPECT_EQ(reservations(u"0005"_s), 0);
    EXPECT_DOUBLE_EQ(blokace(), before);

    // A proforma blocks nothing.
    CleanHeader(false);
    F(h, u"DokladS"_s)->SetAsString(u"FV0006"_s);
    F(h, u"TypDokladu"_s)->SetAsString(u"P"_s);
    F(h, u"ZpracovatDPH"_s)->SetAsBoolean(false);
    h.Post();
    p.Insert();
    F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
    F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    // The write-off is set by hand, so that the missing reservation can be put down to the
    // document type and not to the flag.
    F(p, u"Odepsat"_s)->SetAsBoolean(true);
    p.Post();
    // The item itself is stored; only the reservation is left out.
    EXPECT_EQ(rows(u"SVFP.DB"_s, key, {u"FV"_s, u"0006"_s}), 1);
    EXPECT_EQ(reservations(u"0006"_s), 0);
    EXPECT_DOUBLE_EQ(blokace(), before);
}

// The advance flag of a received item: set, the item is not spread into the
// stock price; cleared, the item's own rule decides again (written off: no;
// not a stock item: yes; a stock item: unless its price list forbids it),
// and the kind comes back from the warehouse parameters.
TEST_P(InvoiceChecks, ReceivedAdvanceFlagSetsTheSpreading)
{
    struct Case {
        const char* name;
        // Empty means a line without a stock item; then the warehouse is not set either.
        const char* polozka;
        bool zakazRozpoctu;
        bool rozpustit;  // after the flag is cleared
    };
    // A1 is written off as soon as it is chosen and L3 is not, so between them the rows reach the
    // branches of the rule: no stock item, written off, allowed and forbidden by the price list.
    const Case cases[] = {
        {"not a stock item", "", false, true},
        {"written off", "A1", false, false},
        {"stock item not written off", "L3", false, true},
        {"stock item whose spreading is forbidden", "L3", true, false},
    };
    CleanHeader(true);
    Header(true).Post();
    TFTable& p = Items(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for every row, so the forbidden spreading of one case can't leak into another
        // and the rows may change places.
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ZakazRozpoctu"_s},
                                              {c.zakazRozpoctu},
                                              db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"L3"_s})));
        p.Insert();
        // A new item starts with the spreading on, which makes the change to off below visible.
        EXPECT_TRUE(F(p, u"Rozpustit"_s)->AsBoolean());
        if (*c.polozka) {
            F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
            F(p, u"PolozkaSkladu"_s)->SetAsString(QString::fromLatin1(c.polozka));
        }
        F(p, u"Zaloha"_s)->SetAsBoolean(true);
        EXPECT_FALSE(F(p, u"Rozpustit"_s)->AsBoolean());
        // A kind that the user has picked for the advance. Clearing the flag has to replace it
        // with PF and the letter of the item's type; leaving it would book ordinary goods as an
        // advance.
        F(p, u"Druh"_s)->SetAsString(u"PFZ"_s);
        F(p, u"Zaloha"_s)->SetAsBoolean(false);
        EXPECT_EQ(F(p, u"Rozpustit"_s)->AsBoolean(), c.rozpustit);
        EXPECT_EQ(F(p, u"Druh"_s)->AsString(), u"PF"_s + F(p, u"TypPolozky"_s)->AsString());
        // Set again, it clears the spreading once more.
        F(p, u"Zaloha"_s)->SetAsBoolean(true);
        EXPECT_FALSE(F(p, u"Rozpustit"_s)->AsBoolean());
        p.Cancel();
    }
}

// Items of a closed invoice are deleted: a received one with the notice that
// the stock document must follow, an issued one with the notice only when it
// was written off; the totals follow in the delete's unit.
TEST_P(InvoiceChecks, ItemsOfAClosedInvoiceAreDeletedWithTheirNotice)
{
    const QString notice =
        u"K tomuto dokladu již existuje příslušný skladový doklad.\nKaždou změnu musíte provést "
        u"také ve skladovém dokladu ."_s;
    struct Case {
        const char* name;
        bool received;
        bool odepsat;
        // A received item gives the notice without having been written off, an issued one needs
        // the write-off for it.
        bool noticed;
    };
    const Case cases[] = {
        {"received", true, false, true},
        {"issued, not written off", false, false, false},
        {"issued, written off", false, true, true},
    };
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    for (const QString& rada : {u"FP"_s, u"FV"_s})
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {rada})));
    m_ledger->taDoklRady.Refresh();
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rada = c.received ? u"FP"_s : u"FV"_s;
        // The cases store their invoices, so they need different numbers: 0001, 0002, 0003. The
        // fixed three zeros allow for nine cases.
        const QString cislo = u"000"_s + QString::number(number++);
        CleanHeader(c.received);
        TFTable& h = Header(c.received);
        F(h, u"DokladS"_s)->SetAsString(rada + cislo);
        h.Post();
        TFTable& p = Items(c.received);
        // Two different prices, so that after the delete the row and the totals show which item is
        // gone: 100 must remain and not 50.
        for (const double price : {100.0, 50.0}) {
            p.Insert();
            F(p, u"Text"_s)->SetAsString(u"Zboží"_s);
            F(p, u"SazbaDPH"_s)->SetAsFloat(19);
            F(p, u"JednCena"_s)->SetAsFloat(price);
            F(p, u"Odepsat"_s)->SetAsBoolean(c.odepsat);
            p.Post();
        }
        h.Edit();
        // Ended only after the items were stored, since the test is about deleting from an invoice
        // that is already closed.
        F(h, u"Ukonceno"_s)->SetAsBoolean(true);
        h.Post();
        ASSERT_TRUE(p.Locate(u"JednCena"_s, 50.0));
        m_boxes.shown.clear();
        p.Delete();
        // Looks for the notice among the texts instead of comparing the whole list, so another
        // message at the delete does no harm.
        EXPECT_EQ(m_boxes.shown.contains(notice), c.noticed) << m_boxes.shown.join(u'\n').toStdString();
        const QString itemTable = c.received ? u"SPFP.DB"_s : u"SVFP.DB"_s;
        EXPECT_EQ(Value(itemTable, u"JednCena"_s, key, {rada, cislo}).toDouble(), 100.0);
        const QString headerTable = c.received ? u"SPFH.DB"_s : u"SVFH.DB"_s;
        // The header's count and total and the total in the receivables are read from the
        // database. They follow the delete at once, without a store of the header by the test.
        EXPECT_EQ(Value(headerTable, u"PocetPolozek"_s, key, {rada, cislo}).toInt(), 1);
        // The prices are with VAT: the remaining item's 100 is the total.
        EXPECT_DOUBLE_EQ(Value(headerTable, u"CelkemVlastni"_s, key, {rada, cislo}).toDouble(), 100.0);
        EXPECT_DOUBLE_EQ(Value(u"CPZ.DB"_s, u"CelkemVlastni"_s, key, {rada, cislo}).toDouble(), 100.0);
    }
}

// A changed item of an ended invoice that wrote its items off stock tells
// that the stock stays as it is; with the item checks off it tells nothing.
TEST_P(InvoiceChecks, ItemOfAnEndedInvoiceTellsTheStockStaysAsItIs)
{
    struct Case {
        const char* name;
        // Chooses the table and the switch: PFPChecksOn for received and VFPChecksOn for issued
        // items.
        bool received;
        bool checksOn;
        const char* told;  // null: nothing
    };
    const Case cases[] = {
        {"received", true, true, "Doklad je ukončený. Změna položky nebude mít vliv na stav skladu."},
        {"issued", false, true, "Doklad je ukončený. Změna položky nebude mít vliv na stav skladu."},
        {"received, checks off", true, false, nullptr},
    };
    for (const QString& rada : {u"FP"_s, u"FV"_s})
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                              db::SqlBuilder::equals({u"Rada"_s}, {rada})));
    m_ledger->taDoklRady.Refresh();
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rada = c.received ? u"FP"_s : u"FV"_s;
        CleanHeader(c.received);
        TFTable& h = Header(c.received);
        F(h, u"DokladS"_s)->SetAsString(rada + u"000"_s + QString::number(number++));
        h.Post();
        TFTable& p = Items(c.received);
        p.Insert();
        F(p, u"Text"_s)->SetAsString(u"Zboží"_s);
        F(p, u"SazbaDPH"_s)->SetAsFloat(19);
        F(p, u"JednCena"_s)->SetAsFloat(100);
        // The write-off of the item is what gives the header an amount in CelkemOdepsat; without
        // it there would be no stock to speak of.
        F(p, u"Odepsat"_s)->SetAsBoolean(true);
        p.Post();
        h.Edit();
        F(h, u"Ukonceno"_s)->SetAsBoolean(true);
        h.Post();
        // Makes sure of the condition the message depends on, so that a silent store in the last
        // row is due to the switch and not to missing data.
        ASSERT_NE(F(h, u"CelkemOdepsat"_s)->AsFloat(), 0.0);
        bool& checks = c.received ? S().InvoiceCheckSwitches.PFPChecksOn : S().InvoiceCheckSwitches.VFPChecksOn;
        // The switch goes off only in one row but has to stay off until the end of the pass. The
        // optional allows that: it is filled on demand, and its destruction turns the checks on
        // again for the next row.
        std::optional<invoicing::TdmS::TCheckSwitchOff> off;
        if (!c.checksOn)
            off.emplace(checks);
        p.Edit();
        // Only the text changes, so the message comes for a change that could not touch the stock
        // anyway.
        F(p, u"Text"_s)->SetAsString(u"Jiné zboží"_s);
        m_boxes.shown.clear();
        p.Post();
        EXPECT_EQ(m_boxes.shown, c.told ? QStringList{QString::fromUtf8(c.told)} : QStringList())
            << m_boxes.shown.join(u'\n').toStdString();
    }
}

// The value an item field is offered: the stock item's rate while the
// invoice has a VAT date (the purchase rate received, the sale rate issued),
// the VAT of the typed base, and on issued items one piece and the discount
// of a numeric price type.
TEST_P(InvoiceChecks, SuggestedValuesOfItemFields)
{
    // The purchase and the sale rate are made different, 9 and 19, so that a mix-up of the two
    // directions shows.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ESazbaDPHn"_s, u"ESazbaDPHp"_s},
                                          {9.0, 19.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    for (const bool received : {true, false}) {
        SCOPED_TRACE(received ? "received" : "issued");
        CleanHeader(received);
        TFTable& h = Header(received);
        h.Post();
        TFTable& p = Items(received);
        // Asks for the suggestion without writing it, so that the test alone decides what the item
        // holds.
        const auto offered = [&](const char* name) {
            TField* f = F(p, QString::fromLatin1(name));
            return received ? S().PrijateFaktPDefaultValue(f) : S().VydaneFaktPDefaultValue(f);
        };
        p.Insert();
        F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
        F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        EXPECT_DOUBLE_EQ(offered("SazbaDPH").toDouble(), received ? 9.0 : 19.0);
        F(p, u"SazbaDPH"_s)->SetAsFloat(9);
        // The base is typed in and the VAT suggested from it at the item's own rate: 1000 * 9 % =
        // 90. Without a base there is nothing to compute from and the answer is an invalid value,
        // not zero.
        F(p, u"ZakladDPH"_s)->SetAsFloat(1000);
        EXPECT_DOUBLE_EQ(offered("CelkemDPH").toDouble(), 90.0);
        F(p, u"ZakladDPH"_s)->Clear();
        EXPECT_FALSE(offered("CelkemDPH").isValid());
        // A field without a rule of its own is offered the value it already has.
        EXPECT_EQ(offered("Text"), F(p, u"Text"_s)->Value());
        if (!received) {
            EXPECT_EQ(offered("Mnozstvi").toInt(), 1);
            F(h, u"TypCeny"_s)->Clear();
            EXPECT_FALSE(offered("ProcSlevy").isValid());
            // A price type that reads as a number is the discount itself. A level such as D2 is a
            // price and gives 0, and an empty type gives no suggestion at all.
            F(h, u"TypCeny"_s)->SetAsString(u"15"_s);
            EXPECT_DOUBLE_EQ(offered("ProcSlevy").toDouble(), 15.0);
            F(h, u"TypCeny"_s)->SetAsString(u"D2"_s);
            EXPECT_DOUBLE_EQ(offered("ProcSlevy").toDouble(), 0.0);
        }
        // Without a VAT date the rate offered is the one the item has.
        F(p, u"SazbaDPH"_s)->SetAsFloat(5);
        F(h, u"DatumDPH"_s)->Clear();
        EXPECT_EQ(offered("SazbaDPH"), F(p, u"SazbaDPH"_s)->Value());
        p.Cancel();
    }
}

// The kind of an item gives it the kind's account beside the header's, and
// its VAT type when the item carries a rate on an invoice with a VAT date.
TEST_P(InvoiceChecks, ItemKindGivesItsAccountAndVatType)
{
    const QStringList kind = {u"Druh"_s, u"TypDPH"_s, u"UcetMD"_s, u"UcetD"_s};
    // The two kinds fill only the side of the entry that belongs to the goods: debit for received,
    // credit for issued. The other side is left empty, and their VAT type differs from the PD and
    // UD of the items.
    Insert(u"LDRUHY.DB"_s, kind, {u"PK1"_s, u"UEU"_s, u"504100"_s, QVariant()});
    Insert(u"LDRUHY.DB"_s, kind, {u"VK1"_s, u"UEU"_s, QVariant(), u"604100"_s});
    // The kinds were inserted past the dataset that the items look them up in.
    m_ledger->taDruhy.Refresh();
    struct Case {
        bool received;
        bool withRate;
        const char *ucetMD, *ucetDal, *typDPH;
    };
    // The rows come in pairs with and without a rate. The accounts are the same in a pair, and
    // only the rate lets the kind's type replace the one the item had.
    const Case cases[] = {
        {true, true, "504100", "321000", "UEU"},
        {true, false, "504100", "321000", "PD"},
        {false, true, "311100", "604100", "UEU"},
        {false, false, "311100", "604100", "UD"},
    };
    for (const bool received : {true, false}) {
        CleanHeader(received);
        TFTable& h = Header(received);
        // The header holds the partner's side, payables on credit for received and receivables on
        // debit for issued, and the item has to take it over next to the account of its kind.
        F(h, received ? u"UcetDal"_s : u"UcetMD"_s)->SetAsString(received ? u"321000"_s : u"311100"_s);
        h.Post();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.received << c.withRate);
        TFTable& p = Items(c.received);
        p.Insert();
        if (c.withRate)
            F(p, u"SazbaDPH"_s)->SetAsFloat(19);
        else
            F(p, u"SazbaDPH"_s)->Clear();
        // Set after the rate and before the kind, so that a row without a rate shows the earlier
        // type surviving the change of kind.
        F(p, u"TypDPH"_s)->SetAsString(c.received ? u"PD"_s : u"UD"_s);
        F(p, u"Druh"_s)->SetAsString(c.received ? u"PK1"_s : u"VK1"_s);
        EXPECT_EQ(F(p, u"UcetMD"_s)->AsString(), QString::fromLatin1(c.ucetMD));
        EXPECT_EQ(F(p, u"UcetDal"_s)->AsString(), QString::fromLatin1(c.ucetDal));
        EXPECT_EQ(F(p, u"TypDPH"_s)->AsString(), QString::fromLatin1(c.typDPH));
        p.Cancel();
    }
}

// The header's price type selects which price of the stock item goes into the line. The type is
// set first and the item chosen after it, because choosing the item is what fills the price, the
// discount, the text, the kind and the rate.
TEST_P(InvoiceChecks, IssuedItemTakesThePriceOfThePartnersLevel)
{
    // Four values one apart, so a level taken from the neighbouring column fails.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"CenaD1"_s, u"CenaD2"_s, u"CenaD3"_s, u"CenaD4"_s},
        {91.0, 92.0, 93.0, 94.0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    // The price type is text typed by a user, so the number in it has the decimal sign of the
    // locale; a fixed comma or point would fail on a machine set otherwise.
    const QString twelveAndHalf = u"12"_s + QLocale().decimalPoint() + u"5"_s;
    // MC without a stored price is worked out from the sale price of 100: with 19 % added, 119,
    // where the price list is kept without VAT, and unchanged otherwise. A stored MC of 150 is
    // taken as it is. An unknown type such as X1 and an empty one fall back to 100.
    const struct {
        QString typCeny;
        bool cenyBezDPH;
        double mc, price, discount;
    } cases[] = {
        {u"D1"_s, false, 0, 91, 0},           {u"D2"_s, false, 0, 92, 0},  {u"D4"_s, false, 0, 94, 0},
        {u"MC"_s, true, 0, 119, 0},           {u"MC"_s, false, 0, 100, 0}, {u"MC"_s, true, 150, 150, 0},
        {twelveAndHalf, false, 0, 100, 12.5}, {u"X1"_s, false, 0, 100, 0}, {QString(), false, 0, 100, 0},
    };
    CleanHeader(false);
    Header(false).Post();
    TFTable& h = Header(false);
    TFTable& p = Items(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typCeny.toStdString());
        SetSklPar({u"CenyBezDPH"_s}, {c.cenyBezDPH});
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"MC"_s}, {c.mc},
                                              db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
        // The insert puts the header into edit, which lets the next line set the price type in the
        // header without an Edit of its own. The cancel at the end takes both back.
        p.Insert();
        F(h, u"TypCeny"_s)->SetAsString(c.typCeny);
        F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
        F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), c.price);
        EXPECT_DOUBLE_EQ(F(p, u"ProcSlevy"_s)->AsFloat(), c.discount);
        EXPECT_EQ(F(p, u"Text"_s)->AsString(), u"Šroub"_s);
        EXPECT_EQ(F(p, u"Druh"_s)->AsString(), u"VFZ"_s);
        EXPECT_DOUBLE_EQ(F(p, u"SazbaDPH"_s)->AsFloat(), 19);
        // The suggestion for the price must agree with what the choice of the item filled in.
        EXPECT_EQ(S().VydaneFaktPDefaultValue(F(p, u"JednCena"_s)).toDouble(), c.price);
        p.Cancel();
    }
}

// On an invoice in euros the partner's price level is converted into the
// invoice's currency at the header's rate (25 CZK for 1 EUR); the own
// currency's price is never taken as the foreign one.
TEST_P(InvoiceChecks, IssuedItemOnAForeignInvoiceConvertsThePriceOfTheLevel)
{
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"EUR"_s, u"Euro"_s, 25.0, 1.0});
    // The rate of the currency list and the header's rate are both 25 for 1, so the result is the
    // same wherever the rate is read from.
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    m_ledger->taMeny.Refresh();
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"CenaD2"_s, u"MC"_s}, {92.0, 0.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    SetSklPar({u"CenyBezDPH"_s}, {false});
    CleanHeader(false);
    TFTable& h = Header(false);
    TFTable& p = Items(false);
    F(h, u"Mena"_s)->SetAsString(u"EUR"_s);
    F(h, u"Kurz"_s)->SetAsFloat(25);
    F(h, u"KurzMn"_s)->SetAsFloat(1);
    h.Post();
    // 92 / 25 = 3.68 and 100 / 25 = 4. The stored MC is 0, so the types MC and empty both start
    // from the sale price of 100.
    const struct {
        const char* typCeny;
        double own, foreign;
    } cases[] = {{"D2", 92, 3.68}, {"MC", 100, 4}, {"", 100, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typCeny);
        p.Insert();
        F(h, u"TypCeny"_s)->SetAsString(QString::fromLatin1(c.typCeny));
        F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
        F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
        EXPECT_DOUBLE_EQ(F(p, u"JednCenaC"_s)->AsFloat(), c.foreign);
        // The own price is rounded before the comparison, since it may have been reached through
        // the foreign one, 3.68 * 25, and carry a binary remainder.
        EXPECT_DOUBLE_EQ(RoundEx(-2, F(p, u"JednCena"_s)->AsFloat()), c.own);
        p.Cancel();
    }
}

// Two things a user does with a stock item on a received line: changing its unit, which recounts
// the price by the factor, and finding it by bar code, which has to respect the line's warehouse.
TEST_P(InvoiceChecks, UnitsRecountThePriceAndABarCodeOfAnotherWarehouseClearsTheItem)
{
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                                          {u"Jednotka"_s, u"Jednotka1"_s, u"MnozstviJ1"_s, u"Jednotka2"_s,
                                           u"MnozstviJ2"_s, u"NakupniCena"_s, u"CarovyKod"_s},
                                          {u"ks"_s, u"bal"_s, 12.0, u"pul"_s, 0.5, 80.0, u"859"_s},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    CleanHeader(true);
    Header(true).Post();
    TFTable& p = Items(true);
    p.Insert();
    F(p, u"Sklad"_s)->SetAsString(u"00001"_s);
    // A new stock item on a line of factor 6 starts from its own price.
    F(p, u"ZaklJednVJedn"_s)->SetAsFloat(6);
    F(p, u"PolozkaSkladu"_s)->SetAsString(u"A1"_s);
    EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), 80);
    EXPECT_DOUBLE_EQ(F(p, u"ZaklJednVJedn"_s)->AsFloat(), 1);
    // The unit price is the purchase price times the factor: 80 * 12 = 960 and 80 * 0.5 = 40. The
    // steps go there and back, and bal comes twice, so an error that adds up with each change
    // would be seen.
    const struct {
        const char* unit;
        double factor, price;
    } steps[] = {{"bal", 12, 960}, {"ks", 1, 80}, {"pul", 0.5, 40}, {"ks", 1, 80}, {"bal", 12, 960}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.unit);
        F(p, u"Jednotka"_s)->SetAsString(QString::fromLatin1(step.unit));
        EXPECT_DOUBLE_EQ(F(p, u"ZaklJednVJedn"_s)->AsFloat(), step.factor);
        EXPECT_DOUBLE_EQ(F(p, u"JednCena"_s)->AsFloat(), step.price);
    }
    // The bar code of the item's own warehouse finds it; of another one not.
    F(p, u"PolozkaSkladu"_s)->SetAsString(QString());
    F(p, u"CarovyKod"_s)->SetAsString(u"859"_s);
    EXPECT_EQ(F(p, u"PolozkaSkladu"_s)->AsString(), u"A1"_s);
    F(p, u"Sklad"_s)->SetAsString(u"00002"_s);
    // Another code in between makes the second 859 a change of value again, so the lookup runs in
    // the new warehouse.
    F(p, u"CarovyKod"_s)->SetAsString(u"X"_s);
    F(p, u"CarovyKod"_s)->SetAsString(u"859"_s);
    EXPECT_TRUE(F(p, u"PolozkaSkladu"_s)->AsString().isEmpty());
    // Without an item the line goes back to the type Q and is no longer written off, since there
    // is no stock to take from.
    EXPECT_EQ(F(p, u"TypPolozky"_s)->AsString(), u"Q"_s);
    EXPECT_FALSE(F(p, u"Odepsat"_s)->AsBoolean());
    p.Cancel();
}

// A new price-list item takes its warehouse's next code; a stored numeric
// code moves it on, another code leaves it.
TEST_P(InvoiceChecks, PriceListItemCodesFollowTheWarehouse)
{
    // The leading zero is deliberate: the code must be used as the text 099, while the next one is
    // counted on to 100.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SSKLADY.DB"_s), {u"PristiCislo"_s}, {u"099"_s},
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00001"_s})));
    TFTable& c = S().taCenik;
    if (!c.Active())
        c.Open();
    S().taSklady.Refresh();
    ASSERT_TRUE(S().taSklady.Locate(u"Sklad"_s, u"00001"_s));
    // The warehouse list becomes the master, so a new price-list item gets the warehouse the list
    // stands on, and with it that warehouse's next code.
    c.SetMasterSource(&S().dsSklady);
    c.SetMasterFields(u"Sklad"_s);
    // An empty argument keeps the code that the insert suggested, and a given one replaces it. The
    // other fields are the least a store accepts here.
    const auto store = [&](const QString& code) {
        c.Insert();
        EXPECT_EQ(F(c, u"Sklad"_s)->AsString(), u"00001"_s);
        EXPECT_TRUE(F(c, u"GenerovatPohyb"_s)->AsBoolean());
        EXPECT_DOUBLE_EQ(F(c, u"Mnozstvi"_s)->AsFloat(), 0);
        if (!code.isEmpty())
            F(c, u"PolozkaSkladu"_s)->SetAsString(code);
        F(c, u"Nazev"_s)->SetAsString(u"Matice"_s);
        F(c, u"TypPolozky"_s)->SetAsString(u"Z"_s);
        F(c, u"Ucet"_s)->SetAsString(u"604100"_s);
        c.Post();
    };
    store(QString());
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"099"_s}).toString(),
              u"Matice"_s);
    EXPECT_EQ(Value(u"SSKLADY.DB"_s, u"PristiCislo"_s, {u"Sklad"_s}, {u"00001"_s}).toString(), u"100"_s);
    store(u"A-12"_s);
    // A-12 is no number, so it can't continue the series and the next code stays at 100.
    EXPECT_EQ(Value(u"SSKLADY.DB"_s, u"PristiCislo"_s, {u"Sklad"_s}, {u"00001"_s}).toString(), u"100"_s);
    // The code of an item with movements stays: the whole edit is dropped.
    Insert(u"SPOHYBY.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s},
           {u"00001"_s, u"A-12"_s, u"SV"_s, u"1"_s, u"SO"_s, 1});
    ASSERT_TRUE(c.Locate(u"PolozkaSkladu"_s, u"A-12"_s));
    c.Edit();
    F(c, u"Nazev"_s)->SetAsString(u"Změněno"_s);
    // The refusal comes from the assignment itself, not from the store. It also ends the edit, so
    // the name changed just before is lost and Matice is back.
    EXPECT_THROW(F(c, u"PolozkaSkladu"_s)->SetAsString(u"A-13"_s), dataset::EAbort);
    EXPECT_EQ(c.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(F(c, u"Nazev"_s)->AsString(), u"Matice"_s);
    EXPECT_TRUE(
        m_boxes.shown.contains(u"V ceníku nelze změnit číslo položky. Položku můžete smazat a vytvořit novou."_s));
    // The one parameter row has no second.
    if (!S().taSklPar.Active())
        S().taSklPar.Open();
    EXPECT_THROW(S().taSklPar.Insert(), dataset::EAbort);
    // Detaches the price list again, so that it does not go on following the warehouse list.
    c.SetMasterSource(nullptr);
    c.SetMasterFields(QString());
}

// While the price-list window is open a new item needs the warehouse chosen
// in its tree: on the root "Vše" the insert is refused before anything is
// filled in. Without the window (the program's own inserts) it passes.
TEST_P(InvoiceChecks, NewPriceListItemInTheWindowNeedsAWarehouse)
{
    // Plays the program's windows: a window counts as open when its class name is in the list, so
    // the test opens and closes it by changing the list.
    struct Windows : warehouse::TSkladWindowHooks {
        bool WindowExists(const QString& className) override { return open.contains(className); }
        void FocusEditor(const QString&, const QString&) override {}
        QStringList open;
    } windows;
    warehouse::TSkladWindowHooks* previous = warehouse::SetSkladWindowHooks(&windows);
    // The hooks are a local object, so they have to be taken back however the test ends, also when
    // an ASSERT returns early. The guard is declared after the object and therefore runs before it
    // is destroyed.
    const auto restore = qScopeGuard([previous] { warehouse::SetSkladWindowHooks(previous); });
    data::CurrentUser->SetRight(data::FirmaAll, 4000, true, data::RightFull);
    TFTable& c = S().taCenik;
    // Opened before the window counts as open, so the test deals with the insert and not with the
    // opening.
    if (!c.Active())
        c.Open();
    S().taSklady.Refresh();
    ASSERT_TRUE(S().taSklady.Locate(u"Sklad"_s, u"00001"_s));
    windows.open << u"TfmSCenik"_s;
    m_boxes.shown.clear();
    // The table has no master at this point, which is what standing on the root of the tree comes
    // to.
    EXPECT_THROW(c.Insert(), dataset::EAbort);
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Nový záznam nelze pořídit bez výběru skladu. Vyberte nejprve sklad v obsahu. (Přejděte do "
                          u"Obsahu klávesou Alt+B, vyberte sklad, stiskněte Enter a můžete pořídit nový záznam.)"_s});
    EXPECT_EQ(c.State(), dataset::TDataSetState::dsBrowse);
    // A warehouse chosen: the new item is its.
    c.SetMasterSource(&S().dsSklady);
    c.SetMasterFields(u"Sklad"_s);
    c.Insert();
    EXPECT_EQ(F(c, u"Sklad"_s)->AsString(), u"00001"_s);
    c.Cancel();
    c.SetMasterSource(nullptr);
    c.SetMasterFields(QString());
    // Without the window nothing is asked of the tree.
    windows.open.clear();
    m_boxes.shown.clear();
    c.Insert();
    EXPECT_EQ(c.State(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u" | "_s).toStdString();
    c.Cancel();
}

// In a company that keeps Intrastat the goods code of a price-list item
// gives its supplementary unit from the CN codes (none for a code not
// there), the unit gives its name, and the unit's coefficient starts again
// from 0, even while the window shows the unit read-only. A company without
// Intrastat keeps what was there.
TEST_P(InvoiceChecks, PriceListIntrastatUnitFollowsTheGoodsCode)
{
    // Three kinds of goods code: one whose unit has a name in the registers, one whose unit XYZ
    // has none, and one without a unit. The code 99999999 in the cases is not there at all.
    Insert(u"SKODYKN.DB"_s, {u"KodKN"_s, u"Popis"_s, u"DoplnJedn"_s}, {u"27101941"_s, u"Plynový olej"_s, u"KGM"_s});
    Insert(u"SKODYKN.DB"_s, {u"KodKN"_s, u"Popis"_s, u"DoplnJedn"_s}, {u"01012100"_s, u"Koně"_s, u"XYZ"_s});
    Insert(u"SKODYKN.DB"_s, {u"KodKN"_s, u"Popis"_s}, {u"84714100"_s, u"Počítače"_s});
    SetFirma({u"Intrastat"_s}, {true});
    TFTable& c = S().taCenik;
    if (!c.Active())
        c.Open();
    ASSERT_TRUE(c.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"A1"_s})));
    // The window shows the unit read-only. The program still has to write it, and the flag must be
    // set again when it has finished.
    F(c, u"IntraDoplMJ"_s)->SetReadOnly(true);
    struct Case {
        const char* kod;
        QString unit, text;
    };
    const Case cases[] = {
        {"27101941", u"KGM"_s, u"Kilogram"_s}, {"99999999", QString(), QString()}, {"01012100", u"XYZ"_s, QString()},
        {"84714100", QString(), QString()},    {"", QString(), QString()},
    };
    c.Edit();
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.kod);
        // Leftovers on purpose: the text and the coefficient of an earlier unit. A code that gives
        // no unit or no name must empty them rather than keep them.
        F(c, u"IntraDopMJText"_s)->SetAsString(u"zbylý text"_s);
        F(c, u"IntraKoefMJ"_s)->SetAsFloat(2.5);
        F(c, u"IntraKod"_s)->SetAsString(QString::fromLatin1(c2.kod));
        EXPECT_EQ(F(c, u"IntraDoplMJ"_s)->AsString(), c2.unit);
        EXPECT_EQ(F(c, u"IntraDopMJText"_s)->AsString(), c2.text);
        EXPECT_DOUBLE_EQ(F(c, u"IntraKoefMJ"_s)->AsFloat(), 0.0);
        EXPECT_TRUE(F(c, u"IntraDoplMJ"_s)->ReadOnly());
    }
    c.Cancel();
    SetFirma({u"Intrastat"_s}, {false});
    // The same row is edited again after Intrastat was switched off. The valid code 27101941 now
    // brings no unit and leaves the coefficient at 2.5.
    c.Edit();
    F(c, u"IntraKoefMJ"_s)->SetAsFloat(2.5);
    F(c, u"IntraKod"_s)->SetAsString(u"27101941"_s);
    EXPECT_TRUE(F(c, u"IntraDoplMJ"_s)->AsString().isEmpty());
    EXPECT_DOUBLE_EQ(F(c, u"IntraKoefMJ"_s)->AsFloat(), 2.5);
    c.Cancel();
    F(c, u"IntraDoplMJ"_s)->SetReadOnly(false);
}

// Goes through the price list from its checks to what it shows: labels, errors and warnings, the
// refused store, prices suggested from margins, the calculated columns and the name of the e-shop
// department.
TEST_P(InvoiceChecks, PriceListChecksDefaultsAndCalculatedFields)
{
    TFTable& c = S().taCenik;
    if (!c.Active())
        c.Open();
    // The rates, which the field descriptions leave out, have Czech labels.
    EXPECT_EQ(F(c, u"ESazbaDPHp"_s)->DisplayLabel(), u"DPH prodej"_s);
    EXPECT_EQ(F(c, u"ESazbaDPHn"_s)->DisplayLabel(), u"DPH nákup"_s);
    double z = 0, r = 0;
    // The rates are those of the day the test runs, as the check has no document date to go by.
    // The expected message is put together from them and so does not grow old.
    ASSERT_TRUE(data::GetVatRatesAtDate(QDate::currentDate(), z, r));
    // Whole percent, filled up to two characters with a space on the left, so 9 appears as it does
    // in the message.
    const auto rate = [](double v) { return QString::number(v, 'f', 0).rightJustified(2, u' '); };
    // The type's error speaks of the type, not of the item's code.
    const QString kType =
        u"TypPolozky|Položka skladu může být pouze Z, V, M, P, O, L, S, N. Změňte zkratku položky "
        u"skladu."_s;
    const QString kSale =
        u"ESazbaDPHp|Sazba DPH není v parametrech pro DPH v nastavení firmy. DPH pro prodej může "
        u"obsahovat pouze sazby %1, %2,  0 "_s.arg(rate(z), rate(r));
    // An error holds back the warnings: the type Q with a sale rate of 5 gives one line, and the
    // rate warns only once the type is right. The last row breaks the type, the account and the
    // sale rate but asks about the purchase rate, and so expects nothing.
    const struct {
        const char* name;
        const char* sklad;
        const char* typ;
        const char* ucet;
        double sazbaP;
        const char* field;
        QStringList errors, warnings;
    } cases[] = {
        {"clean", "00001", "Z", "604100", 0, nullptr, {}, {}},
        {"type Q", "00001", "Q", "604100", 0, nullptr, {kType}, {}},
        {"empty type", "00001", "", "604100", 0, nullptr, {kType}, {}},
        {"an error suppresses the warnings", "00001", "Q", "604100", 5, nullptr, {kType}, {}},
        {"sale rate 5", "00001", "Z", "604100", 5, nullptr, {}, {kSale}},
        {"synthetic account in a posted warehouse",
         "00001",
         "Z",
         "311",
         0,
         nullptr,
         {u"Ucet|Použitý syntetický účet 311 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - F5), "
          u"zkontrolujte v seznamu druhů účtování."_s},
         {}},
        {"missing account",
         "00001",
         "Z",
         "999",
         0,
         "Ucet",
         {u"Ucet|Zadaný účet neexistuje v účetním rozvrhu"_s,
          u"Ucet|Použitý syntetický účet 999 v položce je bez analytiky. Změňte účet (lze zobrazit v pohledu - F5), "
          u"zkontrolujte v seznamu druhů účtování."_s},
         {}},
        {"warehouse not posted", "00002", "Z", "311", 0, nullptr, {}, {}},
        {"only the purchase rate", "00001", "Q", "311", 5, "ESazbaDPHn", {}, {}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        c.Insert();
        F(c, u"Sklad"_s)->SetAsString(QString::fromLatin1(cs.sklad));
        // The same code T1 serves all rows, because a row ends with a cancel and is not stored.
        F(c, u"PolozkaSkladu"_s)->SetAsString(u"T1"_s);
        F(c, u"TypPolozky"_s)->SetAsString(QString::fromLatin1(cs.typ));
        F(c, u"Ucet"_s)->SetAsString(QString::fromLatin1(cs.ucet));
        F(c, u"GenerovatPohyb"_s)->SetAsBoolean(true);
        F(c, u"ESazbaDPHp"_s)->SetAsFloat(cs.sazbaP);
        F(c, u"ESazbaDPHn"_s)->SetAsFloat(0);
        data::TCheckList errors, warnings, hints;
        S().RunCheckCenik(errors, warnings, hints, cs.field ? F(c, QString::fromLatin1(cs.field)) : nullptr);
        EXPECT_EQ(Lines(errors), cs.errors);
        EXPECT_EQ(Lines(warnings), cs.warnings);
        // With the switch off the lists are only cleared.
        {
            invoicing::TdmS::TCheckSwitchOff off(S().InvoiceCheckSwitches.CenikChecksOn);
            EXPECT_FALSE(S().RunCheckCenik(errors, warnings, hints, nullptr));
            EXPECT_TRUE(errors.IsEmpty() && warnings.IsEmpty());
        }
        c.Cancel();
    }
    // A record with an error is not stored.
    m_discrepancies.lines.clear();
    c.Insert();
    F(c, u"Sklad"_s)->SetAsString(u"00001"_s);
    F(c, u"PolozkaSkladu"_s)->SetAsString(u"T2"_s);
    F(c, u"TypPolozky"_s)->SetAsString(u"Q"_s);
    F(c, u"Ucet"_s)->SetAsString(u"604100"_s);
    EXPECT_THROW(c.Post(), dataset::EAbort);
    c.Cancel();
    EXPECT_TRUE(Value(u"SCENIK.DB"_s, u"Nazev"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"T2"_s}).isNull());
    // The list shown to the user has the message without its field, so the eleven characters of
    // TypPolozky and the bar are cut off.
    EXPECT_EQ(m_discrepancies.lines, QStringList{kType.mid(11)});

    // Suggested prices from the margins, and the calculated fields.
    c.Insert();
    F(c, u"NakupniCena"_s)->SetAsFloat(100);
    // With neither a margin nor a surcharge there is nothing to compute a sale price from, and the
    // suggestion is null instead of the purchase price.
    F(c, u"Marze"_s)->Clear();
    F(c, u"Prirazka"_s)->Clear();
    EXPECT_TRUE(S().CenikFieldDefaultValue(F(c, u"ProdejniCena"_s)).isNull());
    F(c, u"Marze"_s)->SetAsFloat(20);
    // Rounding to whole units and not upwards, so the rounding can't hide the sum: 100 + 20 % =
    // 120.
    F(c, u"PocetMistZ"_s)->SetAsInteger(0);
    F(c, u"ZaokrNahoruZ"_s)->SetAsBoolean(false);
    EXPECT_DOUBLE_EQ(S().CenikFieldDefaultValue(F(c, u"ProdejniCena"_s)).toDouble(), 120);
    F(c, u"ProdejniCena"_s)->SetAsFloat(120);
    // The level price builds on the sale price and not on the purchase price: 120 + 10 % = 132,
    // where the purchase price would give 110.
    F(c, u"MarzeD1"_s)->SetAsFloat(10);
    EXPECT_DOUBLE_EQ(S().CenikFieldDefaultValue(F(c, u"CenaD1"_s)).toDouble(), 132);
    c.Cancel();
    // Ten on hand, eight blocked and a minimum of five: 10 - 8 - 5 = -3, so the column may go
    // below zero and shows what is short.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s, u"Blokace"_s, u"MinMnozstvi"_s, u"PocetMistMC"_s},
        {10.0, 8.0, 5.0, 0}, db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    for (const bool bezDPH : {false, true}) {
        SetSklPar({u"CenyBezDPH"_s}, {bezDPH});
        // Closed and opened again, so that the changed row and the changed parameter are both read
        // anew. The till price is 100 with 19 % added only when the list is kept without VAT.
        c.Close();
        c.Open();
        ASSERT_TRUE(c.Locate(u"PolozkaSkladu"_s, u"A1"_s));
        EXPECT_DOUBLE_EQ(F(c, u"CaVyskladMnozs"_s)->AsFloat(), -3);
        EXPECT_DOUBLE_EQ(F(c, u"CaCenaPokladna"_s)->AsFloat(), bezDPH ? 119 : 100);
    }

    // The e-shop department is shown by its name, and by nothing without one.
    EXPECT_TRUE(F(c, u"EOddeleniNazev"_s)->IsNull());
    m_shared->exec(db::SqlBuilder::insert(m_shared->requireTable(u"SEOddeleni.DB"_s),
                                          {u"Klic"_s, u"Oddeleni"_s, u"RodicID"_s}, {7, u"Nářadí"_s, -1}));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"EOddeleniID"_s}, {7},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    c.Close();
    // The list of departments is closed as well, or the name would be looked up in rows read
    // before the new department was inserted.
    S().taEOddeleni.Close();
    c.Open();
    ASSERT_TRUE(c.Locate(u"PolozkaSkladu"_s, u"A1"_s));
    EXPECT_EQ(F(c, u"EOddeleniNazev"_s)->AsString(), u"Nářadí"_s);
}

}  // namespace
