// Hands files, folders and addresses to the desktop, and starts programs.
// Nothing waits for or checks what was started.
#pragma once

#include <QString>
#include <QStringList>

class Shell {
public:
    virtual ~Shell() = default;
    // A local file or folder (absolute path) or a web address.
    virtual void open(const QString& target) = 0;
    // Starts a program detached; false when it could not be started.
    virtual bool start(const QString& program, const QStringList& arguments = {}) = 0;
};

class DesktopShell : public Shell {
public:
    void open(const QString& target) override;
    bool start(const QString& program, const QStringList& arguments) override;
};

// The first of the given programs found on PATH, or empty text.
QString findProgram(const QStringList& candidates);
