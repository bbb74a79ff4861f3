#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The adapter as tests use it: set up as the program sets it up, with settings in a temporary
// folder, message boxes answered from a queue and recorded, modal dialogs handed to a script
// instead of blocking.
class TestPlatform : public platform::Platform
{
public:
    TestPlatform();
    explicit TestPlatform(const QString& settingsFolder);

    struct Message
    {
        QString text;
        QString title;
        platform::MessageIcon icon;
        platform::MessageButtons buttons;
    };
    // NOLINTBEGIN(misc-non-private-member-variables-in-classes): a fake the tests fill and read
    QList<Message> messages;
    // Answers for the next message boxes; when empty, OK boxes answer OK and Yes/No boxes No.
    QList<platform::MessageAnswer> answers;

    // Runs for each modal dialog instead of its event loop.
    // Without one, a dialog closes as if by its close box at once.
    std::function<void(QDialog&)> onModal;
    QStringList modalShown; // object names, in order

    // When set, printing answers this instead of reaching a printer.
    std::optional<platform::PrintResult> printAnswer;
    int printCount = 0;

    // When set, the chooser's drive list holds these instead of this computer's drives.
    std::optional<QList<platform::Drive>> drivesAnswer;
    // NOLINTEND(misc-non-private-member-variables-in-classes)

    platform::MessageAnswer messageBox(const QString& text, const QString& title, platform::MessageIcon icon,
        platform::MessageButtons buttons, QWidget* parent = nullptr) override;
    void showModal(QDialog& dialog) override;
    platform::PrintResult printWindowImage(QWidget& window) override;
    // Gives drivesAnswer as it is now, and records the folders read where the readings can reach them
    // once this adapter is gone.
    std::shared_ptr<platform::FolderSource> folderSource() override;
    // The folders the chooser has read (or begun to), in order.
    QStringList foldersRead() const;

    // The folder holding the settings files.
    QString settingsFolder() const { return folder_; }
    // Stored text of a setting, or a null QString when absent.
    QString stored(const QString& key) const;
    void setStored(const QString& key, const QString& value);

private:
    struct FoldersRead
    {
        std::mutex mutex; // the chooser reads on threads of its own
        QStringList folders;
    };
    std::shared_ptr<FoldersRead> foldersRead_ = std::make_shared<FoldersRead>();
    QTemporaryDir temporary_;
    QString folder_;
};
