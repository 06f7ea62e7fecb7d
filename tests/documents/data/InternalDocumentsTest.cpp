/*
 * Drives internal documents and their items through the datasets of TdmC, as a user would: append,
 * set fields, post, edit, rename, delete. Setting a field triggers rules that fill other fields or
 * ask a question, so answers are queued before the step that asks, and the order of assignments is
 * part of each test. Results are checked on three sides: the fields of the header, the boxes
 * shown, and the rows stored in the journal and document tables. The fixture adds a series ID and
 * rights to what PaymentsTest prepares, and each test links the header table to the series itself
 * through ChooseSeries.
 */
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
        // The base setup may have skipped or failed without ending this function, and m_ledger and
        // m_firma are needed below.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddSeries(u"ID"_s, u"1"_s, u"ID"_s);
        m_ledger->taDoklRady.Refresh();
        // Granted for all companies and for this one, as the base fixture does for the other
        // entities.
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 1040, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, 1040, true, 260);
        }
        // Stands the series table on ID, the series new documents are meant to take. ChooseSeries
        // only makes the link; it does not pick a row.
        ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s));
    }
    void TearDown() override
    {
        // The module can be null after a skipped setup. The link is cut while both ends still
        // exist, before the base teardown releases the module.
        if (m_documents)
            m_documents->taIntDokl.SetMasterSource(nullptr);
        PaymentsTest::TearDown();
    }
    // Kept out of SetUp because Lifecycle first needs a header table without a series, to see the
    // append refused.
    void ChooseSeries()
    {
        TFTable& h = m_documents->taIntDokl;
        h.SetMasterFields(u"Rada"_s);
        h.SetMasterSource(&m_series);
    }
    // Leaves the header in insert state, so the caller must post or cancel it. It hides the base's
    // method of the same name, which is why cash documents call PaymentsTest::NewDocument
    // explicitly. Mode "A" posts from the header, "S" leaves posting to the items and "N" posts
    // nothing.
    void NewDocument(const QString& druh, double castka, const QString& mode = u"A"_s)
    {
        TFTable& h = m_documents->taIntDokl;
        h.Append();
        h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 10));
        h.FieldByName(u"Text"_s)->SetValue(u"Interní doklad"_s);
        // The kind fills accounts and direction by its rule, so a test that wants other values
        // sets them after this call.
        h.FieldByName(u"Druh"_s)->SetValue(druh);
        h.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        h.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
    }
    QStringList DocumentLines(const QString& cislo)
    {
        QStringList out;
        // Unlike Lines, this filters by series too, so payments or cash documents with the same
        // number stay out. Ordering by Klic puts header lines, which have key 0, before those of
        // items with positive keys.
        db::Statement st = m_shared->prepare(
            u"select \"Klic\", \"Poradi\", \"UcetMD\", \"UcetD\", \"Celkem\" from %1 where \"DoklRada\" = 'ID' and "
            "\"DoklCislo\" = ? order by \"Klic\", \"Poradi\""_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s))));
        st.bind(1, cislo);
        // Item keys are generated, so any key other than 0 is shown as 1. A header line reads "0.0
        // 211000/604000 500.00", an item line "1.0 211000/604000 300.00".
        while (st.next())
            out << u"%1.%2 %3/%4 %5"_s.arg(st.integer(0) == 0 ? 0 : 1)
                       .arg(st.integer(1))
                       .arg(st.text(2), st.text(3))
                       .arg(st.real(4), 0, 'f', 2);
        return out;
    }
};

