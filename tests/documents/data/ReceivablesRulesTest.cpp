// The field rules of receivables and payables as the user types them, the
// paid amounts derived from the payments, the warnings of a record and the
// module's text entry.
#include "documents/data/PaymentsTestSupport.h"

#include "documents/data/QCMaintDocs.h"
#include "foundation/FErrors.h"
#include "platform/db/Transaction.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

class ReceivablesRules : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1020, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1020, true, 260);
            data::CurrentUser->SetRight(firmaId, 1050, true, data::RightFull);
        }
        // Euros, quoted for one unit; 25.50 on Friday 7 March 2008.
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Mnozstvi"_s, u"Kurz"_s}, {u"EUR"_s, u"Euro"_s, 1, 24.0});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Mnozstvi"_s, u"Kurz"_s}, {u"HUF"_s, u"Forint"_s, 100, 11.0});
        Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"EUR"_s, QDate(2008, 3, 7), 25.5});
        SetFirma({u"PouzitCiziMeny"_s}, {true});
        for (TFTable* t : {&m_ledger->taMeny, &m_ledger->taMenyKurzy})
            t->Refresh();
    }
    void TearDown() override
    {
        if (m_documents)
            m_documents->taPZ.SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    // The series chosen in the receivables window: taPZ shows its records.
    void ChooseSeries(const QString& rada)
    {
        TFTable& t = m_documents->taPZ;
        t.SetMasterFields(u"Rada"_s);
        t.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, rada));
    }
    // A new own receivable FVn of the series, the question of its
    // designation not yet asked.
    void NewReceivable(const QString& dokladS)
    {
        ChooseSeries(dokladS.left(2));
        TFTable& t = m_documents->taPZ;
        t.Append();
        t.FieldByName(u"DokladS"_s)->SetValue(dokladS);
        t.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        t.FieldByName(u"DatumSpl"_s)->SetValue(QDate(2008, 3, 24));
        t.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        t.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        t.FieldByName(u"Text"_s)->SetValue(u"Pohledávka"_s);
    }
    dataset::TField* F(const QString& name) { return m_documents->taPZ.FieldByName(name); }
    // A bank statement BU1 of 10 March 2008 with one item paying DokladS.
    void PayByBank(const QString& dokladS, double castka)
    {
        TFTable& h = m_documents->taBanka;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"BU"_s));
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.Post();
        TFTable& p = m_documents->taBankaP;
        p.Append();
        TdmC::TPaidDocHooks hooks;
        hooks.SelectPZByDokladS = [](const QString&, bool, bool, bool& takeAll) {
            takeAll = false;
            return true;
        };
        TdmC::SetPaidDocHooks(hooks);
        p.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        p.FieldByName(u"DokladS"_s)->SetValue(dokladS);
        p.FieldByName(u"Text"_s)->SetValue(u"Úhrada"_s);
        p.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        p.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        p.Post();
        h.SetMasterSource(nullptr);
        m_documents->taPZ.Refresh();
    }
};

