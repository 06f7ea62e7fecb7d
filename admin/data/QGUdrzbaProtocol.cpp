/*
 * Collects the log of a data maintenance run as coloured lines, renders them as plain text, HTML
 * or RTF, and turns the run's state and error levels into a verdict. A writer bound to an item
 * receives its events in run order and appends lines. The begin event empties the protocol, and
 * the end event adds the verdict, the settings and the elapsed time. Saving renders the lines as
 * RTF, and the RTF reader accepts the subset which that renderer emits, so the two must be changed
 * together.
 */
#include "admin/data/QGUdrzbaProtocol.h"

#include "admin/data/QGUdrzbaItem.h"
#include "foundation/FFileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace pelorn::admin {

namespace {

// The numbers are positions in the colour table that Rtf() writes, where entry 0 is the empty
// automatic colour. FromRtf() maps 2, 3 and 4 back to the same colours, so a new colour needs a
// change in all three places.
int ColorIndex(TProtocolColor color)
{
    switch (color) {
        case TProtocolColor::Text:
            return 1;
        case TProtocolColor::Red:
            return 2;
        case TProtocolColor::Blue:
            return 3;
        case TProtocolColor::Green:
            return 4;
    }
    return 1;
}

// The text as one line: line breaks become spaces, double spaces one.
QString WithStop(const QString& text)
{
    // Empty text stays empty, which lets ItemEnd() tell by isEmpty() that there is no hint to
    // write. A text that already ends with a full stop does not get a second one.
    if (text.isEmpty() || text.endsWith(u'.'))
        return text;
    return text + u'.';
}

QString Capitalized(const QString& text)
{
    // mid(1) of a one-letter text is empty, so such a text is just upper-cased.
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

}  // namespace

const char* HtmlColor(TProtocolColor color)
{
    switch (color) {
        case TProtocolColor::Red:
            return "#ff0000";
        case TProtocolColor::Blue:
            return "#0000ff";
        case TProtocolColor::Green:
            return "#008000";
        case TProtocolColor::Text:
            break;
    }
    // Null tells Html() to write the line without a colour span, so plain text keeps the default
    // colour of the view.
    return nullptr;
}

// --- lines -----------------------------------------------------------------------

void TUdrzbaProtocol::Add(const QString& text, TProtocolColor color, bool bold)
{
    m_lines.push_back({text, color, bold});
}

QString TUdrzbaProtocol::PlainText() const
{
    QStringList lines;
    for (const TProtocolLine& l : m_lines)
        lines.append(l.Text);
    return lines.join(u'\n');
}

QString TUdrzbaProtocol::Html() const
{
    // white-space:pre keeps runs of spaces, on which the indents and the padded option lines
    // depend.
    QString html = QStringLiteral("<html><body style=\"white-space:pre; font-family:monospace\">");
    for (const TProtocolLine& l : m_lines) {
        // Escaping comes before the tags are added. Done later it would turn the tags themselves
        // into visible text.
        QString text = l.Text.toHtmlEscaped();
        if (l.Bold)
            text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        // The colour goes into the template before the line is appended, so a percent sign
        // followed by a digit in the text is not taken for a placeholder.
        if (const char* color = HtmlColor(l.Color))
            text = QStringLiteral("<span style=\"color:%1\">").arg(QLatin1String(color)) + text +
                   QStringLiteral("</span>");
        html += text + QStringLiteral("<br>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

QByteArray TUdrzbaProtocol::Rtf() const
{
    QByteArray rtf(
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset238 Courier New;}}"
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
        "\\red0\\green128\\blue0;}\\uc1\\f0\\fs20\n");
    for (const TProtocolLine& l : m_lines) {
        // Colour and weight are written for each line, also when they are plain, because RTF
        // carries formatting over to the next paragraph. A red bold line starts with "\cf2\b ", a
        // plain one with "\cf1\b0 ".
        rtf += "\\cf" + QByteArray::number(ColorIndex(l.Color)) + (l.Bold ? "\\b " : "\\b0 ");
        for (const QChar c : l.Text) {
            // The loop goes by UTF-16 units, so a character outside the basic plane becomes two
            // escapes, one for each surrogate, and reading both back restores the pair.
            const char16_t u = c.unicode();
            if (u == u'\\' || u == u'{' || u == u'}') {
                rtf += '\\';
                rtf += char(u);
            } else if (u >= 0x20 && u < 0x80) {
                rtf += char(u);
            } else if (u == u'\t') {
                rtf += "\\tab ";
            } else {
                rtf += "\\u" + QByteArray::number(int(std::int16_t(u))) + '?';
            }
        }
        rtf += "\\par\n";
    }
    rtf += "}\n";
    return rtf;
}

std::optional<TUdrzbaProtocol> TUdrzbaProtocol::FromRtf(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf1"))
        return std::nullopt;
    // The header's groups (fonts, colours) end where the first line begins.
    const int body = rtf.indexOf("\\fs20\n");
    if (body < 0)
        return std::nullopt;
    TUdrzbaProtocol protocol;
    TProtocolLine line;
    // Skips the six characters of the mark: the backslash, "fs20" and the newline.
    int i = body + 6;
    const int n = rtf.size();
    while (i < n) {
        const char c = rtf.at(i);
        if (c == '}')
            break;
        // Raw line ends are layout of the RTF source and not text. A line of the protocol ends at
        // \par.
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '\\') {
            line.Text += QLatin1Char(c);
            ++i;
            continue;
        }
        ++i;
        // A lone backslash at the very end is a broken document, so the whole read is given up
        // instead of returning part of it.
        if (i >= n)
            return std::nullopt;
        const char next = rtf.at(i);
        if (next == '\\' || next == '{' || next == '}') {
            line.Text += QLatin1Char(next);
            ++i;
            continue;
        }
        // A control word is a run of letters, an optional signed number and one optional space
        // that belongs to the word. After the number has been scanned, start points at the
        // number's first character.
        int start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(rtf.at(i))))
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        start = i;
        if (i < n && (rtf.at(i) == '-' || std::isdigit(static_cast<unsigned char>(rtf.at(i))))) {
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(rtf.at(i))))
                ++i;
        }
        // Without digits the number is 0, which \cf reads as plain text colour.
        const int number = rtf.mid(start, i - start).toInt();
        // Exactly one space is swallowed. Further spaces are the indent of the line and must reach
        // its text.
        if (i < n && rtf.at(i) == ' ')
            ++i;
        if (word == "par") {
            protocol.m_lines.push_back(line);
            // The new line starts with default colour and weight, which is enough because Rtf()
            // states both at the start of each line.
            line = TProtocolLine();
        } else if (word == "cf") {
            line.Color = number == 2   ? TProtocolColor::Red
                         : number == 3 ? TProtocolColor::Blue
                         : number == 4 ? TProtocolColor::Green
                                       : TProtocolColor::Text;
        } else if (word == "b") {
            // The test is on the character after the word and not on the number, since "\b"
            // without digits also gives 0 but switches bold on.
            line.Bold = rtf.mid(start, 1) != "0";
        } else if (word == "u") {
            // Reverses the signed form: -257 becomes 65279, which is U+FEFF. The substitute
            // question mark after the number is then skipped, otherwise it would show up in the
            // text.
            line.Text += QChar(char16_t(std::uint16_t(std::int16_t(number))));
            if (i < n && rtf.at(i) == '?')
                ++i;
        } else if (word == "tab") {
            line.Text += u'\t';
        } else {
            // An unknown control word rejects the document, so text from another program is not
            // read back with parts missing.
            return std::nullopt;
        }
    }
    return protocol;
}

