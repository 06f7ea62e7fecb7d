#include "invoicing/xml/QXmlWriterBase.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "invoicing/xml/QXmlValues.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <algorithm>

namespace pelorn::invoicing::xml {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TField;

namespace {

bool HasRow(const TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }

// The value of one field of the row whose key fields hold the values; a
// query of its own, so that no dataset moves.
QString LookupText(db::Database& database, const QString& table, const QString& result, const QStringList& keys,
                   const QVariantList& values)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(result).raw(u" from "_s).ident(database.requireTable(table));
    q.where(db::SqlBuilder::equals(keys, values));
    return database.scalar(q).toString();
}

}  // namespace

const QStringList& DataModuleLineCalcInputs()
{
    // The item amounts of the invoicing data module (unit price, foreign
    // unit price, quantity, discount, recycling and author fees, VAT rate)
    // and the order lines' total, VAT and state of the warehouse data
    // module. Test XmlWriters.LinesReadByTheirFieldsWriteWhatWholeLinesWrite
    // keeps this list whole.
    static const QStringList inputs = {u"JednCena"_s,   u"JednCenaC"_s, u"Mnozstvi"_s, u"ProcSlevy"_s,
                                       u"RecyklPopl"_s, u"AOdmenyN"_s,  u"SazbaDPH"_s, u"Stav"_s};
    return inputs;
}

TXmlWriterSources XmlWriterSourcesOf(TDataSet& header, TDataSet& lines, ledger::TdmL& ledger,
                                     const data::TBoFirma* firma, data::TdmLsys& lsys, db::Database& shared,
                                     db::Database* banks)
{
    TXmlWriterSources s;
    s.Header = &header;
    s.Lines = &lines;
    s.LineCalcInputs = DataModuleLineCalcInputs();
    s.Firma = firma;
    s.FirmaSettings = &ledger.taFirma;
    s.FirmaAccount = &ledger.taFirmaUct;
    s.MemoText = [&lsys](TField* key) {
        // A text that cannot be read (the error box is shown) keeps the
        // document out of the pack rather than sending it without the text.
        QString text;
        // Key 0 is the table's default for "no text yet": nothing to read.
        if (key && !key->IsNull() && key->AsInteger() == 0)
            return text;
        if (!lsys.ReadMemoText(key, text))
            throw EXmlDocumentError(u"Text dokladu (klíč %1) nelze přečíst."_s.arg(key->AsString()));
        return text;
    };
    if (banks)
        s.BankName = [banks](const QString& kod) {
            return kod.isEmpty() ? QString() : LookupText(*banks, u"GBANKY.DB"_s, u"Nazev"_s, {u"Kod"_s}, {kod});
        };
    s.SupplierItemId = [&shared](const QString& sklad, const QString& polozka) {
        return LookupText(shared, u"SCENIK.DB"_s, u"ObjednCislo"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozka});
    };
    s.UserName = data::CurrentUser ? data::CurrentUser->DisplayName() : QString();
    s.Vendor = data::TBoPrgParam::VendorName();
    s.Product = data::TBoPrgParam::ProductTitle();
    s.Version = data::PrgParam ? data::PrgParam->VersionText3() : QString();
    return s;
}

TXmlWriterBase::TXmlWriterBase(TXmlWriterSources sources) : m_sources(std::move(sources)) {}

TXmlWriterBase::~TXmlWriterBase() = default;

void TXmlWriterBase::GetSourceInfo(QString& vendor, QString& product, QString& version)
{
    vendor = m_sources.Vendor;
    product = m_sources.Product;
    version = m_sources.Version;
}