TEST_P(ReceivablesRules, DesignationDatesAndCurrency)
{
    TFTable& t = m_documents->taPZ;
    // A new record takes the agenda, direction and currency of its series.
    NewReceivable(u"FP7"_s);
    EXPECT_EQ(F(u"DoklSRada"_s)->AsString(), u"FP"_s);
    EXPECT_EQ(F(u"DoklSCislo"_s)->AsString(), u"7"_s);
    EXPECT_EQ(F(u"Agenda"_s)->AsString(), u"PZ"_s);
    EXPECT_EQ(F(u"SmerPlatby"_s)->AsString(), u"P"_s);
    // The date of issue is the date of the accounting case; cleared, both go.
    EXPECT_EQ(F(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 10));
    F(u"KdyVystaveno"_s)->Clear();
    EXPECT_TRUE(F(u"KdyUcPripad"_s)->IsNull());
    F(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 8));
    EXPECT_EQ(F(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 8));
    // A kind of expenses turns the record into a payable.
    F(u"Druh"_s)->SetValue(u"VY"_s);
    EXPECT_EQ(F(u"SmerPlatby"_s)->AsString(), u"V"_s);
    F(u"Druh"_s)->SetValue(u"PR"_s);

    // In euros: the rate of the Saturday is Friday's; the own amount follows
    // the amount and the rate, rounded to hundredths.
    F(u"Mena"_s)->SetValue(u"EUR"_s);
    EXPECT_DOUBLE_EQ(F(u"Kurz"_s)->AsFloat(), 25.5);
    EXPECT_EQ(F(u"KurzMn"_s)->AsInteger(), 1);
    F(u"Celkem"_s)->SetValue(100.02);
    EXPECT_DOUBLE_EQ(F(u"CelkemVlastni"_s)->AsFloat(), 2550.51);
    F(u"Kurz"_s)->SetValue(26.0);
    EXPECT_DOUBLE_EQ(F(u"CelkemVlastni"_s)->AsFloat(), 2600.52);
    F(u"Uhrazeno"_s)->SetValue(10.0);
    EXPECT_DOUBLE_EQ(F(u"UhrazVlastni"_s)->AsFloat(), 260.0);
    // A currency quoted per 100 units: its units, and the rate of the currency table.
    F(u"Mena"_s)->SetValue(u"HUF"_s);
    EXPECT_EQ(F(u"KurzMn"_s)->AsInteger(), 100);
    EXPECT_DOUBLE_EQ(F(u"Kurz"_s)->AsFloat(), 11.0);
    EXPECT_DOUBLE_EQ(F(u"CelkemVlastni"_s)->AsFloat(), 11.0);
    // Back home: the own amount is the amount.
    F(u"Mena"_s)->SetValue(u"CZK"_s);
    F(u"CelkemVlastni"_s)->SetValue(1210.0);
    EXPECT_DOUBLE_EQ(F(u"Celkem"_s)->AsFloat(), 1210.0);

    // The VAT date: empty VAT amounts 0, the flag, the legal rates; the
    // bases give their VAT; cleared, everything of VAT goes.
    F(u"BezDane"_s)->SetValue(10.0);
    F(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 8));
    EXPECT_TRUE(F(u"ZpracovatDPH"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(F(u"ESazbaDPHz"_s)->AsFloat(), 19.0);
    EXPECT_DOUBLE_EQ(F(u"ESazbaDPHs"_s)->AsFloat(), 5.0);
    EXPECT_FALSE(F(u"ZaklDPHs"_s)->IsNull());
    EXPECT_DOUBLE_EQ(F(u"BezDane"_s)->AsFloat(), 10.0);
    F(u"ZaklDPHz"_s)->SetValue(1000.0);
    EXPECT_DOUBLE_EQ(F(u"DPHz"_s)->AsFloat(), 190.0);
    F(u"ZaklDPHs"_s)->SetValue(100.0);
    EXPECT_DOUBLE_EQ(F(u"DPHs"_s)->AsFloat(), 5.0);
    F(u"ZaklDPHs"_s)->Clear();
    EXPECT_TRUE(F(u"DPHs"_s)->IsNull());
    F(u"TypDPH"_s)->SetValue(u"U22"_s);
    F(u"DatumDPH"_s)->Clear();
    for (const QString& name : {u"TypDPH"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"BezDane"_s, u"ESazbaDPHz"_s})
        EXPECT_TRUE(F(name)->IsNull()) << name.toStdString();
    EXPECT_FALSE(F(u"ZpracovatDPH"_s)->AsBoolean());
    t.Post();
    EXPECT_EQ(CountRows(u"CPZZ.DB"_s, u"\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s, {u"FP"_s, u"7"_s}), 1);

    // The agenda of a stored record stays.
    t.Edit();
    F(u"Agenda"_s)->SetValue(u"VF"_s);
    EXPECT_EQ(F(u"Agenda"_s)->AsString(), u"PZ"_s);
    // A used designation: the next free number, or declined, the old one.
    m_answers.answers = {IDNO};
    F(u"DokladS"_s)->SetValue(u"FP1"_s);
    EXPECT_EQ(F(u"DokladS"_s)->AsString(), u"FP7"_s);
    // A changed designation is asked about; No puts the old one back.
    m_answers.answers = {IDNO};
    F(u"DokladS"_s)->SetValue(u"FP8"_s);
    EXPECT_EQ(m_answers.texts.last(),
              u"Změnil(a) jste označení dokladu, což není obvyklý úkon. Uložit změněné označení dokladu?"_s);
    EXPECT_EQ(F(u"DokladS"_s)->AsString(), u"FP7"_s);
    t.Cancel();
    // While questions are off nothing is asked and the new designation stays.
    {
        TdmC::TQuietScope quiet(*m_documents);
        const qsizetype asked = m_answers.texts.size();
        t.Edit();
        F(u"DokladS"_s)->SetValue(u"FP8"_s);
        EXPECT_EQ(m_answers.texts.size(), asked);
        EXPECT_EQ(F(u"DokladS"_s)->AsString(), u"FP8"_s);
        t.Cancel();
    }
}

TEST_P(ReceivablesRules, PaidAmountsFollowThePayments)
{
    PayByBank(u"FV1"_s, 1000.0);
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    ASSERT_DOUBLE_EQ(F(u"Uhrazeno"_s)->AsFloat(), 1000.0);
    t.Edit();
    // Renamed, the record has what was paid on the new designation: nothing.
    m_answers.answers = {IDYES};
    F(u"DokladS"_s)->SetValue(u"FV9"_s);
    EXPECT_DOUBLE_EQ(F(u"Uhrazeno"_s)->AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(F(u"UhrazVlastni"_s)->AsFloat(), 0.0);
    // Set back within the edit, the bank's payment counts again.
    F(u"DokladS"_s)->SetValue(u"FV1"_s);
    EXPECT_DOUBLE_EQ(F(u"Uhrazeno"_s)->AsFloat(), 1000.0);
    EXPECT_DOUBLE_EQ(F(u"UhrazVlastni"_s)->AsFloat(), 1000.0);
    EXPECT_EQ(F(u"DatumPoslUhrady"_s)->AsDate(), QDate(2008, 3, 10));
    // In euros a payment in crowns pays only the own-currency amount.
    F(u"Mena"_s)->SetValue(u"EUR"_s);
    EXPECT_DOUBLE_EQ(F(u"Uhrazeno"_s)->AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(F(u"UhrazVlastni"_s)->AsFloat(), 1000.0);
    F(u"Mena"_s)->SetValue(u"CZK"_s);
    EXPECT_DOUBLE_EQ(F(u"Uhrazeno"_s)->AsFloat(), 1000.0);
    // Turned into a payable, the receipt takes the amount off.
    F(u"Druh"_s)->SetValue(u"VY"_s);
    EXPECT_EQ(F(u"SmerPlatby"_s)->AsString(), u"V"_s);
    F(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 3));
    F(u"DatumSpl"_s)->SetValue(QDate(2008, 3, 17));
    F(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
    t.Post();
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), -1000.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), -1000.0);
    EXPECT_EQ(PaidText(u"StavUhrad"_s), u"C"_s);
    // What the maintenance recounts from the payments.
    {
        db::Transaction tx(*m_shared);
        RecalcPZPayments(*m_shared, u"CZK"_s);
        tx.commit();
    }
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"Uhrazeno"_s), -1000.0);
    EXPECT_DOUBLE_EQ(Paid(u"1"_s, u"UhrazVlastni"_s), -1000.0);
}

