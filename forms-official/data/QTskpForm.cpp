/*
 * Holds the values of one open form between its stored text and the result given to the store.
 * Load reads either kind of text into a value table and completes the definition with the values
 * it does not name. Edits, imported lines and recalculated fields then go through Set, which
 * records the changed names. Text writes just those names into the loaded body, so what the user
 * never touched stays as stored. The free functions make the "Name=value" lines that ApplyValues
 * takes (from another form, the company data or a financial statement) and a few texts for
 * display.
 */
#include "forms-official/data/QTskpForm.h"

#include "data/QBoFirma.h"

#include <QRegularExpression>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kModifiedTime = u"ModifiedTime"_s;

// Brings value lines to the name and text pairs a data text gives: a check box line (Type 0)
// yields its Flag as "1" or "0", other lines their Value. Lines without a name are left out.
QList<TTskpValue> ValueLinesOf(const TTskpBody& body)
{
    QList<TTskpValue> values;
    for (int i = 0; i < body.Count(); ++i) {
        const TTskpLine line = body.Line(i);
        if (line.Name.isEmpty())
            continue;
        values.append({line.Name, line.Type == 0 ? (line.Flag ? u"1"_s : u"0"_s) : line.Value});
    }
    return values;
}

}  // namespace

bool TTskpForm::Load(const QString& body, bool dataText, const TTskpDefinition* definition, QString& errorText)
{
    errorText.clear();
    m_body = body;
    m_dataText = dataText;
    m_changed.clear();
    m_values.clear();
    m_days = 0;
    QList<TTskpValue> stored;
    QString defId = definition ? definition->DefID : QString();
    if (dataText) {
        TTskpDataText data;
        // On a text that cannot be parsed the old values and changes are already gone, so a caller
        // must not go on with the form after false.
        if (!ParseTskpDataText(body, data, errorText))
            return false;
        stored = data.Values;
        if (defId.isEmpty())
            defId = data.DefID();
    } else {
        TTskpBody lines;
        lines.SetText(body);
        stored = ValueLinesOf(lines);
    }
    m_definition = TskpDefinitionWithFallback(definition, defId, stored);
    // A name given twice is read from its first line.
    for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        const TTskpFieldDef* f = m_definition.Field(it->Name);
        // The loop runs backwards, so the first line of a repeated name is inserted last and wins.
        // Flags of value lines arrive as "1" or "0" and are put into the field's own form, "1"
        // becoming "TRUE" where the field asks for it. Values of a data text stay as stored.
        m_values.insert(it->Name,
                        f && f->Kind == TTskpFieldKind::Flag && !dataText ? TskpFieldText(*f, it->Value) : it->Value);
    }
    return true;
}

void TTskpForm::Set(const QString& name, const QString& text)
{
    // A name not held yet counts as changed even when its text is empty, hence the test with
    // contains. A name stays in m_changed until the next Load, also when its first text is set
    // again.
    if (m_values.contains(name) && m_values.value(name) == text)
        return;
    m_values.insert(name, text);
    if (!m_changed.contains(name))
        m_changed << name;
}

bool TTskpForm::SetValue(const QString& name, const QString& typed)
{
    const TTskpFieldDef* f = m_definition.Field(name);
    if (!f)
        return false;
    // Filing boxes act as a group. Ticking one goes through SetFilingKind, which unticks the
    // others. Unticking writes nothing: it answers false for the box that is ticked now, so a
    // choice once made cannot be emptied, and true for a box that was not the choice.
    if (const int kind = FilingKindOf(name))
        return TskpFlagTicked(typed) ? SetFilingKind(kind) : FilingKind() != kind;
    Set(name, TskpFieldText(*f, typed));
    return true;
}

int TTskpForm::FilingKindOf(const QString& name) const
{
    // A definition may leave some filing names empty; without the test for an empty name, such a
    // name would match one of them. Zero means that the name is no filing box.
    if (!m_definition.HasFilingKinds() || name.isEmpty())
        return 0;
    if (name == m_definition.FilingRegular)
        return kTskpFilingRegular;
    if (name == m_definition.FilingCorrective)
        return kTskpFilingCorrective;
    if (name == m_definition.FilingSupplementary)
        return kTskpFilingSupplementary;
    return 0;
}