void TXmlWriterBase::AddRows()
{
    TQXMLDocument::AddRows();
    bool bounded = false;
    TDataSet* lines = DocumentLines(bounded);
    if (!lines)
        return;
    lines->DisableControls();
    struct TEnable {
        TDataSet* lines;
        TDataSet*& current;
        ~TEnable()
        {
            current = nullptr;
            lines->EnableControls();
        }
    } enable{lines, m_lines};
    m_lines = lines;
    if (lines != m_lineFieldsOf) {
        // The fields found by name are those of one dataset.
        m_lineFields.Clear();
        m_lineFieldsOf = lines;
    }
    if (!bounded) {
        for (lines->First(); !lines->Eof(); lines->Next())
            WriteRow();
        return;
    }
    // The block is on the document's first line: its lines up to the next
    // document's first line. A document cut off by a failure leaves the
    // block where it stopped; the next document reads a block of its own.
    const QString rada = m_sources.Header->FieldByName(u"DoklSRada"_s)->AsString();
    const QString cislo = m_sources.Header->FieldByName(u"DoklSCislo"_s)->AsString();
    m_atDocumentStart = false;
    for (; !lines->Eof() && AtDocument(rada, cislo); lines->Next())
        WriteRow();
    m_atDocumentStart = true;
}

namespace {

// Rows of the first block of lines; each block read after the one before
// was written to its end doubles it, up to kMaxBlockRows. A document asked
// for out of the table's order starts again from kFirstBlockRows, so that
// documents picked here and there read few rows of others. Larger blocks
// were slower: the rows of a block of thousands no longer stay in the
// processor's cache between being read and being written.
constexpr int kFirstBlockRows = 32;
constexpr int kMaxBlockRows = 256;

}  // namespace

bool TXmlWriterBase::AtDocument(const QString& rada, const QString& cislo) const
{
    return m_lineRada->AsString() == rada && m_lineCislo->AsString() == cislo;
}

void TXmlWriterBase::ReadBlock(const QString& rada, const QString& cislo)
{
    dataset::TQuery& q = *m_lineQuery;
    q.ParamByName(u"R1"_s).SetValue(rada);
    q.ParamByName(u"C1"_s).SetValue(cislo);
    q.ParamByName(u"R2"_s).SetValue(rada);
    q.ParamByName(u"C2"_s).SetValue(cislo);
    q.ParamByName(u"N"_s).SetValue(m_blockRows);
    m_atDocumentStart = false;
    // The query reads forward only and keeps the row it stands on first, so
    // First after running it again reads nothing more.
    if (q.Active())
        q.Refresh();
    else
        q.Open();
    m_lineRada = q.FieldByName(u"DoklSRada"_s);
    m_lineCislo = q.FieldByName(u"DoklSCislo"_s);
    q.First();
    m_atDocumentStart = true;
}

