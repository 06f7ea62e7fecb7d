/*
 * Evaluates the general report functions as a template would and compares the results: amounts in
 * words, rounding, texts, dates, penalties, program options and remembered answers. Most tests
 * pass a list of expected values to ExpectValues, under a fixture that fixes the report clock and
 * starts from an empty program state. Where a function depends on an option or a file, the test
 * changes the source and evaluates again, so answers may not be kept between calls. Splitting a
 * person's name is tested by a direct call, and the last test checks look-up and registration
 * order in the function library.
 */
#include "data/QReportsIni.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "foundation/FExIniFiles.h"
#include "reports/functions/FunctionsTestSupport.h"
#include "reports/functions/QRepFunctionState.h"

#include <QTemporaryDir>

namespace pelorn::reports::functions::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Gives these tests a suite name of their own; the environment and m_context come from
// FunctionsTest and are built anew for each test.
class ReportFunctionsGeneral : public FunctionsTest {};

// Amounts in words, rounding, texts, dates and the program's checks of its
// arguments, each as a template evaluates it. The clock stands at
// 15.3.2008 10:30.
TEST_F(ReportFunctionsGeneral, Values)
{
    // The fraction is dropped and not rounded: 1234.56 is spelled as 1234, and 0.4 gives "nula". A
    // negative amount starts with the word "minus". A logical passes through as the text "True",
    // while a text, a second argument or no argument gives this message.
    const QString castkaSlovy = u"Chybný datový typ ve funkci CastkaSlovy"_s;
    // CastkaSlovem differs from CastkaSlovy in two ways: it writes the groups together without a
    // blank, and it refuses a logical with this message.
    const QString castkaSlovem = u"Chybný datový typ ve funkci CastkaSlovem"_s;
    // VlozMezery puts the given number of blanks after every character, the last one included:
    // 'ABC' with 1 gives "A B C ". The count is 1 when left out, and 0 returns the text unchanged.
    // A number is turned into text first, so 12 gives "1 2 ", but a logical comes back as "True"
    // without added blanks.
    const QString vlozMezery = u"Chybný datový typ ve funkci VlozMezery"_s;
    // The message spells the name in capitals, unlike the expressions. The second argument is the
    // power of ten to round to: -2 means hundredths and 2 means hundreds, so 1234 becomes 1200.
    // The case 1.005 has to give 1.01 although the nearest double lies just below 1.005, so the
    // rounding has to allow for the binary representation.
    const QString roundAriEx = u"Chybný datový typ ve funkci ROUNDARIEX"_s;
    // RoundUpEx moves away from zero whenever something is left over: 1.001 gives 1.01, -1.001
    // gives -1.01, and 1234 to hundreds gives 1300. A value that already fits stays, so 1.1 to
    // tenths must not creep up to 1.2. A fractional exponent such as 0.5 gives this message.
    const QString roundUpEx = u"Chybný datový typ ve funkci ROUNDUPEX"_s;
    // Some results need working out. PADLEFTSTR adds the whole pad until the width is reached:
    // "ab5" is shorter than 4, so the result is "abab5". PositionOf takes the occurrence as its
    // third argument and counts from 1, so the second comma of 'a,b,c' is at 4. CalcJizdyNahrady
    // adds 100 * 4.5 + 200 + 50 + 10.5 = 710.5. CalcPenale charges 0.5 percent of 1000 a day,
    // which is 5, and up to the clock's 15.3.2008 that makes 5 days and 25. IncMonth stops at the
    // end of a shorter month.
    ExpectValues(
        {
            // Amounts in words: each group one word, groups joined by a blank.
            Text(u"CastkaSlovy(1234.56)"_s, u"jedentisíc dvěstětřicetčtyři"_s),
            Text(u"castkaslovy(1234.56)"_s, u"jedentisíc dvěstětřicetčtyři"_s),
            Text(u"CastkaSlovem(1234.56)"_s, u"jedentisícdvěstětřicetčtyři"_s),
            Text(u"CastkaSlovy(0.4)"_s, u"nula"_s),
            Text(u"CastkaSlovy(2000000)"_s, u"dvamilióny"_s),
            Text(u"CastkaSlovy(-21)"_s, u"minus dvacetjedna"_s),
            Text(u"CastkaSlovy(1=1)"_s, u"True"_s),
            Error(u"CastkaSlovy('12')"_s, castkaSlovy),
            Error(u"CastkaSlovy(1, 2)"_s, castkaSlovy),
            Error(u"CastkaSlovy()"_s, castkaSlovy),
            Error(u"CastkaSlovem('12')"_s, castkaSlovem),
            Error(u"CastkaSlovem(1=1)"_s, castkaSlovem),
            // Rounding to a power of ten, halves away from zero; an integer
            // is rounded too.
            Floating(u"RoundAriEx(1234.567, -2)"_s, 1234.57),
            Floating(u"RoundAriEx(2.5, 0)"_s, 3),
            Floating(u"RoundAriEx(-2.5, 0)"_s, -3),
            Floating(u"RoundAriEx(1.005, -2)"_s, 1.01),
            Floating(u"RoundAriEx(1234, 2)"_s, 1200),
            Floating(u"RoundAriEx(1.26, -5)"_s, 1.5),
            Error(u"RoundAriEx('1', 0)"_s, roundAriEx),
            Error(u"RoundAriEx(1.5)"_s, roundAriEx),
            Error(u"RoundAriEx(1.5, 21)"_s),
            Floating(u"RoundUpEx(1.001, -2)"_s, 1.01),
            Floating(u"RoundUpEx(-1.001, -2)"_s, -1.01),
            Floating(u"RoundUpEx(1234, 2)"_s, 1300),
            Floating(u"RoundUpEx(1.1, -1)"_s, 1.1),
            Error(u"RoundUpEx(1.5, 0.5)"_s, roundUpEx),
            Error(u"RoundUpEx(1.5, 1, 2)"_s, roundUpEx),
            // Texts.
            Text(u"VlozMezery('ABC', 1)"_s, u"A B C "_s),
            Text(u"VlozMezery('ab', 2)"_s, u"a  b  "_s),
            Text(u"VlozMezery('ABC')"_s, u"A B C "_s),
            Text(u"VlozMezery(12, 1)"_s, u"1 2 "_s),
            Text(u"VlozMezery('ab', 0)"_s, u"ab"_s),
            Text(u"VlozMezery(1=1, 2)"_s, u"True"_s),
            Error(u"VlozMezery()"_s, vlozMezery),
            Error(u"VlozMezery('a', 1, 1)"_s, vlozMezery),
            Text(u"PADLEFTSTR(5, 3, '0')"_s, u"005"_s),
            Text(u"PADLEFTSTR(1234, 3, '0')"_s, u"1234"_s),
            Text(u"PADLEFTSTR(5, 4, 'ab')"_s, u"abab5"_s),
            Text(u"PADLEFTSTR(5, 9, '')"_s, u"5"_s),
            Text(u"PADLEFTSTR(5, 1000000000, '0')"_s, QString(255, u'0')),
            Error(u"PADLEFTSTR(5, '3', '0')"_s),
            Text(u"PSC6('12345')"_s, u"123 45"_s),
            Text(u"PSC6('1234')"_s, u"123 4"_s),
            Text(u"PSC6('')"_s, u" "_s),
            Error(u"PSC6(12345)"_s),
            Error(u"PSC6('1', '2')"_s),
            Integer(u"PositionOf(',', 'a,b,c', 2)"_s, 4),
            Integer(u"PositionOf(',', 'a,b,c', 3)"_s, 0),
            Integer(u"PositionOf(',', 'a,b,c', 0)"_s, 0),
            Text(u"GetListItem('a,b,c', 0)"_s, u"a"_s),
            Text(u"GetListItem('a,\"b c\",d', 1)"_s, u"b c"_s),
            Text(u"GetListItem('a,b,c', 3)"_s, QString()),
            Text(u"Storno(1=1, 100)"_s, u"Stornováno"_s),
            Integer(u"Storno(1=0, 100)"_s, 100),
            Floating(u"Storno(1=0, 12.5)"_s, 12.5),
            Error(u"Storno('A', 100)"_s),
            Text(u"QuotedStr('a''b')"_s, u"'a'b'"_s),
            Text(u"BoolToDisplayStr(1=1)"_s, u"ano"_s),
            Text(u"BoolToDisplayStr(1=0)"_s, u"ne"_s),
            Error(u"BoolToDisplayStr(1)"_s),
            Text(u"PrvniOrDruhy('', 'b')"_s, u"b"_s),
            Text(u"PrvniOrDruhy('a', 'b')"_s, u"a"_s),
            Logical(u"IsInteger('-12')"_s, true),
            Logical(u"IsInteger('12 ')"_s, false),
            Logical(u"IsInteger('1.5')"_s, false),
            Logical(u"IsInteger('99999999999')"_s, false),
            Text(u"RemoveTitul('Ing.Jan Novák, CSc.')"_s, u"Ing."_s),
            Text(u"RemoveJmeno('Ing.Jan Novák, CSc.')"_s, u"Jan"_s),
            Text(u"RemovePrijmeni('Ing.Jan Novák, CSc.')"_s, u"Novák"_s),
            Text(u"RemoveHodnost('Ing.Jan Novák, CSc.')"_s, u"CSc."_s),
            Text(u"CalcFullBaUcet('19-123457', '0800')"_s, u"19-123457/0800"_s),
            Text(u"CalcFullBaUcet('19-123457', '')"_s, u"19-123457"_s),
            Text(u"NormBaUcet('19-123457')"_s, u"0000190000123457"_s),
            Text(u"NormBaUcet('123457')"_s, u"0000000000123457"_s),
            Text(u"OznDPHSaz(19)"_s, u"19%"_s),
            Text(u"OznDPHSaz(9.5)"_s, u"9,5%"_s),
            Text(u"OznDPH0()"_s, u"--"_s),
            Text(u"OznDPH0(5)"_s, u"--"_s),
            Text(u"TypUctuRVZ('')"_s, u"Z"_s),
            // Amounts: what is left to pay is counted in whole hundredths.
            Floating(u"ZbyvaPlatit(100.0, 30.1, 20.2, 0.05)"_s, 49.65),
            Error(u"ZbyvaPlatit(100, 30.1, 20.2, 0.05)"_s),
            Floating(u"VysledovkaRentabilita(150.0, 100.0)"_s, 50),
            Floating(u"VysledovkaRentabilita(150.0, 0.0)"_s, 0),
            Floating(u"CalcJizdyNahrady(1=0, 100, 4.5, 200.0, 50.0, 10.5)"_s, 710.5),
            Floating(u"CalcJizdyNahrady(1=1, 100, 4.5, 200.0, 50.0, 10.5)"_s, 0),
            Error(u"CalcJizdyNahrady(1=0, 100.5, 4.5, 200.0, 50.0, 10.5)"_s),
            // Penalties: whole days to the payment date, or to today.
            Floating(u"CalcPenale('10.3.2008', '10.3.2008', 1000.0, 0.5)"_s, 0),
            Floating(u"CalcPenale('10.3.2008', '9.3.2008', 1000.0, 0.5)"_s, 0),
            Floating(u"CalcPenale('10.3.2008', '11.3.2008', 1000.0, 0.5)"_s, 5),
            Floating(u"CalcPenale('10.3.2008', '', 1000.0, 0.5)"_s, 25),
            Floating(u"CalcPenale('', '', 1000.0, 0.5)"_s, 0),
            Floating(u"CalcPenale('nikdy', '', 1000.0, 0.5)"_s, 0),
            Error(u"CalcPenale('10.3.2008', '', 1000, 0.5)"_s),
            // Dates: Czech texts "d.m.yyyy"; a number is no date.
            Text(u"DateTimeToDate('0.0.0000')"_s, QString()),
            Text(u"DateTimeToDate('5.3.2008 10:20:30')"_s, u"5.3.2008"_s),
            Error(u"DateTimeToDate('nic')"_s),
            Error(u"DateTimeToDate('')"_s),
            Error(u"DateTimeToDate(39000)"_s),
            Text(u"DateTimeToStr('5.3.2008')"_s, u"5.3.2008"_s),
            Text(u"DateTimeToStr('5.3.2008 9:05:03')"_s, u"5.3.2008 9:05:03"_s),
            Text(u"DateTimeToStr('')"_s, QString()),
            Error(u"DateTimeToStr(39000.5)"_s),
            Text(u"EncodeDate(2008, 2, 29)"_s, u"29.2.2008"_s),
            Error(u"EncodeDate(2008, 2, 30)"_s),
            Error(u"EncodeDate(2008, 2.0, 3)"_s),
            Text(u"IncMonth('31.1.2008', 1)"_s, u"29.2.2008"_s),
            Text(u"IncMonth('31.3.2008', -1)"_s, u"29.2.2008"_s),
            Text(u"IncYear('29.2.2008', 1)"_s, u"28.2.2009"_s),
            Text(u"IncDay('1.3.2008 10:00:00', -1)"_s, u"29.2.2008"_s),
            Error(u"IncMonth('31.2.2008', 1)"_s),
            Error(u"IncMonth('31.1.2008', '1')"_s),
            Text(u"AddDays('30.12.2007', 3)"_s, u"2.1.2008"_s),
            Text(u"AddDays('30.12.2007', 0)"_s, u"30.12.2007"_s),
            Error(u"AddDays(39000, 3)"_s),
            Error(u"AddDays('x', 3)"_s),
            Text(u"LongMonthNames(7)"_s, u"červenec"_s),
            Text(u"LongMonthNames(12)"_s, u"prosinec"_s),
            Error(u"LongMonthNames(13)"_s),
            Error(u"LongMonthNames(0)"_s),
            Text(u"DateSeparator"_s, u"."_s),
            Text(u"DateSeparator(1)"_s, u"."_s),
        },
        m_context);
    // The context gathers unknown names over the whole list, so one check at the end covers every
    // case and names the culprits.
    EXPECT_TRUE(m_context.Unknown.isEmpty()) << m_context.Unknown.join(u", "_s).toStdString();
}

