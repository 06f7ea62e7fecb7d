/*
 * Keeps one pointer to the installed hooks for the whole program and answers the window queries
 * through it.
 */
#include "office/data/QKWindowHooks.h"

namespace pelorn::office {

namespace {

TOfficeWindowHooks* g_hooks = nullptr;  // not owned

}  // namespace

TOfficeWindowHooks* SetOfficeWindowHooks(TOfficeWindowHooks* hooks)
{
    TOfficeWindowHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

TOfficeWindowHooks* OfficeWindowHooks() { return g_hooks; }

bool OfficeWindowExists(TOfficeWindow window) { return g_hooks && g_hooks->WindowExists(window); }

QString OfficeSelectedCode(TOfficeWindow window)
{
    // The existence check also covers null hooks, so the call through g_hooks is reached only with
    // hooks installed.
    return OfficeWindowExists(window) ? g_hooks->SelectedCode(window) : QString();
}

}  // namespace pelorn::office
