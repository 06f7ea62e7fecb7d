#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"

#include <gtest/gtest.h>

namespace pelorn::reports::functions {
namespace {

using qr::TQrFunctionLibrary;

TEST(ReportFunctionRegistry, SecondRegistrationAddsNothingAndEngineNamesStay)
{
    auto& library = TQrFunctionLibrary::Instance();
    const qr::TQrFunctionEntry* engineIf = library.Find(QStringLiteral("IF"));
    ASSERT_NE(engineIf, nullptr);
    const QString engineVendor = engineIf->Vendor;

    RegisterProgramReportFunctions();
    const size_t afterFirst = library.Entries().size();
    RegisterProgramReportFunctions();
    EXPECT_EQ(library.Entries().size(), afterFirst);
    EXPECT_EQ(library.Find(QStringLiteral("if"))->Vendor, engineVendor);
}

}  // namespace
}  // namespace pelorn::reports::functions
