#pragma once

#include <QByteArray>

// A small blank PDF written byte by byte: two A4 pages with a caption each
// ("Predloha strana 1", "Predloha strana 2"); page 1 holds an AcroForm
// text field "jmeno" (rectangle 100 700 300 720 in points) and a check box
// "platce" (100 650 115 665, states /Yes and /Off), both empty. Without
// FormResources the form has no resources dictionary (/DR).
namespace pelorn::forms_official::test {

QByteArray BlankPdfWithFields(bool formResources = true);

}  // namespace pelorn::forms_official::test
