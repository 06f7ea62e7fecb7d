#pragma once

#include <QString>

#include <functional>

namespace pelorn::data {
struct TAgendaDef;
}

// The commands of the main window's menus, toolbars and program map that the
// modules provide. The main window declares every command (caption, keys,
// place in the menus, rules); a module makes its commands available by
// registering their handlers from one explicit registration function of its
// own library, called by the program's start-up. A command without a
// registered handler is absent from the menus and the program map.

namespace pelorn::shell {

using TMainCommandHandler = std::function<void()>;

// Registers the handler of a command, named as its menu item ("miUzivatele")
// or as the opener a map item calls ("ShowLPSPruvForm"); a later
// registration replaces an earlier one, and an empty function removes it.
void RegisterMainCommand(const QString& name, TMainCommandHandler handler);
// The registered handler, or an empty function when no module registered it.
TMainCommandHandler FindMainCommand(const QString& name);
bool IsMainCommandRegistered(const QString& name);

// The command of an agenda window from its declaration (data/QAgendas.h):
// the handler is registered under the command and under the opener's name,
// and the menu shows the command as the declaration says (a granted level
// on its entity, a company of its kinds). An empty handler removes both.
void RegisterAgendaCommand(const data::TAgendaDef& agenda, TMainCommandHandler handler);
// The declaration registered for a command, or null.
const data::TAgendaDef* FindAgendaCommand(const QString& command);

// A condition on the open company that only a module can answer (the
// Intrastat setting of the company, the e-shop parameter, the stock method):
// the menu rules name it, the module that knows it registers it. A condition
// nobody registered is false, so the items that need it stay hidden.
using TMainCondition = std::function<bool()>;
void RegisterMainCondition(const QString& name, TMainCondition condition);
// The registered condition's answer; false when none is registered or it
// raised an error.
bool TestMainCondition(const QString& name);

}  // namespace pelorn::shell
