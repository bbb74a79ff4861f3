/*
 * Answers for Windows, which has its own registry: always true.
 */
#include "platform/registry/Registry.h"

namespace platform::registry {

bool hasSystemRegistry()
{
    return true;
}

} // namespace platform::registry