TEST_P(ReceivablesRules, Warnings)
{
    TFTable& t = m_documents->taPZ;
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"BETA"_s, u"Beta a.s."_s});
    struct Case {
        const char* name;
        std::function<void(TFTable&)> change;
        const char* message;
        const char* field;
    };
    const Case cases[] = {
        {"basic rate", [](TFTable& d) { d.FieldByName(u"ESazbaDPHz"_s)->SetValue(20.0); },
         "Základní sazba DPH je rozdílná od sazby zadané v legislativních parametrech.", "ESazbaDPHz"},
        {"reduced rate", [](TFTable& d) { d.FieldByName(u"ESazbaDPHs"_s)->SetValue(9.0); },
         "Snížená sazba DPH je rozdílná od sazby zadané v legislativních parametrech.", "ESazbaDPHs"},
        {"VAT against its base", [](TFTable& d) { d.FieldByName(u"DPHz"_s)->SetValue(50.0); },
         "Daň neodpovídá základu daně v sazbě 19% (větší rozdíl, než jaký vzniká výpočtem z ceny s daní a "
         "zaokrouhlením).",
         "DPHz"},
        {"total smaller than VAT", [](TFTable& d) { d.FieldByName(u"CelkemVlastni"_s)->SetValue(100.0); },
         "Celková částka je menší než DPH. Zkontrolujte.", "CelkemVlastni"},
        {"total against the VAT sums", [](TFTable& d) { d.FieldByName(u"CelkemVlastni"_s)->SetValue(1200.0); },
         "Celková částka neodpovídá součtu základů daně, DPH a nezdanitelného plnění. Zkontrolujte zda chcete "
         "záznam takto ponechat.",
         "CelkemVlastni"},
        {"credit note", [](TFTable& d) { d.FieldByName(u"TypDokladu"_s)->SetValue(u"D"_s); },
         "Kladná částka u dobropisu. U typu dokladu D (dobropis) zadejte částku i údaje DPH záporně.", "CelkemVlastni"},
        {"account with a bank code", [](TFTable& d) { d.FieldByName(u"BaUcet"_s)->SetValue(u"123457/0100"_s); },
         "Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky zadejte do samostatného "
         "údaje.",
         "BaUcet"},
        {"account failing modulo 11", [](TFTable& d) { d.FieldByName(u"BaUcet"_s)->SetValue(u"123457/0100"_s); },
         "Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet.", "BaUcet"},
        {"unknown bank", [](TFTable& d) { d.FieldByName(u"KodBanky"_s)->SetValue(u"9999"_s); },
         "Neznámý kód banky 9999. Opravte kód banky, nebo jej doplňte do seznamu bank.", "KodBanky"},
        {"payable without the partner's account",
         [](TFTable& d) {
             d.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
             d.FieldByName(u"TypDPH"_s)->SetValue(QString());
             d.FieldByName(u"Firma"_s)->SetValue(u"BETA"_s);
             d.FieldByName(u"BaUcet"_s)->Clear();
         },
         "Není vyplněn bankovní účet. Pokud budete chtít vystavit převodní příkaz, doplňte bankovní účet "
         "příjemce.",
         "BaUcet"},
        {"due before the issue", [](TFTable& d) { d.FieldByName(u"DatumSpl"_s)->SetValue(QDate(2008, 3, 1)); },
         "Datum splatnosti je starší než datum (okamžik) vystavení. Nastavte správně datum vystavení a "
         "splatnosti.",
         "DatumSpl"},
    };
    // A sound record: 1 000 at 19 % with 190 of VAT, 1 190 in all.
    const auto fill = [this, &t]() {
        NewReceivable(u"FV9"_s);
        F(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
        F(u"TypDPH"_s)->SetValue(u"U22"_s);
        F(u"ZaklDPHz"_s)->SetValue(1000.0);
        F(u"CelkemVlastni"_s)->SetValue(1190.0);
        F(u"BaUcet"_s)->SetValue(u"35-123457"_s);
        F(u"KodBanky"_s)->SetValue(u"0100"_s);
        return &t;
    };
    // What the sound record is warned of (the kind and VAT type of the
    // fixture), which no case counts.
    fill();
    data::TCheckList sound;
    m_documents->CheckPZWarnings(sound, nullptr, true);
    t.Cancel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sound.Lines.contains(QString::fromUtf8(c.message)));
        fill();
        c.change(t);
        data::TCheckList warnings;
        EXPECT_TRUE(m_documents->CheckPZWarnings(warnings, nullptr, true));
        const int at = static_cast<int>(warnings.Lines.indexOf(QString::fromUtf8(c.message)));
        ASSERT_GE(at, 0) << warnings.Lines.join(u'\n').toStdString();
        EXPECT_EQ(warnings.Fields[static_cast<size_t>(at)], F(QString::fromLatin1(c.field)));
        t.Cancel();
    }
    // The VAT-return subset keeps the record's VAT warnings, not the account ones.
    fill();
    F(u"DPHz"_s)->SetValue(50.0);
    F(u"KodBanky"_s)->SetValue(u"9999"_s);
    data::TCheckList subset;
    m_documents->CheckPZWarnings(subset, nullptr, false);
    EXPECT_TRUE(subset.Lines.contains(QString::fromUtf8(cases[2].message)));
    EXPECT_FALSE(subset.Lines.contains(QString::fromUtf8(cases[8].message)));
    EXPECT_EQ(subset.Lines.size(), sound.Lines.size() + 1) << subset.Lines.join(u'\n').toStdString();
    t.Cancel();
}

