#pragma once

#include <QString>
#include <QStringList>

// Copying values between settings files by rules.

namespace pelorn {

class TExIniFile;

// Copies Ident of Section from Src to TargetSection/TargetIdent of Dst, only
// when Src has the key; the text is copied unchanged.
void CopyIniValue(const TExIniFile& src, const QString& section, const QString& ident, TExIniFile& dst,
                  const QString& targetSection, const QString& targetIdent);

// Each rule line is "source section;source key;target section;target key"
// (an empty target field takes the source field). Section and key: that
// value is copied. Section only: every key of that section, into the target
// section under the same keys. Key only: that key of every section of Src, to
// the same section and key of Dst. Then Dst is written to its file.
// A line with fewer than three ";" is an internal error "chybi oddelovac: "
// with the rest of the line, a line without section and key "musi byt zadana
// sekce nebo klic" (EAssertionFailed); lines before it are already copied.
void CopyIniByRules(const TExIniFile& src, TExIniFile& dst, const QStringList& rules);
// Every key of every section of Src into Dst, then Dst written to its file.
void CopyIniFile(const TExIniFile& src, TExIniFile& dst);
// CopyIniFile with the settings file FileName as the source.
void CopyIniFileFrom(const QString& fileName, TExIniFile& dst);

}  // namespace pelorn
