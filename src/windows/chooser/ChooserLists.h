#pragma once

#include "platform/Drives.h"
#include "platform/Files.h"

#include <QComboBox>
#include <QListWidget>

// The chooser's three lists. Each reports Change (or Click) whether the user or the program moved it.

// The drive list: the drives, one of which is current.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    void setDrives(const QList<platform::Drive>& drives);
    const QList<platform::Drive>& drives() const { return drives_; }

    // The current drive's root.
    QString drive() const;
    // Makes current the drive with which text begins; nothing changes when no drive holds it.
    void setDrive(const QString& text);

signals:
    void changed();

private:
    QList<platform::Drive> drives_;
};

// The folder list: the current folder's path from its drive's root down, then its sub-folders.
// Opening an entry (double click) makes it the current folder.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // Drives used to find where a folder's path starts.
    void setDrives(const QList<platform::Drive>& drives) { drives_ = drives; }

    QString path() const { return path_; }
    // Moves to folder and reports Change when it differs. A folder that cannot be read is
    // refused: the list stays where it is and false is returned.
    bool setPath(const QString& folder);

signals:
    void changed();

private:
    void fill();
    void open(QListWidgetItem* item);

    QList<platform::Drive> drives_;
    QString path_;
};

// The file list: the names in its folder that match its pattern, in the order a user expects.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& folder);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    void refresh();

    // 0-based index of the selected item, -1 when none.
    int selectedIndex() const;
    QString itemText(int index) const;

signals:
    // The user selected an item.
    void fileSelected();

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    bool filling_ = false;
};
