#pragma once

#include <QString>

namespace pelorn::forms_official {

// ---- Texts of the attachment and the notes ----------------------------------
//
// The attachment and the notes of a form are rich text. New texts are kept
// as HTML; texts converted from older data may be RTF. An RTF text is shown
// as plain text with its paragraphs and is written back as HTML only once
// it was edited.

// Whether the text is an RTF document (it begins with "{\rtf", blanks
// before it allowed).
bool IsTskpRtfText(const QString& text);

// The plain text of an RTF document: its paragraphs ("\par", "\line" and
// "\row" give line ends, "\tab" and "\cell" a tab), the
// characters of "\'hh" in the document's code page ("\ansicpg", windows-1250
// when it names none or one that is not known), "\uN" with the "\ucN"
// replacement characters passed over, and the escaped "\\", "\{" and "\}".
// Font, colour and style tables, pictures, fields' instructions and every
// group marked "\*" give nothing. A text that is not well formed is read as
// far as it goes, without the line ends that close it; nesting deeper than
// the reader follows is passed over.
QString TskpRtfToPlainText(const QString& rtf);

}  // namespace pelorn::forms_official