// One document, ID1, goes through all steps. Steps that end in Cancel leave the stored record
// alone, so the next one starts from the same state; the change to "P" and the hand-posted mark
// are stored and therefore come last.
TEST_P(InternalDocuments, Lifecycle)
{
    TFTable& h = m_documents->taIntDokl;
    // No series chosen: refused with the message.
    EXPECT_THROW(h.Append(), dataset::EAbort);
    // The refusal is a box followed by a silent abort, so both the exception and the text are
    // checked.
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"Nový záznam nelze pořídit bez výběru dokladové řady."_s));
    ChooseSeries();
    NewDocument(u"PR"_s, 500.0);
    // Series ID and its first number 1 give the designation.
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"ID1"_s);
    EXPECT_EQ(h.FieldByName(u"Mena"_s)->AsString(), u"CZK"_s);
    EXPECT_EQ(h.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 3, 10));
    // The kind's own accounts; no VAT question while inserting.
    EXPECT_EQ(h.FieldByName(u"UcetMD"_s)->AsString(), u"211000"_s);
    EXPECT_EQ(h.FieldByName(u"SmerPlatby"_s)->AsString(), u"P"_s);
    // The document is in CZK, so the amount in its currency equals the amount in the company's
    // own.
    EXPECT_DOUBLE_EQ(h.FieldByName(u"Castka"_s)->AsFloat(), 500.0);
    // Emptied so that the next check speaks only of boxes shown by Post.
    m_answers.texts.clear();
    h.Post();
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    // Exactly one line, with key 0: the header posted itself and no item took part.
    EXPECT_EQ(DocumentLines(u"1"_s), QStringList{u"0.0 211000/604000 500.00"_s});
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);

    // A kind change while editing asks about the VAT type.
    Execute(u"update %1 set \"TypDPH\" = 'U22' where \"Druh\" = 'VY'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {});
    // The kind was changed by SQL, so the lookup table must be reloaded before the rule can see
    // its VAT type.
    m_ledger->taDruhy.Refresh();
    h.Edit();
    // Queued before the assignment, because the question comes from inside SetValue.
    m_answers.answers = {IDNO};
    h.FieldByName(u"Druh"_s)->SetValue(u"VY"_s);
    EXPECT_EQ(m_answers.texts.last(), u"Nastavit typ DPH podle druhu účtování?"_s);
    // No leaves the VAT type empty although the kind now offers U22.
    EXPECT_EQ(h.FieldByName(u"TypDPH"_s)->AsString(), QString());
    // Drops the kind VY, so the following steps start again from the stored PR.
    h.Cancel();

    // A VAT date without a paid document sets the VAT flag.
    h.Edit();
    h.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
    EXPECT_TRUE(h.FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
    // The VAT date brings the rate along with the flag: 19 percent for 10 March 2008.
    EXPECT_DOUBLE_EQ(h.FieldByName(u"ESazbaDPHz"_s)->AsFloat(), 19.0);
    h.Cancel();

    // A rename answered No restores the designation.
    h.Edit();
    m_answers.answers = {IDNO};
    h.FieldByName(u"Doklad"_s)->SetValue(u"ID7"_s);
    // The rule has already changed the field back when SetValue returns; nothing needs to be
    // posted to see it.
    EXPECT_EQ(h.FieldByName(u"Doklad"_s)->AsString(), u"ID1"_s);
    h.Cancel();

    // "A" -> "P" removes the lines.
    h.Edit();
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"P"_s);
    // Posting with the new mode takes the earlier journal line out and marks the document as not
    // posted.
    h.Post();
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty());
    EXPECT_EQ(h.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);

    // A document posted by hand cannot be deleted.
    Execute(u"update %1 set \"Uctovano\" = 'R'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CINTDOKL.DB"_s))),
            {});
    // The mark R was written past the dataset, so the record is read again before Delete looks at
    // it.
    h.Refresh();
    m_answers.texts.clear();
    EXPECT_EQ(test::RefusalOf([&] { h.Delete(); }),
              (QStringList{kRefusalPostedByHand,
                           u"Záznam nelze smazat, bylo ručně účtováno. Pokud chcete záznam "
                           "smazat, smažte nejprve zaúčtování v deníku."_s}));
    // The refusal reaches the caller as an exception with code and text; no box may be shown on
    // the way.
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u"\n"_s).toStdString();
    // The refused document is still stored.
    EXPECT_EQ(Rows(u"CINTDOKL.DB"_s), 1);
}

