/*
 * Records what the program asks of its surroundings, then answers from the fields a test has
 * filled in. Message boxes, dialogs and print requests are noted before they are answered, so a
 * script run by a dialog already finds that dialog in the record. Settings go through a real store
 * in the adapter's folder. Folder reading goes to a separate object that shares only a locked list
 * with the adapter.
 */
#include "support/TestPlatform.h"

#include "app/PlatformSetup.h"
#include "core/SettingsKeys.h"

#include <QDialog>

TestPlatform::TestPlatform()
    : Platform(platform::SettingsStore(QString()))
{
    // The base is built before temporary_ exists, so it starts on a store with an empty folder
    // name, replaced here before the common setup runs.
    folder_ = temporary_.path();
    settings() = platform::SettingsStore(folder_);
    setUpPlatform(*this);
}

TestPlatform::TestPlatform(const QString& settingsFolder)
    : Platform(platform::SettingsStore(settingsFolder))
    , folder_(settingsFolder)
{
    setUpPlatform(*this);
}

platform::MessageAnswer TestPlatform::messageBox(const QString& text, const QString& title,
    platform::MessageIcon icon, platform::MessageButtons buttons, QWidget*)
{
    messages.append({ text, title.isEmpty() ? applicationTitle() : title, icon, buttons });
    // Each answer serves one box, first in first out; the defaults apply once the queue is empty.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::No
                                                      : platform::MessageAnswer::Ok;
}

void TestPlatform::showModal(QDialog& dialog)
{
    modalShown.append(dialog.objectName());
    if (onModal)
        onModal(dialog);
}

platform::PrintResult TestPlatform::printWindowImage(QWidget& window)
{
    ++printCount;
    if (printAnswer)
        return *printAnswer;
    return Platform::printWindowImage(window);
}

namespace {

// A copy of what the test asked for: nothing in it points back to the adapter.
class TestFolderSource : public platform::FolderSource
{
public:
    using Record = std::function<void(const QString&)>;
    TestFolderSource(std::optional<QList<platform::Drive>> drives, Record record)
        : drives_(std::move(drives))
        , record_(std::move(record))
    {
    }
    QList<platform::Drive> drives() override { return drives_ ? *drives_ : FolderSource::drives(); }
    std::optional<platform::FolderEntries> readFolder(const QString& folder) override
    {
        // Noted before the read, so a folder that is slow or fails still counts.
        record_(folder);
        return FolderSource::readFolder(folder);
    }

private:
    std::optional<QList<platform::Drive>> drives_;
    Record record_;
};

} // namespace

std::shared_ptr<platform::FolderSource> TestPlatform::folderSource()
{
    // The lambda captures the shared list, not this, which keeps the list alive for late reads.
    return std::make_shared<TestFolderSource>(drivesAnswer, [read = foldersRead_](const QString& folder) {
        const std::lock_guard<std::mutex> lock(read->mutex);
        read->folders.append(folder);
    });
}

QStringList TestPlatform::foldersRead() const
{
    const std::lock_guard<std::mutex> lock(foldersRead_->mutex);
    return foldersRead_->folders;
}

QString TestPlatform::stored(const QString& key) const
{
    // A marker as the default tells a missing setting from one stored as empty text.
    const QString absent = QStringLiteral("\x01absent");
    const QString value = settings().get(settings::Application, settings::Section, key, absent);
    return value == absent ? QString() : value;
}

void TestPlatform::setStored(const QString& key, const QString& value)
{
    settings().save(settings::Application, settings::Section, key, value);
}
