#pragma once
// Points the data folder ($RAVELLE_DATA_DIR) at a fresh temporary folder for the life of
// the scope, and puts the previous one back.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

struct DataFolderScope {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("RAVELLE_DATA_DIR");

    DataFolderScope() { qputenv("RAVELLE_DATA_DIR", dir.path().toLocal8Bit()); }
    ~DataFolderScope()
    {
        if (previous.isEmpty())
            qunsetenv("RAVELLE_DATA_DIR");
        else
            qputenv("RAVELLE_DATA_DIR", previous);
    }
    DataFolderScope(const DataFolderScope&) = delete;
    DataFolderScope& operator=(const DataFolderScope&) = delete;

    QString path() const { return dir.path(); }
    // The connection settings file of the data module.
    QString iniPath() const { return dir.path() + QStringLiteral("/Kevmini-WIN32.ini"); }
};
