// Hands files, folders and addresses to the desktop, and starts programs.
// Each hand-over says whether it happened and, when not, what stood in the
// way, so the operator can be told what to install; nothing waits for what
// was started.
#pragma once

#include <QString>
#include <QStringList>

class Dialogs;

class Shell {
public:
    // What stood in the way of a hand-over.
    enum class Failure {
        None,
        NoFile,     // the file, folder or program is not there
        NoOpener,   // the desktop's opener (xdg-open) is not installed
        NoHandler,  // no installed program takes this kind of file or address
        NotFound,   // the program is not installed
        NotStarted, // the program or the opener could not be started
    };
    struct Outcome {
        Failure failure = Failure::None;
        QString type; // MIME type of what was to be opened, where known
        bool ok() const { return failure == Failure::None; }
    };

    virtual ~Shell() = default;
    // A local file or folder (absolute path) or a web address.
    virtual Outcome open(const QString& target) = 0;
    // Starts a program detached; a name without a slash is looked up on PATH.
    virtual Outcome start(const QString& program, const QStringList& arguments = {}) = 0;
};

class DesktopShell : public Shell {
public:
    Outcome open(const QString& target) override;
    Outcome start(const QString& program, const QStringList& arguments = {}) override;
};

// The first of the given programs found on PATH, or empty text.
QString findProgram(const QStringList& candidates);

// A kind of desktop program the desks start: the programs tried in order,
// what the operator calls it and the Debian packages that bring one.
struct DesktopProgram {
    QStringList programs;
    QString name;
    QStringList packages;
};

// The desktop's on-screen keyboard.
DesktopProgram onScreenKeyboard();

// The operator's message for a hand-over that failed.
QString openFailureText(const QString& target, const Shell::Outcome& outcome);
QString startFailureText(const DesktopProgram& program, const Shell::Outcome& outcome);

// Hand-overs that tell the operator, in a message box, what is missing and
// how to get it when they fail; false then.
bool openOrTell(Shell& shell, Dialogs& dialogs, const QString& target);
bool startOrTell(Shell& shell, Dialogs& dialogs, const DesktopProgram& program, const QStringList& arguments = {});