TDataSet* TXmlWriterBase::DocumentLines(bool& bounded)
{
    bounded = false;
    TDataSet* lines = m_sources.Lines;
    if (!lines || !lines->Active())
        return nullptr;
    auto* table = dynamic_cast<dataset::TTable*>(lines);
    if (!table || table->Filtered() || !table->Database() || !HasRow(m_sources.Header))
        return lines;
    if (!m_lineQuery) {
        // The table's rows of one document by its key, in the primary key's
        // order; the calculated fields and their handler are the table's,
        // so a line reads as it does in the table. Only the stored fields
        // the writer and the handler read are fetched when the handler's
        // are known: a line row is wide, and its other values would be
        // converted and copied for every line.
        db::Database& database = *table->Database();
        const QString stored = database.requireTable(table->TableName());
        const db::TableDef def = database.tableDef(stored);
        QStringList order;
        for (const db::IndexDef& index : def.indexes)
            if (index.primary())
                order = index.fields;
        for (QString& field : order)
            field = field.trimmed();
        const QString rada = u"DoklSRada"_s, cislo = u"DoklSCislo"_s;
        m_blocks = order.size() >= 2 && order.at(0).compare(rada, Qt::CaseInsensitive) == 0 &&
                   order.at(1).compare(cislo, Qt::CaseInsensitive) == 0;
        QString columns = u"*"_s;
        if (m_sources.LineCalcInputs) {
            const QStringList wanted = RowFields() + *m_sources.LineCalcInputs + QStringList{rada, cislo};
            QStringList read;
            for (const db::FieldDef& f : def.fields)
                if (wanted.contains(f.name, Qt::CaseInsensitive))
                    read << db::quoteIdentifier(f.name);
            if (!read.isEmpty())
                columns = read.join(u", "_s);
        }
        const QString from = u" from "_s + db::quoteIdentifier(stored) + u" where "_s;
        QString sql = u"select "_s + columns + from;
        if (m_blocks) {
            // A block: the lines of the series from the document on, of
            // every document up to the one that holds the N-th line, so that
            // each document in the block comes whole. Both conditions are
            // ranges of the primary key.
            const QString r = db::quoteIdentifier(rada), c = db::quoteIdentifier(cislo);
            sql += r + u" = :R1 and "_s + c + u" >= :C1 and "_s + c + u" <= (select max("_s + c + u") from (select "_s +
                   c + from + r + u" = :R2 and "_s + c + u" >= :C2 order by "_s + c + u" limit :N) as b)"_s;
        } else {
            sql += db::quoteIdentifier(rada) + u" = :DoklSRada and "_s;
            sql += db::quoteIdentifier(cislo) + u" = :DoklSCislo"_s;
        }
        if (!order.isEmpty()) {
            QStringList quoted;
            for (const QString& field : order)
                quoted << db::quoteIdentifier(field);
            sql += u" order by "_s + quoted.join(u", "_s);
        }
        auto query = std::make_unique<dataset::TQuery>(&database);
        for (int i = 0; i < table->FieldCount(); ++i)
            if (const TField* f = table->Fields(i); f->FieldKind() == dataset::TFieldKind::fkCalculated)
                query->AddCalcField(f->FieldName(), f->DataType(), f->Size());
        query->OnCalcFields = table->OnCalcFields;
        // Each block is walked once, forward: its rows need not be kept.
        query->SetUniDirectional(true);
        query->SetSQL(sql);
        m_lineQuery = std::move(query);
        m_blockRows = kFirstBlockRows;
        m_atDocumentStart = false;
    }
    TDataSet* header = m_sources.Header;
    if (m_blocks) {
        const QString rada = header->FieldByName(u"DoklSRada"_s)->AsString();
        const QString cislo = header->FieldByName(u"DoklSCislo"_s)->AsString();
        dataset::TQuery& q = *m_lineQuery;
        if (!(m_atDocumentStart && q.Active() && !q.Eof() && AtDocument(rada, cislo))) {
            // Past the block's end after writing it: the walk follows the
            // table, the next block is larger; otherwise small again.
            const bool followed = m_atDocumentStart && q.Active() && q.Eof();
            m_blockRows = followed ? std::min(m_blockRows * 2, kMaxBlockRows) : kFirstBlockRows;
            ReadBlock(rada, cislo);
        }
        // The block begins at the document, or after it when it has no lines.
        if (q.Eof() || !AtDocument(rada, cislo))
            return nullptr;
        bounded = true;
        return m_lineQuery.get();
    }
    m_lineQuery->ParamByName(u"DoklSRada"_s).SetValue(header->FieldByName(u"DoklSRada"_s)->Value());
    m_lineQuery->ParamByName(u"DoklSCislo"_s).SetValue(header->FieldByName(u"DoklSCislo"_s)->Value());
    if (m_lineQuery->Active())
        m_lineQuery->Refresh();
    else
        m_lineQuery->Open();
    return m_lineQuery.get();
}

TField* TXmlWriterBase::TFieldCache::Find(const QString& name) const
{
    // From the entry after the last one found: the writers ask for the same
    // fields in the same order for every row.
    const size_t n = Entries.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = Next + k < n ? Next + k : Next + k - n;
        const TEntry& e = Entries[i];
        // The same characters at the same address: the same name.
        if (e.Name.constData() == name.constData() && e.Name.size() == name.size()) {
            Next = i + 1 < n ? i + 1 : 0;
            return e.Field;
        }
    }
    // A name given by other characters: found by the name, not kept again.
    for (const TEntry& e : Entries)
        if (e.Name == name)
            return e.Field;
    return nullptr;
}

TField* TXmlWriterBase::HeaderField(const QString& name) const
{
    if (!HasRow(m_sources.Header))
        return nullptr;
    TField* field = m_headerFields.Find(name);
    if (!field) {
        field = m_sources.Header->FieldByName(name);
        m_headerFields.Entries.push_back({name, field});
    }
    return field;
}