// A text result is cut to what a report prints.
TEST_F(ReportFunctionsGeneral, TextResultsAreCutTo255Characters)
{
    // Each of the 200 characters is followed by 3 blanks, which would make 800 characters; the cut
    // keeps the first 255.
    const qr::TQrValue v = Evaluate(u"VlozMezery('"_s + QString(200, u'x') + u"', 3)"_s, m_context);
    ASSERT_EQ(int(v.Kind), int(qr::TQrKind::Text));
    EXPECT_EQ(v.Text.size(), 255);
    EXPECT_TRUE(v.Text.startsWith(u"x   x   "_s));
}

// The date and the company's designation follow the main window's options;
// with the date option off RepDatum prints one blank.
TEST_F(ReportFunctionsGeneral, ProgramOptionsAndUser)
{
    TReportProgramState state;
    bool printDate = false;
    // The callback reads the local variable by reference, so changing printDate is enough to
    // switch the option and the state need not be set again.
    state.PrintDate = [&] { return printDate; };
    state.PrintOznFy = [] { return true; };
    state.UserName = [] { return u"Jana Malá"_s; };
    state.UserIniFileName = [] { return u"/data/Pelornjana.ini"_s; };
    SetReportProgramState(state);
    // The engine takes a date option of its own, apart from the program state. Both callbacks read
    // the same variable, so the two cannot disagree in this test.
    qr::SetPrintDateOption([&] { return printDate; });
    ExpectValues(
        {
            Text(u"RepDatum"_s, u" "_s),
            Logical(u"PrintOznFy"_s, true),
            Text(u"Uzivatel"_s, u"Jana Malá"_s),
            Text(u"PelornUsrIni"_s, u"/data/Pelornjana.ini"_s),
        },
        m_context);
    // With the option on, the date comes from the fixed report clock and not from the real day.
    printDate = true;
    ExpectValues({Text(u"RepDatum"_s, u"15.3.2008"_s)}, m_context);
}

