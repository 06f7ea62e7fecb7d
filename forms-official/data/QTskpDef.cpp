/*
 * Reads XML definitions of official forms, checks them, calculates their fields and maintains the
 * folder and catalogue of installed definitions. ParseTskpDefinition lets TDefinitionReader fill a
 * definition and CheckRules verify its expressions and derive CalculationOrder; an
 * EDefinitionError from either becomes one message with a line. CalculateTskpFields later follows
 * that order over a one-row dataset built from the form's values. TskpDefinitionWithFallback
 * extends a copy of a definition until each value of a form has a field. SeedTskpDefinitions
 * installs shipped definitions and updates the catalogue from which TskpDefinitionsValidOn lists
 * those valid on a day.
 */
#include "forms-official/data/QTskpDef.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/QGUpdateTables.h"
#include "forms-official/data/QTskpBody.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpXmlStream.h"
#include "foundation/FRounding.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TMemTable.h"
#include "reports/engine/QqrExpr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <functional>
#include <optional>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stands before it. Without the
// call, resources linked from a static library may not be registered.
static void InitTskpDefinitionResources() { Q_INIT_RESOURCE(tskpdefs); }

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;
using reports::qr::TQrExpression;
using reports::qr::TQrKind;
using reports::qr::TQrValue;

namespace {

// ---- The functions of the rules --------------------------------------------

// The functions a rule may call: IF of the engine and the form functions
// below, none of which reads any data.
const QSet<QString>& RuleFunctions()
{
    // The lookup in CheckRules is case-sensitive, so these names must stand in the form in which
    // TQrExpression::FunctionNames returns them.
    static const QSet<QString> names{u"IF"_s, u"FORMROUND"_s, u"FORMSUM"_s, u"FORMMIN"_s, u"FORMMAX"_s};
    return names;
}

// Both ends are included: Counts(1, 64) lists the 64 argument counts that the folding functions
// accept.
std::vector<int> Counts(int from, int to)
{
    std::vector<int> counts;
    for (int i = from; i <= to; ++i)
        counts.push_back(i);
    return counts;
}

void RegisterRuleFunctions()
{
    // The static's initialiser runs once for the whole program, also with several threads, so
    // callers may call this before each use of rules without registering twice.
    static const bool done = [] {
        using reports::qr::RegisterReportFunction;
        using TArgs = std::vector<TQrValue>;
        const QString category = u"Funkce tiskopisů"_s;
        RegisterReportFunction(
            u"FORMROUND"_s,
            u"FORMROUND(<X>, <Řád>)|X zaokrouhlené na násobek 10 na Řád (-2 na setiny), polovina od nuly"_s, u"7NN"_s,
            [](const TArgs& a, reports::qr::TQrEvalContext&) {
                // An argument that is no number makes the whole result an error, which ValueText
                // later turns into an empty field.
                if (!a[0].IsNumber() || !a[1].IsNumber())
                    return TQrValue::Error();
                // RoundEx takes the order first and the number second, the reverse of the rule's
                // arguments. FORMROUND(1250, 2) rounds to hundreds and gives 1300; a fraction in
                // the order is cut off.
                return TQrValue::Floating(RoundEx(int(a[1].AsNumber()), a[0].AsNumber()));
            },
            {2}, TQrKind::Floating, category);
        // Makes a report function out of a two-argument step. The step is captured by value,
        // because the registered function lives on after this block ends.
        const auto fold = [](std::function<double(double, double)> f) {
            return [f](const TArgs& a, reports::qr::TQrEvalContext&) {
                double r = 0;
                for (size_t i = 0; i < a.size(); ++i) {
                    if (!a[i].IsNumber())
                        return TQrValue::Error();
                    // The first argument is the starting value, not 0; otherwise FORMMIN(5, 8)
                    // would give 0 instead of 5.
                    r = i == 0 ? a[i].AsNumber() : f(r, a[i].AsNumber());
                }
                return TQrValue::Floating(r);
            };
        };
        RegisterReportFunction(u"FORMSUM"_s, u"FORMSUM(<X1>, ...)|Součet hodnot"_s, u"7N"_s,
                               fold([](double r, double x) { return r + x; }), Counts(1, 64), TQrKind::Floating,
                               category);
        RegisterReportFunction(u"FORMMIN"_s, u"FORMMIN(<X1>, ...)|Nejmenší z hodnot"_s, u"7N"_s,
                               fold([](double r, double x) { return std::min(r, x); }), Counts(1, 64),
                               TQrKind::Floating, category);
        RegisterReportFunction(u"FORMMAX"_s, u"FORMMAX(<X1>, ...)|Největší z hodnot"_s, u"7N"_s,
                               fold([](double r, double x) { return std::max(r, x); }), Counts(1, 64),
                               TQrKind::Floating, category);
        return true;
    }();
    (void)done;
}

// The dataset a rule reads the form's fields from: "F".
const QString kFormDataSet = u"F"_s;

// The dataset names and field names a rule refers to ("F.Name"), texts in
// apostrophes skipped.
QList<std::pair<QString, QString>> References(const QString& rule)
{
    // Literals are emptied first so that a dot inside one is not taken for a reference: F.A +
    // 'x.y' + F.B yields (F, A) and (F, B). The names found consist of ASCII letters, digits and
    // underscores and do not begin with a digit.
    QString bare = rule;
    bare.replace(QRegularExpression(u"'[^']*'"_s), u"''"_s);
    static const QRegularExpression ref(u"([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_]*)"_s);
    QList<std::pair<QString, QString>> refs;
    for (auto it = ref.globalMatch(bare); it.hasNext();) {
        const auto m = it.next();
        // A number such as "1.5" is no reference.
        if (m.capturedStart(1) > 0 && bare[m.capturedStart(1) - 1].isDigit())
            continue;
        refs.append({m.captured(1), m.captured(2)});
    }
    return refs;
}

// ---- Row rules ---------------------------------------------------------------

// The most fields a definition makes from its rules, and the most further
// rows a rule shows (higher numbers stay in "Ostatní údaje").
constexpr int kRowFieldsLimit = 20000;
// ReadRowRule also bounds a rule's own From to To by it. For further rows it counts from the first
// one: with To 3 they may run from 4 to 1003.
constexpr int kMoreRowsLimit = 1000;

// With r = 2 and c = 5, "A{r}_{c}" becomes "A2_5". A placeholder of an unknown variable stays as
// it is, and AddField then refuses a name with braces.
QString WithRowNumbers(QString text, const QHash<QString, int>& numbers)
{
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        text.replace(u'{' + it.key() + u'}', QString::number(it.value()));
    return text;
}

// Appends the fields of the rows From..To of Rule to Out, a nested rule's
// rows within each row; Section, when given, places them all.
void ExpandRowRule(const TTskpRowRule& rule, int from, int to, QHash<QString, int>& numbers, const QString& section,
                   std::vector<TTskpFieldDef>& out)
{
    // The hash holds the current row of this rule and of the rules around it, so a template can
    // use them all. Rows 1 to 2 around a nested 1 to 2 with "A{r}{c}" give A11, A12, A21, A22.
    // With From above To nothing is appended.
    for (int n = from; n <= to; ++n) {
        numbers.insert(rule.Var, n);
        for (const TTskpRowItem& item : rule.Items) {
            if (item.Rows) {
                // A nested rule runs over its own range in full; the range passed in applies to
                // the outer rule alone.
                ExpandRowRule(*item.Rows, item.Rows->From, item.Rows->To, numbers, section, out);
                continue;
            }
            TTskpFieldDef f = item.Field;
            f.Name = WithRowNumbers(f.Name, numbers);
            f.Label = WithRowNumbers(f.Label, numbers);
            f.Section = section.isEmpty() ? WithRowNumbers(f.Section, numbers) : section;
            f.Rule = WithRowNumbers(f.Rule, numbers);
            f.Help = WithRowNumbers(f.Help, numbers);
            // Marks the field as generated, as its name no longer shows that it came from a
            // template.
            f.FromRowRule = true;
            out.push_back(f);
        }
    }
    // The variable ends with its rule, so a rule beside this one cannot pick up its last row
    // number.
    numbers.remove(rule.Var);
}

// The pattern of a field template's names: its rule's variable captured,
// the variables of nested rules any number.
void RowNamePatterns(const TTskpRowRule& rule, const QString& var, QList<QRegularExpression>& patterns)
{
    // For the variable r the name "A{r}_{c}" gives ^A(\d+)_\d+$, so A12_3 belongs to row 12. The
    // fixed parts are escaped, because a dot or bracket in a name would otherwise act as a
    // pattern.
    static const QRegularExpression placeholder(u"\\{([A-Za-z]+)\\}"_s);
    for (const TTskpRowItem& item : rule.Items) {
        if (item.Rows) {
            // The outer variable is handed down unchanged: the row sought is that of the outermost
            // rule, also in nested templates.
            RowNamePatterns(*item.Rows, var, patterns);
            continue;
        }
        QString pattern = u"^"_s;
        qsizetype at = 0;
        bool captured = false;
        for (auto it = placeholder.globalMatch(item.Field.Name); it.hasNext();) {
            const auto m = it.next();
            pattern += QRegularExpression::escape(item.Field.Name.mid(at, m.capturedStart() - at));
            // The first occurrence alone is captured, so group 1 is the row number for the caller.
            // Further occurrences match any digits.
            if (m.captured(1) == var && !captured) {
                pattern += u"(\\d+)"_s;
                captured = true;
            } else
                pattern += u"\\d+"_s;
            at = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(item.Field.Name.mid(at)) + u"$"_s;
        // A name without the variable says nothing about the row and gives no pattern.
        if (captured)
            patterns << QRegularExpression(pattern);
    }
}

// ---- Reading the file ------------------------------------------------------

struct EDefinitionError {
    qint64 Line;
    QString Message;
};

// Fills the caller's definition while it walks the file once, and refuses unknown elements and
// attributes. Pages, Fields and row rules look up sections already read, so Sections must precede
// them in the file. Field references from rules, Year and FilingKinds may point forward;
// CheckRules resolves them afterwards and takes the line numbers from this object, which must
// therefore still exist then.
class TDefinitionReader : public TTskpXmlStream {
public:
    TDefinitionReader(const QByteArray& bytes, TTskpDefinition& def) : TTskpXmlStream(bytes), m_def(def) {}

    void Read()
    {
        if (!NextElement())
            Fail(u"soubor neobsahuje definici tiskopisu"_s);
        if (m_xml.name() != u"TskpDefinition"_s)
            Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
        Attributes({u"DefID"_s, u"Version"_s});
        m_def.DefID = Required(u"DefID"_s);
        m_def.Version = IntAttribute(u"Version"_s, 0);
        // Both the list of known elements and the ones allowed once. The chain below relies on it:
        // its last branch can be nothing but Print, so a name added here needs its own branch.
        const QSet<QString> once{u"Title"_s,           u"Group"_s,       u"SubGroup"_s,  u"ValidFrom"_s,
                                 u"ValidTo"_s,         u"Colour"_s,      u"Year"_s,      u"Period"_s,
                                 u"Characteristics"_s, u"FilingKinds"_s, u"Statement"_s, u"Instructions"_s,
                                 u"Sections"_s,        u"Pages"_s,       u"Fields"_s,    u"Print"_s};
        QSet<QString> seen;
        while (NextChild()) {
            const QString name = m_xml.name().toString();
            if (!once.contains(name))
                Fail(u"neznámý prvek %1"_s.arg(name));
            if (seen.contains(name))
                Fail(u"prvek %1 je uveden dvakrát"_s.arg(name));
            seen.insert(name);
            if (name == u"Title"_s)
                m_def.Title = Text();
            else if (name == u"Group"_s)
                m_def.Group = Text();
            else if (name == u"SubGroup"_s)
                m_def.SubGroup = Text();
            else if (name == u"ValidFrom"_s)
                m_def.ValidFrom = DateText();
            else if (name == u"ValidTo"_s)
                m_def.ValidTo = DateText();
            else if (name == u"Colour"_s) {
                m_def.Colour = Text();
                // An empty colour is accepted and means that none is given; otherwise it is # with
                // six hexadecimal digits.
                if (!m_def.Colour.isEmpty() &&
                    !QRegularExpression(u"^#[0-9A-Fa-f]{6}$"_s).match(m_def.Colour).hasMatch())
                    Fail(u"barva %1 není ve tvaru #rrggbb"_s.arg(m_def.Colour));
            } else if (name == u"Year"_s) {
                Attributes({u"Value"_s});
                // This is the name of a field, not a year. Fields may come later in the file, so
                // its existence is checked in CheckRules.
                m_def.YearValue = Required(u"Value"_s);
                Empty();
            } else if (name == u"Period"_s)
                m_def.PeriodRule = RuleText();
            else if (name == u"Characteristics"_s)
                m_def.CharacteristicsRule = RuleText();
            else if (name == u"FilingKinds"_s) {
                Attributes({u"Regular"_s, u"Corrective"_s, u"Supplementary"_s});
                // Names of fields again, which CheckRules requires to be of the Flag kind.
                m_def.FilingRegular = Required(u"Regular"_s);
                m_def.FilingCorrective = Required(u"Corrective"_s);
                m_def.FilingSupplementary = Required(u"Supplementary"_s);
                Empty();
            } else if (name == u"Statement"_s) {
                Attributes({u"Id"_s});
                m_def.StatementId = Required(u"Id"_s);
                Empty();
            } else if (name == u"Instructions"_s)
                m_def.Instructions = Text();
            else if (name == u"Sections"_s)
                ReadSections({});
            else if (name == u"Pages"_s)
                ReadPages();
            else if (name == u"Fields"_s)
                ReadFields();
            else
                ReadPrint();
        }
        // Kept before the rest of the file is read, for errors that concern the definition as a
        // whole.
        m_endLine = m_xml.lineNumber();
        ReadToEnd(true);
    }
    // The line reported when a fault has no element of its own, such as a definition without
    // pages.
    qint64 EndLine() const { return m_endLine; }
    // Where the rules' names and fields were read, for later messages.
    QHash<QString, qint64> FieldLines, RuleLines;
    qint64 PeriodLine = 0, CharacteristicsLine = 0, YearLine = 0;

    // Reports where the reader stands now, so it fits errors found at the current element. Code
    // that has read further must keep the line beforehand, as AddField does with its parameter.
    [[noreturn]] void Fail(const QString& message) const override
    {
        throw EDefinitionError{m_xml.lineNumber(), message};
    }

private:
    TTskpDefinition& m_def;
    qint64 m_endLine = 0;
    // A set beside the field list, so that the duplicate check stays quick with many thousands of
    // generated fields.
    QSet<QString> m_names;

    bool NextChild() { return TTskpXmlStream::NextChild(true); }
    void Attributes(const QSet<QString>& allowed)
    {
        // Must run while the reader stands on the start tag: the attributes are no longer
        // available once it moves to a child or to the text.
        for (const QXmlStreamAttribute& a : m_xml.attributes())
            if (!allowed.contains(a.name().toString()))
                Fail(u"neznámý atribut %1 prvku %2"_s.arg(a.name(), m_xml.name()));
    }
    QString Attribute(const QString& name) const { return m_xml.attributes().value(name).toString(); }
    QString Required(const QString& name)
    {
        // A value of spaces alone counts as missing, and the returned value is trimmed.
        const QString v = Attribute(name).trimmed();
        if (v.isEmpty())
            Fail(u"chybí atribut %1 prvku %2"_s.arg(name, m_xml.name()));
        return v;
    }
    int IntAttribute(const QString& name, int fallback)
    {
        // The fallback applies to an absent attribute only. One that is present but empty is no
        // number and is refused.
        if (!m_xml.attributes().hasAttribute(name))
            return fallback;
        bool ok = false;
        const int v = Attribute(name).trimmed().toInt(&ok);
        if (!ok)
            Fail(u"atribut %1 není celé číslo"_s.arg(name));
        return v;
    }
    double NumberAttribute(const QString& name)
    {
        bool ok = false;
        const double v = Attribute(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            Fail(u"atribut %1 není číslo"_s.arg(name));
        return v;
    }
    void Empty()
    {
        // Asking for a child also takes the reader to the end of the element, so the call is
        // needed even where no child is expected; the caller's loop then goes on with the next
        // sibling.
        if (NextChild())
            Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
    }
    QString Text()
    {
        if (!m_xml.attributes().isEmpty())
            Fail(u"neznámý atribut %1 prvku %2"_s.arg(m_xml.attributes().first().name(), m_xml.name()));
        return TTskpXmlStream::Text(true);
    }
    QString RuleText()
    {
        // Line and name are taken before Text, which moves the reader on from the start tag.
        const qint64 line = m_xml.lineNumber();
        const QString name = m_xml.name().toString();
        const QString text = Text().trimmed();
        if (name == u"Period"_s)
            PeriodLine = line;
        else if (name == u"Characteristics"_s)
            CharacteristicsLine = line;
        return text;
    }
    QDate DateText()
    {
        const QString text = Text().trimmed();
        // An empty element gives an invalid date, which ValidOn treats as no limit on that side.
        if (text.isEmpty())
            return {};
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            Fail(u"datum %1 není ve tvaru rrrr-mm-dd"_s.arg(text));
        return d;
    }
    void ReadSections(const QString& parent)
    {
        // The outermost call stands on Sections, which takes no attributes. Deeper calls stand on
        // a Section whose attributes were already checked by the loop.
        if (parent.isEmpty() && !m_xml.attributes().isEmpty())
            Attributes({});
        while (NextChild()) {
            if (m_xml.name() != u"Section"_s)
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
            Attributes({u"Id"_s, u"Title"_s});
            TTskpSectionDef s{Required(u"Id"_s), Required(u"Title"_s), parent};
            // Identifiers are unique in the whole tree, not just among siblings, because pages and
            // fields name a section by Id alone.
            if (m_def.Section(s.Id))
                Fail(u"oddíl %1 je uveden dvakrát"_s.arg(s.Id));
            // Stored before its children are read, so a parent comes before its subsections in the
            // flat list.
            m_def.Sections.push_back(s);
            ReadSections(s.Id);
        }
    }
    void ReadPages()
    {
        Attributes({});
        while (NextChild()) {
            if (m_xml.name() != u"Page"_s)
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
            Attributes({u"Number"_s});
            TTskpPageDef page;
            page.Number = IntAttribute(u"Number"_s, 0);
            // A missing Number falls back to 0 and is refused too. The rising order lets
            // TskpDefinitionWithFallback number its added page from the last one.
            if (page.Number <= 0 || (!m_def.Pages.empty() && page.Number <= m_def.Pages.back().Number))
                Fail(u"strana musí mít kladné číslo větší než strana před ní"_s);
            while (NextChild()) {
                if (m_xml.name() != u"Section"_s)
                    Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
                Attributes({u"Id"_s});
                const QString id = Required(u"Id"_s);
                if (!m_def.Section(id))
                    Fail(u"strana %1 uvádí neznámý oddíl %2"_s.arg(page.Number).arg(id));
                // A section may stand on one page at most; this loop covers the earlier pages and
                // the next test the page being read, which is not in the list yet.
                for (const TTskpPageDef& p : m_def.Pages)
                    if (p.Sections.contains(id))
                        Fail(u"oddíl %1 je už na straně %2"_s.arg(id).arg(p.Number));
                if (page.Sections.contains(id))
                    Fail(u"oddíl %1 je na straně dvakrát"_s.arg(id));
                page.Sections << id;
                Empty();
            }
            if (page.Sections.isEmpty())
                Fail(u"strana %1 nemá žádný oddíl"_s.arg(page.Number));
            m_def.Pages.push_back(page);
        }
    }
    void ReadFields()
    {
        Attributes({});
        while (NextChild()) {
            if (m_xml.name() == u"Rows"_s) {
                // The fields of a row rule have no lines of their own, so messages about them
                // point to the start of the rule.
                const qint64 line = m_xml.lineNumber();
                TTskpRowRule rule = ReadRowRule({}, false);
                std::vector<TTskpFieldDef> fields;
                QHash<QString, int> numbers;
                // A rule without To has an empty range and adds nothing here; its fields appear
                // when a form's values need them.
                ExpandRowRule(rule, rule.From, rule.To, numbers, {}, fields);
                for (const TTskpFieldDef& f : fields)
                    AddField(f, line);
                if (!rule.MoreSection.isEmpty()) {
                    // Taken after the fixed rows were added, so further rows will follow directly
                    // behind them. Rules without More are fully expanded by now and are not kept.
                    rule.Position = m_def.Fields.size();
                    m_def.MoreRows.push_back(std::move(rule));
                }
            } else if (m_xml.name() == u"Field"_s) {
                const qint64 line = m_xml.lineNumber();
                AddField(ReadField(), line);
            } else
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
        }
    }
    // A field as the file gives it, or a row rule's template.
    TTskpFieldDef ReadField()
    {
        static const QHash<QString, TTskpFieldKind> kinds{{u"text"_s, TTskpFieldKind::Text},
                                                          {u"integer"_s, TTskpFieldKind::Integer},
                                                          {u"amount"_s, TTskpFieldKind::Amount},
                                                          {u"date"_s, TTskpFieldKind::Date},
                                                          {u"flag"_s, TTskpFieldKind::Flag}};
        Attributes(
            {u"Name"_s, u"Label"_s, u"Section"_s, u"Kind"_s, u"MaxLength"_s, u"Decimals"_s, u"Flag"_s, u"Prefill"_s});
        TTskpFieldDef f;
        // Not checked here, since a template's name still holds placeholders; AddField checks the
        // finished name.
        f.Name = Attribute(u"Name"_s);
        f.Label = Attribute(u"Label"_s);
        f.Section = Required(u"Section"_s);
        const QString kind = Attribute(u"Kind"_s).trimmed();
        // Kind has no default: a missing one is an empty text, which is not in the table.
        if (!kinds.contains(kind))
            Fail(u"neznámý druh údaje %1"_s.arg(kind));
        f.Kind = kinds.value(kind);
        f.MaxLength = IntAttribute(u"MaxLength"_s, 0);
        // Amounts have two decimals unless told otherwise, other kinds none. The range 0 to 6
        // applies to the given value as well.
        f.Decimals = IntAttribute(u"Decimals"_s, f.Kind == TTskpFieldKind::Amount ? 2 : 0);
        if (f.MaxLength < 0 || f.Decimals < 0 || f.Decimals > 6)
            Fail(u"chybná délka nebo počet desetinných míst údaje %1"_s.arg(f.Name));
        // The written form of a tick: "1" selects 1 and 0, while TRUE or no attribute leaves the
        // default form.
        const QString flag = Attribute(u"Flag"_s).trimmed();
        if (flag == u"1"_s)
            f.FlagForm = TTskpFlagForm::OneZero;
        else if (!flag.isEmpty() && flag != u"TRUE"_s)
            Fail(u"zápis zaškrtnutí musí být TRUE nebo 1"_s);
        f.Prefill = Attribute(u"Prefill"_s).trimmed();
        while (NextChild()) {
            if (m_xml.name() == u"Rule"_s) {
                f.Rule = Text().trimmed();
                // A present but empty Rule is an error, because the field would otherwise pass for
                // one the user types.
                if (f.Rule.isEmpty())
                    Fail(u"prázdný výpočet údaje %1"_s.arg(f.Name));
            } else if (m_xml.name() == u"Help"_s)
                f.Help = Text().trimmed();
            else
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
        }
        return f;
    }
    // A row rule with its templates; Outer are the variables of the rules
    // around it. A rule with further rows has no calculated fields: they
    // could read only the rows the definition makes.
    TTskpRowRule ReadRowRule(const QStringList& outer, bool withinMore)
    {
        // Reads a rule and, by recursion, those inside it. The attributes are all read before the
        // first NextChild, and the rule is returned unexpanded so that the caller can use it for
        // both fixed and further rows.
        Attributes({u"Var"_s, u"From"_s, u"To"_s, u"More"_s});
        TTskpRowRule rule;
        rule.Var = Required(u"Var"_s);
        // Letters alone, to agree with the placeholder pattern in RowNamePatterns. A nested rule
        // may not reuse an outer variable, as it would overwrite that row number in ExpandRowRule.
        if (!QRegularExpression(u"^[A-Za-z]+$"_s).match(rule.Var).hasMatch() || outer.contains(rule.Var))
            Fail(u"chybná proměnná řádků %1"_s.arg(rule.Var));
        rule.MoreSection = Attribute(u"More"_s).trimmed();
        if (!rule.MoreSection.isEmpty() && !outer.isEmpty())
            Fail(u"další řádky může mít jen vnější pravidlo řádků"_s);
        if (!rule.MoreSection.isEmpty() && !m_def.Section(rule.MoreSection))
            Fail(u"další řádky patří do neznámého oddílu %1"_s.arg(rule.MoreSection));
        if (!m_xml.attributes().hasAttribute(u"To"_s) && rule.MoreSection.isEmpty())
            Fail(u"pravidlo řádků bez atributu To musí mít More"_s);
        rule.From = IntAttribute(u"From"_s, 1);
        // Without To the range is made empty: From 5 gives To 4, no fixed row, and 5 as the first
        // further row.
        rule.To = IntAttribute(u"To"_s, rule.From - 1);
        // The range 1 to 1000 still passes, as the difference is 999; 1 to 1001 is refused. The
        // empty range has the difference -1.
        if (rule.From < 0 || rule.To - rule.From >= kMoreRowsLimit)
            Fail(u"chybný rozsah řádků %1 až %2"_s.arg(rule.From).arg(rule.To));
        // Handed down to nested rules, whose fields repeat with the further rows and so may not be
        // calculated either.
        const bool more = withinMore || !rule.MoreSection.isEmpty();
        const QStringList vars = QStringList(outer) << rule.Var;
        while (NextChild()) {
            TTskpRowItem item;
            // Held by a shared pointer to const: copies of a definition can share the nested rule,
            // as nobody changes it after reading.
            if (m_xml.name() == u"Rows"_s)
                item.Rows = std::make_shared<const TTskpRowRule>(ReadRowRule(vars, more));
            else if (m_xml.name() == u"Field"_s) {
                item.Field = ReadField();
                if (more && item.Field.Calculated())
                    Fail(u"údaj %1 dalších řádků nemůže být vypočtený"_s.arg(item.Field.Name));
                // Without its own variable a template would give the same name in each row, and
                // its further rows could not be recognised from the value names.
                if (!item.Field.Name.contains(u'{' + rule.Var + u'}'))
                    Fail(u"název údaje %1 neobsahuje {%2}"_s.arg(item.Field.Name, rule.Var));
            } else
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
            rule.Items.push_back(std::move(item));
        }
        if (rule.Items.empty())
            Fail(u"pravidlo řádků nemá žádný údaj"_s);
        return rule;
    }
    // Adds a field read at Line (the row rule's line for its fields).
    void AddField(const TTskpFieldDef& f, qint64 line)
    {
        // The reader may already stand behind the field or rule, so errors use the line passed in
        // and not Fail.
        const auto fail = [line](const QString& message) { throw EDefinitionError{line, message}; };
        // The equals sign separates name and value in the form data text, so a name holding one
        // could not be read back. A brace left here is a placeholder that no rule filled.
        if (f.Name.trimmed().isEmpty() || f.Name != f.Name.trimmed() || f.Name.contains(u'=') ||
            f.Name.contains(u'{') || f.Name.contains(u'}'))
            fail(u"chybný název údaje „%1“"_s.arg(f.Name));
        if (m_names.contains(f.Name))
            fail(u"údaj %1 je uveden dvakrát"_s.arg(f.Name));
        if (!m_def.Section(f.Section))
            fail(u"údaj %1 patří do neznámého oddílu %2"_s.arg(f.Name, f.Section));
        // Tested before the append, so exactly 20000 fields are still accepted. It limits nested
        // rules, whose ranges multiply: 1000 rows of 1000 would make a million.
        if (m_def.Fields.size() >= size_t(kRowFieldsLimit))
            fail(u"definice má více než %1 údajů"_s.arg(kRowFieldsLimit));
        m_names.insert(f.Name);
        FieldLines.insert(f.Name, line);
        if (f.Calculated())
            RuleLines.insert(f.Name, line);
        m_def.Fields.push_back(f);
    }
    void ReadPrint()
    {
        Attributes({u"BlankPdf"_s});
        m_def.Print.BlankPdf = Attribute(u"BlankPdf"_s).trimmed();
        while (NextChild()) {
            if (m_xml.name() == u"Page"_s) {
                Attributes({u"Number"_s});
                TTskpPrintPage page;
                page.Number = IntAttribute(u"Number"_s, 0);
                if (page.Number <= 0)
                    Fail(u"tisková strana musí mít kladné číslo"_s);
                while (NextChild()) {
                    if (m_xml.name() != u"Box"_s)
                        Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
                    Attributes({u"Field"_s, u"X"_s, u"Y"_s, u"Width"_s, u"Height"_s});
                    page.Boxes.push_back({Required(u"Field"_s), NumberAttribute(u"X"_s), NumberAttribute(u"Y"_s),
                                          NumberAttribute(u"Width"_s), NumberAttribute(u"Height"_s)});
                    Empty();
                }
                m_def.Print.Pages.push_back(page);
            } else if (m_xml.name() == u"PdfField"_s) {
                Attributes({u"Field"_s, u"Name"_s, u"Page"_s, u"X"_s, u"Y"_s});
                TTskpPdfField f;
                f.Field = Required(u"Field"_s);
                f.PdfName = Attribute(u"Name"_s).trimmed();
                // A named PDF field needs no position and its coordinates are not read. Without a
                // name X and Y are required and Page falls back to 0.
                if (f.PdfName.isEmpty()) {
                    f.Page = IntAttribute(u"Page"_s, 0);
                    f.X = NumberAttribute(u"X"_s);
                    f.Y = NumberAttribute(u"Y"_s);
                }
                Empty();
                m_def.Print.PdfFields.push_back(f);
            } else
                Fail(u"neznámý prvek %1"_s.arg(m_xml.name()));
        }
    }
};

// Checks the rules: they parse, call only the forms' functions, read only
// the form's own fields, and form no cycle. Fills the calculation order.
void CheckRules(TTskpDefinition& def, const TDefinitionReader& reader)
{
    // The functions must be known before rules are parsed, and a definition may be the first thing
    // the program parses.
    RegisterRuleFunctions();
    QHash<QString, QStringList> reads;
    // Returns the fields that a rule reads, which are the edges of the dependency graph below. The
    // period and characteristics expressions go through the same check, but their results are
    // dropped because no field can depend on them.
    const auto check = [&](const QString& rule, qint64 line, const QString& what) -> QStringList {
        const auto fail = [&](const QString& message) { throw EDefinitionError{line, message}; };
        const TQrExpression e = TQrExpression::Parse(rule);
        if (!e.Valid())
            fail(u"%1 nelze přečíst: %2"_s.arg(what, e.ParseError()));
        for (const QString& f : e.FunctionNames())
            if (!RuleFunctions().contains(f))
                fail(u"%1 volá funkci %2, kterou výpočty tiskopisů nemají"_s.arg(what, f));
        QStringList fields;
        for (const auto& [set, field] : References(rule)) {
            // Compared with case, so a rule must write F; FindDataSet below would take f as well.
            if (set != kFormDataSet)
                fail(u"%1 čte %2.%3: výpočty tiskopisů čtou jen údaje tiskopisu (F.údaj)"_s.arg(what, set, field));
            if (!def.Field(field))
                fail(u"%1 čte neznámý údaj %2"_s.arg(what, field));
            fields << field;
        }
        return fields;
    };
    for (const TTskpFieldDef& f : def.Fields)
        if (f.Calculated())
            reads.insert(f.Name, check(f.Rule, reader.RuleLines.value(f.Name), u"výpočet údaje %1"_s.arg(f.Name)));
    if (!def.PeriodRule.isEmpty())
        check(def.PeriodRule, reader.PeriodLine, u"výraz období"_s);
    if (!def.CharacteristicsRule.isEmpty())
        check(def.CharacteristicsRule, reader.CharacteristicsLine, u"výraz charakteristiky"_s);
    if (!def.YearValue.isEmpty() && !def.Field(def.YearValue))
        throw EDefinitionError{reader.EndLine(), u"rok období čte neznámý údaj %1"_s.arg(def.YearValue)};
    // Each of the three may be absent; a name that is given must belong to a tick field.
    for (const QString& name : {def.FilingRegular, def.FilingCorrective, def.FilingSupplementary})
        if (!name.isEmpty() && (!def.Field(name) || def.Field(name)->Kind != TTskpFieldKind::Flag))
            throw EDefinitionError{reader.EndLine(), u"druh podání %1 není zaškrtávací údaj"_s.arg(name)};

    // Depth-first order; a field met again while it is on the path closes
    // a cycle.
    QHash<QString, int> state;  // 1 on the path, 2 done
    // The fields being visited, outermost first, kept to name the members of a cycle in the
    // message.
    QStringList path;
    std::function<void(const QString&)> visit = [&](const QString& name) {
        // A field without a rule is typed by the user and needs no place in the order; this also
        // ends the recursion.
        if (state.value(name) == 2 || !reads.contains(name))
            return;
        if (state.value(name) == 1) {
            // The path is cut to the part from the repeated field on. If C reads A, A reads B and
            // B reads A, the message shows A → B → A and leaves C out.
            const QStringList cycle = path.mid(path.indexOf(name)) << name;
            throw EDefinitionError{reader.RuleLines.value(name),
                                   u"výpočty údajů tvoří kruh: %1"_s.arg(cycle.join(u" → "_s))};
        }
        state[name] = 1;
        path << name;
        for (const QString& dep : reads.value(name))
            visit(dep);
        path.removeLast();
        state[name] = 2;
        // Appended after the fields it reads: if Total reads Sum and Sum reads a typed field, the
        // order is Sum, Total.
        def.CalculationOrder << name;
    };
    // Starting from the fields in file order gives the same calculation order at each reading of a
    // definition.
    for (const TTskpFieldDef& f : def.Fields)
        visit(f.Name);
}

// ---- Evaluation -------------------------------------------------------------

// The form's values as the one row of the dataset "F".
class TFormContext : public reports::qr::TQrEvalContext {
public:
    // Gives the row a column for each field of the definition. A field without a value is set from
    // an empty text and so reads as 0, false or empty text in a rule, not as an error.
    TFormContext(const TTskpDefinition& def, const TTskpValues& values)
    {
        using dataset::TFieldType;
        for (const TTskpFieldDef& f : def.Fields) {
            switch (f.Kind) {
                case TTskpFieldKind::Integer:
                    m_row.AddFieldDef(f.Name, TFieldType::ftInteger);
                    break;
                case TTskpFieldKind::Amount:
                    m_row.AddFieldDef(f.Name, TFieldType::ftFloat);
                    break;
                case TTskpFieldKind::Flag:
                    m_row.AddFieldDef(f.Name, TFieldType::ftBoolean);
                    break;
                default:
                    // Text and date fields are both kept as strings, so a rule sees a date as the
                    // text in the form.
                    m_row.AddFieldDef(f.Name, TFieldType::ftString, 4000);
            }
        }
        m_row.Open();
        m_row.Append();
        for (const TTskpFieldDef& f : def.Fields)
            Set(f, values.value(f.Name));
        m_row.Post();
    }
    dataset::TDataSet* FindDataSet(const QString& name) override
    {
        // Null for other names; the form's row is the single source of data here.
        return name.compare(kFormDataSet, Qt::CaseInsensitive) == 0 ? &m_row : nullptr;
    }
    // Lets the rules later in the order read a result calculated just before. The dataset has one
    // row, so no search is needed.
    void Update(const TTskpFieldDef& f, const QString& text)
    {
        m_row.Edit();
        Set(f, text);
        m_row.Post();
    }

private:
    dataset::TMemTable m_row;
    void Set(const TTskpFieldDef& f, const QString& text)
    {
        dataset::TField* field = m_row.FieldByName(f.Name);
        switch (f.Kind) {
            case TTskpFieldKind::Integer:
            case TTskpFieldKind::Amount: {
                // An empty or unreadable number counts as 0.
                const double v = TskpNumberOf(text).value_or(0.0);
                // Rounded and not cut: 2.5 in an integer field reads as 3 in a rule, although
                // TskpFieldText leaves such a text as typed.
                if (f.Kind == TTskpFieldKind::Integer)
                    field->SetAsInteger(int(std::llround(v)));
                else
                    field->SetAsFloat(v);
                break;
            }
            case TTskpFieldKind::Flag:
                field->SetAsBoolean(TskpFlagTicked(text));
                break;
            default:
                field->SetAsString(text);
        }
    }
};

// Turns a rule's result into the text stored for the field. A result that does not suit the
// field's kind gives an empty text, which CalculateTskpFields reports as a failure.
QString ValueText(const TTskpFieldDef& f, const TQrValue& v)
{
    if (v.IsError())
        return {};
    switch (f.Kind) {
        case TTskpFieldKind::Amount:
        case TTskpFieldKind::Integer:
            if (!v.IsNumber())
                return {};
            // Passed through TskpFieldText so that a calculated number is rounded to the field's
            // decimals just like a typed one.
            return TskpFieldText(f, TskpAmountText(v.AsNumber()));
        case TTskpFieldKind::Flag:
            // A number is not taken for a tick: a rule giving 1 leaves the field empty, one giving
            // a comparison fills it.
            if (v.Kind != TQrKind::Logical)
                return {};
            return TskpFieldText(f, v.Bool ? u"TRUE"_s : u"FALSE"_s);
        default:
            return v.Kind == TQrKind::Text ? v.Text : reports::qr::DisplayText(v);
    }
}

}  // namespace

// ---- TTskpDefinition ---------------------------------------------------------

const TTskpFieldDef* TTskpDefinition::Field(const QString& name) const
{
    // A linear search with exact case. The pointer goes into the list and must not be kept across
    // a change of Fields.
    for (const TTskpFieldDef& f : Fields)
        if (f.Name == name)
            return &f;
    return nullptr;
}

const TTskpSectionDef* TTskpDefinition::Section(const QString& id) const
{
    for (const TTskpSectionDef& s : Sections)
        if (s.Id == id)
            return &s;
    return nullptr;
}

bool TTskpDefinition::ValidOn(const QDate& day) const
{
    // Both days are included, and an invalid limit leaves its side open.
    return (!ValidFrom.isValid() || day >= ValidFrom) && (!ValidTo.isValid() || day <= ValidTo);
}

bool ParseTskpDefinition(const QByteArray& bytes, const QString& fileName, TTskpDefinition& definition,
                         QString& errorText)
{
    definition = {};
    errorText.clear();
    // Built aside and moved out at the end, so a failure part way leaves the caller with an empty
    // definition and not half of one.
    TTskpDefinition def;
    try {
        if (bytes.size() > kTskpDefinitionLimit)
            throw EDefinitionError{0, u"soubor je větší než %1 MB"_s.arg(kTskpDefinitionLimit / (1024 * 1024))};
        TDefinitionReader reader(bytes, def);
        reader.Read();
        if (def.Pages.empty())
            throw EDefinitionError{reader.EndLine(), u"definice nemá žádnou stranu"_s};
        // Each section without subsections must be on a page, as its fields would otherwise be
        // shown nowhere.
        for (const TTskpSectionDef& s : def.Sections) {
            bool placed = false;
            for (const TTskpPageDef& p : def.Pages)
                placed = placed || p.Sections.contains(s.Id);
            // A parent section may stand only in the tree; a leaf must be
            // on a page.
            bool leaf = true;
            for (const TTskpSectionDef& c : def.Sections)
                leaf = leaf && c.Parent != s.Id;
            if (leaf && !placed)
                throw EDefinitionError{reader.EndLine(), u"oddíl %1 není na žádné straně"_s.arg(s.Id)};
        }
        // Comes last, because the rules can name fields from anywhere in the file.
        CheckRules(def, reader);
    } catch (const EDefinitionError& e) {
        errorText = u"Chyba v definici tiskopisu %1, řádek %2: %3"_s.arg(fileName).arg(e.Line).arg(e.Message);
        return false;
    }
    definition = std::move(def);
    return true;
}

bool LoadTskpDefinition(const QString& folder, const QString& defId, TTskpDefinition& definition, QString& errorText)
{
    definition = {};
    const QString path = QDir(folder).filePath(defId + u".fdr"_s);
    // The identifier becomes part of a path, so it is checked as a plain file name before anything
    // is opened.
    if (!admin::IsSafeUpdateFileName(defId + u".fdr"_s)) {
        errorText = u"Definice tiskopisu %1 má nepřípustný název."_s.arg(defId);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = u"Definici tiskopisu %1 nelze přečíst: %2"_s.arg(path, file.errorString());
        return false;
    }
    if (file.size() > kTskpDefinitionLimit) {
        errorText = u"Chyba v definici tiskopisu %1, řádek 0: soubor je větší než %2 MB"_s.arg(path).arg(
            kTskpDefinitionLimit / (1024 * 1024));
        return false;
    }
    // Reads one byte past the limit at most: a file that grew after the size test is still refused
    // by the parser's own limit, without being loaded whole.
    if (!ParseTskpDefinition(file.read(kTskpDefinitionLimit + 1), path, definition, errorText))
        return false;
    // The file name and the DefID inside must agree exactly, since the file is found by the
    // identifier. The definition is already filled here and has to be emptied again.
    if (definition.DefID != defId) {
        errorText = u"Chyba v definici tiskopisu %1, řádek 1: definice je pro %2"_s.arg(path, definition.DefID);
        definition = {};
        return false;
    }
    return true;
}

// ---- Values ------------------------------------------------------------------

bool TskpFlagTicked(const QString& text)
{
    // A tick is "TRUE" in either case or "1", whatever form the field writes; any other text, the
    // empty one included, is no tick.
    const QString t = text.trimmed();
    return t.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0 || t == u"1"_s;
}

QString TskpFieldText(const TTskpFieldDef& field, const QString& typed)
{
    // Brings a typed text to the form in which it is stored. A number or date that cannot be read
    // is returned as typed, so the user's entry is not lost.
    switch (field.Kind) {
        case TTskpFieldKind::Flag: {
            const bool on = TskpFlagTicked(typed);
            return field.FlagForm == TTskpFlagForm::OneZero ? (on ? u"1"_s : u"0"_s) : (on ? u"TRUE"_s : u"FALSE"_s);
        }
        case TTskpFieldKind::Amount: {
            const auto v = TskpNumberOf(typed);
            // The order is the negated number of decimals: 2 decimals give -2, hundredths.
            return v ? TskpAmountText(RoundEx(-field.Decimals, *v)) : typed;
        }
        case TTskpFieldKind::Integer: {
            const auto v = TskpNumberOf(typed);
            // A value with a fraction stays as typed instead of being rounded unseen. Below 1e15 a
            // double holds whole numbers exactly and they fit a qint64.
            return v && *v == std::floor(*v) && std::fabs(*v) < 1e15 ? QString::number(qint64(*v)) : typed;
        }
        case TTskpFieldKind::Date: {
            const auto d = dataset::ParseDateText(typed.trimmed());
            return d ? TskpDateText(QDateTime(*d, QTime(0, 0))) : typed;
        }
        default:
            // A value takes one line of the form data text, so a line break in it would start
            // another line.
            return TskpValueWithoutBreaks(typed);
    }
}

void CalculateTskpFields(const TTskpDefinition& definition, TTskpValues& values, QStringList* failed)
{
    if (failed)
        failed->clear();
    if (definition.CalculationOrder.isEmpty())
        return;
    RegisterRuleFunctions();
    // Takes a copy of the values as they are now; later changes reach it only through Update.
    TFormContext context(definition, values);
    for (const QString& name : definition.CalculationOrder) {
        // Dereferenced without a test, because CheckRules puts nothing but the definition's own
        // fields into the order.
        const TTskpFieldDef& f = *definition.Field(name);
        TQrExpression e = TQrExpression::Parse(f.Rule);
        const TQrValue v = e.Evaluate(context);
        const QString text = ValueText(f, v);
        // An empty text is the sign of failure, so a rule that properly yields an empty text is
        // listed too.
        if (text.isEmpty() && failed)
            *failed << name;
        // The result goes to the caller's values and to the row the next rules read. With A = 2, B
        // = F.A * 2 and C = F.B + 1, B becomes 4 and C then 5.
        values.insert(name, text);
        context.Update(f, text);
    }
}

// For expressions that belong to no field: the result is not fitted to a field kind, and an empty
// rule or an error gives an empty text.
QString EvaluateTskpText(const TTskpDefinition& definition, const QString& rule, const TTskpValues& values)
{
    if (rule.trimmed().isEmpty())
        return {};
    RegisterRuleFunctions();
    TFormContext context(definition, values);
    TQrExpression e = TQrExpression::Parse(rule);
    const TQrValue v = e.Evaluate(context);
    return v.IsError() ? QString() : (v.Kind == TQrKind::Text ? v.Text : reports::qr::DisplayText(v));
}

// Sets what follows from the definition and the values, and leaves the body, comments, attachment,
// times and lock of the result as the caller set them. The values should be calculated beforehand,
// since the year and both expressions may read calculated fields.
void FillTskpResult(const TTskpDefinition& definition, const TTskpValues& values, TTskpResult& result)
{
    result.DefID = definition.DefID;
    result.Caption = definition.Title;
    bool ok = false;
    const int year = values.value(definition.YearValue).trimmed().toInt(&ok);
    // A year that is missing or no whole number becomes 0, the same as in DoOpenNovyTskp.
    result.PeriodYear = ok ? year : 0;
    result.Period = EvaluateTskpText(definition, definition.PeriodRule, values);
    result.Characteristics = EvaluateTskpText(definition, definition.CharacteristicsRule, values);
}

TTskpDefinition TskpDefinitionWithFallback(const TTskpDefinition* definition, const QString& defId,
                                           const QList<TTskpValue>& values)
{
    // Works on a copy, so rows and fields added for one form do not show in another. Its
    // CalculationOrder stays right, as none of the added fields is calculated.
    TTskpDefinition def;
    if (definition)
        def = *definition;
    else {
        // Without a definition there are no fields and rules, so the values all end up in the
        // section of other data.
        def.DefID = defId;
        def.Title = defId;
    }
    QSet<QString> named;
    for (const TTskpFieldDef& f : def.Fields)
        named.insert(f.Name);
    // The further rows of the row rules, the last rule first so that the
    // places of those before it stay.
    for (auto rule = def.MoreRows.rbegin(); rule != def.MoreRows.rend(); ++rule) {
        QList<QRegularExpression> patterns;
        RowNamePatterns(*rule, rule->Var, patterns);
        // The further rows begin right after the fixed ones; the larger value keeps the start from
        // falling below From.
        const int first = std::max(rule->To + 1, rule->From);
        int last = first - 1;
        for (const TTskpValue& v : values)
            for (const QRegularExpression& p : patterns)
                if (const auto m = p.match(v.Name); m.hasMatch()) {
                    bool ok = false;
                    const int n = m.captured(1).toInt(&ok);
                    // Finds the highest row that the values use, within the limit. With To 3 and a
                    // value in row 6, rows 4 to 6 are made, so gaps appear as empty rows. A number
                    // too large for int or past the limit is left to the other data.
                    if (ok && n > last && n < first + kMoreRowsLimit)
                        last = n;
                }
        if (last < first)
            continue;
        std::vector<TTskpFieldDef> more, fresh;
        QHash<QString, int> numbers;
        ExpandRowRule(*rule, first, last, numbers, rule->MoreSection, more);
        // A further row can produce a name the definition already has as a fixed field; the fixed
        // one stands.
        for (TTskpFieldDef& f : more)
            if (!named.contains(f.Name)) {
                named.insert(f.Name);
                fresh.push_back(std::move(f));
            }
        // Position was counted in the list of fixed fields and still holds, since the insertions
        // so far lie at or behind it.
        const size_t at = std::min(rule->Position, def.Fields.size());
        def.Fields.insert(def.Fields.begin() + qsizetype(at), fresh.begin(), fresh.end());
    }
    std::vector<TTskpFieldDef> others;
    for (const TTskpValue& v : values) {
        // Covers both the names known by now and a name that occurs twice among the values, which
        // gets one field.
        if (named.contains(v.Name))
            continue;
        named.insert(v.Name);
        TTskpFieldDef f;
        f.Name = v.Name;
        f.Label = v.Name;
        f.Section = kTskpOtherSectionId;
        others.push_back(f);
    }
    if (others.empty())
        return def;
    def.Sections.push_back({kTskpOtherSectionId, kTskpOtherSection, {}});
    // The extra page follows the last one, or is page 1 when there is none.
    def.Pages.push_back({def.Pages.empty() ? 1 : def.Pages.back().Number + 1, {kTskpOtherSectionId}});
    def.Fields.insert(def.Fields.end(), others.begin(), others.end());
    return def;
}

// ---- Seeding -------------------------------------------------------------------

TTskpSeedResult SeedTskpDefinitions(const QString& formsDir, const QString& source)
{
    // Has to come before the built-in folder is listed, or that list could be empty.
    InitTskpDefinitionResources();
    TTskpSeedResult result;
    const QString from = source.isEmpty() ? u":/tskpdefs"_s : source;
    admin::TUpdateFolders folders;
    folders.LocalFormsDir = admin::Slash(formsDir);
    QDir().mkpath(folders.LocalFormsDir);
    data::TGUpdateTables tables;
    // The existing catalogue is loaded first, because the loop edits its rows and the whole of it
    // is saved at the end.
    admin::ReloadLocalFormCatalogue(tables, folders);
    dataset::TMemTable& catalogue = tables.mtLocalDefs;
    bool changed = false;
    for (const QFileInfo& shipped : QDir(from).entryInfoList({u"*.fdr"_s}, QDir::Files, QDir::Name)) {
        QFile in(shipped.filePath());
        TTskpDefinition def;
        QString error;
        // Parsed before anything is written, so a faulty definition is reported and the installed
        // one stays. The error text is empty here just when the file could not be opened.
        if (!in.open(QIODevice::ReadOnly) ||
            !ParseTskpDefinition(in.read(kTskpDefinitionLimit + 1), shipped.fileName(), def, error)) {
            result.Errors << (error.isEmpty() ? in.errorString() : error);
            continue;
        }
        // The file is read again from the start to install its bytes as they are, not a text made
        // from the parsed definition.
        in.seek(0);
        const QByteArray bytes = in.readAll();
        // Named by the DefID inside, not by the shipped file's name, because LoadTskpDefinition
        // looks for that name.
        const QString target = folders.LocalFormsDir + def.DefID + u".fdr"_s;
        if (QFileInfo::exists(target)) {
            TTskpDefinition installed;
            QString installedError;
            // An installed file that cannot be read is left in place and listed under both Errors
            // and Kept, since its version is unknown and it may be newer.
            if (!LoadTskpDefinition(folders.LocalFormsDir, def.DefID, installed, installedError)) {
                result.Errors << installedError;
                result.Kept << def.DefID;
                continue;
            }
            // An equal version is kept as well: shipped 4 replaces installed 3, but shipped 3 does
            // not replace installed 3.
            if (installed.Version >= def.Version) {
                result.Kept << def.DefID;
                continue;
            }
        }
        // QSaveFile writes a temporary file and puts it in place at commit, so a failed write
        // leaves the installed definition whole.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            result.Errors << u"Definici tiskopisu %1 nelze zapsat: %2"_s.arg(target, out.errorString());
            continue;
        }
        // Reached after the file was written, so the catalogue does not announce a version that is
        // not there. An existing row is edited to avoid a second one for the same DefID.
        if (catalogue.Locate(u"DefID"_s, def.DefID))
            catalogue.Edit();
        else
            catalogue.Append();
        catalogue.FieldByName(u"DefID"_s)->SetAsString(def.DefID);
        catalogue.FieldByName(u"Verze"_s)->SetAsInteger(def.Version);
        catalogue.FieldByName(u"PlatnostOd"_s)
            ->SetValue(def.ValidFrom.isValid() ? QVariant(QDateTime(def.ValidFrom, QTime(0, 0))) : QVariant());
        catalogue.FieldByName(u"PlatnostDo"_s)
            ->SetValue(def.ValidTo.isValid() ? QVariant(QDateTime(def.ValidTo, QTime(0, 0))) : QVariant());
        catalogue.FieldByName(u"Skupina"_s)->SetAsString(def.Group);
        catalogue.FieldByName(u"Podskupina"_s)->SetAsString(def.SubGroup);
        catalogue.FieldByName(u"Nazev"_s)->SetAsString(def.Title);
        catalogue.FieldByName(u"Barva"_s)->SetAsString(def.Colour);
        catalogue.Post();
        changed = true;
        result.Installed << def.DefID;
    }
    // Saved once after the loop, and not at all when nothing was installed, so a usual start
    // leaves the catalogue file alone.
    if (changed)
        admin::SaveLocalFormCatalogue(tables, folders);
    return result;
}

std::vector<TTskpCatalogueEntry> TskpDefinitionsValidOn(const QString& formsDir, const QDate& day)
{
    admin::TUpdateFolders folders;
    folders.LocalFormsDir = admin::Slash(formsDir);
    data::TGUpdateTables tables;
    admin::ReloadLocalFormCatalogue(tables, folders);
    dataset::TMemTable& catalogue = tables.mtLocalDefs;
    std::vector<TTskpCatalogueEntry> entries;
    // A catalogue that could not be opened gives an empty list and no error.
    if (!catalogue.Active())
        return entries;
    const auto date = [&](const QString& field) {
        const QVariant v = catalogue.FieldByName(field)->Value();
        return v.isNull() ? QDate() : v.toDateTime().date();
    };
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
        const QString defId = catalogue.FieldByName(u"DefID"_s)->AsString().trimmed();
        const QDate from = date(u"PlatnostOd"_s), to = date(u"PlatnostDo"_s);
        // The limits include their own days, as in ValidOn. The name is checked before it is used
        // in a path, and a row whose file has gone is left out, so the list offers nothing that
        // cannot be found.
        if (defId.isEmpty() || (from.isValid() && day < from) || (to.isValid() && day > to) ||
            !admin::IsSafeUpdateFileName(defId + u".fdr"_s) ||
            !QFileInfo::exists(folders.LocalFormsDir + defId + u".fdr"_s))
            continue;
        entries.push_back(
            {defId, catalogue.FieldByName(u"Nazev"_s)->AsString(), catalogue.FieldByName(u"Skupina"_s)->AsString(),
             catalogue.FieldByName(u"Podskupina"_s)->AsString(), catalogue.FieldByName(u"Barva"_s)->AsString()});
    }
    std::sort(entries.begin(), entries.end(), [](const TTskpCatalogueEntry& a, const TTskpCatalogueEntry& b) {
        // DefID comes last to fix the order of entries with equal titles. QString compares by
        // character code, not by the rules of the user's language.
        return std::tie(a.Group, a.SubGroup, a.Title, a.DefID) < std::tie(b.Group, b.SubGroup, b.Title, b.DefID);
    });
    return entries;
}

}  // namespace pelorn::forms_official
