#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform {
class Platform;
}

// The About dialog: title, version, and the start of the system-information tool.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(platform::Platform& platform, QWidget* parent = nullptr);
    ~AboutDialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLoad();
    void onOkClicked();
    // Finds the system-information tool through the registry and starts it; says so when it cannot.
    void onSystemInfoClicked();

    platform::Platform& platform_;
    QLabel* titleLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
