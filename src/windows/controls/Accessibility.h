#pragma once

// Roles for the widgets of our own that Qt's accessibility does not know: the picture surfaces and
// thumbnail cells are images (QAccessible::Graphic), the thumbnail window a window, the About
// dialog's lines separators. Their names are
// the widgets' accessibleName; a window with none is named by its caption. Qt's own widgets need
// nothing. Called by each such widget as it is made; the roles are registered once.
namespace accessibility {

void registerRoles();

} // namespace accessibility