// The warnings of a record being entered that the store shows and the
// maintenance, checking stored records in browse state, does not: a payable
// of a partner without the partner's bank account, and a zero amount (the
// latter only for the whole record).
TEST_P(ReceivablesRules, WarningsOfTheStoreOnly)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"BETA"_s, u"Beta a.s."_s});
    const QString zero = u"Nulová částka."_s;
    const QString account =
        u"Není vyplněn bankovní účet. Pokud budete chtít vystavit převodní příkaz, doplňte bankovní účet příjemce."_s;
    TFTable& t = m_documents->taPZ;
    NewReceivable(u"FV9"_s);
    F(u"Druh"_s)->SetValue(u"VY"_s);
    F(u"Firma"_s)->SetValue(u"BETA"_s);
    F(u"BaUcet"_s)->Clear();
    ASSERT_EQ(F(u"SmerPlatby"_s)->AsString(), u"V"_s);
    data::TCheckList warnings;
    EXPECT_TRUE(m_documents->CheckPZWarnings(warnings, nullptr, true));
    for (const auto& [message, field] : {std::pair{zero, u"CelkemVlastni"_s}, std::pair{account, u"BaUcet"_s}}) {
        const int at = static_cast<int>(warnings.Lines.indexOf(message));
        ASSERT_GE(at, 0) << message.toStdString() << "\n" << warnings.Lines.join(u'\n').toStdString();
        EXPECT_EQ(warnings.Fields[static_cast<size_t>(at)], F(field));
    }
    data::TCheckList single;
    m_documents->CheckPZWarnings(single, F(u"BaUcet"_s), true);
    EXPECT_TRUE(single.Lines.contains(account));
    EXPECT_FALSE(single.Lines.contains(zero));
    t.Cancel();

    // The same state stored: checked in browse state, neither is found.
    Execute(
        u"update %1 set \"Druh\" = 'VY', \"SmerPlatby\" = 'V', \"Firma\" = 'BETA', \"BaUcet\" = null, "
        "\"Celkem\" = 0, \"CelkemVlastni\" = 0 where \"DokladS\" = 'FV1'"_s.arg(
            db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {});
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    ASSERT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    data::TCheckList stored;
    m_documents->CheckPZWarnings(stored, nullptr, true);
    EXPECT_FALSE(stored.Lines.contains(zero)) << stored.Lines.join(u'\n').toStdString();
    EXPECT_FALSE(stored.Lines.contains(account)) << stored.Lines.join(u'\n').toStdString();
}

