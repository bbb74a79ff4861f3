/*
 * Shows the program's error texts in a modal critical box; the not-a-bitmap case is a fixed text
 * handed to the general one.
 */
#include "windows/controls/Messages.h"

#include "platform/Platform.h"

namespace messages {

void showNotBitmap(platform::Platform& platform, QWidget* parent)
{
    showError(platform, QStringLiteral("BMPファイルではありません"), parent);
}

void showError(platform::Platform& platform, const QString& text, QWidget* parent)
{
    platform.messageBox(text, platform::Platform::applicationTitle(), platform::MessageIcon::Critical,
        platform::MessageButtons::Ok, parent);
}

} // namespace messages