QString ProtocolSeparator() { return QString(41, u'-'); }

QString ProtocolOptionLine(const QString& label, bool value)
{
    QString text = label;
    // The ampersand is removed before padding, so that it does not take up one of the 45 columns.
    // A longer label is not cut, it just pushes the answer to the right.
    text.remove(u'&');
    return QStringLiteral("  ") + text.leftJustified(45, u' ') + u' ' +
           (value ? QStringLiteral("ano") : QStringLiteral("ne"));
}

// --- classification ---------------------------------------------------------------

TUdrzbaResult ClassifyResult(int state, int tableLevel, int dataLevel, int warnings, int errors, int critical,
                             bool reportWarnings)
{
    // The counts run from the most to the least serious and leave out zeros: 0 critical, 2 errors
    // and 3 warnings give "chyby: 2, varování: 3".
    QStringList counts;
    if (critical > 0)
        counts.append(QStringLiteral("kritické chyby: %1").arg(critical));
    if (errors > 0)
        counts.append(QStringLiteral("chyby: %1").arg(errors));
    if (reportWarnings && warnings > 0)
        counts.append(QStringLiteral("varování: %1").arg(warnings));
    const QString countsText = counts.join(QStringLiteral(", "));
    const QString fixHint = QStringLiteral("Opravte záznamy s chybou, zkontrolujte záznamy s varováním");
    const QString systemHint = QStringLiteral("Nastala systémová chyba v provádění programu");
    const QString unavailableHint = QStringLiteral("Data nejsou dostupná nebo jsou používána jiným programem");
    const QString failed = QStringLiteral("Údržba skončila s chybou");

    TUdrzbaResult r;
    switch (state) {
        case kNotStarted:
            r = {-1, QString(), QStringLiteral("Údržba nebyla zahájena"), QString(), true};
            break;
        case kRunning:
            r = {4, QStringLiteral(" ..."), QStringLiteral("Údržba nebyla dokončena"), QString(), true};
            break;
        case kCancelled:
            r = {3, QStringLiteral("Údržba byla přerušena"), QStringLiteral("Údržba byla přerušena"), QString(), true};
            break;
        default:
            // The first matching branch wins, so a table level of 2 or more hides whatever the
            // data level says. Below that come the data levels of 4 and more, then a run without
            // findings, then records with findings.
            if (tableLevel == 2) {
                r = {0, QStringLiteral("Neopravitelné chyby"), failed,
                     QStringLiteral("Tabulky obsahují neopravitelné chyby, použijte program Opravář dat nebo obnovte "
                                    "data ze zálohy"),
                     true};
            } else if (tableLevel == 3) {
                r = {0, QStringLiteral("Systémová chyba"), failed, systemHint, true};
            } else if (tableLevel >= 4) {
                r = {2, QStringLiteral("Data nejsou dostupná"), failed, unavailableHint, true};
            } else if (dataLevel == 4) {
                r = {0, QStringLiteral("Systémová chyba"), failed, systemHint, true};
            } else if (dataLevel >= 5) {
                r = {2, QStringLiteral("Data nejsou dostupná"), failed, unavailableHint, true};
            } else if (dataLevel == 0) {
                if (tableLevel == 0)
                    r = {1, QStringLiteral("OK"), QStringLiteral("Údržba byla dokončena bez chyb"), QString(), false};
                else
                    r = {5, QStringLiteral("Tabulky byly opraveny"), QStringLiteral("Údržba byla dokončena"),
                         QStringLiteral("Tabulky byly opraveny"), false};
            } else {
                // Data level 1 counts as a mere warning with icon 6. The other levels that get
                // here are bad and take icon 0. With tableLevel 0, dataLevel 2 and 2 errors the
                // description becomes "Údržba byla dokončena, ale záznamy obsahují chyby: 2."
                const bool bad = dataLevel != 1;
                if (tableLevel == 0)
                    r = {bad ? 0 : 6, Capitalized(countsText),
                         QStringLiteral("Údržba byla dokončena, ale záznamy obsahují ") + countsText, fixHint, bad};
                else
                    r = {bad ? 0 : 6, QStringLiteral("Tabulky byly opraveny, ") + countsText,
                         QStringLiteral("Údržba opravila tabulky, ale záznamy obsahují ") + countsText, fixHint, bad};
            }
            break;
    }
    // The stops are added in one place after all branches, so the texts above are written without
    // them.
    r.Description = WithStop(r.Description);
    r.Hint = WithStop(r.Hint);
    return r;
}