// Amounts of a record that its VAT type has no line of the VAT return for
// are named in one warning on the VAT type.
TEST_P(ReceivablesRules, VatAmountsWithoutAReturnLine)
{
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s, u"ERadekZakladZ"_s, u"ERadekDanZ"_s},
           {u"U98"_s, u"U"_s, u"1"_s, u"1"_s});
    Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"U99"_s, u"U"_s});
    m_ledger->taSDph.Refresh();
    const QString warning =
        u"Vyplnění údajů DPH neodpovídá zadanému typu DPH. U typu U99 se nezadává základ daně v základní sazbě, daň "
        "v základní sazbě. Vyplňte jen údaje, které mají uveden řádek přiznání v seznamu typů DPH."_s;
    NewReceivable(u"FV9"_s);
    F(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    F(u"ZaklDPHz"_s)->SetValue(1000.0);
    F(u"CelkemVlastni"_s)->SetValue(1190.0);
    for (const auto& [typ, warned] : {std::pair{u"U98"_s, false}, std::pair{u"U99"_s, true}}) {
        SCOPED_TRACE(typ.toStdString());
        F(u"TypDPH"_s)->SetValue(typ);
        data::TCheckList warnings;
        m_documents->CheckPZWarnings(warnings, nullptr, true);
        const int at = static_cast<int>(warnings.Lines.indexOf(warning));
        if (warned) {
            ASSERT_GE(at, 0) << warnings.Lines.join(u'\n').toStdString();
            EXPECT_EQ(warnings.Fields[static_cast<size_t>(at)], F(u"TypDPH"_s));
        } else {
            EXPECT_FALSE(std::any_of(warnings.Lines.begin(), warnings.Lines.end(), [](const QString& line) {
                return line.startsWith(u"Vyplnění údajů DPH"_s);
            })) << warnings.Lines.join(u'\n').toStdString();
        }
    }
    m_documents->taPZ.Cancel();
}

