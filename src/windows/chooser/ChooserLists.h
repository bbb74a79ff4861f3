#pragma once

#include "platform/Drives.h"

#include <QComboBox>
#include <QListWidget>

// The chooser's three lists. They show what they are given and read nothing themselves: the chooser
// reads folders away from the GUI thread. Each reports Change (or Click) whether the user or the
// program moved it.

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
// Opening an entry (double click, or Space on the highlighted one) asks to make it current.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // Drives used to find where a folder's path starts.
    void setDrives(const QList<platform::Drive>& drives) { drives_ = drives; }

    QString path() const { return path_; }
    // Shows folder, read with these sub-folders (in order), and reports Change when it differs.
    void showFolder(const QString& folder, const QStringList& subFolders);
    // Asks for folder as opening its entry does.
    void open(const QString& folder) { emit openRequested(folder); }

signals:
    void changed();
    void openRequested(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<platform::Drive> drives_;
    QString path_;
};

// The file list: the names in its folder that match its pattern, in the order it is given them.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Shows the names of folder, read in order, that match the pattern.
    void setFolder(const QString& folder, const QStringList& names);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    // 0-based index of the selected item, -1 when none.
    int selectedIndex() const;
    QString itemText(int index) const;

signals:
    // The user selected an item.
    void fileSelected();

private:
    void fill();

    QString path_;
    QStringList names_; // every name of the folder
    QStringList shown_; // the names listed, by row: the files' own, bytes and all
    QString pattern_ = QStringLiteral("*.*");
    bool filling_ = false;
};