TUdrzbaResult ClassifyItem(const TUdrzbaItem& item, bool reportWarnings)
{
    return ClassifyResult(item.State(), item.TableLevel, item.DataLevel, item.WarningCount, item.ErrorCount,
                          item.CriticalCount, reportWarnings);
}

// --- writer ---------------------------------------------------------------------------

void TUdrzbaProtocolWriter::Bind(TUdrzbaItem& item)
{
    // The handlers capture this writer by pointer, so it has to outlive the item's events.
    // ReportWarnings is read when the item ends, not here, so a change made during the run still
    // counts.
    item.OnItemBegin = [this](TUdrzbaItem& i) { ItemBegin(i); };
    item.OnTablePhaseBegin = [this](TUdrzbaItem&) { TablePhaseBegin(); };
    item.OnTableBegin = [this](TUdrzbaItem&, const QString& folder) { TableBegin(folder); };
    item.OnTableFile = [this](TUdrzbaItem& i, const QString& file) { TableFile(i, file); };
    item.OnMessage = [this](TUdrzbaItem&, const QString& file, const QString& text) { Message(file, text); };
    item.OnTablePhaseEnd = [this](TUdrzbaItem&) { TablePhaseEnd(); };
    item.OnDataPhaseBegin = [this](TUdrzbaItem&) { DataPhaseBegin(); };
    item.OnStepEnd = [this](TUdrzbaItem& i, const QStringList& w, const QStringList& e, const QStringList& c,
                            std::int64_t) { StepEnd(i, w, e, c); };
    item.OnDataPhaseEnd = [this](TUdrzbaItem&) { DataPhaseEnd(); };
    item.OnItemEnd = [this](TUdrzbaItem& i) { ItemEnd(i, ReportWarnings); };
}