TField* TXmlWriterBase::LineField(const QString& name) const
{
    if (!HasRow(m_lines))
        return nullptr;
    TField* field = m_lineFields.Find(name);
    if (!field) {
        field = m_lines->FieldByName(name);
        m_lineFields.Entries.push_back({name, field});
    }
    return field;
}

QString TXmlWriterBase::Text(const QString& field) const
{
    const TField* f = HeaderField(field);
    return f ? f->AsString() : QString();
}

double TXmlWriterBase::Value(const QString& field) const
{
    const TField* f = HeaderField(field);
    return f ? f->AsFloat() : 0.0;
}

QDate TXmlWriterBase::Date(const QString& field) const
{
    const TField* f = HeaderField(field);
    return f ? f->AsDate() : QDate();
}

bool TXmlWriterBase::Flag(const QString& field) const
{
    const TField* f = HeaderField(field);
    return f && f->AsBoolean();
}

QString TXmlWriterBase::Number(const QString& field) const { return m_numberTexts.Text(Value(field)); }

QString TXmlWriterBase::LineText(const QString& field) const
{
    const TField* f = LineField(field);
    return f ? f->AsString() : QString();
}

TXmlRowValue TXmlWriterBase::LineAmount(const QString& field) const
{
    const TField* f = LineField(field);
    return TXmlRowValue::Amount(f ? f->AsFloat() : 0.0);
}

QString TXmlWriterBase::Sum(std::initializer_list<const char16_t*> fields) const
{
    double sum = 0;
    for (const char16_t* field : fields)
        sum += RoundEx(-2, Value(QString::fromRawData(reinterpret_cast<const QChar*>(field),
                                                      std::char_traits<char16_t>::length(field))));
    return m_numberTexts.Text(sum);
}

QString TXmlWriterBase::Account(const QString& field) const
{
    return HasRow(m_sources.FirmaAccount) ? m_sources.FirmaAccount->FieldByName(field)->AsString() : QString();
}

void TXmlWriterBase::OwnCompany(TPartyValues& v) const
{
    v = {};
    if (const data::TBoFirma* f = m_sources.Firma) {
        // Person
        v[0] = f->Jmeno();
        v[1] = f->Prijmeni();
        v[2] = f->Titul();
        v[5] = f->Telefon();
        v[6] = f->Fax();
        v[7] = f->Mobil();
        v[8] = f->Email();
        // Address
        v[10] = f->Oddeleni();
        v[11] = f->Ulice();
        v[12] = f->CisloPopisne();
        v[13] = f->Misto();
        v[14] = f->PSC();
        v[15] = f->Stat();
        // Company
        v[17] = f->Nazev();
        v[18] = f->ICO();
        v[19] = f->DIC();
        v[20] = BoolToXml(f->PlatDPH());
        v[21] = f->WWW();
    }
    const TDataSet* settings = m_sources.FirmaSettings;
    if (HasRow(settings)) {
        v[22] = settings->FieldByName(u"RejstrikSoud"_s)->AsString();
        v[23] = settings->FieldByName(u"RejstrikZnacka"_s)->AsString();
        v[24] = DateToXml(settings->FieldByName(u"RejstrikDatum"_s)->AsDate());
    }
}

void TXmlWriterBase::Partner(TPartyValues& v) const
{
    v = {};
    v[1] = Text(u"FirmaJmeno"_s);
    v[10] = Text(u"FirmaOddeleni"_s);
    v[11] = Text(u"FirmaUlice"_s);
    v[13] = Text(u"FirmaMisto"_s);
    v[14] = Text(u"FirmaPSC"_s);
    v[15] = Text(u"FirmaStat"_s);
    v[17] = Text(u"FirmaNazev"_s);
    v[18] = Text(u"FirmaICO"_s);
    v[19] = Text(u"FirmaDIC"_s);
}

