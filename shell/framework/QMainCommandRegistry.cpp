#include "shell/framework/QMainCommandRegistry.h"

#include <QHash>

namespace pelorn::shell {

namespace {

// Both tables live for the run; they are filled and read in the GUI thread.
QHash<QString, TMainCommandHandler>& Commands()
{
    static QHash<QString, TMainCommandHandler> commands;
    return commands;
}

QHash<QString, TMainCondition>& Conditions()
{
    static QHash<QString, TMainCondition> conditions;
    return conditions;
}

}  // namespace

void RegisterMainCommand(const QString& name, TMainCommandHandler handler)
{
    if (handler)
        Commands().insert(name, std::move(handler));
    else
        Commands().remove(name);
}

TMainCommandHandler FindMainCommand(const QString& name) { return Commands().value(name); }

bool IsMainCommandRegistered(const QString& name) { return Commands().contains(name); }

void RegisterMainCondition(const QString& name, TMainCondition condition)
{
    if (condition)
        Conditions().insert(name, std::move(condition));
    else
        Conditions().remove(name);
}

bool TestMainCondition(const QString& name)
{
    const TMainCondition condition = Conditions().value(name);
    if (!condition)
        return false;
    // A condition that cannot be answered (its data failing) hides what
    // needs it; the refresh of the menus goes on.
    try {
        return condition();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pelorn::shell
