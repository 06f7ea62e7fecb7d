#include "documents/data/PaymentsTestSupport.h"

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

// Internal documents of the series "ID" as their window shows them.
class InternalDocuments : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
        m_ledger->taDoklRady.Refresh();
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1040, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1040, true, 260);
        }
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s));
    }
    void TearDown() override
    {
        if (m_documents)
            m_documents->taIntDokl.SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    void ChooseSeries()
    {
        TFTable& h = m_documents->taIntDokl;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
    }
    void NewDocument(const QString& druh, double castka, const QString& mode = u"A"_s)
    {
        TFTable& h = m_documents->taIntDokl;
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.FieldByName(u"Text"_s)->SetValue(u"Interní doklad"_s);
        h.FieldByName(u"Druh"_s)->SetValue(druh);
        h.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        h.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
    }
    QStringList DocumentLines(const QString& cislo)
    {
        QStringList out;
        db::Statement st = m_shared->prepare(
            u"select \"Klic\", \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1 where \"DoklRada\" = 'ID' and "
            "\"DoklCislo\" = ? order by \"Klic\", \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, cislo);
        while (st.next())
            out << u"%1.%2 %3/%4 %5"_s.arg(st.integer(0) == 0 ? 0 : 1).arg(st.integer(1)).arg(st.text(2), st.text(3))
                       .arg(st.real(4), 0, 'f', 2);
        return out;
    }
};

TEST_P(InternalDocuments, Lifecycle)
{
    TFTable& h = m_documents->taIntDokl;
    // No series chosen: refused with the message.
    EXPECT_THROW(h.Append(), dataset::EAbort);
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s));
    ChooseSeries();
    NewDocument(u"PR"_s, 500.0);
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"ID1"_s);
    EXPECT_EQ(h.FieldByName(u"Mena"_s)->AsString(), u"CZK"_s);
    EXPECT_EQ(h.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 10));
    // The kind's own accounts; no VAT question while inserting.
    EXPECT_EQ(h.FieldByName(u"UcetMD"_s)->AsString(), u"211000"_s);
    EXPECT_EQ(h.FieldByName(u"SmerPlatby"_s)->AsString(), u"P"_s);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 500.0);
    m_answers.texts.clear();
    h.Post();
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(DocumentLines(u"1"_s), QStringList{u"0.0 211000/604000 500.00"_s});
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);

    // A kind change while editing asks about the VAT type.
    Execute(u"update %1 set \"TypDPH\" = 'U22' where \"Druh\" = 'VY'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {});
    m_ledger->taDruhy.Refresh();
    h.Edit();
    m_answers.answers = {IDNO};
    h.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
    EXPECT_EQ(m_answers.texts.last(), u"Nastavit typ DPH podle druhu účtování?"_s);
    EXPECT_EQ(h.FieldByName(u"TypDPH"_s)->AsString(), QString());
    h.Cancel();

    // A VAT date without a paid document sets the VAT flag.
    h.Edit();
    h.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    EXPECT_TRUE(h.FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(h.FieldByName(u"ESazbaDPHz"_s)->AsFloat(), 19.0);
    h.Cancel();

    // A rename answered No restores the designation.
    h.Edit();
    m_answers.answers = {IDNO};
    h.FieldByName(u"Doklad"_s)->SetValue(u"ID7"_s);
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"ID1"_s);
    h.Cancel();

    // "A" -> "P" removes the lines.
    h.Edit();
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"P"_s);
    h.Post();
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty());
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);

    // A document posted by hand cannot be deleted.
    Execute(u"update %1 set \"Uctovano\" = 'R'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CINTDOKL.DB"_s))),
            {});
    h.Refresh();
    EXPECT_THROW(h.Delete(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts.last(), u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam smazat, smažte "
                                      "nejprve zaúčtování v deníku."_s);
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 1);
}

TEST_P(InternalDocuments, ItemsMakeTheDocumentComposite)
{
    TFTable& h = m_documents->taIntDokl;
    TFTable& items = m_documents->taIntDoklSD;
    ChooseSeries();
    NewDocument(u"PR"_s, 0.0);
    h.Post();
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty() || DocumentLines(u"1"_s).size() == 1);

    // Both in "A": No refuses the item, Yes turns the header to "S".
    const auto addItem = [&items](const QString& druh, double castka) {
        items.Append();
        items.FieldByName(u"Druh"_s)->SetValue(druh);
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    };
    addItem(u"PR"_s, 300.0);
    m_answers.answers = {IDNO};
    EXPECT_THROW(items.Post(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts.last(), u"Je zadaný automatický způsob účtování v položce i v hlavičce dokladu, čímž by "
                                      "došlo ke dvojímu zaúčtování. Chcete změnit způsob účtování v hlavičce na S?"_s);
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s), 0);
    m_answers.answers = {IDYES};
    items.Post();
    EXPECT_EQ(h.FieldByName(u"ZpusobUctovani"_s)->AsString(), u"S"_s);
    EXPECT_TRUE(h.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    addItem(u"VY"_s, 200.0);
    items.Post();
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), 500.0);
    // Only the items post; the header in "S" writes nothing.
    EXPECT_EQ(DocumentLines(u"1"_s), (QStringList{u"1.0 211000/604000 300.00"_s, u"1.0 604000/211000 200.00"_s}));

    // A rename stored moves the items and their lines along.
    h.Edit();
    m_answers.answers = {IDYES};
    h.FieldByName(u"Doklad"_s)->SetValue(u"ID7"_s);
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s, u"\"DoklCislo\" = '1'"_s), 2);
    h.Post();
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s, u"\"DoklCislo\" = '7'"_s), 2);
    EXPECT_EQ(DocumentLines(u"7"_s).size(), 2);
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty());

    // Deleting the items turns the document back.
    items.Refresh();
    items.Last();
    items.Delete();
    items.First();
    items.Delete();
    EXPECT_FALSE(h.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 0);
    EXPECT_TRUE(DocumentLines(u"7"_s).isEmpty());
    ExpectTotalsEqualRecount();
}

TEST_P(InternalDocuments, OpeningBalanceSignsInSingleEntry)
{
    m_ledger->SetFirmaKind(u"F"_s);
    TFTable& h = m_documents->taIntDokl;
    ChooseSeries();
    for (const auto& [smer, expected] : {std::pair{u"P"_s, 800.0}, std::pair{u"V"_s, -800.0}}) {
        SCOPED_TRACE(smer.toStdString());
        NewDocument(u"PS"_s, 800.0, u"N"_s);
        h.FieldByName(u"SmerPlatby"_s)->SetValue(smer);
        EXPECT_DOUBLE_EQ(h.FieldByName(u"CaCastkaPS"_s)->AsFloat(), expected);
        EXPECT_DOUBLE_EQ(h.FieldByName(u"CaCastkaPrijem"_s)->AsFloat(), 0.0);
        h.Cancel();
    }
}

PELORN_DATA_BOTH_ENGINES(InternalDocuments);

}  // namespace
}  // namespace pelorn::documents