// The direction and currency of a paid document come from its work-table
// row, else from the record itself; an unknown key gives neither.
TEST_P(ReceivablesRules, DirectionAndCurrencyOfAPaidDocument)
{
    Execute(u"delete from %1"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZZ.DB"_s))), {});
    QString smer, mena;
    ASSERT_TRUE(m_documents->GetPZDirectionAndCurrency(u"FP"_s, u"1"_s, smer, mena));
    EXPECT_EQ(smer, u"V"_s);
    EXPECT_EQ(mena, u"CZK"_s);
    Insert(u"CPZZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s},
           {u"FP"_s, u"1"_s, u"P"_s, u"EUR"_s});
    ASSERT_TRUE(m_documents->GetPZDirectionAndCurrency(u"FP"_s, u"1"_s, smer, mena));
    EXPECT_EQ(smer, u"P"_s);
    EXPECT_EQ(mena, u"EUR"_s);
    EXPECT_FALSE(m_documents->GetPZDirectionAndCurrency(u"FP"_s, u"9"_s, smer, mena));
    EXPECT_TRUE(smer.isEmpty());
    EXPECT_TRUE(mena.isEmpty());
}

TEST_P(ReceivablesRules, TextEntry)
{
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    const QDate today = QDate::currentDate();
    F(u"DatumSpl"_s)->SetText(u"15"_s);
    EXPECT_EQ(F(u"DatumSpl"_s)->AsDate(), QDate(today.year(), today.month(), 15));
    F(u"DatumSpl"_s)->SetText(u"1.3.2008"_s);
    EXPECT_EQ(F(u"DatumSpl"_s)->AsDate(), QDate(2008, 3, 1));
    EXPECT_THROW(F(u"DatumSpl"_s)->SetText(u"x"_s), EConvertError);
    EXPECT_EQ(F(u"DatumSpl"_s)->AsDate(), QDate(2008, 3, 1));
    F(u"DatumSpl"_s)->SetText(u"  "_s);
    EXPECT_TRUE(F(u"DatumSpl"_s)->IsNull());
    // Codes in upper case.
    F(u"Druh"_s)->SetText(u"vy"_s);
    EXPECT_EQ(F(u"Druh"_s)->AsString(), u"VY"_s);
    EXPECT_EQ(F(u"SmerPlatby"_s)->AsString(), u"V"_s);
    F(u"ZpusobUctovani"_s)->SetText(u"n"_s);
    EXPECT_EQ(F(u"ZpusobUctovani"_s)->AsString(), u"N"_s);
    // Amounts in hundredths; a rate keeps its decimals.
    F(u"Zalohy"_s)->SetText(u"1234,565"_s);
    EXPECT_DOUBLE_EQ(F(u"Zalohy"_s)->AsFloat(), 1234.57);
    EXPECT_THROW(F(u"Zalohy"_s)->SetText(u"12a"_s), EConvertError);
    EXPECT_DOUBLE_EQ(F(u"Zalohy"_s)->AsFloat(), 1234.57);
    F(u"Zalohy"_s)->SetText(QString());
    EXPECT_TRUE(F(u"Zalohy"_s)->IsNull());
    F(u"Kurz"_s)->SetText(u"25,505"_s);
    EXPECT_DOUBLE_EQ(F(u"Kurz"_s)->AsFloat(), 25.505);
    t.Cancel();
    // The journal and the documents take the same entry.
    TFTable& p = m_documents->taBankaP;
    EXPECT_TRUE(p.FieldByName(u"Castka"_s)->OnSetText);
    EXPECT_TRUE(m_documents->taDenik.FieldByName(u"KdyUcPripad"_s)->OnSetText);
    EXPECT_TRUE(m_documents->taDenik.FieldByName(u"Sloupec"_s)->OnSetText);
    EXPECT_FALSE(m_documents->taDenik.FieldByName(u"Text"_s)->OnSetText);
}

TEST_P(ReceivablesRules, Defaults)
{
    SetFirma({u"SplatnostPohl"_s}, {14});
    m_ledger->taFirma.Refresh();
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    F(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
    F(u"ZaklDPHz"_s)->SetValue(1000.0);
    F(u"ESazbaDPHz"_s)->SetValue(19.0);
    F(u"UcetMD"_s)->Clear();
    const auto value = [this](const char* name) {
        return m_documents->GetPZDefaultValue(F(QString::fromLatin1(name)));
    };
    EXPECT_EQ(value("ParZnak").toString(), u"FV1"_s);
    EXPECT_EQ(value("DatumSpl").toDate(), QDate(2008, 3, 24));
    EXPECT_EQ(value("VarSym").toString(), u"1"_s);
    EXPECT_DOUBLE_EQ(value("DPHz").toDouble(), 190.0);
    EXPECT_DOUBLE_EQ(value("CelkemVlastni").toDouble(), 1000.0);
    EXPECT_EQ(value("KurzMn").toInt(), 1);
    EXPECT_EQ(value("Poznamka").toString(), F(u"Poznamka"_s)->AsString());
    // The accounts of the kind came with the answer.
    EXPECT_EQ(F(u"UcetMD"_s)->AsString(), u"211000"_s);
    EXPECT_EQ(F(u"UcetD"_s)->AsString(), u"604000"_s);
    F(u"Mena"_s)->SetValue(u"HUF"_s);
    EXPECT_EQ(value("KurzMn").toInt(), 100);
    t.Cancel();
}

// A new record comes from a series of the agenda chosen in the window and
// takes its next designation; the series of the invoices make their own
// records; nothing is started while the journal holds a record being
// edited.
TEST_P(ReceivablesRules, NewRecordsComeFromAChosenOwnSeries)
{
    TFTable& t = m_documents->taPZ;
    EXPECT_THROW(t.Append(), dataset::EAbort);
    EXPECT_TRUE(m_answers.texts.value(m_answers.texts.size() - 1)
                    .startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s));
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    AddSeries(u"FA"_s, u"1"_s, u"VF"_s);
    AddSeries(u"FB"_s, u"1"_s, u"PF"_s);
    m_ledger->taDoklRady.Refresh();
    for (const auto& [rada, agenda] : {std::pair{u"FA"_s, u"vydaných"_s}, std::pair{u"FB"_s, u"přijatých"_s}}) {
        SCOPED_TRACE(rada.toStdString());
        ChooseSeries(rada);
        EXPECT_THROW(t.Append(), dataset::EAbort);
        EXPECT_EQ(m_answers.texts.value(m_answers.texts.size() - 1),
                  u"Nový záznam dokladové řady %1 nelze vytvořit v pohledávkách a závazcích. Vytvořte jej v agendě "
                  "%2 faktur."_s.arg(rada, agenda));
        EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    }
    // The own series' next designation, with its agenda and direction.
    ChooseSeries(u"FV"_s);
    t.Append();
    EXPECT_EQ(F(u"DokladS"_s)->AsString(), u"FV2"_s);
    EXPECT_EQ(F(u"DoklSRada"_s)->AsString(), u"FV"_s);
    EXPECT_EQ(F(u"DoklSCislo"_s)->AsString(), u"2"_s);
    EXPECT_EQ(F(u"Agenda"_s)->AsString(), u"PZ"_s);
    EXPECT_EQ(F(u"SmerPlatby"_s)->AsString(), u"P"_s);
    EXPECT_EQ(F(u"Uctovano"_s)->AsString(), u"N"_s);
    t.Cancel();

    // A journal line being edited: no insert, edit or delete.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s},
           {u"X"_s, u"1"_s, 0, 4, u"X"_s, u"X1"_s, u"311001"_s, u"604000"_s, u"PR"_s, QDate(2008, 3, 1), 10.0});
    TFTable& journal = m_documents->taDenik;
    journal.Refresh();
    ASSERT_TRUE(journal.Locate(u"Doklad"_s, u"X1"_s));
    journal.Edit();
    ASSERT_EQ(journal.State(), dataset::TDataSetState::dsEdit);
    const QString busy =
        u"Není povoleno provádět změny, protože v deníku je rozpracovaný a neuložený záznam. "
        "Uložte nejprve rozpracovaný záznam v deníku."_s;
    m_answers.texts.clear();
    EXPECT_THROW(t.Append(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts, QStringList{busy});
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    m_answers.texts.clear();
    EXPECT_THROW(t.Edit(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts, QStringList{busy});
    try {
        t.Delete();
        ADD_FAILURE() << "deleted while the journal is being edited";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalJournalBusy);
        EXPECT_EQ(e.Refusal().Message(), busy);
    }
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DokladS\" = 'FV1'"_s), 1);
    journal.Cancel();
    t.Edit();
    t.Cancel();
}

