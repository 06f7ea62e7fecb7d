#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace pelorn {

// The small text and number routines the whole program shares. Texts are
// Unicode (QString); the Czech letters are ordinary characters here and code
// pages appear only where files are read or written.

// ---- Numbers, choices and variants ----
int MinInteger(int A, int B);
int MaxInteger(int A, int B);
double MinDouble(double A, double B);
double MaxDouble(double A, double B);
long double MinExtended(long double A, long double B);
long double MaxExtended(long double A, long double B);
float MaxSingle(float A, float B);
// A when A is greater than B by character codes, else B.
QString MaxStr(const QString& A, const QString& B);
int IfThenInt(bool Condition, int TrueValue, int FalseValue);
QString IfThenStr(bool Condition, const QString& TrueValue, const QString& FalseValue);
double IfThenFloat(bool Condition, double TrueValue, double FalseValue);
bool Implies(bool A, bool B);
bool SameBool(bool A, bool B);
// The whole part of X, toward zero.
double IntPart(double X);

// Null (a database null or a variant holding nothing) or unassigned.
bool VarIsNullOrEmpty(const QVariant& V);
// 0, false or "" for a null or unassigned variant, otherwise V converted.
double VarAsFloat(const QVariant& V);
bool VarAsBoolean(const QVariant& V);
QString VarAsString(const QVariant& V);

// The integer syntax of the whole program: leading blanks, an optional "-" or
// "+", then decimal digits or at most 8 hexadecimal digits behind "$", "x",
// "X", "0x" or "0X" (taken as the 32-bit pattern, so 0xFFFFFFFF is -1). A
// decimal number outside the 32-bit range and any other character (a
// trailing blank included) make the text no integer.
bool TryStrToInt(const QString& S, int& Value);
// The integer of S; 0 when S is not an integer.
int StrToIntOrZero(const QString& S);
// The integer of S; 0 when S is empty or not an integer.
int StrToIntDef0(const QString& S);
// S trimmed, the locale's thousands separators removed, read as a number with
// the locale's decimal separator; 0 when it is none.
double StrToFloatOrZero(const QString& S);
bool IsIntegerStr(const QString& S);
// S is a number after the locale's thousands separators and then all blanks
// are removed.
bool IsFloatStr(const QString& S);
// The program's date conversion (day, month and year with ".") accepts S.
bool IsDateStr(const QString& S);
QString BoolTo01(bool B);
bool StrIsTrue01(const QString& S);
QString BoolToAnoNe(bool B);
// The Czech account-number rule: the digits weighted 1, 2, 4, 8, ... from the
// right give a sum divisible by 11. Any non-digit makes it false; an empty text
// is valid.
bool IsValidBankAccountNumber(const QString& Digits);

// The general text of a floating-point number: up to 15 significant digits,
// no trailing zeros, an exponent ("1E20", "1,5E-7") when more than 15 digits
// would stand before the decimal separator or the value is below 0.0001.
QString FloatToStrGeneral(double Value, QChar DecimalSeparator);
// The decimal separator of the program's locale (QLocale()).
QChar LocaleDecimalSeparator();