// PrintDate answers the date option, unless the engine holds the name for
// its own function: then the engine's entry is the only one.
TEST_F(ReportFunctionsGeneral, PrintDateIsTheDateOptionUnlessTheEngineHoldsTheName)
{
    const qr::TQrFunctionEntry* entry = qr::TQrFunctionLibrary::Instance().Find(u"PrintDate"_s);
    ASSERT_NE(entry, nullptr);
    // The vendor tells whose entry holds the name. If it is not the program's, the test only makes
    // sure that the entry is not listed in the program's category and stops, because the option
    // checks below apply to the program's function alone.
    if (entry->Vendor != u"Trelvik software"_s) {
        EXPECT_NE(entry->CategoryText, u"Společné funkce programu"_s);
        return;
    }
    bool printDate = false;
    TReportProgramState state;
    // Only the program state is set here and not the engine's date option, so the true expected
    // below has to come from this callback.
    state.PrintDate = [&] { return printDate; };
    SetReportProgramState(state);
    ExpectValues({Logical(u"PrintDate"_s, false)}, m_context);
    printDate = true;
    // The name works with empty brackets as well as without them, as in the call above.
    ExpectValues({Logical(u"PrintDate()"_s, true)}, m_context);
}

// The answers of the report questions come from the user's own
// "Reports.Ini" at every call; a missing file or key gives the defaults.
TEST_F(ReportFunctionsGeneral, RememberedAnswersOfTheUsersReportsIni)
{
    // Both ini files lie in a temporary directory that is removed together with this object.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jana = dir.filePath(u"Pelornjana.Reports.Ini"_s);
    const QString petr = dir.filePath(u"Pelornpetr.Reports.Ini"_s);
    // Without a stored answer the functions fall back on the real current date and not on the
    // report clock's 15.3.2008, so the expected text is built from QDate::currentDate(), without
    // leading zeros.
    const QString today = u"%1.%2.%3"_s.arg(QDate::currentDate().day())
                              .arg(QDate::currentDate().month())
                              .arg(QDate::currentDate().year());
    // Deduced as an initializer_list whose elements live as long as this variable, so the same
    // list can be compared twice.
    const auto defaults = {
        Text(u"StringZadostFromINI"_s, QString()),
        Text(u"StringFromINI"_s, QString()),
        Text(u"DatumFromINI"_s, today),
        Text(u"MzObFromINI"_s, today),
        Text(u"DatumOdFromINI"_s, today),
        Text(u"DatumDoFromINI"_s, today),
        Text(u"RokFromINI"_s, QString::number(QDate::currentDate().year())),
    };
    // Nothing has been written under this name yet, so the first pass covers the missing file.
    data::SetReportsIniFileName(jana);
    ExpectValues(defaults, m_context);
    {
        // The writer is confined to this block and calls UpdateFile before it ends, so the values
        // are in the file before the functions read it.
        TExIniFile ini(jana);
        ini.WriteString(u"AskText"_s, u"Zadost"_s, u"Žádost o prodloužení"_s);
        ini.WriteString(u"AskText"_s, u"TextPlnaMoc"_s, u"Plná moc k zastupování"_s);
        // The noon stored with the date must not show: DatumFromINI is expected to give just
        // "31.3.2008".
        ini.WriteDateTime(u"AskDate"_s, u"Datum"_s, QDateTime(QDate(2008, 3, 31), QTime(12, 0)));
        ini.WriteDateTime(u"AskDate"_s, u"MzOb"_s, QDateTime(QDate(2008, 2, 1), QTime(0, 0)));
        ini.WriteDateTime(u"AskDate"_s, u"DatumOd"_s, QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
        ini.WriteDateTime(u"AskDate"_s, u"DatumDo"_s, QDateTime(QDate(2008, 12, 31), QTime(0, 0)));
        // The year is stored as an integer beside the dates, yet RokFromINI gives it back as the
        // text "2007".
        ini.WriteInteger(u"AskDate"_s, u"Rok"_s, 2007);
        ini.UpdateFile();
    }
    // The file name has not been set again since the first pass, so an answer remembered from that
    // pass would fail here.
    ExpectValues(
        {
            Text(u"StringZadostFromINI"_s, u"Žádost o prodloužení"_s),
            Text(u"StringFromINI"_s, u"Plná moc k zastupování"_s),
            Text(u"DatumFromINI"_s, u"31.3.2008"_s),
            Text(u"MzObFromINI"_s, u"1.2.2008"_s),
            Text(u"DatumOdFromINI"_s, u"1.1.2008"_s),
            Text(u"DatumDoFromINI"_s, u"31.12.2008"_s),
            Text(u"RokFromINI"_s, u"2007"_s),
        },
        m_context);
    // Another user's answers are not this user's.
    data::SetReportsIniFileName(petr);
    // No file is ever written for this second name, so the defaults have to return in place of the
    // answers just read.
    ExpectValues(defaults, m_context);
    // The file name is program-wide and the fixture's environment does not reset it, so the test
    // clears it before its directory disappears.
    data::SetReportsIniFileName(QString());
}

// A person's name written as one text: titles before the name, first
// name, surname and titles after it.
TEST(SplitPersonName, NameFields)
{
    // An empty pair of braces in a case stands for an empty field; Qt treats a null QString and an
    // empty one as equal, so either result passes.
    struct Case {
        QString name, before, first, surname, after;
    };
    // A title is split off only when the name follows without a blank: "Ing.Jan Novák" gives up
    // its "Ing.", while "Ing. Jan Novák" leaves "Jan Novák" as the surname and no first name.
    // Recognised titles may change order, as "Ing.Mgr." becomes "Mgr.Ing.", and "St." is not taken
    // for one. A single word counts as the first name, but after "paní" or "Pan" it is the
    // surname. The titles after the name are cut to 30 characters.
    const Case cases[] = {
        {u"Jan Novák"_s, {}, u"Jan"_s, u"Novák"_s, {}},
        {u"Ing.Jan Novák, CSc."_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s},
        {u"Ing. Jan Novák"_s, u"Ing."_s, {}, u"Jan Novák"_s, {}},
        {u"JUDr.Ing.Petr Malý"_s, u"JUDr.Ing."_s, u"Petr"_s, u"Malý"_s, {}},
        {u"Ing.Mgr.Eva Malá"_s, u"Mgr.Ing."_s, u"Eva"_s, u"Malá"_s, {}},
        {u"St.Jan Kos"_s, {}, u"St. Jan"_s, u"Kos"_s, {}},
        {u"pí.Eva Malá"_s, {}, u"Eva"_s, u"Malá"_s, {}},
        {u"paní Nováková"_s, {}, {}, u"Nováková"_s, {}},
        {u"Pan Novák"_s, {}, {}, u"Novák"_s, {}},
        {u"Novák"_s, {}, u"Novák"_s, {}, {}},
        {u"Ing.Novák"_s, {}, u"Ing.Novák"_s, {}, {}},
        {u"Jan Novák, MBA, PhD"_s, {}, u"Jan"_s, u"Novák, MBA"_s, u"PhD"_s},
        {u"Jan Novák DrSc."_s, {}, u"Jan"_s, u"Novák"_s, u"DrSc."_s},
        {u"Jan Novák, CSc., a dlouhý dovětek za titulem"_s,
         {},
         u"Jan"_s,
         u"Novák"_s,
         u"CSc., a dlouhý dovětek za titu"_s},
        {QString(), {}, {}, {}, {}},
        {u" "_s, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Called directly and not through an expression. For "Ing.Jan Novák, CSc." the four parts
        // are the same as those the RemoveTitul, RemoveJmeno, RemovePrijmeni and RemoveHodnost
        // cases expect.
        const exchange::conversion::TPersonName n = exchange::conversion::SplitPersonName(c.name);
        EXPECT_EQ(n.TitlesBefore, c.before);
        EXPECT_EQ(n.FirstName, c.first);
        EXPECT_EQ(n.Surname, c.surname);
        EXPECT_EQ(n.TitlesAfter, c.after);
    }
}

}  // namespace
}  // namespace pelorn::reports::functions::test

