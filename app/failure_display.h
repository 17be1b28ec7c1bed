#pragma once
// The one place where a failure reaches the user: a message box with the application title, a
// stop icon and one OK button.

#include <QString>
#include <functional>
#include <string>

class QObject;

namespace vizorel {

class Failure;

struct FailureBox {
    QString title;
    QString text;
};

class FailureDisplay {
public:
    // Shows the box and returns when the user has pressed OK; every window of the program is
    // disabled meanwhile.
    static void show(const Failure& failure);

    // A failure before the message loop runs: the "Application Error" box, after which the
    // program ends.
    static void showApplicationError(const Failure& failure, const QString& module, const void* address);

    // The box text: the message, with a full stop appended when it is not empty and its last
    // character comes after "." in the character code.
    static QString boxText(const std::string& message);

    // The "Application Error" box's message: with a full stop appended unless it ends in one.
    static QString applicationErrorText(const std::string& message);

    // Tests watch the boxes instead of blocking on them; an observer set here replaces the box.
    using Observer = std::function<void(const FailureBox&)>;
    static void setObserver(Observer observer);

    // While one is held, a failure's box waits: it is shown once `delayMs` have passed, and not at
    // all if `context` has gone by then. For input whose next event must not be taken by the box.
    class Postponed {
    public:
        Postponed(const QObject* context, int delayMs);
        ~Postponed();
        Postponed(const Postponed&) = delete;
        Postponed& operator=(const Postponed&) = delete;

    private:
        friend class FailureDisplay;
        const QObject* context_;
        int delayMs_;
        Postponed* outer_;
    };

private:
    static void showBox(const FailureBox& box);
};

}  // namespace vizorel