void TUdrzbaProtocolWriter::ItemBegin(const TUdrzbaItem& item)
{
    m_protocol.Clear();
    // Forgetting the last file makes the first message of the new item write its file name again.
    m_lastFile.clear();
    m_protocol.Add(QStringLiteral("Protokol o údržbě dat, %1")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"))));
    m_protocol.Add(item.Caption, TProtocolColor::Text, true);
    m_protocol.Add(ProtocolSeparator());
}

void TUdrzbaProtocolWriter::TablePhaseBegin()
{
    m_protocol.Add(QStringLiteral("Kontrola a oprava tabulek"), TProtocolColor::Text, true);
}

void TUdrzbaProtocolWriter::TableBegin(const QString& folder) { m_protocol.Add(QDir::toNativeSeparators(folder)); }

void TUdrzbaProtocolWriter::TableFile(const TUdrzbaItem& item, const QString& fileName)
{
    // The short protocol lists no files in advance. m_lastFile stays untouched here, so Message()
    // still writes the name above the first message about a file.
    if (item.Options.ShortProtocol)
        return;
    m_protocol.Add(QStringLiteral("  ") + fileName);
    m_lastFile = fileName;
}

void TUdrzbaProtocolWriter::Message(const QString& tableFile, const QString& text)
{
    // A message without a file does not belong under any file heading, so it is written unindented
    // and bold.
    if (tableFile.isEmpty()) {
        m_protocol.Add(OneLine(text), TProtocolColor::Red, true);
        return;
    }
    // Several messages in a row about one file share one heading. In the full protocol TableFile()
    // has usually written it already.
    if (tableFile != m_lastFile) {
        m_protocol.Add(QStringLiteral("  ") + tableFile);
        m_lastFile = tableFile;
    }
    m_protocol.Add(QStringLiteral("    ") + OneLine(text), TProtocolColor::Red);
}

void TUdrzbaProtocolWriter::TablePhaseEnd() { m_protocol.Add(ProtocolSeparator()); }

void TUdrzbaProtocolWriter::DataPhaseBegin() { m_protocol.Add(QStringLiteral("Výpočty"), TProtocolColor::Text, true); }

void TUdrzbaProtocolWriter::StepEnd(const TUdrzbaItem& item, const QStringList& warnings, const QStringList& errors,
                                    const QStringList& critical)
{
    const bool cancelled = item.DataState == kCancelled;
    const bool shortProtocol = item.Options.ShortProtocol;
    // A step without findings leaves one line in the full protocol and nothing in the short one. A
    // cancelled step is reported in both.
    if (warnings.isEmpty() && errors.isEmpty() && critical.isEmpty() && !cancelled) {
        if (!shortProtocol)
            m_protocol.Add(item.StepCaption);
        return;
    }
    m_protocol.Add(item.StepCaption, TProtocolColor::Text, !shortProtocol);
    auto list = [&](const QStringList& lines, const QString& title, TProtocolColor color) {
        if (lines.isEmpty())
            return;
        m_protocol.Add(QStringLiteral(" ") + title.arg(lines.size()), color);
        // Without record checking only the count line is written, and the single findings are left
        // out.
        if (!item.Options.CheckRecords)
            return;
        for (int i = 0; i < lines.size(); ++i)
            m_protocol.Add(QStringLiteral("  %1) %2").arg(i + 1).arg(lines.at(i)), color);
    };
    list(critical, QStringLiteral("kritické chyby: %1"), TProtocolColor::Red);
    list(errors, QStringLiteral("chyby: %1"), TProtocolColor::Red);
    list(warnings, QStringLiteral("varování: %1"), TProtocolColor::Blue);
    if (cancelled)
        m_protocol.Add(QStringLiteral("Proces byl přerušen uživatelem"), TProtocolColor::Red, true);
}

void TUdrzbaProtocolWriter::DataPhaseEnd() { m_protocol.Add(ProtocolSeparator()); }

void TUdrzbaProtocolWriter::ItemEnd(const TUdrzbaItem& item, bool reportWarnings)
{
    m_protocol.Add(QStringLiteral("Konec protokolu"), TProtocolColor::Text, true);
    const TUdrzbaResult result = ClassifyItem(item, reportWarnings);
    const TProtocolColor color = result.Bad ? TProtocolColor::Red : TProtocolColor::Green;
    m_protocol.Add(result.Description, color, true);
    if (!result.Hint.isEmpty())
        m_protocol.Add(result.Hint, color, true);
    const TUdrzbaOptions& o = item.Options;
    m_protocol.Add(QStringLiteral("Nastavení"));
    m_protocol.Add(ProtocolOptionLine(
        o.RebuildAll ? QStringLiteral("rekonstruovat všechny") : QStringLiteral("rekonstruovat poškozené"), true));
    m_protocol.Add(ProtocolOptionLine(QStringLiteral("odstranit záznamy bez nadřízeného záznamu"), o.RemoveOrphans));
    m_protocol.Add(ProtocolOptionLine(QStringLiteral("komprimovat"), o.PackTables));
    m_protocol.Add(ProtocolOptionLine(QStringLiteral("zkontrolovat záznamy na chyby a varování"), o.CheckRecords));
    m_protocol.Add(ProtocolOptionLine(QStringLiteral("znovu zaúčtovat"), o.Repost));
    m_protocol.Add(ProtocolOptionLine(QStringLiteral("zkrácený protokol"), o.ShortProtocol));
    // Whole seconds are split up: 3725000 ms are 3725 s, written as 01:02:05. Hours are not
    // wrapped at 24.
    const std::int64_t seconds = item.ElapsedMs / 1000;
    m_protocol.Add(QStringLiteral("Doba provádění: %1:%2:%3")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0')));
    m_protocol.Add(ProtocolSeparator());
}

// --- files ------------------------------------------------------------------------------

bool WriteProtocolFile(const TUdrzbaProtocol& protocol, const QString& fileName)
{
    // Leaving before commit() discards the temporary file, so an earlier file of that name
    // survives a failed write.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray rtf = protocol.Rtf();
    if (file.write(rtf) != rtf.size())
        return false;
    return file.commit();
}

bool SaveProtocol(TUdrzbaItem& item, const TUdrzbaProtocol& protocol, const QString& workDir)
{
    // Cleared before anything can fail, so the item cannot keep pointing at the protocol of an
    // earlier run.
    item.ProtocolFileName.clear();
    if (workDir.isEmpty())
        return false;
    QDir().mkpath(workDir);
    // The caption is stripped of characters that file names do not allow before it becomes part of
    // the path.
    const QString name = UniqueFileName(AddBackslash(workDir) + QStringLiteral("Protokol o udrzbe dat ") +
                                        RemoveInvalidFileChars(item.Caption) + QStringLiteral(".RTF"));
    if (!WriteProtocolFile(protocol, name))
        return false;
    item.ProtocolFileName = name;
    return true;
}

}  // namespace pelorn::admin