int TTskpForm::FilingKind() const
{
    // If a stored form has more than one box ticked, the first in this order counts.
    for (const QString& name :
         {m_definition.FilingRegular, m_definition.FilingCorrective, m_definition.FilingSupplementary})
        if (!name.isEmpty() && TskpFlagTicked(m_values.value(name)))
            return FilingKindOf(name);
    return kTskpFilingNone;
}

bool TTskpForm::SetFilingKind(int kind)
{
    if (!m_definition.HasFilingKinds())
        return false;
    const QString names[] = {m_definition.FilingRegular, m_definition.FilingCorrective,
                             m_definition.FilingSupplementary};
    bool found = false;
    for (const QString& name : names)
        found = found || FilingKindOf(name) == kind;
    // A filing kind whose name the definition leaves empty is refused before any box is written,
    // so the earlier choice stands.
    if (!found)
        return false;
    for (const QString& name : names) {
        const TTskpFieldDef* f = m_definition.Field(name);
        // Going from regular to corrective unticks the regular box and ticks the corrective one; a
        // supplementary box without a value stays out of the form.
        const bool on = FilingKindOf(name) == kind;
        // A box the form does not hold yet is added only when ticked.
        if (on || m_values.contains(name))
            Set(name, TskpFieldText(*f, on ? u"1"_s : u"0"_s));
    }
    return true;
}

void TTskpForm::ApplyValues(const QStringList& lines, bool calculate)
{
    for (const QString& line : lines) {
        // Split at the first "=", so a value may hold more of them: "A=b=c" gives A the text
        // "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        const TTskpFieldDef* f = m_definition.Field(name);
        // Filing boxes are passed over, so imported lines do not alter the kind of filing the user
        // chose.
        if (!f || FilingKindOf(name))
            continue;
        // Any value but "0" ticks the box, an empty one too, so a line for an unticked box must
        // carry "0", as TskpImportLines writes it.
        if (f->Kind == TTskpFieldKind::Flag)
            Set(name, TskpFieldText(*f, value == u"0"_s ? u"0"_s : u"1"_s));
        else
            Set(name, TskpFieldText(*f, value));
    }
    if (calculate)
        Recalculate();
}

void TTskpForm::Recalculate(QStringList* failed)
{
    // Calculated on a copy, so that Set can compare old and new texts. Calculating in m_values
    // directly would leave m_changed without the new results, and Text would not write them.
    TTskpValues values = m_values;
    CalculateTskpFields(m_definition, values, failed);
    for (const QString& name : m_definition.CalculationOrder)
        Set(name, values.value(name));
}

QString TTskpForm::Text() const
{
    // The changed values in the definition's order (the section of the
    // other values last, as it stands).
    QStringList order;
    for (const TTskpFieldDef& f : m_definition.Fields)
        if (m_changed.contains(f.Name))
            order << f.Name;
    if (m_dataText) {
        // Starts from the loaded body at each call, so calling Text again gives the same text.
        QString text = m_body;
        for (const QString& name : order)
            SetTskpDataTextValue(text, name, m_values.value(name));
        if (m_days != 0) {
            // The time is added to the one in the loaded body, not to an earlier result: 0.5 days
            // stored and 0.25 in m_days give 0.75 however often Text is called. A missing or
            // unreadable time counts as zero.
            const double before = TskpNumberOf(TskpHeaderValue(m_body, kModifiedTime)).value_or(0.0);
            SetTskpDataTextHead(text, kModifiedTime, TskpAmountText(before + m_days));
        }
        return text;
    }
    TTskpBody body;
    body.SetText(m_body);
    for (const QString& name : order) {
        const TTskpFieldDef& f = *m_definition.Field(name);
        const QString value = m_values.value(name);
        // A check box stays one, also when no definition names it.
        const int at = body.IndexOfName(name);
        // The second test serves values shown as plain text fields of the fallback section, whose
        // stored line may still be a check box.
        if (f.Kind == TTskpFieldKind::Flag || (at >= 0 && body.Line(at).Type == 0)) {
            const bool on = TskpFlagTicked(value);
            body.SetValue({name, 0, on, {}, on ? u"ano"_s : u"ne"_s});
        } else
            body.SetValue({name, 1, false, value, value});
    }
    return body.Text();
}

TTskpResult TTskpForm::Result() const
{
    TTskpResult result;
    FillTskpResult(m_definition, m_values, result);
    result.Body = Text();
    result.AuxSubTskp = FilingKind();
    result.EditDays = m_days;
    return result;
}