namespace pelorn::reports::functions::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The general unit's names in their order of registration; RepDatum,
// IsEmpty, IsNotEmpty and NastavenaFirma are the engine's own entries.
const QStringList kGeneralNames = {
    u"CalcPenale"_s,
    u"ZbyvaPlatit"_s,
    u"VysledovkaRentabilita"_s,
    u"CalcJizdyNahrady"_s,
    u"RepDatum"_s,
    u"CalcFullBaUcet"_s,
    u"PSC6"_s,
    u"GetRecordCountEx"_s,
    u"QuotedStr"_s,
    u"DateTimeToStr"_s,
    u"BoolToDisplayStr"_s,
    u"StringZadostFromINI"_s,
    u"StringFromINI"_s,
    u"DatumFromINI"_s,
    u"MzObFromINI"_s,
    u"DatumOdFromINI"_s,
    u"DatumDoFromINI"_s,
    u"RokFromINI"_s,
    u"EncodeDate"_s,
    u"DateTimeToDate"_s,
    u"NazevTridy"_s,
    u"TypUctuRVZ"_s,
    u"LongMonthNames"_s,
    u"PrvniOrDruhy"_s,
    u"NormBaUcet"_s,
    u"CastkaSlovy"_s,
    u"CastkaSlovem"_s,
    u"VlozMezery"_s,
    u"PADLEFTSTR"_s,
    u"Storno"_s,
    u"AddDays"_s,
    u"IncMonth"_s,
    u"IncDay"_s,
    u"IncYear"_s,
    u"PositionOf"_s,
    u"GetListItem"_s,
    u"RemoveJmeno"_s,
    u"RemovePrijmeni"_s,
    u"RemoveTitul"_s,
    u"RemoveHodnost"_s,
    u"OznDPH"_s,
    u"OznDPHSaz"_s,
    u"OznDPH0"_s,
    u"UDZnamPredv"_s,
    u"UDZnamOb"_s,
    u"NazevTypuUzavOp"_s,
    u"NazevTypuUctu"_s,
    u"RozvrhNazevTypuUctu"_s,
    u"RozvrhNazev"_s,
    u"FloatAsString"_s,
    u"IsInteger"_s,
    u"DateSeparator"_s,
    u"RoundAriEx"_s,
    u"RoundUpEx"_s,
    u"IsEmpty"_s,
    u"IsNotEmpty"_s,
    u"DatSplatByDokl"_s,
    u"VarSymByDokl"_s,
    u"IsJednoduche"_s,
    u"IsDomaci"_s,
    u"IsPodvojne"_s,
    u"CapSloupec"_s,
    u"CapStredisko"_s,
    u"CapVykon"_s,
    u"CapZakazka"_s,
    u"NazevTypuSloupce"_s,
    u"GetStredNazev"_s,
    u"GetZakazkyNazev"_s,
    u"GetVykonyNazev"_s,
    u"MistoBanky"_s,
    u"VerzeProgramu"_s,
    u"Uzivatel"_s,
    u"NastavenaFirma"_s,
    u"PelornUsrIni"_s,
    u"ReportIni"_s,
    u"PrintDate"_s,
    u"PrintOznFy"_s,
    u"CaptionFirmy"_s,
    u"NazevFirmy"_s,
    u"GetAdresyTelefon"_s,
    u"GetAdresyPSC"_s,
    u"GetAdresyNazevInformativni"_s,
    u"GetAdresyUlice"_s,
    u"GetAdresyMisto"_s,
    u"GetAdresyMobil"_s,
    u"GetAdresyEmail"_s,
    u"GetAdresyFax"_s,
    u"GetAdresySplatnost"_s,
    u"GetAdresyBaUcet"_s,
    u"GetAdresyKodBanky"_s,
    u"GetSloupceNazev"_s,
};
// These names must resolve like the others, but their entries are exempt from the checks on
// category, vendor and order, because they are not registered by the general unit.
const QStringList kEngineNames = {u"RepDatum"_s, u"IsEmpty"_s, u"IsNotEmpty"_s, u"NastavenaFirma"_s};