// Follows one document from a plain header to a composite one, through a rename, and back once its
// items are gone.
TEST_P(InternalDocuments, ItemsMakeTheDocumentComposite)
{
    TFTable& h = m_documents->taIntDokl;
    TFTable& items = m_documents->taIntDoklSD;
    ChooseSeries();
    NewDocument(u"PR"_s, 0.0);
    h.Post();
    // A zero amount in mode "A" may leave no line or one; the test accepts both, as only the lines
    // made by the items matter here.
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty() || DocumentLines(u"1"_s).size() == 1);

    // Both in "A": No refuses the item, Yes turns the header to "S".
    const auto addItem = [&items](const QString& druh, double castka) {
        // Leaves the item in insert state so that the caller decides when to post and with which
        // answer.
        items.Append();
        items.FieldByName(u"Druh"_s)->SetValue(druh);
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(castka);
        items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    };
    addItem(u"PR"_s, 300.0);
    m_answers.answers = {IDNO};
    // The abort keeps the item in insert state, so the same item is posted again below with the
    // other answer.
    EXPECT_THROW(items.Post(), dataset::EAbort);
    EXPECT_EQ(m_answers.texts.last(),
              u"Je zadaný automatický způsob účtování v položce i v hlavičce dokladu, čímž by "
              "došlo ke dvojímu zaúčtování. Chcete změnit způsob účtování v hlavičce na S?"_s);
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s), 0);
    m_answers.answers = {IDYES};
    // Yes changes the header as part of saving the item, so both tables have to agree afterwards.
    items.Post();
    EXPECT_EQ(h.FieldByName(u"ZpusobUctovani"_s)->AsString(), u"S"_s);
    EXPECT_TRUE(h.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    addItem(u"VY"_s, 200.0);
    // The header is in "S" by now, so this item does not conflict with it and no answer is queued.
    items.Post();
    // Saving an item updates the header and must not leave it open for editing.
    EXPECT_EQ(h.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 2);
    // The header carries the sum of its items, 300 + 200 = 500, and the count 2.
    EXPECT_DOUBLE_EQ(h.FieldByName(u"CastkaVlastni"_s)->AsFloat(), 500.0);
    // Only the items post; the header in "S" writes nothing.
    EXPECT_EQ(DocumentLines(u"1"_s), (QStringList{u"1.0 211000/604000 300.00"_s, u"1.0 604000/211000 200.00"_s}));

    // A rename stored moves the items and their lines along.
    h.Edit();
    // The answer is for the rename question raised by the assignment below, not for the post.
    m_answers.answers = {IDYES};
    h.FieldByName(u"Doklad"_s)->SetValue(u"ID7"_s);
    // The rename is only in the edit buffer so far, so both items are still stored under number 1.
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s, u"\"DoklCislo\" = '1'"_s), 2);
    // While the edit lasts the items are shown where they stand.
    EXPECT_EQ(m_documents->IntDoklItemsCislo(), u"1"_s);
    EXPECT_EQ(items.RecordCount(), 2);
    // Saving moves items and journal lines from 1 to 7 together, and the items table then follows
    // the new number.
    h.Post();
    EXPECT_EQ(Rows(u"CINTDOKLSD.DB"_s, u"\"DoklCislo\" = '7'"_s), 2);
    EXPECT_EQ(m_documents->IntDoklItemsCislo(), u"7"_s);
    EXPECT_EQ(items.RecordCount(), 2);
    EXPECT_EQ(DocumentLines(u"7"_s).size(), 2);
    EXPECT_TRUE(DocumentLines(u"1"_s).isEmpty());

    // Deleting the items turns the document back.
    items.Refresh();
    items.Last();
    items.Delete();
    items.First();
    // Deletes the remaining item; this is the step that ends the composite state.
    items.Delete();
    EXPECT_FALSE(h.FieldByName(u"SlozenyDokl"_s)->AsBoolean());
    EXPECT_EQ(h.FieldByName(u"PocetPolozek"_s)->AsInteger(), 0);
    EXPECT_TRUE(DocumentLines(u"7"_s).isEmpty());
    // The deleted lines must also have been taken back out of the stored totals, which the recount
    // from the journal shows.
    ExpectTotalsEqualRecount();
}

