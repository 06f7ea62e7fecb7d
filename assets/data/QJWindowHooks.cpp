/*
 * Keeps the one installed hooks pointer and answers window queries through it.
 */
#include "assets/data/QJWindowHooks.h"

namespace pelorn::assets {

namespace {

TAssetWindowHooks* g_hooks = nullptr;  // not owned

}  // namespace

TAssetWindowHooks* SetAssetWindowHooks(TAssetWindowHooks* hooks)
{
    // Saved before the overwrite so the caller can reinstall it later.
    TAssetWindowHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

TAssetWindowHooks* AssetWindowHooks() { return g_hooks; }

// The null test short-circuits, so nothing is called through a null pointer.
bool AssetWindowExists(TAssetWindow window) { return g_hooks && g_hooks->WindowExists(window); }

}  // namespace pelorn::assets