// Every name resolves to one entry in any case of its letters; the general
// unit's own entries stand in its order under its category, with their
// syntax line before the "|", and the engine's four keep their entries.
TEST_F(ReportFunctionsGeneral, EveryNameResolvesInAnyCase)
{
    // The fixture's environment has registered the functions before the test body starts, so the
    // library is already filled.
    const qr::TQrFunctionLibrary& library = qr::TQrFunctionLibrary::Instance();
    // Gathers the program's own entries in the order of kGeneralNames, as the sequence that the
    // library is then checked against.
    std::vector<const qr::TQrFunctionEntry*> own;
    for (const QString& name : kGeneralNames) {
        SCOPED_TRACE(name.toStdString());
        const qr::TQrFunctionEntry* entry = library.Find(name);
        ASSERT_NE(entry, nullptr);
        // Comparing addresses shows that all spellings lead to one and the same entry and not to
        // copies of it.
        EXPECT_EQ(library.Find(name.toLower()), entry);
        EXPECT_EQ(library.Find(name.toUpper()), entry);
        // PrintDate gives way when the engine has a function of that name.
        if (kEngineNames.contains(name) || (name == u"PrintDate"_s && entry->Vendor != u"Trelvik software"_s))
            continue;
        // Look-up ignores case, so the spelling kept in the entry has to be checked separately.
        EXPECT_EQ(entry->Name, name);
        EXPECT_EQ(entry->CategoryText, u"Společné funkce programu"_s);
        EXPECT_EQ(entry->Vendor, u"Trelvik software"_s);
        EXPECT_TRUE(entry->Signature.startsWith(u'7')) << entry->Signature.toStdString();
        // TQrKind::Error is refused as a declared result, so every function has to announce the
        // kind of value it gives.
        EXPECT_NE(entry->ResultKind, qr::TQrKind::Error);
        EXPECT_TRUE(entry->Description.contains(u'|')) << entry->Description.toStdString();
        own.push_back(entry);
    }
    // The library keeps the order of registration.
    const auto& entries = library.Entries();
    // The position is carried from one search to the next and never goes back to the start. An
    // entry registered ahead of its predecessor is therefore not found, while foreign entries
    // standing in between do no harm.
    auto at = entries.begin();
    for (const qr::TQrFunctionEntry* entry : own) {
        // Entries are matched by address, which works because Find returns pointers to the
        // elements of this same container.
        at = std::find_if(at, entries.end(), [&](const qr::TQrFunctionEntry& e) { return &e == entry; });
        // Stops at the first entry out of order, since a search that starts at the end could not
        // find any of the later ones.
        ASSERT_NE(at, entries.end()) << entry->Name.toStdString() << " stands before its predecessor";
    }
}

}  // namespace
}  // namespace pelorn::reports::functions::test
