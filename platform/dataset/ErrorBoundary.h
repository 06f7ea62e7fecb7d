#pragma once

#include <QString>

#include <functional>

namespace pelorn::dataset {

// Where the one boundary reports a failure: the foundation's message
// boxes implement it; tests answer it themselves.
class TErrorReporter {
public:
    virtual ~TErrorReporter() = default;
    // Message: the Czech text for the user. Detail: the engine's own text
    // for the support report (may be empty); never shown alone.
    virtual void ReportError(const QString& message, const QString& detail) = 0;
};

// The reporter the boundary uses (not owned); null: messages go to the
// program's warning output.
void SetErrorReporter(TErrorReporter* reporter);
TErrorReporter* ErrorReporter();

// The catch-and-report boundary in front of Qt's event loop. Runs Fn and
// answers true when it ended normally. A silent abort ends it quietly;
// database, engine and program errors are reported with their message;
// nothing crosses into Qt.
bool GuardedCall(const std::function<void()>& fn);

// For an application's QCoreApplication::notify override:
//   bool notify(QObject* o, QEvent* e) override {
//       return GuardedNotify([&] { return QApplication::notify(o, e); });
//   }
bool GuardedNotify(const std::function<bool()>& notify);

// The message of the exception being handled (call inside a catch block).
QString CurrentExceptionMessage(QString* detail = nullptr);

}  // namespace pelorn::dataset
