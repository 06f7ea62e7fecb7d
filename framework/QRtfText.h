#pragma once

#include <QByteArray>
#include <QString>

// Reading the text of RTF documents (protocols of older program versions,
// files that other programs wrote). The text viewer shows documents as HTML
// or plain text; an RTF document is shown as its text: paragraphs, line
// breaks, tabs and every character, without fonts, colours or pictures.

namespace pelorn::shell {

// The text begins with "{\rtf" (after leading blanks).
bool IsRtfText(const QByteArray& bytes);
bool IsRtfText(const QString& text);

// The text of an RTF document. Paragraphs (\par) and line breaks (\line)
// become "\n", \tab a tab; "\'hh" is a byte of the document's code page
// (\ansicpg, windows-1250 when not given; bytes of a multi-byte code page
// are collected before decoding), "\uN" the Unicode character N followed by
// \ucN (default 1) replacement characters that are skipped. The font,
// colour and style tables, document information, pictures, objects, headers,
// footers and every destination marked "\*" are left out. Text that is not
// well formed is read as far as it goes: unbalanced braces end the document.
QString RtfToPlainText(const QByteArray& rtf);
QString RtfToPlainText(const QString& rtf);

}  // namespace pelorn::shell
