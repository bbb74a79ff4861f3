#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

// Holds the user's input to a window while it waits for work done elsewhere, and hands it on
// afterwards in the order it came: what the window then does is what it would have done had the work
// run on the GUI thread, while the window goes on painting. Only input is held (keys, mouse, wheel);
// the close box is not, so the window can always be closed.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget& window);
    ~InputHold() override;

    bool holding() const { return holding_; }
    // From now on input to the window waits.
    void hold();
    // Hands on what waits, in order. Input that makes the window wait again (hold() from a handler)
    // stops it: the rest keeps waiting, ahead of anything newer.
    void release();
    // Stops holding and drops what waits.
    void discard();
    // Input aimed at control (or anything inside it) while holding is dropped, not handed on: what it
    // would act on is still to come, so the user could not have aimed it. Keys the dialog acts on
    // whatever the list shows (Enter, Esc, Tab) are still handed on.
    void dropInputTo(QWidget& control);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Held
    {
        QPointer<QObject> receiver;
        std::function<std::unique_ptr<QEvent>()> remake;
    };
    QWidget* ourWidget(QObject* receiver) const;
    bool isAimedAtDropped(QWidget& widget, const QEvent& event) const;
    void setFiltering(bool on);

    QWidget& window_;
    bool holding_ = false;
    bool filtering_ = false;
    std::deque<Held> held_;
    QList<QPointer<QWidget>> dropped_;
};
