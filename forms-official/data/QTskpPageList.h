#pragma once

#include <QList>
#include <QString>

namespace pelorn::forms_official {

// Reads a list of pages to print ("1,3,5-12"): numbers, ranges "a-b", an
// open range "a-" (to PageCount) and "-b" (from page 1), separated by runs
// of blanks, commas or semicolons. Pages are added in the order written; a
// number before "-" is added alone and the range goes on from the next
// page ("5-12" gives 5 ... 12); a range running backwards ("3-1") adds only
// its first number. A leading separator, two dashes in a row, any other
// character or a number too large is an error; so is a page above
// PageCount when PageCount is above 0. An empty text gives no pages. False
// on an error (Pages then holds what was read before it); Pages may be
// null to check the text only.
bool ParsePageList(const QString& text, int pageCount, QList<int>* pages);

// The pages 1, 3, 5 ... (Odd) or 2, 4, 6 ... up to PageCount.
QList<int> OddOrEvenPages(int pageCount, bool odd);

}  // namespace pelorn::forms_official
