// The readers of the XML statement files (the ČSOB FINSTA form and the GE
// Money statement) and of the ČSOB labelled text form. The XML is read by
// Qt's stream reader after the bytes are decoded by the file's own
// declaration, so entities and both code pages are read as XML reads them.
#include "documents/bankfiles/HBReaderSupport.h"
#include "documents/bankfiles/HBStatementRows.h"

#include "foundation/FStrUtils.h"
#include "ledger/data/QaLUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

namespace {

// The text of an XML file: windows-1250 when its declaration says so,
// UTF-8 otherwise (a byte-order mark dropped).
QString DecodeXml(const QByteArray& bytes)
{
    // The pattern is anchored at the start, so a file that opens with a UTF-8 byte-order mark does
    // not match here and is read as UTF-8 whatever its declaration says.
    static const QRegularExpression declaration(u"^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"_s);
    // Latin-1 turns each byte into one character, so the ASCII declaration can be read before the
    // code page is known; it has to end its encoding value within the first 200 bytes.
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(200)));
    const QString encoding = m.hasMatch() ? m.captured(1).toLower() : QString();
    if (encoding == u"windows-1250"_s || encoding == u"cp1250"_s || encoding == u"x-cp1250"_s)
        return DecodeWindows1250(bytes);
    QByteArray utf8 = bytes;
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    return QString::fromUtf8(utf8);
}

// One element read with the texts of its descendants (the first text of
// each name) and its attributes, and the line it starts on.
struct TXmlNode {
    // Keyed by the bare element name without its path, so equal names at different depths share
    // one entry and the first text read wins.
    QHash<QString, QString> Texts;
    QXmlStreamAttributes Attributes;
    int Line = 0;
};

// The bad XML as a bad line.
[[noreturn]] void BadXml(const QXmlStreamReader& xml)
{
    BadLine(int(xml.lineNumber()), u"Chybný zápis XML: %1"_s.arg(xml.errorString()));
}

// The end of an XML reader: a broken file is a bad line, and a file
// without the elements of its form is no statement of that form.
void FinishXml(const QXmlStreamReader& xml, bool formFound)
{
    // The XML error is tested first: a file cut off early usually lacks its form's elements too,
    // and the user then gets the place of the break instead of the general structure message.
    if (xml.hasError())
        BadXml(xml);
    if (!formFound)
        BadLine(0, HBStructureMessage());
}

// Reads the rest of the element the reader stands on; the texts of nested
// elements named Stop are not collected, and each such element is given
// to OnStop (which reads it whole).
void ReadElement(QXmlStreamReader& xml, TXmlNode& node, const QString& stop,
                 const std::function<void(QXmlStreamReader&)>& onStop)
{
    // Line and attributes have to be taken before the first readNext, which moves the reader off
    // the start tag.
    node.Line = int(xml.lineNumber());
    node.Attributes = xml.attributes();
    // Names of the open descendants, without the element itself. An end tag met while this is
    // empty is therefore the element's own, and the reader is left standing on it.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // OnStop must read up to the matching end tag, because the stopped element is not put
            // on the path and its end tag would otherwise remove a wrong name or end the read
            // early. With an empty Stop the callback is not called and may be empty.
            if (!stop.isEmpty() && xml.name() == stop) {
                onStop(xml);
                continue;
            }
            path << xml.name().toString();
        } else if (xml.isEndElement()) {
            if (path.isEmpty())
                return;
            // Removing the name brings back the parent, so text that follows a child counts for
            // the parent again.
            path.removeLast();
        } else if (xml.isCharacters() && !path.isEmpty() && !node.Texts.contains(path.last())) {
            // An element without text raises no characters and leaves its name free: an empty B
            // followed by a B holding 5 gives 5. Text directly inside the element being read,
            // outside any child, is not kept.
            node.Texts.insert(path.last(), xml.text().toString());
        }
    }
    // Reached when the document ended or broke before the element's own end tag; atEnd is true
    // after an error as well.
    if (xml.hasError())
        BadXml(xml);
}

}  // namespace

