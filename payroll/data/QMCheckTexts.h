/*
 * Holds the Czech wording with which the payroll record checks tell the user what is wrong, as
 * constants without any logic. The texts are grouped by the table whose record is checked, and the
 * ones with markers are templates for QString::arg, which returns a filled copy and leaves the
 * constant as it is. The number and order of the markers are an agreement with the calling code
 * that the compiler does not check: a value left out leaves its "%2" visible to the user. A
 * constant carries neither a field name nor a severity. Being inline, each is one object for the
 * whole program however many sources include the header.
 */
#pragma once

#include <QString>

// The messages of the payroll record checks, in one place. "%1", "%2" ...
// take the values the rule names.
namespace pelorn::payroll::checktext {

// --- shared by several tables
inline const QString NoPrac = QStringLiteral("Nezadané označení pracovníka. Zadejte zkratku.");
// The wording covers a character other than 0 to 9. Leading zeros are digits, and an empty symbol
// holds no wrong character, so a missing symbol needs a text of its own, such as NoVarSym has for
// wages sent to an account.
inline const QString SpecSymDigits =
    QStringLiteral("Chybný nenumerický znak ve specifickém symbolu. Zadejte pouze číslice (0..9).");
inline const QString KonSymDigits =
    QStringLiteral("Chybný nenumerický znak v konstantním symbolu. Zadejte pouze číslice (0..9).");
// Names the modulo 11 test as the cause, so it suits only an account number that fails that test.
// A bank code that is not in the list of banks has its own text, UnknownBankCode.
inline const QString BadBankAccount =
    QStringLiteral("Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet.");
// %1 is the rejected code itself, so that the user can tell a typing error from a bank that still
// has to be added to the list. The text offers both ways out.
inline const QString UnknownBankCode =
    QStringLiteral("Neznámý kód banky %1. Opravte kód banky, nebo jej doplňte do seznamu bank.");
inline const QString UnknownDruh =
    QStringLiteral("Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů.");
inline const QString NoOdvod = QStringLiteral("Nevyplněná zkratka kategorií (odvodů)");

// --- payroll parameters
inline const QString BadDenVyplaty = QStringLiteral("Den výplaty nemůže být %1. Zadejte den v rozsahu 1 až 31.");
// Each of the three document series has a pair of texts, one for a series left blank and one for a
// series that is not in the list of series. Keep the two cases apart, because the user mends the
// first here and the second possibly in the list.
inline const QString NoRadaU = QStringLiteral("Zadejte dokladovou řadu pro účtování měsíčních mezd");
inline const QString MissingRadaU =
    QStringLiteral("Dokladová řada pro účtování měsíčních mezd není v seznamu dokladových řad");
inline const QString NoRadaP = QStringLiteral("Zadejte dokladovou řadu pro přenos do pohledávek");
inline const QString MissingRadaP =
    QStringLiteral("Dokladová řada pro přenos mezd do pohledávek není v seznamu dokladových řad");
inline const QString NoRadaZ = QStringLiteral("Zadejte dokladovou řadu pro přenos do závazků");
inline const QString MissingRadaZ =
    QStringLiteral("Dokladová řada pro přenos mezd do závazků není v seznamu dokladových řad");
// Only the series for receivables and payables are compared. The series for posting the monthly
// wages is not part of this rule.
inline const QString SameRadaPZ =
    QStringLiteral("Dokladová řada pro pohledávky mezd musí být jiná jako dokladová řada pro závazky mezd");
inline const QString BadZpAU = QStringLiteral("Chybně zadaná zkratka zpracování AU. Vyberte zkratku ze seznamu (F12)");

// --- employee categories
inline const QString BadZdrPoj = QStringLiteral("Zkratka zdravotního pojištění musí být pouze podle tabulky");
inline const QString BadSocPoj = QStringLiteral("Zkratka sociálního pojištění musí být pouze podle tabulky");
inline const QString BadNem = QStringLiteral("Typ nemocenské účasti musí být pouze podle tabulky");

// --- component codes
inline const QString BadDruhSkladby =
    QStringLiteral("Druh složky může být \"%1\", \"%2\", \"%3\", \"%4\", nebo \"%5\"");
// The first marker is the kind, the rest are the types allowed with it. Chained arg calls fill the
// lowest marker left, so X, A and B in that order give: druhu "X" může být typ "A", nebo "B". The
// sibling texts differ in the number of types, so a type added to a rule needs a marker here and a
// value at the call.
inline const QString BadTypForP = QStringLiteral("Při použití druhu \"%1\" může být typ \"%2\", nebo \"%3\"");
inline const QString BadTypForN =
    QStringLiteral("Při použití druhu \"%1\" může být typ \"%2\", \"%3\", \"%4\", nebo \"%5\"");
inline const QString BadTypForS = QStringLiteral("Při použití druhu \"%1\" může být typ \"%2\", \"%3\", nebo \"%4\"");
// One kind and nine types. QString::arg reads up to two digits after the percent sign, so "%10" is
// the tenth marker and not the first followed by a zero. The compiler joins the two literals
// without a space, so the blank after "nebo" has to stay.
inline const QString BadTypForA = QStringLiteral(
    "Při použití druhu \"%1\" může být typ \"%2\", \"%3\", \"%4\", \"%5\", \"%6\", \"%7\", \"%8\", \"%9\" nebo "
    "\"%10\"");
inline const QString ZapListOnlyAbsence = QStringLiteral(
    "Tisknout mzdovou složku v Potvrzení při změně zaměstnání (v zápočtovém listu) má význam pouze u typu - %1");
// A bare noun phrase without a full stop, in the form that the %1 closing the text above takes. It
// is not a message by itself.
inline const QString ZapListAbsenceKind = QStringLiteral("Nepřítomnost (absence)");

// --- planning calendar
inline const QString BadKalDny = QStringLiteral("Kalendářní dny mohou být v rozsahu 1 až %1 (dnů)");
inline const QString BadMesic = QStringLiteral("Chybně zadaný měsíc. Zadejte hodnotu od 1 do 12.");
inline const QString BadRok = QStringLiteral("Chybně zadaný rok");

// --- health insurers
inline const QString NoPojistovna = QStringLiteral("Vyplňte zkratku zdravotní pojišťovny");
inline const QString BadIco = QStringLiteral("Chybné IČO. Není splněna kontrola na modulo 11. Prověřte jej.");

// --- employees
inline const QString NoKrestniJmeno = QStringLiteral("Zadejte křestní jméno pracovníka");
inline const QString NoPrijmeni = QStringLiteral("Zadejte příjmení pracovníka");
inline const QString UnknownStav = QStringLiteral("Zkratka stavu není v číselníku rodinných stavů");
inline const QString NoStav = QStringLiteral("Vyplňte zkratku rodinného stavu");
inline const QString NoPracPravVztah =
    QStringLiteral("Vyplňte zkratku pracovněprávního vztahu, záložka Pracovní poměr (Alt+P)");
// The accepted codes come in as values, two here and three in BadZPS, so the wording stays right
// when a code changes but not when the number of codes does.
inline const QString BadPracPravVztah =
    QStringLiteral("Zkratka pracovněprávního vztahu může být %1 nebo %2 (F12 - výběr ze seznamu)");
inline const QString BadZPS =
    QStringLiteral("Zkratka změněné pracovní schopnosti může být %1, %2 nebo %3 (F12 - výběr ze seznamu)");
// This text and the ones for the insurer and the category below it spell out a tab and its
// shortcut. Renaming the tab or moving the shortcut in the employee window means changing them
// here too.
inline const QString UnknownPojistovna = QStringLiteral(
    "Zkratka zdravotní pojišťovny není v číselníku pojišťoven. Zkratka pojišťovny je na záložce \"Zařazení\" "
    "(Alt+A)");
inline const QString NoZamestPojistovna =
    QStringLiteral("Zadejte zkratku pojišťovny. Zkratka pojišťovny je na záložce \"Zařazení\" (Alt+A)");
inline const QString UnknownOdvod = QStringLiteral(
    "Zkratka kategorie není v seznamu kategorií (odvodů). Zkratku najdete na záložce \"Zařazení\" (Alt+A)");
inline const QString UnknownFunkce = QStringLiteral("Zkratka funkce není v číselníku");
inline const QString UnknownPracoviste = QStringLiteral("Zkratka pracoviště není v číselníku");
inline const QString UnknownVzdelani = QStringLiteral("Zkratka vzdělání není v číselníku");
inline const QString UkonceniBeforeNastup =
    QStringLiteral("Datum ukončení je dřívější jak datum nástupu do pracovního poměru");
inline const QString NoTydUvazDnu = QStringLiteral("Zadejte denní úvazek");
// By the wording the limit itself is allowed: 7 days pass and 7.5 do not. The 7 is part of the
// text, so a check with another limit would contradict its own message.
inline const QString TydUvazDnuOver7 = QStringLiteral("Týdenní úvazek nemůže být větší jako 7 dnů");
inline const QString NoTydUvazHod = QStringLiteral("Zadejte hodinový úvazek");
inline const QString UnknownTrida = QStringLiteral("Zkratka platové třídy není v číselníku");
// Sending the wage to an account asks for two entries, the account and the variable symbol, and
// each has its own text so that the user learns which one is missing.
inline const QString MzdaNaUcetNoBaUcet = QStringLiteral("Pokud chcete posílat mzdu na účet, vyplňte bankovní účet");
inline const QString MzdaNaUcetNoVarSym =
    QStringLiteral("Pokud chcete posílat mzdu na účet, vyplňte variabilní symbol");
// Together with NoTariff this describes a rule of exactly one tariff: both the hourly and the
// monthly one filled leads here, neither filled leads to NoTariff.
inline const QString TwoTariffs = QStringLiteral("Pracovník by měl mít zadán pouze jeden tarif");
inline const QString NoTariff = QStringLiteral("Vyplňte hodinový nebo měsíční platový tarif");
inline const QString NoPrumVydelek = QStringLiteral(
    "Zadejte pracovníkovi průměrný výdělek (průměr pro výpočet náhrad a příplatků), záložka Pracovní poměr "
    "(Alt+P)");

// --- employee detail tables
inline const QString UcetNotInRozvrh = QStringLiteral("Zadaný účet není v účtovém rozvrhu");
inline const QString UnknownSkladba = QStringLiteral("Zkratka skladby není v číselníku");
inline const QString SazbaForNahrada = QStringLiteral("Pro náhrady nevyplňujte údaj sazba");
// The sign carries the meaning: a fine of 500 is entered as -500.
inline const QString SankceNegative = QStringLiteral("U pokut a sankcí zadejte částku záporně");
inline const QString NeschOnlyAbsence =
    QStringLiteral("V archivu nepřítomností musí být skladba pouze typu \"Nepřítomnost\"");
// Nine types starting at %1, since no kind is named. BadTypForA also lists nine but starts them at
// %2, so the argument list of one call cannot be reused for the other.
inline const QString NeschBadTyp = QStringLiteral(
    "Typ skladby u nepřítomnosti může být pouze \"%1\", \"%2\", \"%3\", \"%4\", \"%5\", \"%6\", \"%7\", "
    "\"%8\" nebo \"%9\"");
// Sixteen markers, the largest set here. With only fifteen values the user would see a literal
// "%16" at the end of the list.
inline const QString BadNezdCTyp = QStringLiteral(
    "Druh nezdanitelné části základu daně může být \"%1\", \"%2\", \"%3\", \"%4\", \"%5\", \"%6\", \"%7\", "
    "\"%8\", \"%9\", \"%10\", \"%11\", \"%12\", \"%13\", \"%14\", \"%15\" nebo \"%16\". Vyberte ze "
    "seznamu.");
inline const QString NoRok = QStringLiteral("Vyplňte rok");
inline const QString NezdCWithoutProhlaseni =
    QStringLiteral("Nelze uplatnit nezdanitelné částky bez sepsaného prohlášení k dani");
// Explains a double count. If a relief of 2000 a month has already come in from twelve wages, that
// is 24000; entering 24000 as the yearly amount as well would, by this text, bring the settlement
// to 48000.
inline const QString RocCastkaWithMesCastka = QStringLiteral(
    "Vyplněná roční odčitatelná částka se promítne ve výpočtu daně z příjmů fyzických osob ze závislé činnosti při "
    "ročním zúčtování daně. Roční odčitatelnou částku nezadávejte u měsíčních odčitatelných částek, které do "
    "vyúčtování vstupují z měsíčních mezd. Pokud vyplníte roční odčitatelnou částku, tato se znovu přičte ke všem "
    "měsíčním částkám.");
inline const QString UnknownFirma = QStringLiteral("Zkratka firmy by měla být v seznamu firem");
inline const QString PlatnostDoBeforeOd = QStringLiteral("Datum začátku platnosti je větší jako datum ukončení");
inline const QString NoRC = QStringLiteral("Rodné číslo by mělo být vyplněno");
inline const QString NoNarozeni = QStringLiteral("Datum narození by mělo být vyplněno");
inline const QString NoNarok = QStringLiteral("Nárok na dovolenou by měl být větší jak 0");
inline const QString NoPrijmeniHistory = QStringLiteral("Příjmení by mělo být vyplněno");

// --- monthly wages
inline const QString NoMesic = QStringLiteral("Vyplňte měsíc");
inline const QString UnknownPrac =
    QStringLiteral("Zkratka pracovníka není v seznamu zaměstnanců. Pracovníka vyberte ze seznamu (F12).");
// Names the entry that lifts the refusal, Vyřazen set to NE. It is the same mark by which
// CreateLeaveYearForActive and CopyNonTaxableYearForActive leave employees out.
inline const QString PracVyrazen = QStringLiteral(
    "Nelze pořídit mzdu pracovníkovi, který je vyřazen z evidence. Pokud mzdu chcete zpracovat, nastavte v "
    "personální kartě údaj \"Vyřazen\" na NE");
inline const QString PracPrehlOSSZ = QStringLiteral(
    "Nelze pořídit mzdu pracovníkovi, který má nastaveno v personální kartě pracovníka \"Vystupovat v přehledech "
    "pro OSSZ\"");
inline const QString DluhOverVyplata = QStringLiteral("Celková částka srážek je větší jako výplata pracovníka");
inline const QString LowerNaUcet = QStringLiteral("Snižte pracovníkovi mzdu na účet");
// One of several texts that set a value of the monthly wage against the employee's card. Both hold
// the value, so changing only one of them is enough to bring the message up.
inline const QString OdvodNotAsCard =
    QStringLiteral("Kategorie ve mzdě se neshoduje s kategorií v personální kartě pracovníka");
// Sets a recomputed figure against the entered one but quotes neither. The texts of this form take
// no values, so passing one to arg has no marker to fill.
inline const QString ZaklZPDiffers = QStringLiteral("Nesouhlasí vypočtený základ zdravotního pojištění se zadaným");
inline const QString ZPZaDiffers = QStringLiteral(
    "Nesouhlasí odvod zdravotního pojištění odváděného při neplaceném volnu nebo neomluvené nepřítomnosti se "
    "zadaným.");
inline const QString NVZaDiffers = QStringLiteral("Nesouhlasí vypočtené zdravotní pojištění se zadaným");
inline const QString NVDnyDiffers = QStringLiteral(
    "Nesouhlasí předpokládaný počet dnů pro neplacené volno (podle zadaní v části mzdy \"Nepřítomnost\") se "
    "zadaným");
inline const QString ZaklSPDiffers = QStringLiteral("Nesouhlasí vypočtený základ sociálního pojištění se zadaným");
inline const QString SPZaDiffers = QStringLiteral("Nesouhlasí vypočtené sociální pojištění se zadaným");
inline const QString ProhlaseniNotAsCard =
    QStringLiteral("Prohlášení k dani v měsíční mzdě se neshoduje s údajem v personální kartě pracovníka");
inline const QString DanDiffers = QStringLiteral("Nesouhlasí vypočtená daň se zadanou");
inline const QString TypDanDiffers = QStringLiteral("Nesouhlasí vypočtený typ daně se zadaným");
inline const QString DnyVMesOver = QStringLiteral("Počet dnů by neměl být větší, jak počet kalendářních dnů");
// The parameters are looked up by the first day of the wage's period. The wage is still computed,
// and its zeros look like a result: a base of 30000 at a rate of 0 gives insurance of 0. That is
// why the text says how the wage came about as well as what to add.
inline const QString NoParRok = QStringLiteral(
    "Pro první den období mzdy nejsou platné žádné roční parametry. Mzda je spočtena s nulovými "
    "sazbami pojištění a bez daně; doplňte roční parametry.");
inline const QString UnknownMzdaPojistovna = QStringLiteral("Zkratka pojišťovny není v číselníku pojišťoven");
inline const QString NoMzdaPojistovna = QStringLiteral("Zadejte zkratku pojišťovny");
inline const QString PojistovnaNotAsCard =
    QStringLiteral("Zkratka zdravotní pojišťovny ve mzdě se neshoduje s pojišťovnou v personální kartě pracovníka");
// Differs from TypDanDiffers, which sets the entered type against the computed one; here the
// measure is the prescribed type.
inline const QString TypDanNotPrescribed = QStringLiteral("Typ daně by měl být shodný s předepsaným typem");
inline const QString NegativeCistaMzda = QStringLiteral("Čistá mzda je záporná");
inline const QString NegativeVyplata = QStringLiteral("Výplata by neměla být záporná");
inline const QString NegativeDobirka = QStringLiteral("Dobírka by neměla být záporná");
// The shortcut Alt+P means the tab Pojistné in the wage window, while the employee texts use it
// for Pracovní poměr. Do not carry the hint over from one group to the other.
inline const QString OmluvAbsenceOverMonth =
    QStringLiteral("Počet dnů Omluvené absence (záložka Pojistné, Alt+P) je větší jako maximální počet dnů měsíce");
inline const QString VylouceneDobyOverMonth =
    QStringLiteral("Počet dnů Vyloučené doby (záložka Pojistné, Alt+P) je větší jako maximální počet dnů měsíce");
// Lower counterpart of OmluvAbsenceOverMonth. With 5 days expected and a month of 31, an entry of
// 4 fits this text and 32 fits the other, while 5 to 31 fit neither. The pair for Vyloučené doby
// works the same way.
inline const QString OmluvAbsenceBelow =
    QStringLiteral("Počet dnů Omluvené absence (záložka Pojistné, Alt+P) je menší jako předpokládaný počet dnů");
inline const QString VylouceneDobyBelow =
    QStringLiteral("Vyloučené doby (záložka Pojistné, Alt+P) jsou menší jako předpokládaný počet dnů");
inline const QString CashDespiteWholeWage = QStringLiteral(
    "Pracovník má v personální kartě nastaveno posílat celou mzdu na účet, v měsíční mzdě se ale má část mzdy "
    "vyplatit v hotovosti");
inline const QString NaUcetNotAsCard =
    QStringLiteral("Neshoduje se výše mzdy zasílané pracovníkovi na účet s nastavenou výší v personální kartě");

// --- wage detail tables
inline const QString NoMzda = QStringLiteral("Zadejte nejprve měsíční mzdu");
inline const QString UnknownFirmaAdresar = QStringLiteral("Zadaná firma není v adresáři firem");
inline const QString MalaOrgCastka = QStringLiteral("U malé organizace nezadávejte částku");
inline const QString DnyPracDiffers = QStringLiteral("Počet pracovních dnů se neshoduje s předpokládaným počtem dnů");
// The hours on the first day are measured against the employee's working hours, and HodKonOver
// does so for the last day. With 8 hours, an entry of 8 is still within the wording and 9 is not.
inline const QString HodZacOver =
    QStringLiteral("Počet hodin na začátku nepřítomnosti je větší jako pracovní úvazek zaměstnance");
inline const QString HodKonOver =
    QStringLiteral("Počet hodin na konci nepřítomnosti je větší jako pracovní úvazek zaměstnance");
inline const QString DnyOCRDiffers = QStringLiteral("Počet dnů pro OČR nesouhlasí s předpokládaným počtem dnů");
inline const QString SazbaDiffers = QStringLiteral("Výše sazby neodpovídá předpokladu.");
inline const QString NoZacNep = QStringLiteral("Vyplňte zahájení nepřítomnosti");
inline const QString DnyMinMesDiffers =
    QStringLiteral("Počet dnů v minulém měsíci se neshoduje s předpokládaným počtem dnů");
inline const QString NoDatumOd = QStringLiteral("Vyplňte začátek nepřítomnosti");
// An absence from 30 January to 2 February cannot stand in one row under this rule; each month
// needs its own start and end.
inline const QString DatesInTwoMonths = QStringLiteral("Začátek a konec nepřítomnosti musí být ve stejném měsíci");
inline const QString DatumDoBeforeOd = QStringLiteral("Konec nepřítomnosti je mladšího data než začátek");
inline const QString NoDatumDo = QStringLiteral("Vyplňte konec nepřítomnosti");
inline const QString DnyDiffers = QStringLiteral("Počet dnů pro OSSZ nesouhlasí s předpokládaným počtem dnů");
inline const QString CastkaDiffers = QStringLiteral("Vypočtená částka nemocenské dávky nesouhlasí se zadanou");
inline const QString NoDavkaNazev = QStringLiteral("Název dávky by měl být vyplněn");
// The markers are the year, what the amount is for, the amount and the word after it. A blank
// separates the last two, so an empty %4 leaves the text ending in a space.
inline const QString CreditAmount = QStringLiteral("Pro rok %1 je pro %2 nastavena v parametrech částka %3 %4");
inline const QString UnknownPrace = QStringLiteral("Zkratka práce není v číselníku");
inline const QString NoDatum = QStringLiteral("Datum není zadáno");
inline const QString SkladbaNotInRegister = QStringLiteral("Skladba musí být v číselníku skladeb");
inline const QString BadPriplTyp = QStringLiteral("Typ musí být platný pro příplatky");
inline const QString BadNahrTyp = QStringLiteral("Typ musí být platný pro náhrady");
inline const QString BadSlozkaTyp = QStringLiteral("Typ musí být platný pro složky");
inline const QString NoPrumVydelekRow = QStringLiteral("Vyplňte průměrný výdělek");
inline const QString NoNahrCelkem = QStringLiteral("Vyplňte celkovou částku za náhrady.");
inline const QString LeaveOverEntitlement = QStringLiteral("Pracovník čerpá více dovolené, než na jakou má nárok");
// The expected total comes first and the present one second. Both are amounts, so swapped
// arguments would still compile and tell the user the reverse: expected 1200 and present 1000 must
// read "je 1200. Stávající částka je 1000."
inline const QString SlozkaCelkem = QStringLiteral("Předpokládaná celková částka je %1. Stávající částka je %2.");

}  // namespace pelorn::payroll::checktext
