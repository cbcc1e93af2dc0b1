// Background pictures: the picture list of the picture folder, random
// pictures copied to data/Temp.jpg, upload and delete.
#pragma once

#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

class BackgroundPictures {
public:
    BackgroundPictures(const QString& pictureFolder, const QString& tempFile);

    // Every file whose lower-case name contains ".jpg".
    void loadList();
    const QStringList& list() const { return list_; }
    QString current() const { return current_; }
    void setCurrent(const QString& name) { current_ = name; }
    void seed(quint32 value) { random_.seed(value); }

    // Loads a random picture of the list and puts it in place of the temp
    // file. False with error set when the list is empty (error empty), the
    // picture cannot be read or the temp file cannot be written; nothing
    // changes then.
    bool showRandom(QImage* image, QString* error);
    // Copies file into the folder unless one of that name is there.
    QString upload(const QString& file);
    // Deletes the current picture's file and reloads the list.
    void deleteCurrent();

private:
    QString folder_;
    QString temp_;
    QStringList list_;
    QString current_;
    QRandomGenerator random_;
};