// Each FINSTA03 is one statement. Its movements (FINSTA05) are gathered first and written out
// after the header row, so the header comes before its items wherever its own fields stand in the
// file. Movement texts stay out of the statement's node, where a field of the same name could
// otherwise take the statement's place.
THBParseResult ParseHBXmlCsob(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        QXmlStreamReader xml(DecodeXml(bytes));
        bool anyMovement = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"FINSTA03"_s)
                continue;
            std::vector<TXmlNode> movements;
            TXmlNode statement;
            ReadElement(xml, statement, u"FINSTA05"_s, [&movements](QXmlStreamReader& r) {
                TXmlNode m;
                ReadElement(r, m, QString(), {});
                movements.push_back(std::move(m));
            });
            // A missing element, a blank one and a lone "-" all come out as empty text.
            const auto text = [](const TXmlNode& n, const QString& name) {
                const QString t = n.Texts.value(name).trimmed();
                return t == u"-"_s ? QString() : t;
            };
            THBRow header;
            // The part before the slash is the account: "1234567890/0300" gives 1234567890, which
            // is then padded to 16 places.
            header.BaUcetFirmy = PadLeftZeros(text(statement, u"S25_CISLO_UCTU"_s).section(u'/', 0, 0), 16);
            header.CisloVypisu = PadLeftZeros(text(statement, u"S28_CISLO_VYPISU"_s), 3);
            header.DatumVypisu = DateByMask(u"DD.MM.YYYY"_s, text(statement, u"S62_DATUM"_s), statement.Line, true);
            // The header is moved away on the next line, so this copy keeps the account and date
            // that each item row repeats.
            const THBRow h = header;
            AddHeader(result, std::move(header), seriesAccount);
            for (const TXmlNode& m : movements) {
                // Set by movements, not by statements: a file whose statements hold no movement at
                // all is refused by FinishXml with the structure message.
                anyMovement = true;
                THBRow row;
                row.BaUcetFirmy = h.BaUcetFirmy;
                row.DatumVypisu = h.DatumVypisu;
                const QString cd = text(m, u"S61_CD_INDIK"_s);
                // The second letter turns the direction round: C is incoming but CR outgoing, D
                // outgoing but DR incoming. A test of the first letter alone would book those
                // payments the wrong way.
                row.SmerPlatby = cd == u"C"_s || cd == u"DR"_s   ? u"P"_s
                                 : cd == u"D"_s || cd == u"CR"_s ? u"V"_s
                                                                 : QString();
                // Signs are dropped because the direction comes from the indicator above:
                // "-1234,50" gives 1234.50. An empty amount gives 0.
                row.Castka = DecimalAmount(text(m, u"S61_CASTKA"_s), u',', u"+-"_s, m.Line);
                row.BaUcet = text(m, u"PART_ACCNO"_s);
                row.KodBanky = text(m, u"PART_BANK_ID"_s);
                // Leading zeros go from VS and SS ("0000012345" becomes "12345"), while KS keeps
                // them, so "0308" stays "0308".
                row.VS = StripZeros(text(m, u"S86_VARSYMOUR"_s));
                row.KS = text(m, u"S86_KONSTSYM"_s);
                row.SS = StripZeros(text(m, u"S86_SPECSYMOUR"_s));
                row.Text = text(m, u"PART_ACC_ID"_s);
                row.DatumSpl = DateByMask(u"DD.MM.YYYY"_s, text(m, u"DPROCD"_s), m.Line, true);
                row.DatumOdepsani = DateByMask(u"DD.MM.YYYY"_s, text(m, u"DPROCOTHER"_s), m.Line, true);
                row.AV = text(m, u"PART_ID1_1"_s);
                const QString domZahr = text(m, u"DOM_ZAHR"_s);
                // These two values bring the payment's own currency, amount and rate. For the
                // others CastkaPlatby and Kurz stay unset, which differs from the 0 that an empty
                // amount gives here.
                if (domZahr == u"FOO"_s || domZahr == u"FOI"_s) {
                    row.MenaPlatby = text(m, u"ORIG_CURR"_s);
                    row.CastkaPlatby = DecimalAmount(text(m, u"ORIG_AMOUNT"_s), u',', u"+-"_s, m.Line);
                    row.Kurz = DecimalAmount(text(m, u"RATE"_s), u',', u"+-"_s, m.Line);
                } else
                    row.MenaPlatby = CurrencySymbol();
                AddItem(result, std::move(row), m.Line);
            }
        }
        FinishXml(xml, anyMovement);
    });
}

