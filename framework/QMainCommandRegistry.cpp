#include "framework/QMainCommandRegistry.h"

#include "data/QAgendas.h"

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

QHash<QString, data::TAgendaDef>& Agendas()
{
    static QHash<QString, data::TAgendaDef> agendas;
    return agendas;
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

void RegisterAgendaCommand(const data::TAgendaDef& agenda, TMainCommandHandler handler)
{
    if (handler)
        Agendas().insert(agenda.CommandName(), agenda);
    else
        Agendas().remove(agenda.CommandName());
    RegisterMainCommand(agenda.CommandName(), handler);
    RegisterMainCommand(agenda.OpenerName(), handler);
}

const data::TAgendaDef* FindAgendaCommand(const QString& command)
{
    const auto it = Agendas().constFind(command);
    return it == Agendas().constEnd() ? nullptr : &it.value();
}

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
