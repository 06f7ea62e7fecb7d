#pragma once

// What the targets that read files, not bytes, share: a private folder per
// input and the bytes written into it. Header-only, so that targets which
// link nothing else (the workbook readers) can use it.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pelorn::fuzz {

// A new private folder per input; the previous input's is removed with
// everything in it.
inline QTemporaryDir& InputFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelorn-fuzz-XXXXXX"));
    return *dir;
}

// Writes the bytes as the file at path, making its folders first.
inline bool WriteInputBytes(const QString& path, const char* data, qsizetype size)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data, size) == size;
}

}  // namespace pelorn::fuzz
