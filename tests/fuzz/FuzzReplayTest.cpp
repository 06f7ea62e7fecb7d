#include "fuzz/targets/FuzzTargets.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace pelorn::fuzz {
namespace {

// The inputs of one target kept under tests/fuzz: the seeds it starts
// from and every crash or hang input it found.
QStringList InputsOf(const char* target, const char* kind)
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/fuzz/%1/%2").arg(QLatin1String(kind), QLatin1String(target)), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzReplay, EveryKeptInputRunsThroughItsTargetWithoutFault)
{
    const TFuzzTarget& target = GetParam();
    const QStringList seeds = InputsOf(target.name, "seeds");
    EXPECT_FALSE(seeds.isEmpty()) << "every target starts from seeds";
    for (const QString& path : seeds + InputsOf(target.name, "crashes")) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray input = f.readAll();
        // A fault shows as a sanitizer's report or a crash of this test;
        // the targets themselves answer 0.
        EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<TFuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelorn::fuzz
