#pragma once

class QString;
class QWidget;

namespace platform {
class Platform;
}

// The program's own messages, each a modal box titled with the program's name; each returns when
// the user has closed it.
namespace messages {

// The not-a-bitmap message.
void showNotBitmap(platform::Platform& platform, QWidget* parent);
// The message for a file that is there but could not be opened (another program holds it, or reading
// it is not allowed), naming it.
void showCannotRead(platform::Platform& platform, const QString& path, QWidget* parent);
// A critical message with an OK button.
void showError(platform::Platform& platform, const QString& text, QWidget* parent);

} // namespace messages
