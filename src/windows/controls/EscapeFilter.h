#pragma once

#include <QObject>

// Swallows Esc for a dialog that no button answers with it: only its own buttons or its close box
// leave it. Owned by the dialog it is installed on.
class EscapeFilter : public QObject
{
public:
    explicit EscapeFilter(QObject& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
