/*
 * Keeps one process-wide pointer to the registry in use; each override saves and restores it, so
 * nested ones must end in reverse order.
 */
#include "gamefolder/Registry.h"

namespace setup::gamefolder {
namespace {

RegistryApi* active = nullptr;  // null: SystemRegistry()

}  // namespace

RegistryApi& ActiveRegistry() { return active != nullptr ? *active : SystemRegistry(); }

RegistryOverride::RegistryOverride(RegistryApi& registry) : previous_(active) { active = &registry; }

RegistryOverride::~RegistryOverride() { active = previous_; }

}  // namespace setup::gamefolder
