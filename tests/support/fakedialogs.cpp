/*
 * Implements the recording fakes: every dialog call appends a Call with its kind, and answers come
 * from queues the test fills beforehand, falling back to OK or cancel once they run dry.
 */
#include "fakedialogs.h"
#include "fakes.h"

#include <QImage>
#include <QPainter>

QString FakePagePrinter::printPage(const DrawPage& draw)
{
    // A set failWith is returned as the error before anything is drawn, so printed stays
    // unchanged.
    if (!failWith.isEmpty())
        return failWith;
    // Draw on an A4 image at 4 dots per millimetre, as a printer would.
    QImage page(840, 1188, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    draw(p, 4.0);
    // Only pages that were actually drawn are counted.
    ++printed;
    return {};
}

void FakeDialogs::message(const QString& title, const QString& text, Icon icon)
{
    calls.append({QStringLiteral("message"), title, text, icon});
}

bool FakeDialogs::question(const QString& title, const QString& text)
{
    calls.append({QStringLiteral("question"), title, text, Icon::Question});
    // An unscripted question is accepted, so tests only queue the refusals.
    return answers.isEmpty() ? true : answers.dequeue();
}

std::optional<QString> FakeDialogs::input(const QString& title, const QString& prompt, const QString&)
{
    calls.append({QStringLiteral("input"), title, prompt, Icon::Question});
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

QString FakeDialogs::openFile(const QString& title, const QString& filter, const QString&)
{
    calls.append({QStringLiteral("open"), title, filter, Icon::Question});
    return files.isEmpty() ? QString() : files.dequeue();
}

QString FakeDialogs::saveFile(const QString& title, const QString& filter, const QString& proposed)
{
    // The proposed name goes in text, so texts("save") lists proposed file names, not filters.
    calls.append({QStringLiteral("save"), title, proposed, Icon::Question});
    Q_UNUSED(filter);
    return files.isEmpty() ? QString() : files.dequeue();
}

void FakeDialogs::beep() { calls.append({QStringLiteral("beep"), {}, {}, Icon::Warning}); }

QStringList FakeDialogs::texts(const QString& kind) const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out << c.text;
    return out;
}
