#pragma once

#include <utility>

namespace platform {

// A Qt object owned by its parent, passed among args as Qt's constructors take it: the parent
// deletes it with itself. The one place where a child is made with new.
template <typename T, typename... Args> T* makeChild(Args&&... args)
{
    return new T(std::forward<Args>(args)...); // NOLINT(cppcoreguidelines-owning-memory)
}

} // namespace platform
