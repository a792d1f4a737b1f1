#pragma once
// The SQL trace: while the "SQL - Debug" window is open, every statement of the main
// connection (and every remote call) is listed with its time, kind and duration, newest on
// top. SqlTraceLog holds the rows and the window's commands without any widget; the window
// is a thin view over it.
#include "platform/ui/FormBase.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QTreeWidget;

class SqlTraceLog {
public:
    struct Entry {
        QString time;      // 0
        QString kind;      // 1: "SQL", "SOAP"
        QString execTime;  // 2
        QString sql;       // 3
    };

    // Newest first.
    void add(const Entry& e) { m_rows.prepend(e); }
    void clear() { m_rows.clear(); }
    const QList<Entry>& rows() const { return m_rows; }

    // Background of a row: white while the trimmed exec time has fewer than 4 characters,
    // else light orange (a slow statement).
    static QColor rowBackground(const QString& execTime);
    // Text colour by the statement's first word: DELETE red, UPDATE blue, INSERT green,
    // LOCK purple; an invalid colour leaves the default.
    static QColor sqlColor(const QString& sql);

    // "Save Trace": the SELECT texts in list order (newest first), without the catalogue
    // queries of other servers.
    QStringList saveTraceLines() const;
    // "Export to File": every text, oldest first, each on one line.
    QStringList exportLines() const;

    // "Run Trace": one pass over the lines of a trace file. Each SELECT, INSERT, UPDATE or
    // DELETE line goes to `run` (line number from 0, trimmed text); errors are the runner's
    // to swallow. `cancelled` is asked after every line. Returns the number of lines sent.
    static int replay(const QStringList& lines, const std::function<void(int, const QString&)>& run,
                      const std::function<bool()>& cancelled);

    // Text files of the trace: code page 874, CR LF.
    static bool writeLines(const QString& path, const QStringList& lines);
    static QStringList readLines(const QString& path);

private:
    QList<Entry> m_rows;
};

class TDebugSQLForm : public FormBase {
    Q_OBJECT
public:
    explicit TDebugSQLForm(QWidget* parent = nullptr);
    ~TDebugSQLForm() override;

    // The open window, or none.
    static TDebugSQLForm* openForm();

    // Adds one row on top (safe from any code path of the main thread; serialised).
    void AddDebugRow(const QString& TimeText, const QString& Kind, const QString& SQLText, const QString& ExecTime);

    const SqlTraceLog& log() const { return m_log; }
    QTreeWidget* dxTreeList1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void CopytoClipboard1Click();
    void SaveTrace1Click();
    void ExporttoFile1Click();
    void RunTrace1Click();
    // Replays a trace file once (the part of RunTrace1Click after the file is chosen).
    int RunTraceFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Every statement of the main connection, as a process-wide monitor sees it.
    void statementTraced(const QString& sql, qint64 elapsedMs);

    SqlTraceLog m_log;
    int m_monitor = -1;
    bool m_replaying = false;
    bool m_escape = false;
};
