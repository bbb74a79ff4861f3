/*
 * Stands in for the platform under test: message boxes and modal dialogs are recorded and answered
 * from what the test prepared, while printing, drives and folder reading go on to the real
 * Platform unless an answer is set for the first two. Both constructors settle the settings store
 * before setUpPlatform runs. Folder reads may come from other threads, so their record alone is
 * kept under a mutex.
 */
#include "support/TestPlatform.h"

#include "app/PlatformSetup.h"
#include "core/SettingsKeys.h"

#include <QDialog>

// The base is built before temporary_ exists, so it starts with a placeholder store, replaced once
// the folder's path is known.
TestPlatform::TestPlatform()
    : Platform(platform::SettingsStore(QString()))
{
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
    // An empty title is recorded as the application's title. Prepared answers are used up in
    // order; after them a yes-or-no question gets No and anything else Ok.
    messages.append({ text, title.isEmpty() ? applicationTitle() : title, icon, buttons });
    if (!answers.isEmpty())
        return answers.takeFirst();
    return buttons == platform::MessageButtons::YesNo ? platform::MessageAnswer::No
                                                      : platform::MessageAnswer::Ok;
}

void TestPlatform::showModal(QDialog& dialog)
{
    // Recorded before the handler runs, so a dialog opened from within it is listed after this
    // one. Without a handler the call returns at once.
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

QList<platform::Drive> TestPlatform::drives()
{
    return drivesAnswer ? *drivesAnswer : Platform::drives();
}

std::optional<platform::FolderEntries> TestPlatform::readFolder(const QString& folder)
{
    {
        // The lock covers the record only, so a slow read holds up neither other readers nor
        // foldersRead().
        const std::lock_guard<std::mutex> lock(mutex_);
        foldersRead_.append(folder);
    }
    // Nothing of the adapter is touched once the reading has begun: it may outlast a test.
    return Platform::readFolder(folder);
}

QStringList TestPlatform::foldersRead() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return foldersRead_;
}

QString TestPlatform::stored(const QString& key) const
{
    // Passed as the fallback value, it tells a key that was never saved from one saved as empty:
    // the former gives a null string.
    const QString absent = QStringLiteral("\x01absent");
    const QString value = settings().get(settings::Application, settings::Section, key, absent);
    return value == absent ? QString() : value;
}

void TestPlatform::setStored(const QString& key, const QString& value)
{
    settings().save(settings::Application, settings::Section, key, value);
}