// A record dated in a closed VAT period is not deleted.
TEST_P(ReceivablesRules, RecordOfAClosedVatPeriodStays)
{
    Execute(u"update %1 set \"DatumDPH\" = ? where \"DokladS\" = 'FV1'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {QDate(2008, 3, 10)});
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    try {
        t.Delete();
        ADD_FAILURE() << "a record of a closed VAT period deleted";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalVatPeriodClosed);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Záznam nelze smazat, datum DPH je mimo zpracovávané období DPH. Období lze "
                  "změnit v nastavení firmy."_s);
    }
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DokladS\" = 'FV1'"_s), 1);
    // Inside the open period it goes, with its work-table row.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 3, 1), QDate(2008, 3, 31)});
    t.Delete();
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DokladS\" = 'FV1'"_s), 0);
}

// The VAT data of a record processed for VAT in a closed VAT period cannot
// change, also when the VAT date moves into the open period, nor can a
// record of that period be taken into the VAT processing; other fields and
// a record not processed for VAT stay free.
TEST_P(ReceivablesRules, VatDataOfAClosedVatPeriodAreRefused)
{
    Execute(
        u"update %1 set \"DatumDPH\" = ?, \"ZpracovatDPH\" = ?, \"ZaklDPHz\" = 1000, \"DPHz\" = 190 where "
        "\"DokladS\" = 'FV1'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {QDate(2008, 3, 10), true});
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    const QString refusal =
        u"Pohledávky a závazky: Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum "
        "DPH nebo změňte zpracovávané období DPH 1.4.2008 - 30.4.2008 v nastavení firmy)."_s;
    const std::pair<const char*, QVariant> changes[] = {
        {"DatumDPH", QDate(2008, 4, 10)},
        {"ZaklDPHz", 500.0},
        {"DPHz", 95.0},
        {"ZaklDPHs", 100.0},
        {"DPHs", 5.0},
        {"BezDane", 1.0},
        {"Stornovano", true},
    };
    test::ShownDiscrepancies shown;
    t.Edit();
    for (const auto& [field, value] : changes) {
        SCOPED_TRACE(field);
        const QVariant before = F(QString::fromLatin1(field))->Value();
        shown.shown.clear();
        EXPECT_THROW(F(QString::fromLatin1(field))->SetValue(value), dataset::EAbort);
        EXPECT_EQ(F(QString::fromLatin1(field))->Value(), before);
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_TRUE(shown.shown.first().endsWith(refusal)) << shown.shown.first().toStdString();
    }
    shown.shown.clear();
    EXPECT_NO_THROW(F(u"Text"_s)->SetValue(u"Jiný text"_s));
    t.Cancel();
    // Not processed for VAT, or with the period open: free.
    Execute(u"update %1 set \"ZpracovatDPH\" = ? where \"DokladS\" = 'FV1'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {false});
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    EXPECT_NO_THROW(F(u"ZaklDPHz"_s)->SetValue(500.0));
    EXPECT_THROW(F(u"ZpracovatDPH"_s)->SetValue(true), dataset::EAbort);
    EXPECT_FALSE(F(u"ZpracovatDPH"_s)->AsBoolean());
    ASSERT_EQ(shown.shown.size(), 1);
    EXPECT_TRUE(shown.shown.first().endsWith(refusal)) << shown.shown.first().toStdString();
    shown.shown.clear();
    t.Cancel();
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 3, 1), QDate(2008, 3, 31)});
    t.Edit();
    EXPECT_NO_THROW(F(u"ZpracovatDPH"_s)->SetValue(true));
    EXPECT_NO_THROW(F(u"DPHz"_s)->SetValue(95.0));
    t.Cancel();
    EXPECT_TRUE(shown.shown.isEmpty()) << shown.shown.join(u'\n').toStdString();
}