TTskpBody TTskpForm::ValueLinesBody() const
{
    TTskpBody body;
    if (!m_dataText) {
        body.SetText(Text());
        return body;
    }
    // A data text has no value lines to start from, so they are built from all fields that hold a
    // value, changed or not.
    for (const TTskpFieldDef& f : m_definition.Fields) {
        if (!m_values.contains(f.Name))
            continue;
        const QString value = m_values.value(f.Name);
        if (f.Kind == TTskpFieldKind::Flag) {
            const bool on = TskpFlagTicked(value);
            body.SetValue({f.Name, 0, on, {}, on ? u"ano"_s : u"ne"_s});
        } else {
            body.SetValue({f.Name, 1, false, value, value});
        }
    }
    return body;
}

QString TskpFilingKindText(int kind)
{
    switch (kind) {
        case kTskpFilingRegular:
            return u"řádné"_s;
        case kTskpFilingCorrective:
            return u"opravné"_s;
        case kTskpFilingSupplementary:
            return u"dodatečné"_s;
        default:
            return {};
    }
}

QStringList TskpImportLines(const TTskpBody& body)
{
    QStringList lines;
    for (int i = 0; i < body.Count(); ++i) {
        const TTskpLine line = body.Line(i);
        if (line.Name.isEmpty())
            continue;
        // Flags are written as "1" or "0" because ApplyValues takes "0" alone as unticked.
        lines << line.Name + u'=' + (line.Type == 0 ? (line.Flag ? u"1"_s : u"0"_s) : line.Value);
    }
    return lines;
}

QStringList TskpPrefillLines(const TTskpDefinition& definition, const QHash<QString, QString>& company)
{
    QStringList lines;
    for (const TTskpFieldDef& f : definition.Fields) {
        // Prefill is the key into the company data. Calculated fields are left out, since a
        // recalculation would overwrite them.
        if (f.Prefill.isEmpty() || f.Calculated())
            continue;
        // Line breaks go because each value must fit on one line; an empty value gives no line, so
        // it cannot blank a field.
        const QString value = TskpValueWithoutBreaks(company.value(f.Prefill)).trimmed();
        if (!value.isEmpty())
            lines << f.Name + u'=' + value;
    }
    return lines;
}

QString TskpCompanyIdentificationText(const data::TBoFirma* firma)
{
    if (!firma)
        return {};
    QString text = u"Název: %1"_s.arg(firma->Nazev());
    // RodneCislo is shown only when ICO is empty.
    if (!firma->ICO().isEmpty())
        text += u"\r\nIČO: %1"_s.arg(firma->ICO());
    else if (!firma->RodneCislo().isEmpty())
        text += u"\r\nRČ: %1"_s.arg(firma->RodneCislo());
    if (!firma->DIC().isEmpty())
        text += u"\r\nDIČ: %1"_s.arg(firma->DIC());
    return text;
}

QHash<QString, QString> TskpCompanyData(const data::TBoFirma& firma,
                                        const std::function<QString(const QString&)>& setting,
                                        const QHash<QString, QString>& adviser)
{
    // The adviser's entries go in first, so a company entry of the same name replaces them.
    QHash<QString, QString> d = adviser;
    d.insert(u"Nazev"_s, firma.Nazev());
    d.insert(u"ICO"_s, firma.ICO());
    d.insert(u"DIC"_s, firma.DIC());
    d.insert(u"RodneCislo"_s, firma.RodneCislo());
    d.insert(u"Titul"_s, firma.Titul());
    d.insert(u"Jmeno"_s, firma.Jmeno());
    d.insert(u"Prijmeni"_s, firma.Prijmeni());
    d.insert(u"Ulice"_s, firma.Ulice());
    d.insert(u"CisloPopisne"_s, firma.CisloPopisne());
    d.insert(u"CisloOrientacni"_s, firma.CisloOrientacni());
    d.insert(u"PSC"_s, firma.PSC());
    d.insert(u"Misto"_s, firma.Misto());
    d.insert(u"Obec"_s, firma.Misto());
    d.insert(u"Stat"_s, firma.Stat());
    d.insert(u"Telefon"_s, firma.Telefon());
    d.insert(u"Fax"_s, firma.Fax());
    d.insert(u"Email"_s, firma.Email());
    QString numbers = firma.CisloPopisne().trimmed();
    // "12" and "3" give "12/3"; with one of them empty the other stands without a slash.
    if (!firma.CisloOrientacni().trimmed().isEmpty())
        numbers += (numbers.isEmpty() ? QString() : u"/"_s) + firma.CisloOrientacni().trimmed();
    const QString street = (firma.Ulice().trimmed() + u' ' + numbers).trimmed();
    const QString place = (firma.PSC().trimmed() + u' ' + firma.Misto().trimmed()).trimmed();
    // The comma appears only between two parts that are both filled.
    d.insert(u"Adresa"_s, street.isEmpty() || place.isEmpty() ? street + place : street + u", "_s + place);
    if (setting)
        for (const QString& column : {u"TskpFU"_s, u"ZastupceJmeno"_s, u"ZastupcePrijmeni"_s, u"ZastupcePostaveni"_s})
            d.insert(column, setting(column));
    return d;
}

