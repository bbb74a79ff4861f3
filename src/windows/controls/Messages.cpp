/*
 * Words the program's error messages and passes each through showError, which alone settles their
 * title, icon and button.
 */
#include "windows/controls/Messages.h"

#include "platform/Paths.h"
#include "platform/Platform.h"

namespace messages {

void showNotBitmap(platform::Platform& platform, QWidget* parent)
{
    showError(platform, QStringLiteral("BMPファイルではありません"), parent);
}

void showCannotRead(platform::Platform& platform, const QString& path, QWidget* parent)
{
    // The path goes in last, by a single arg(), so a %1 within a file name is shown as it stands.
    showError(platform,
        QStringLiteral(
            "ファイルを読み込めません。ほかのプログラムが使用中か、読み取りが許可されていません。\n%1")
            .arg(platform::displayPath(path)),
        parent);
}

void showError(platform::Platform& platform, const QString& text, QWidget* parent)
{
    // With OK as the only button, the answer tells nothing and is dropped.
    platform.messageBox(text, platform::Platform::applicationTitle(), platform::MessageIcon::Critical,
        platform::MessageButtons::Ok, parent);
}

} // namespace messages