// A composite document whose last item goes holds nothing of its items:
// neither their amounts nor their VAT (internal and cash documents alike).
TEST_P(InternalDocuments, LastItemGoneLeavesNoAmountsOrVat)
{
    // One case per kind of document: its header and items tables, the table whose stored row is
    // read back, and a way to open a new header in mode "S".
    struct Case {
        const char* name;
        TFTable* header;
        TFTable* items;
        const char* table;
        std::function<void()> newHeader;
    };
    ChooseSeries();
    const Case cases[] = {
        {"interní doklad", &m_documents->taIntDokl, &m_documents->taIntDoklSD, "CINTDOKL.DB",
         [this] {
             // Each case stands on its own series first, because the numbering follows the current
             // row. An assertion failing here leaves the lambda only, not the test.
             ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"ID"_s));
             NewDocument(u"PR"_s, 0.0, u"S"_s);
         }},
        {"pokladní doklad", &m_documents->taPokladna, &m_documents->taPokladnaSD, "CPOKL.DB",
         [this] {
             ASSERT_TRUE(m_ledger->taDoklRady.Locate(u"Rada"_s, u"PK"_s));
             // Qualified, since the fixture's own NewDocument would fill an internal document
             // instead of a cash one.
             PaymentsTest::NewDocument(u"PR"_s, 0.0, u"S"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.newHeader();
        c.header->Post();
        TFTable& items = *c.items;
        items.Append();
        items.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
        // In "N" the item posts nothing, so the test looks at the amounts passed to the header and
        // not at the journal.
        items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"N"_s);
        items.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10));
        items.FieldByName(u"TypDPH"_s)->SetValue(u"U22"_s);
        items.FieldByName(u"ZaklDPHz"_s)->SetValue(100.0);
        items.FieldByName(u"DPHz"_s)->SetValue(19.0);
        items.FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        // Set last, after the VAT fields whose rules may change amounts: base 100 + VAT 19 = 119.
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(119.0);
        items.Post();
        // There is no filter because each table holds just the one document made here. Reading the
        // database shows what was saved, not the header's buffer.
        const auto stored = [&](const char* field) {
            return Scalar(
                u"select %1 from %2"_s.arg(db::quoteIdentifier(QString::fromLatin1(field)),
                                           db::quoteIdentifier(m_shared->requireTable(QString::fromLatin1(c.table)))));
        };
        // Preconditions: the header must first have taken the item's amounts and VAT date, or the
        // zeros checked after the delete would prove nothing.
        ASSERT_DOUBLE_EQ(stored("CastkaVlastni").toDouble(), 119.0);
        ASSERT_DOUBLE_EQ(stored("DPHz").toDouble(), 19.0);
        ASSERT_FALSE(stored("DatumDPH").isNull());
        // Removes the only item, on which the cursor still stands after the post.
        items.Delete();
        EXPECT_EQ(stored("PocetPolozek").toInt(), 0);
        EXPECT_FALSE(stored("SlozenyDokl").toBool());
        for (const char* amount : {"Castka", "CastkaVlastni", "ZaklDPHz", "DPHz", "ZaklDPHs", "DPHs", "BezDane"})
            EXPECT_DOUBLE_EQ(stored(amount).toDouble(), 0.0) << amount;
        EXPECT_TRUE(stored("DatumDPH").isNull());
        // Empty text and null both pass here, while the VAT date above has to be a real null.
        EXPECT_TRUE(stored("TypDPH").toString().isEmpty());
        EXPECT_FALSE(stored("ZpracovatDPH").toBool());
        // The open header must show the cleared amount too, not only the stored row.
        EXPECT_DOUBLE_EQ(c.header->FieldByName(u"CastkaVlastni"_s)->AsFloat(), 0.0);
    }
}

