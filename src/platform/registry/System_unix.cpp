/*
 * Answers for systems without a registry of their own: always false.
 */
#include "platform/registry/Registry.h"

namespace platform::registry {

bool hasSystemRegistry()
{
    return false;
}

} // namespace platform::registry
