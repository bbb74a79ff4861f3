/*
 * Turns a drop's URLs into native paths, and shows message boxes and windows through Qt for the
 * windows that call the adapter. Message boxes and modal dialogs run their own event loop, so the
 * caller resumes once they close, while a modeless show returns at once. The registry handed in
 * here is owned by the adapter.
 */
#include "platform/Platform.h"

#include "platform/Paths.h"
#include "platform/registry/Registry.h"

#include <QDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace platform {

DroppedData droppedData(const QMimeData& mime)
{
    DroppedData data;
    if (!mime.hasUrls())
        return data;
    const QList<QUrl> urls = mime.urls();
    for (const QUrl& url : urls) {
        // A file list holds files of the file system only; other links are not files.
        if (!url.isLocalFile())
            return {};
        data.files.append(localFilePath(url));
    }
    // A drop whose URL list turns out empty is no file list either.
    data.isFileList = !data.files.isEmpty();
    return data;
}

Platform::Platform(SettingsStore settings)
    : settings_(std::move(settings))
{
}

// Defined here, where Registry is a complete type: the header just declares it, and unique_ptr
// needs the whole type to delete it.
Platform::~Platform() = default;

FolderSource::~FolderSource() = default;

std::shared_ptr<FolderSource> Platform::folderSource()
{
    // The system's own keeps no state: each reading may as well have one of its own.
    return std::make_shared<FolderSource>();
}

void Platform::setRegistry(std::unique_ptr<registry::Registry> registry)
{
    // Destroys the registry held before, so references got earlier from registry() dangle. After a
    // null, registry() makes its default again.
    registry_ = std::move(registry);
}

QString Platform::applicationTitle()
{
    return QStringLiteral("ピコミル");
}

MessageAnswer Platform::messageBox(
    const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    switch (icon) {
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::None:
        break;
    }
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    // Whatever is not Yes counts as No, a box dismissed without a choice included.
    if (buttons == MessageButtons::YesNo)
        return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    return MessageAnswer::Ok;
}

void Platform::showModal(QDialog& dialog)
{
    dialog.exec();
}

void Platform::showModeless(QWidget& window)
{
    window.show();
}

} // namespace platform