void TXmlWriterBase::Recipient(TDeliveryValues& v, const QString& department) const
{
    v = {};
    v[1] = Text(u"PrijemceJmeno"_s);
    v[9] = Text(u"PrijemceNazev"_s);
    v[10] = Text(department);
    v[11] = Text(u"PrijemceUlice"_s);
    v[13] = Text(u"PrijemceMisto"_s);
    v[14] = Text(u"PrijemcePSC"_s);
    v[15] = Text(u"PrijemceStat"_s);
}

void TXmlWriterBase::VatTable(TVatInfoValues& v, const QString& reducedCaption) const
{
    v[2] = VatSourceToXml(Flag(u"CenySDPH"_s));
    v[3] = Number(u"SazbaDPHz"_s);
    v[4] = Text(u"CaOznDPHz"_s);
    v[5] = Number(u"ZaklDPHz"_s);
    v[6] = Number(u"DPHz"_s);
    v[7] = Sum({u"ZaklDPHz", u"DPHz"});
    v[8] = Number(u"SazbaDPHs"_s);
    v[9] = Text(reducedCaption);
    v[10] = Number(u"ZaklDPHs"_s);
    v[11] = Number(u"DPHs"_s);
    v[12] = Sum({u"ZaklDPHs", u"DPHs"});
    v[13] = FloatToXml(0);
    v[14] = Text(u"CaOznDPH0"_s);
    v[15] = Number(u"BezDane"_s);
    v[16] = FloatToXml(0);
    v[17] = Number(u"BezDane"_s);
}

void TXmlWriterBase::Totals(TTotalsValues& v) const
{
    v = {};
    const TField* lines = HeaderField(u"PocetPolozek"_s);
    v[0] = IntToXml(lines ? lines->AsInteger() : 0);
    int rates = 0;
    for (const QString& base : {u"ZaklDPHz"_s, u"ZaklDPHs"_s, u"BezDane"_s})
        if (RoundEx(-2, Value(base)) != 0)
            ++rates;
    v[1] = IntToXml(rates);
    v[4] = Sum({u"ZaklDPHz", u"ZaklDPHs", u"BezDane"});
    v[5] = Sum({u"DPHz", u"DPHs"});
    v[6] = Number(u"CaCelkemTabDPH"_s);
    v[7] = FloatToXml(0);
    v[8] = Number(u"CaCelkemTabDPH"_s);
    v[10] = Number(u"CelkemVlastni"_s);
}

void TXmlWriterBase::Texts(TTextValues& v) const
{
    v = {};
    if (!HasRow(m_sources.Header) || !m_sources.MemoText)
        return;
    v[0] = m_sources.MemoText(HeaderField(u"TextNahoruKlic"_s));
    v[1] = m_sources.MemoText(HeaderField(u"TextDoluKlic"_s));
}

QString TXmlWriterBase::TextOf(const TXmlElement* element) { return element ? element->Text() : QString(); }

TXmlPartyHeader TXmlWriterBase::ReadParty(const TXmlElement* document, const QString& party, bool joinStreetNo,
                                          const TElementFilter& present)
{
    const auto at = [&](const QString& path) { return TextOf(present(Find(document, party + u'/' + path))); };
    TXmlPartyHeader p;
    p.FirstName = at(u"Person/FirstName"_s);
    p.LastName = at(u"Person/LastName"_s);
    p.Department = at(u"Address/Department"_s);
    p.Street = at(u"Address/Street"_s);
    if (joinStreetNo) {
        const QString number = at(u"Address/StreetNo"_s);
        if (!number.isEmpty())
            p.Street += u' ' + number;
    }
    p.City = at(u"Address/City"_s);
    p.PostalCode = at(u"Address/PostalCode"_s);
    p.State = at(u"Address/State"_s);
    p.Company = at(u"Company/Company"_s);
    p.CompanyRegistrationNo = at(u"Company/CompanyRegistrationNo"_s);
    p.CompanyTaxRegistrationNo = at(u"Company/CompanyTaxRegistrationNo"_s);
    p.VATPayer = at(u"Company/VATPayer"_s);
    return p;
}

bool TXmlWriterBase::PricesWithoutVat(const TXmlElement* vatSource)
{
    return !vatSource || vatSource->Text() == u"TaxableValue"_s;
}

}  // namespace pelorn::invoicing::xml