QString TskpHoursMinutes(double days)
{
    // Rounded to whole minutes before the split, so the minutes stay below 60. Negative times
    // count as zero, and days run on as hours: 1.5 days give "36 hod 0 min".
    const qint64 minutes = qRound64(qMax(0.0, days) * 24.0 * 60.0);
    return u"%1 hod %2 min"_s.arg(minutes / 60).arg(minutes % 60);
}

QString TskpTimeInfoText(double openDays, double editDays)
{
    return u"Tiskopis byl otevřen celkem %1, editován %2"_s.arg(TskpHoursMinutes(openDays), TskpHoursMinutes(editDays));
}

// The form of a source name decides what is asked for and which targets are filled: "R12" gives
// the current value, "R12s" the current one and the previous one as "R12m", "R12T" the two texts
// as "R12Z" and "R12T". Names of another form are passed over, except those starting with "RB".
QStringList TskpStatementValues(const QStringList& sources, const QStringList& targets, const TTskpRowValues& rowValues,
                                const TTskpRowTexts& rowTexts)
{
    static const QRegularExpression digits(u"^R\\d+$"_s);
    static const QRegularExpression withS(u"^(R\\d+)s$"_s);
    static const QRegularExpression withT(u"^(R\\d+)T$"_s);
    QStringList lines;
    const auto give = [&](const QString& target, const QVariant& value) {
        // A null value gives no line, so the field keeps what it has instead of becoming zero.
        if (!targets.contains(target) || value.isNull())
            return;
        QString text;
        bool number = false;
        const double v = value.toDouble(&number);
        // A text that looks like a number stays text, so "007" keeps its zeros.
        text = number && value.typeId() != QMetaType::QString ? TskpAmountText(v) : value.toString();
        if (!text.isEmpty())
            lines << target + u'=' + text;
    };
    for (const QString& name : sources) {
        if (name.size() < 2 || !name.startsWith(u'R'))
            continue;
        QVariant current, previous;
        if (digits.match(name).hasMatch()) {
            if (rowValues(name, current, previous))
                give(name, current);
        } else if (const auto m = withS.match(name); m.hasMatch()) {
            const QString row = m.captured(1);
            if (rowValues(row, current, previous)) {
                give(name, current);
                give(row + u'm', previous);
            }
        } else if (const auto t = withT.match(name); t.hasMatch()) {
            const QString row = t.captured(1);
            QString text1, text2;
            if (rowTexts(row, text1, text2)) {
                give(row + u'Z', text1);
                give(row + u'T', text2);
            }
        } else if (name.startsWith(u"RB"_s)) {
            const QString rest = name.mid(2);
            QVariant k, kPrevious;
            const bool hasB = rowValues(u"RB"_s + rest, current, previous);
            const bool hasK = rowValues(u"RK"_s + rest, k, kPrevious);
            if (hasB)
                give(name, current);
            if (hasK)
                give(u"RK"_s + rest, k);
            // RM adds the previous values of both rows: 80 for RB5 and 20 for RK5 give RM5=100.
            // One that is missing counts as zero; with both missing there is no line.
            if ((hasB && !previous.isNull()) || (hasK && !kPrevious.isNull()))
                give(u"RM"_s + rest, (hasB ? previous.toDouble() : 0.0) + (hasK ? kPrevious.toDouble() : 0.0));
        }
    }
    return lines;
}

}  // namespace pelorn::forms_official