// The posting of a stored record: lines of an earlier period ("M") stay
// whatever the mode becomes, with the warning once the record is stored;
// a journal that refuses the lines stops the store with the reason.
TEST_P(ReceivablesRules, PostingKeepsEarlierPeriodLinesAndReportsRefusal)
{
    Execute(
        u"update %1 set \"KdyVystaveno\" = ?, \"KdyUcPripad\" = ?, \"DatumSpl\" = ?, \"ZpusobUctovani\" = 'A', "
        "\"Uctovano\" = 'M' where \"DokladS\" = 'FV1'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {QDate(2008, 3, 10), QDate(2008, 3, 10), QDate(2008, 3, 24)});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Agenda"_s, u"Doklad"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Druh"_s, u"KdyUcPripad"_s, u"Celkem"_s},
           {u"FV"_s, u"1"_s, 0, 0, u"PZ"_s, u"FV1"_s, u"311001"_s, u"604000"_s, u"PR"_s, QDate(2007, 12, 10), 999.0});
    const QString earlier =
        u"Zaúčtování bylo provedeno v dřívějším období (před uzávěrkou dat). Nelze podruhé zaúčtovat."_s;
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    struct Case {
        const char* name;
        const char* mode;
    };
    for (const Case& c : {Case{"automatic", "A"}, Case{"mode left automatic", "N"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
        t.Edit();
        F(u"Text"_s)->SetValue(QString::fromLatin1(c.name));
        F(u"ZpusobUctovani"_s)->SetValue(QString::fromLatin1(c.mode));
        m_answers.texts.clear();
        t.Post();
        EXPECT_EQ(m_answers.texts, QStringList{earlier});
        EXPECT_EQ(PaidText(u"Uctovano"_s), u"M"_s);
        EXPECT_EQ(DocumentLines(u"FV"_s, u"1"_s), QStringList{u"311001/604000 999.00"_s});
        t.Edit();
        F(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
        m_answers.texts.clear();
        t.Post();
    }

    // A journal that refuses: the record is not stored and says why.
    Execute(u"update %1 set \"Uctovano\" = 'A'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))), {});
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    F(u"Text"_s)->SetValue(u"Odmítnuto"_s);
    // A split row begun in the journal meanwhile.
    TFTable& journal = m_documents->taDenik;
    journal.Refresh();
    m_documents->InsertJournalSplitRow();
    ASSERT_EQ(journal.State(), dataset::TDataSetState::dsInsert);
    try {
        t.Post();
        ADD_FAILURE() << "stored while the journal refuses its lines";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalJournalUnsaved);
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nelze provést zaúčtování, protože v deníku je rozpracovaný a neuložený záznam. Uložte nejprve "
                  "rozpracovaný záznam v deníku."_s);
    }
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsEdit);
    journal.Cancel();
    t.Cancel();
    EXPECT_EQ(PaidText(u"Text"_s), u"mode left automatic"_s.left(10));
    EXPECT_EQ(DocumentLines(u"FV"_s, u"1"_s), QStringList{u"311001/604000 999.00"_s});
}

PELORN_DATA_BOTH_ENGINES(ReceivablesRules);

}  // namespace
}  // namespace pelorn::documents