// ---- Characters and simple texts ----
bool IsDigitChar(QChar Ch);
bool IsLetterOrUnderscore(QChar Ch);
bool IsIdentChar(QChar Ch);
// Codes 32-34, 37-47 and 58-255: the characters EncodeBinaryText keeps.
bool IsPlainTextChar(QChar Ch);
bool IsAllDigits(const QString& S);
QChar FirstChar(const QString& S);  // code 0 for an empty S
QChar LastChar(const QString& S);   // code 0 for an empty S
QString CharString(QChar Ch, int Count);
QString LeftChars(const QString& S, int Count);
QString RightChars(const QString& S, int Count);
bool StrStartsWith(const QString& S, const QString& Prefix);  // empty Prefix: false
bool StrEndsWith(const QString& S, const QString& Suffix);    // empty Suffix: true
bool SameTextLocale(const QString& A, const QString& B);
QString UpperFirstChar(const QString& S);
QString LowerFirstChar(const QString& S);
QString CapitalizeFirst(const QString& S);
QString InitialToUpper(const QString& S);
QString LowerInitial(const QString& S);
// "'" + S + "'". Only for texts shown to people: SQL takes values as bound
// parameters, never as texts built here.
QString EncloseInApostrophes(const QString& S);
QString EncloseInSpaces(const QString& S);
QString RemoveChar(const QString& S, QChar Ch);
QString ReplaceAll(const QString& Find, const QString& S, const QString& ReplaceWith);
QString RemovePrefix(const QString& Prefix, const QString& S);
// The leading / trailing run of OldCh replaced by as many NewCh; a NewCh of
// code 0 removes the run.
QString ReplaceLeadingChars(QChar OldCh, const QString& S, QChar NewCh);
QString ReplaceTrailingChars(QChar OldCh, const QString& S, QChar NewCh);
QString PadLeftWith(const QString& S, QChar Ch, int Len);
QString PadLeftZeros(const QString& S, int Len);
QString PadLeftSpaces(const QString& S, int Len);
QString PadRightSpaces(const QString& S, int Len);
QString CrLfToSpace(const QString& S);
QString ToSingleLine(const QString& S);
QString RemoveTrailingChar(const QString& S, QChar Ch);
QString EnsureTrailingStr(const QString& S, const QString& Suffix);
QString EnsureTrailingDot(const QString& S);
QString StripBoldTags(const QString& S);
QString XmlEscapeText(const QString& S);
// The Czech and Slovak accented letters replaced by their base letters (after
// composing the text to NFC); every other character stays as it is, so the
// result never holds a character the input did not have besides those bases.
QString StripCzechDiacritics(const QString& S);
// The next letter of Ch's accent cycle (A, Á, Â, Ä, Ă, Ą, A, ...).
QChar NextAccentVariant(QChar Ch);
// The next code after S: FA0099 gives FA0100, ZZ gives 1AA, "" gives 1.
QString IncAlphaNum(const QString& S);
// Start positions of Sub in S, overlapping ones included.
int CountOccurrences(const QString& Sub, const QString& S);
// 1-based position of the N-th non-overlapping occurrence; 0 when none.
int PosNth(const QString& Sub, const QString& S, int N);
// The N-th occurrence of Sub in S, searched again in the text after each
// occurrence found; the sum of the positions found in the shortened texts:
// the 1-based position itself for a one-character Sub, in general the
// position less (N - 1) × (length of Sub - 1). 0 when N is below 1, Sub is
// empty or S has fewer than N occurrences.
int PosOfOccurrence(const QString& Sub, const QString& S, int N);
// A binary value as printable text and back: plain characters stay, others are
// written by their decimal code (one digit, "$" and two, "#" and three).
QString EncodeBinaryText(const QByteArray& S);
QByteArray DecodeBinaryText(const QString& S);

// ---- Lists, words and joins ----
int WordCount(const QString& S, const QString& Delims);
int WordPosition(int N, const QString& S, const QString& Delims);
QString ExtractWord(int N, const QString& S, const QString& Delims);
QString JoinNonEmpty(const QString& A, const QString& B, const QString& Sep);
QString AppendWithSeparator(QString& A, const QString& Sep, const QString& B);
// Mixed values as texts joined by JoinNonEmpty: integers in decimal, Booleans
// as "ano"/"ne", characters and texts as they are, floating-point values by
// their general text, objects by their class name.
QString JoinValues(std::initializer_list<QVariant> Values, const QString& Sep);
// The FieldName() of each field, joined by JoinNonEmpty. Fields is any range
// of field pointers (for example std::initializer_list<const TField*>).
template <class Fields>
QString JoinFieldNames(const Fields& Fields_, const QString& Sep)
{
    QString out;
    for (const auto* field : Fields_)
        out = JoinNonEmpty(out, field->FieldName(), Sep);
    return out;
}
// Deletes every object of a list of owned raw pointers and sets each slot to
// nullptr; the list keeps its count.
template <class List>
void FreeListObjects(List& List_)
{
    for (auto& object : List_) {
        delete object;
        object = nullptr;
    }
}
void SplitNameValue(const QString& S, QString& Name, QString& Value);
QString ValuePart(const QString& S);
// Item Index (from 0) of a comma text (items separated by commas or blanks,
// "..." quoting with "" for a quote); empty when Index is out of range.
QString CommaTextItem(const QString& CommaText, int Index);

// ---- Code pages ----
// windows-1250, the code page of older files. Decoding reads every byte as one
// character (the five undefined bytes as the C1 controls of the same code);
// encoding writes "?" for a character the code page lacks.
QString DecodeWindows1250(const QByteArray& Bytes);
QByteArray EncodeWindows1250(const QString& Text);

}  // namespace pelorn