// Reads one statement in a single pass, steered by the flags below; the figures stand in
// attributes, not in element texts. The header element has to come before the transactions, since
// the header row is written when the list opens. An empty list is still a valid statement, as
// FinishXml asks for the list and not for a transaction.
THBParseResult ParseHBXmlGeMb(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        QXmlStreamReader xml(DecodeXml(bytes));
        // The first statement: its first header and its first list of
        // transactions.
        bool inStatement = false, headerRead = false, transactionsSeen = false, inTransactions = false;
        bool transactionsDone = false;
        THBRow header;
        QString currency;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement()) {
                // Reading stops at the end of the first statement; later ones give no rows.
                if (xml.name() == u"statement"_s && inStatement)
                    break;
                if (xml.name() == u"transactions"_s && inTransactions) {
                    inTransactions = false;
                    transactionsDone = true;
                }
                continue;
            }
            if (!xml.isStartElement())
                continue;
            // Kept now because ReadElement moves the reader to the end of the transaction, and a
            // bad line should point to its start.
            const int line = int(xml.lineNumber());
            if (!inStatement) {
                inStatement = xml.name() == u"statement"_s;
                continue;
            }
            if (xml.name() == u"header"_s && !headerRead) {
                headerRead = true;
                // The first account and the first stmt inside the header.
                bool accountRead = false, stmtRead = false;
                // Counts the elements open inside the header. For a header with one account
                // element, the account's start makes it 1, its end tests 1 and leaves 0, and the
                // header's own end then finds 0 and leaves the loop.
                int depth = 0;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && depth-- == 0)
                        break;
                    if (!xml.isStartElement())
                        continue;
                    // Raised for every start tag, known or not, because every end tag lowers it.
                    ++depth;
                    const QXmlStreamAttributes a = xml.attributes();
                    if (xml.name() == u"account"_s && !accountRead) {
                        accountRead = true;
                        header.BaUcetFirmy = PadLeftZeros(a.value(u"number"_s).toString(), 16);
                        currency = a.value(u"currency"_s).toString();
                    } else if (xml.name() == u"stmt"_s && !stmtRead) {
                        stmtRead = true;
                        header.CisloVypisu = PadLeftZeros(a.value(u"trn-cnt"_s).toString(), 3);
                        header.DatumVypisu =
                            DateByMask(u"YYYY.MM.DD"_s, a.value(u"date"_s).toString(), int(xml.lineNumber()), true);
                    }
                }
                // The inner loop also ends on broken XML, so the error is raised before a
                // half-read header is used.
                if (xml.hasError())
                    BadXml(xml);
                continue;
            }
            if (xml.name() == u"transactions"_s && !transactionsSeen) {
                transactionsSeen = inTransactions = true;
                // Passed as a copy, since the transactions below still take the account and date
                // from it.
                AddHeader(result, header, seriesAccount);
                continue;
            }
            if (xml.name() == u"transaction"_s && inTransactions && !transactionsDone) {
                // Copied before ReadElement moves the reader on, after which the start tag's
                // attributes are gone from it.
                const QXmlStreamAttributes a = xml.attributes();
                QStringList messages;
                bool messagesRead = false;
                TXmlNode node;
                ReadElement(xml, node, u"trn-messages"_s, [&messages, &messagesRead](QXmlStreamReader& r) {
                    // Messages are taken from the first trn-messages block; a later one is still
                    // read to its end so that ReadElement's path stays right.
                    const bool take = !messagesRead;
                    messagesRead = true;
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isEndElement() && r.name() == u"trn-messages"_s)
                            return;
                        if (r.isStartElement() && r.name() == u"trn-message"_s) {
                            // Text of nested elements is joined in; without this option a child
                            // element would be an XML error.
                            const QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
                            if (take)
                                messages << t.trimmed();
                        }
                    }
                });
                THBRow row;
                row.BaUcetFirmy = header.BaUcetFirmy;
                row.DatumVypisu = header.DatumVypisu;
                const QString amount = a.value(u"amount"_s).toString().trimmed();
                // The first character decides: "150,00" is incoming, "-150,00" outgoing, and
                // anything else leaves the direction empty. The amount below then drops the sign.
                row.SmerPlatby = !amount.isEmpty() && amount[0].isDigit() ? u"P"_s
                                 : amount.startsWith(u'-')                ? u"V"_s
                                                                          : QString();
                row.Castka = DecimalAmount(amount, u',', u"+-"_s, line);
                const QString other = a.value(u"other-account-number"_s).toString();
                // Without a slash both the account and the bank code stay empty. The two parts are
                // checked separately: an account that does not begin with a digit is left out
                // while a bank code of digits is still taken.
                if (other.contains(u'/')) {
                    if (!other.isEmpty() && other[0].isDigit())
                        row.BaUcet = other.section(u'/', 0, 0);
                    static const QRegularExpression digits(u"^[0-9]+$"_s);
                    const QString bank = other.section(u'/', 1);
                    if (digits.match(bank).hasMatch())
                        row.KodBanky = bank;
                }
                row.VS = StripZeros(a.value(u"var-sym"_s).toString().trimmed());
                row.KS = a.value(u"con-sym"_s).toString();
                row.SS = StripZeros(a.value(u"spec-sym"_s).toString().trimmed());
                row.DatumSpl = row.DatumOdepsani =
                    DateByMask(u"YYYY.MM.DD"_s, a.value(u"date-eff"_s).toString(), line, true);
                QString text;
                // A message is added whole or not at all, its ", " included in the 40 characters.
                // With messages of 20, 20 and 10 characters the first makes 22, the second would
                // make 44 and is passed over, and the third still fits at 34.
                for (const QString& m : messages)
                    if (text.size() + 2 + m.size() <= 40)
                        text += u", "_s + m;
                // The comma goes before the space, in the order in which the first message's ", "
                // put them.
                row.Text = ReplaceLeadingChars(u' ', ReplaceLeadingChars(u',', text, QChar(0)), QChar(0));
                row.MenaPlatby = currency == u"CZK"_s ? CurrencySymbol() : currency;
                AddItem(result, std::move(row), line);
            }
        }
        FinishXml(xml, transactionsSeen);
    });
}