// What the checks of a document and of its item ask depends on the
// bookkeeping: the kind and the tie of the direction to it only outside
// double entry, an item's kind never and its date only when it posts
// itself; an empty direction is no error.
TEST_P(InternalDocuments, ChecksFollowTheBookkeeping)
{
    TFTable& h = m_documents->taIntDokl;
    TFTable& items = m_documents->taIntDoklSD;
    ChooseSeries();
    // Sets a value while the field rules are held back, so the wrong or missing value stays as
    // given and nothing else is filled in. The hold ends with the lambda, so later assignments
    // trigger the rules again.
    const auto quietly = [](TFTable& t, const char* name, const QVariant& value) {
        const dataset::THeldEvents quiet(t, dataset::heFieldRules);
        t.FieldByName(QString::fromLatin1(name))->SetValue(value);
    };
    // The names of the fields the errors are on.
    const auto errorFields = [](const data::TCheckList& errors) {
        // Sorted, so a comparison does not depend on the order of the checks. An error without a
        // field is listed as "-" and so cannot go unnoticed.
        QStringList out;
        for (dataset::TField* f : errors.Fields)
            out << (f ? f->FieldName() : u"-"_s);
        out.sort();
        return out;
    };
    struct Case {
        const char* name;
        const char* firmaKind;  // "P" double entry, "F" single entry
        const char* druh;
        const char* smer;
        QStringList fields;  // the fields the header's errors are on
    };
    // The first two rows differ from the rest in the kind of company: a missing kind or a
    // direction against it passes in double entry and is an error in single entry.
    const Case cases[] = {
        {"double entry, no kind, no direction", "P", "", "", {}},
        {"double entry, direction against the kind", "P", "PR", "V", {}},
        {"single entry, no kind", "F", "", "P", {u"Druh"_s}},
        {"single entry, direction against the kind", "F", "PR", "V", {u"SmerPlatby"_s}},
        {"single entry, no direction", "F", "PR", "", {u"SmerPlatby"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the document is opened, so its rules and its check run under the same
        // bookkeeping.
        m_ledger->SetFirmaKind(QString::fromLatin1(c.firmaKind));
        // Starts from a valid document, so that only the two values changed below can cause
        // errors. Mode "N" keeps the posting accounts out of it.
        NewDocument(u"PR"_s, 100.0, u"N"_s);
        h.FieldByName(u"Sloupec"_s)->SetValue(u"11"_s);
        quietly(h, "Druh", QString::fromLatin1(c.druh));
        quietly(h, "SmerPlatby", QString::fromLatin1(c.smer));
        data::TCheckList errors;
        m_documents->CheckIntDoklErrors(errors, nullptr, true);
        EXPECT_EQ(errorFields(errors), c.fields) << errors.Lines.join(u'\n').toStdString();
        // Nothing is stored, so the cases do not affect each other.
        h.Cancel();
    }
    // A column the money journal does not have.
    NewDocument(u"PR"_s, 100.0, u"N"_s);
    // The company is still in single entry from the last case. The fixture has columns 11, 18 and
    // 25 only, so 99 is unknown.
    quietly(h, "Sloupec", u"99"_s);
    data::TCheckList column;
    m_documents->CheckIntDoklErrors(column, nullptr, true);
    EXPECT_TRUE(
        column.Lines.contains(u"Chybný sloupec peněžního deníku 99. Opravte sloupec nebo jej vyberte ze seznamu."_s))
        << column.Lines.join(u'\n').toStdString();
    h.Cancel();
    // Back to double entry, which the item checks below assume.
    m_ledger->SetFirmaKind(u"P"_s);

    // A missing value of a document or of an item is asked for in full words.
    const auto required = [](dataset::TField* f) {
        // The message names the field by its display label, so the expected text follows the label
        // if that changes.
        return u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(f->DisplayLabel());
    };
    NewDocument(u"PR"_s, 100.0, u"A"_s);
    quietly(h, "KdyVystaveno", QVariant());
    // The document is in mode "A", which needs the account for its journal line.
    quietly(h, "UcetMD", QString());
    data::TCheckList missing;
    m_documents->CheckIntDoklErrors(missing, nullptr, true);
    // Only the presence of these messages is checked; the list may hold further ones.
    for (const char* name : {"KdyVystaveno", "UcetMD"})
        EXPECT_TRUE(missing.Lines.contains(required(h.FieldByName(QString::fromLatin1(name)))))
            << name << ": " << missing.Lines.join(u'\n').toStdString();
    h.Cancel();

    // A document without its designation is told how to get one.
    NewDocument(u"PR"_s, 100.0, u"N"_s);
    // Blanked quietly, since an ordinary change of the designation would be taken as a rename.
    quietly(h, "Doklad", QString());
    data::TCheckList designation;
    m_documents->CheckIntDoklErrors(designation, nullptr, true);
    EXPECT_TRUE(designation.Lines.contains(
        u"Nezadané označení dokladu. Zadejte jej, nebo vyberte ze seznamu dokladových řad. Pro nové záznamy vyberte "
        "dokladovou řadu v obsahu, doklad se bude plnit automaticky."_s))
        << designation.Lines.join(u'\n').toStdString();
    h.Cancel();

    // An item: no kind needed; its date only when it posts itself.
    NewDocument(u"PR"_s, 0.0, u"S"_s);
    // Stored first, because items need a document to belong to.
    h.Post();
    for (const auto& [mode, fields] :
         {std::pair{u"N"_s, QStringList{}}, std::pair{u"A"_s, QStringList{u"KdyUcPripad"_s}}}) {
        SCOPED_TRACE(mode.toStdString());
        items.Append();
        // Amount and accounts are filled in so that nothing but the date can be missing once mode
        // "A" is set.
        items.FieldByName(u"CastkaVlastni"_s)->SetValue(50.0);
        items.FieldByName(u"UcetMD"_s)->SetValue(u"211000"_s);
        items.FieldByName(u"UcetD"_s)->SetValue(u"604000"_s);
        items.FieldByName(u"ZpusobUctovani"_s)->SetValue(mode);
        // Kind and direction are blank in both rounds and yet not among the expected fields; only
        // the date differs between "N" and "A".
        quietly(items, "Druh", QString());
        quietly(items, "SmerPlatby", QString());
        quietly(items, "KdyUcPripad", QVariant());
        data::TCheckList errors;
        m_documents->CheckIntDoklSDErrors(errors, nullptr, true);
        EXPECT_EQ(errorFields(errors), fields) << errors.Lines.join(u'\n').toStdString();
        if (!fields.isEmpty()) {
            EXPECT_TRUE(errors.Lines.contains(required(items.FieldByName(u"KdyUcPripad"_s))))
                << errors.Lines.join(u'\n').toStdString();
        }
        items.Cancel();
    }
    // Both an item and its document posting themselves: a warning on the item.
    h.Edit();
    // Put back to "A" in the edit buffer; the stored header is in "S", which would not conflict
    // with the item.
    h.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    items.Append();
    items.FieldByName(u"ZpusobUctovani"_s)->SetValue(u"A"_s);
    data::TCheckList warnings;
    // This combination is reported by the warnings check, a separate call from the errors check
    // used above.
    m_documents->CheckIntDoklSDWarnings(warnings, nullptr, true);
    EXPECT_TRUE(
        warnings.Lines.contains(u"Nastaven automatický způsob účtování v položce i v hlavičce souhrnného "
                                "dokladu. Účtování by se mělo provádět buď jen z hlavičky nebo jen z "
                                "položek."_s))
        << warnings.Lines.join(u'\n').toStdString();
    // The item is dropped before its document, so the header is not cancelled under an open item.
    items.Cancel();
    h.Cancel();
}

// While a document is being edited in its agenda, its journal lines are
// not changed by hand, and the document is not changed while the journal
// holds a line being edited.
TEST_P(InternalDocuments, DocumentAndItsJournalLinesAreNotEditedTogether)
{
    TFTable& h = m_documents->taIntDokl;
    ChooseSeries();
    NewDocument(u"PR"_s, 500.0);
    h.Post();
    TFTable& journal = m_documents->taDenik;
    // The header's post wrote the line past this table, so it is reloaded before the search.
    journal.Refresh();
    ASSERT_TRUE(journal.Locate(u"Doklad"_s, u"ID1"_s));
    // Stays in edit until the cancel below; that open edit is what blocks the journal.
    h.Edit();
    const QString busy =
        u"Nelze aktualizovat záznam v prvotní evidenci. V agendě Interní doklady je rozpracovaný a "
        "neuložený záznam. Uložte nejprve rozpracovaný záznam v agendě Interní doklady."_s;
    m_answers.texts.clear();
    // Edit shows the text in a box and aborts silently, whereas Delete raises a refusal carrying
    // the same text.
    EXPECT_THROW(journal.Edit(), dataset::EAbort);
    // Value returns an empty string when no box was shown, so the comparison fails cleanly instead
    // of reading out of range.
    EXPECT_EQ(m_answers.texts.value(m_answers.texts.size() - 1), busy);
    try {
        journal.Delete();
        // Reached only if the delete went through; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "a line deleted while its document is edited";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalSourceDocumentBusy);
        EXPECT_EQ(e.Refusal().Message(), busy);
    }
    // The refused delete left the line in place.
    EXPECT_EQ(Rows(u"CDENIK.DB"_s, u"\"Doklad\" = 'ID1'"_s), 1);
    h.Cancel();

    // The other way round: the journal's line being edited holds the document.
    journal.Edit();
    m_answers.texts.clear();
    EXPECT_THROW(h.Edit(), dataset::EAbort);
    // The whole list is compared, so exactly one box may appear.
    EXPECT_EQ(m_answers.texts,
              QStringList{u"Není povoleno provádět změny, protože v deníku je rozpracovaný a neuložený záznam. Uložte "
                          "nejprve rozpracovaný záznam v deníku."_s});
    journal.Cancel();
    // With the journal's edit cancelled the document opens again, so the block ends with the edit
    // that caused it.
    h.Edit();
    h.Cancel();
}

// Kind PS is the one the fixture names as the company's opening balance kind in DruhPS. Its amount
// keeps its sign for direction P and turns negative for V: 800 gives 800 or -800.
TEST_P(InternalDocuments, OpeningBalanceSignsInSingleEntry)
{
    m_ledger->SetFirmaKind(u"F"_s);
    TFTable& h = m_documents->taIntDokl;
    ChooseSeries();
    for (const auto& [smer, expected] : {std::pair{u"P"_s, 800.0}, std::pair{u"V"_s, -800.0}}) {
        SCOPED_TRACE(smer.toStdString());
        NewDocument(u"PS"_s, 800.0, u"N"_s);
        // Set after NewDocument, since the kind itself brings direction P.
        h.FieldByName(u"SmerPlatby"_s)->SetValue(smer);
        EXPECT_DOUBLE_EQ(h.FieldByName(u"CaCastkaPS"_s)->AsFloat(), expected);
        // An opening balance is not counted as income, whatever its direction.
        EXPECT_DOUBLE_EQ(h.FieldByName(u"CaCastkaPrijem"_s)->AsFloat(), 0.0);
        h.Cancel();
    }
}

// Checks what each field is offered as its default, how an item takes over its partner, and how a
// closed VAT period is guarded. The three parts build on the same rows, so the inserts come first.
TEST_P(InternalDocuments, DefaultsPartnerAndClosedVatPeriod)
{
    TFTable& h = m_documents->taIntDokl;
    TFTable& items = m_documents->taIntDoklSD;
    ChooseSeries();
    // The general rate is 8.0 for 100 HUF, while the dated one below is 8.5 from 12 March 2008.
    // They differ so that the offered rate shows which was used.
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"HUF"_s, 8.0, 100});
    Insert(u"LMENYKURZY.DB"_s, {u"Mena"_s, u"Datum"_s, u"Kurz"_s}, {u"HUF"_s, QDate(2008, 3, 12), 8.5});
    Execute(u"update %1 set \"TypDPH\" = 'U22', \"Nazev\" = 'Prodej' where \"Druh\" = 'PR'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDRUHY.DB"_s))),
            {});
    SetFirma({u"UcetZalohyPrijate"_s}, {u"324100"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"TypUctu"_s, u"PocetAU"_s}, {u"324100"_s, u"P"_s, 0});
    // The rows were written past these tables, and the defaults are looked up through them.
    for (TFTable* t : {&m_ledger->taMeny, &m_ledger->taMenyKurzy, &m_ledger->taDruhy, &m_ledger->taRozvrh})
        t->Refresh();
    NewDocument(u"PR"_s, 0.0);
    // Moved from 10 to 12 March, the day of the dated rate.
    h.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 3, 12));
    // Emptied so that the offer has to come from the date of issue.
    h.FieldByName(u"KdyUcPripad"_s)->Clear();
    h.FieldByName(u"Mena"_s)->SetValue(u"HUF"_s);
    h.FieldByName(u"DokladS"_s)->Clear();
    h.FieldByName(u"ZaklDPHz"_s)->SetValue(1000.0);
    h.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
    h.FieldByName(u"ParZnak"_s)->SetValue(u"Z1"_s);
    const auto offered = [this, &h](const char* name) {
        return m_documents->GetIntDoklDefaultValue(h.FieldByName(QString::fromLatin1(name)));
    };
    EXPECT_EQ(offered("KdyUcPripad").toDate(), QDate(2008, 3, 12));
    // Asking for a default does not fill the field, so the test enters the date before the offers
    // that depend on it.
    h.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 12));
    struct Case {
        const char* field;
        QVariant value;
    };
    // VAT is worked out from base and rate: 1000 at 19 percent is 190. The total is offered as
    // 1000 and not 1190, because DPHz itself has not been filled in.
    const Case cases[] = {
        {"Kurz", 8.5},          {"KurzMn", 100.0},         {"Text", u"Prodej"_s},  {"DatumDPH", QDate(2008, 3, 12)},
        {"TypDPH", QString()},  // no VAT date yet
        {"DPHz", 190.0},        {"CastkaVlastni", 1000.0}, {"SmerPlatby", u"P"_s}, {"Sloupec", u"11"_s},
        {"ParZnak", QString()},  // the paid document: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QVariant v = offered(c.field);
        // The type of the expected value chooses the comparison; an empty string also matches a
        // null offer, which converts to empty text.
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value.toDouble());
        else if (c.value.typeId() == QMetaType::QDate)
            EXPECT_EQ(v.toDate(), c.value.toDate());
        else
            EXPECT_EQ(v.toString(), c.value.toString());
    }
    // An advance account keeps the pairing mark; a paid document holds back the VAT date.
    h.FieldByName(u"UcetD"_s)->SetValue(u"324100"_s);
    // 324100 was set above as the company's account for advances received, so the mark Z1 is now
    // offered back instead of nothing.
    EXPECT_EQ(offered("ParZnak").toString(), u"Z1"_s);
    h.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 12));
    // With a VAT date entered, the kind's VAT type is offered; without one the offer was empty.
    EXPECT_EQ(offered("TypDPH").toString(), u"U22"_s);
    h.Cancel();

    // An item takes the partner's name and address from the address book.
    NewDocument(u"PR"_s, 0.0, u"S"_s);
    h.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    // The header is stored with partner ALFA, which differs from the item's partner below, so the
    // two sources can be told apart.
    h.Post();
    Insert(u"LADRESY.DB"_s,
           {u"Firma"_s, u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s,
            u"Stat"_s, u"ICO"_s, u"DIC"_s},
           {u"NOVAK"_s, u"Novák a syn"_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"Dlouhá 5"_s, u"11000"_s, u"Praha"_s,
            u"CZ"_s, u"12345678"_s, u"CZ12345678"_s});
    items.Append();
    // Setting the partner code runs the lookup at once; the fields are checked without posting the
    // item.
    items.FieldByName(u"Firma"_s)->SetValue(u"NOVAK"_s);
    // FirmaJmeno is put together from three address fields: title, first name and surname,
    // separated by spaces.
    const std::pair<const char*, const char*> partner[] = {
        {"FirmaNazev", "Novák a syn"}, {"FirmaJmeno", "Ing. Jan Novák"}, {"FirmaUlice", "Dlouhá 5"},
        {"FirmaPSC", "11000"},         {"FirmaMisto", "Praha"},          {"FirmaStat", "CZ"},
        {"FirmaICO", "12345678"},      {"FirmaDIC", "CZ12345678"}};
    for (const auto& [field, value] : partner)
        EXPECT_EQ(items.FieldByName(QString::fromLatin1(field))->AsString(), QString::fromUtf8(value)) << field;
    // A code missing from the address book empties the partner fields, so details of the previous
    // partner do not linger.
    items.FieldByName(u"Firma"_s)->SetValue(u"NIKDO"_s);
    EXPECT_EQ(items.FieldByName(u"FirmaNazev"_s)->AsString(), QString());
    EXPECT_EQ(items.FieldByName(u"FirmaJmeno"_s)->AsString(), QString());
    // An item is offered its document's accounts, partner and date, and
    // the rest by its own kind and fields.
    items.FieldByName(u"Text"_s)->SetValue(u"Vlastní"_s);
    // Deliberately different from the header's 211000, as is the date of 20 March from its 10
    // March; an offer that echoed the item would then be caught.
    items.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
    items.FieldByName(u"KdyUcPripad"_s)->SetValue(QDate(2008, 3, 20));
    items.FieldByName(u"ZaklDPHz"_s)->SetValue(200.0);
    items.FieldByName(u"ESazbaDPHz"_s)->SetValue(19.0);
    items.FieldByName(u"DPHz"_s)->SetValue(38.0);
    const auto itemOffered = [this, &items](const char* name) {
        // The same method serves both tables; the field passed in decides whether header or item
        // rules apply.
        return m_documents->GetIntDoklDefaultValue(items.FieldByName(QString::fromLatin1(name)));
    };
    // The header supplies accounts, partner and accounting date, while the VAT date follows the
    // item's own 20 March. The total is base plus the VAT entered, 200 + 38 = 238. The text comes
    // from the name of the kind, not from the item's own text.
    const Case itemCases[] = {
        {"UcetMD", u"211000"_s},
        {"UcetD", u"604000"_s},
        {"Firma", u"ALFA"_s},
        {"KdyUcPripad", QDate(2008, 3, 10)},
        {"Kurz", 1.0},
        {"Text", u"Prodej"_s},
        {"DatumDPH", QDate(2008, 3, 20)},  // the item's own date: its kind has a VAT type
        {"DPHz", 38.0},
        {"CastkaVlastni", 238.0},
        {"SmerPlatby", u"P"_s},
        {"Sloupec", u"11"_s},
    };
    for (const Case& c : itemCases) {
        SCOPED_TRACE(c.field);
        const QVariant v = itemOffered(c.field);
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value.toDouble());
        else if (c.value.typeId() == QMetaType::QDate)
            EXPECT_EQ(v.toDate(), c.value.toDate());
        else
            EXPECT_EQ(v.toString(), c.value.toString());
    }
    items.Cancel();

    // A VAT date in a closed VAT period refuses the VAT data of the header and of an item.
    SetFirma({u"ObdobiDPHOd"_s, u"ObdobiDPHDo"_s}, {QDate(2008, 4, 1), QDate(2008, 4, 30)});
    // Created before the assignments it observes; it collects the discrepancies that are reported.
    test::ShownDiscrepancies shown;
    const QString closed =
        u"Nelze měnit údaje v uzavřeném období DPH. Zadejte povolené datum DPH nebo změňte "
        "zpracovávané období DPH 1.4.2008 - 30.4.2008 v nastavení firmy)."_s;
    // Header first, then item: the header's edit is cancelled before the item is appended, so the
    // second round tests the item alone.
    for (TFTable* t : {&h, &items}) {
        SCOPED_TRACE(t == &h ? "hlavička" : "položka");
        if (t == &h)
            t->Edit();
        else
            t->Append();
        // Switched on before the date, so the record already takes part in VAT when the date is
        // checked.
        t->FieldByName(u"ZpracovatDPH"_s)->SetValue(true);
        // The date is refused during the assignment and the field stays null, so a closed period
        // cannot get in even without a post.
        EXPECT_THROW(t->FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 3, 10)), dataset::EAbort);
        EXPECT_TRUE(t->FieldByName(u"DatumDPH"_s)->IsNull());
        EXPECT_EQ(shown.shown, QStringList{u"Nesrovnalosti - Interní doklady: "_s + closed});
        // Emptied so that the following check covers only the date inside the open period.
        shown.shown.clear();
        t->FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 4, 10));
        EXPECT_TRUE(shown.shown.isEmpty());
        t->Cancel();
    }
}

// Instantiates the parameterised tests of this fixture; without an instantiation their bodies
// would not run.
PELORN_DATA_BOTH_ENGINES(InternalDocuments);

}  // namespace
}  // namespace pelorn::documents
