#pragma once

#include <QDialog>
#include <array>

class SeparatorLine;
class PictureBox;
class QLabel;
class QPushButton;

namespace platform {
class Platform;
}

// The text of the version label: "ﾊﾞｰｼﾞｮﾝ " and major.minor.revision in decimal.
QString VersionText(int major, int minor, int revision);

// The About dialog: title, version, and the start of the system-information tool.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(platform::Platform& platform, QWidget* parent = nullptr);
    ~AboutDialog() override;

    // Finds the system-information tool through the registry and starts it; says so when it cannot.
    void startSystemInfo();

    PictureBox* iconPicture;
    QLabel* titleLabel;
    QLabel* versionLabel;
    QLabel* descriptionLabel;
    std::array<SeparatorLine*, 2> separatorLines;
    QLabel* disclaimerLabel;
    QPushButton* okButton;
    QPushButton* systemInfoButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLoad();
    void onOkClicked();
    void onSystemInfoClicked();

    platform::Platform& platform_;
};
