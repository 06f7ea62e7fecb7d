#pragma once

#include <QString>

// The support report: a plain-text description of the program, the computer,
// the operating system, the printers, the national settings and the
// database engine, and its mail to the maker's technical support.
//
// The report is one text, lines separated by CR LF. It begins with the line
// for the user's message, a blank line and a separator line (40 hyphens and
// CR LF); every section follows with CR LF and a separator line. Within a
// section every line but the last ends with CR LF. A section whose facts
// cannot be gathered shows what it has, then CR LF and the error message;
// the later sections are still built.
//
// Every fact comes from CurrentSystemFacts (QSystemFacts.h). Numbers shown
// with thousands separators take the separator of the national settings.

namespace pelorn::shell {

class TSystemFacts;

QString BuildSystemReport();
QString BuildSystemReport(TSystemFacts& facts);

QString BuildProgramSection(TSystemFacts& facts);
QString BuildComputerSection(TSystemFacts& facts);
QString BuildOperatingSystemSection(TSystemFacts& facts);
QString BuildPrintersSection(TSystemFacts& facts);
QString BuildNationalSettingsSection(TSystemFacts& facts);
// The database engine (the program's database files).
QString BuildBdeSection(TSystemFacts& facts);

// Value with the thousands separator Separator between groups of three
// digits ("1 234 567"), no decimals.
QString FormatThousands(qint64 value, const QString& separator);

// The command "&Technická podpora (e-mail)" and the e-mail label of the
// about box: builds the report, saves it as "email.txt" in the running
// instance's work folder (replacing an older one) and hands a message to the
// desktop's mail program: the support address, no subject, the report as
// its body. When that succeeds the main window comes to the front again;
// otherwise the error box shows why, and the report opens in the text
// viewer under the main window's caption, so that it can be saved, printed
// or copied.
void MailToSupport();

}  // namespace pelorn::shell