// The first line names the account, and each booking-date line opens a movement that runs to its
// note line or to the next booking date. The first such date also makes the file's one header row.
THBParseResult ParseHBTxtCsob(const QByteArray& bytes, const QString& seriesAccount)
{
    return RunReader([&](THBParseResult& result) {
        const QStringList lines = DecodedLines(bytes);
        // Both headings are 18 characters long, counting the no-break space before "č.:", which an
        // ordinary space would not match.
        const QString czech = u"Pohyby na účtu\u00A0č.:"_s;
        const QString slovak = u"Pohyby na účte\u00A0č.:"_s;
        if (lines.isEmpty() || (lines.first().left(18) != czech && lines.first().left(18) != slovak))
            BadLine(1, HBStructureMessage());
        // The value after the first label (of two: the Slovak one first) that begins the line.
        const auto valueAfter = [](const QString& line, std::initializer_list<QString> labels, QString& value) {
            for (const QString& label : labels)
                if (line.startsWith(label)) {
                    value = line.mid(label.size()).trimmed();
                    return true;
                }
            return false;
        };
        const std::initializer_list<QString> dateLabels = {u"Dátum zaúčtovania:"_s, u"Datum zaúčtování:"_s};
        std::optional<THBRow> header;
        for (int i = 0; i < lines.size(); ++i) {
            QString value;
            if (!valueAfter(lines[i], dateLabels, value))
                continue;
            // The 1-based line of the movement's date, also used for a symbol that AddItem
            // refuses.
            const int start = i + 1;
            const QDate date = RequiredDate(u"D.M.YYYY"_s, value, start);
            if (!header) {
                THBRow h;
                // Every digit of the account after the label.
                const QString first = lines.first();
                // The 18 characters of the heading and one separator come before the account, so
                // its digits begin at index 19 and end at the first character that is no digit.
                int k = 19;
                while (k < first.size() && first[k].isDigit())
                    ++k;
                h.BaUcetFirmy = PadLeftZeros(first.mid(19, k - 19), 16);
                h.DatumVypisu = date;
                header = h;
                AddHeader(result, std::move(h), seriesAccount);
            }
            THBRow row;
            row.BaUcetFirmy = header->BaUcetFirmy;
            row.DatumVypisu = header->DatumVypisu;
            row.DatumSpl = row.DatumOdepsani = date;
            int j = i;
            // Starts on the date line itself, which matches none of the labels below; the test j >
            // i keeps it from being taken for the next movement.
            for (; j < lines.size(); ++j) {
                const QString& line = lines[j];
                const int lineNo = j + 1;
                if (j > i && valueAfter(line, dateLabels, value)) {
                    // Steps back so that the outer loop's ++i lands on the next date line: with
                    // dates at indexes 3 and 9, j becomes 8 and the outer loop goes on at 9.
                    --j;
                    break;
                }
                if (valueAfter(line, {u"Mena:"_s, u"Měna:"_s}, value))
                    row.MenaPlatby = value == u"CZK"_s ? CurrencySymbol() : value;
                else if (valueAfter(line, {u"Suma:"_s, u"Částka:"_s}, value)) {
                    // No sign is ignored here, unlike in the XML readers, because it is the one
                    // source of the direction: "-250,00" gives 250 outgoing, and zero leaves the
                    // direction empty.
                    const double amount = DecimalAmount(value, u',', QString(), lineNo);
                    row.Castka = std::abs(amount);
                    row.SmerPlatby = amount > 0 ? u"P"_s : amount < 0 ? u"V"_s : QString();
                } else if (valueAfter(line, {u"Protiúčet:"_s}, value)) {
                    row.BaUcet = value.section(u'/', 0, 0);
                    // Tested explicitly so that an account without a slash gives an empty bank
                    // code.
                    row.KodBanky = value.contains(u'/') ? value.section(u'/', 1) : QString();
                } else if (valueAfter(line, {u"VS:"_s}, value))
                    row.VS = StripZeros(value);
                else if (valueAfter(line, {u"KS:"_s}, value))
                    row.KS = value;
                else if (valueAfter(line, {u"SS:"_s}, value))
                    row.SS = StripZeros(value);
                else if (valueAfter(line, {u"Názov protiúčtu:"_s, u"Název protiúčtu:"_s}, value))
                    row.Text = value;
                else if (valueAfter(line, {u"Poznámka:"_s}, value)) {
                    row.AV = value;
                    // The note closes the movement; lines after it are passed over by the outer
                    // loop until the next booking date.
                    break;
                }
            }
            AddItem(result, std::move(row), start);
            // When the lines run out j equals their count, and the limit puts i on the last line
            // so that the outer loop ends. As j is not below i, the outer loop moves forward each
            // time.
            i = std::min<int>(j, int(lines.size()) - 1);
        }
    });
}

}  // namespace pelorn::documents::bankfiles
