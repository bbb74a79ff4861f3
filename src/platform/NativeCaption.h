#pragma once

class QWidget;

namespace platform {

// Makes the caption that the window system shows for a window whose title is empty empty too. Qt
// hands the window system the application's name in its place (on X11, Wayland and Windows alike).
// Only for a window that has its native window already. Does nothing on Wayland, where Qt 6.4
// offers no way to the toplevel's title.
void clearShownCaption(QWidget& window);

} // namespace platform
