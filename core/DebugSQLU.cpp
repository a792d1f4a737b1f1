/*
 * SqlTraceLog keeps trace entries newest first. It also colours rows, picks lines for saving and
 * exporting, reads and writes code page 874 files with CR LF, and replays files. TDebugSQLForm
 * adds a process-wide monitor when built and removes it when destroyed. Each statement of the main
 * connection traced on the main thread becomes a row in both the log and the tree, under one
 * shared lock. The popup menu copies the tree selection, saves or exports the log, or replays a
 * chosen file through znbdm. During a replay it pumps events so Escape can stop it.
 */
#include "core/DebugSQLU.h"

#include "core/KevraDMU.h"
#include "core/znbdmU.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FormRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QMutex& traceLock()
{
    // The static is built on first use. It guards the log and the tree together, in AddDebugRow
    // and in the clear before a replay.
    static QMutex m;
    return m;
}
}  // namespace

QColor SqlTraceLog::rowBackground(const QString& execTime)
{
    // Exec times arrive formatted with group separators, so "999" (3 characters) stays white and
    // "1,000" (5 characters) turns orange.
    return execTime.trimmed().size() < 4 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFE, 0xED, 0xD6);
}

QColor SqlTraceLog::sqlColor(const QString& sql)
{
    // The text is uppercased, so the keyword's case does not matter.
    const QString t = sql.trimmed().toUpper();
    if (t.startsWith(QLatin1String("DELETE"))) return QColor(0xFF, 0, 0);
    if (t.startsWith(QLatin1String("UPDATE"))) return QColor(0, 0, 0xFF);
    if (t.startsWith(QLatin1String("INSERT"))) return QColor(0, 0x80, 0);
    if (t.startsWith(QLatin1String("LOCK"))) return QColor(0x80, 0, 0x80);
    return QColor();
}

QStringList SqlTraceLog::saveTraceLines() const
{
    QStringList out;
    for (const Entry& e : m_rows) {
        const QString t = e.sql.trimmed();
        // Only SELECT texts are kept. Texts containing "nspname" or "pg_catalog" are skipped.
        if (t.toUpper().startsWith(QLatin1String("SELECT")) && !t.contains(QLatin1String("nspname")) &&
            !t.contains(QLatin1String("pg_catalog")))
            out.append(t);
    }
    return out;
}

QStringList SqlTraceLog::exportLines() const
{
    QStringList out;
    for (const Entry& e : m_rows) {
        QString t = e.sql;
        t.remove(QLatin1Char('\n'));
        t.remove(QLatin1Char('\r'));
        // m_rows is newest first, so prepending reverses it to oldest first. Line breaks are
        // removed so each statement reads back as one line.
        out.prepend(t);
    }
    return out;
}

int SqlTraceLog::replay(const QStringList& lines, const std::function<void(int, const QString&)>& run,
                        const std::function<bool()>& cancelled)
{
    int sent = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString up = line.toUpper();
        if (!line.isEmpty() && (up.startsWith(QLatin1String("SELECT")) || up.startsWith(QLatin1String("INSERT")) ||
                                up.startsWith(QLatin1String("UPDATE")) || up.startsWith(QLatin1String("DELETE")))) {
            run(i, line);
            ++sent;
        }
        // `cancelled` is asked after every line, sent or not. A null function lets the pass run to
        // the end.
        if (cancelled && cancelled()) break;
    }
    return sent;
}

bool SqlTraceLog::writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray bytes;
    for (const QString& l : lines) bytes += Cp874::encode(l) + "\r\n";
    // Returns false when the file cannot be opened or fewer bytes are written than built. An empty
    // list truncates the file to nothing.
    return f.write(bytes) == bytes.size();
}

QStringList SqlTraceLog::readLines(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty list, so a replay sends nothing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = Cp874::decode(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The empty piece after a final CR LF is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// ---------------------------------------------------------------------------------------

TDebugSQLForm::TDebugSQLForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("DebugSQLForm"));
    setCaption(QStringLiteral("SQL - Debug"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dxTreeList1 = new QTreeWidget(this);
    dxTreeList1->setObjectName(QStringLiteral("dxTreeList1"));
    dxTreeList1->setRootIsDecorated(false);
    dxTreeList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxTreeList1->setHeaderLabels(
        {QStringLiteral("Date Time"), QStringLiteral("Type"), QStringLiteral("Exec Time"), QStringLiteral("SQL Text")});
    dxTreeList1->header()->setStretchLastSection(true);
    layout->addWidget(dxTreeList1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Copy to Clipboard"), this, &TDebugSQLForm::CopytoClipboard1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Save Trace"), this, &TDebugSQLForm::SaveTrace1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Run Trace"), this, &TDebugSQLForm::RunTrace1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Export to File"), this, &TDebugSQLForm::ExporttoFile1Click);
    dxTreeList1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxTreeList1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(dxTreeList1->viewport()->mapToGlobal(pos)); });
    resize(800, 400);

    // The window listens while it exists; the data module knows nothing of it. Statements of
    // other threads or connections are not the main connection's and are skipped before the
    // window is touched (it may be going away on the main thread).
    QPointer<TDebugSQLForm> self(this);
    // The returned id is kept so the destructor can remove this monitor. The QPointer lets a late
    // call find the window gone instead of using it.
    m_monitor = Connection::addMonitor([self](const TraceEvent& e) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
        if (!self || !KevraDM || e.connection != &KevraDM->GetMainConnection()) return;
        self->statementTraced(e.sql, e.elapsedMs);
    });
}

TDebugSQLForm::~TDebugSQLForm() { Connection::removeMonitor(m_monitor); }

void TDebugSQLForm::statementTraced(const QString& sql, qint64 elapsedMs)
{
    // Statements containing " `replicate_log` " are never listed.
    if (sql.contains(QLatin1String(" `replicate_log` "))) return;
    // Elapsed milliseconds use US English grouping, so 1234 becomes "1,234", which rowBackground
    // marks as slow.
    AddDebugRow(DateFormat::format(QStringLiteral("eemmdd hh:nn:ss.zzz"), Clock::instance().now()),
                QStringLiteral("SQL"), sql, QLocale(QLocale::English, QLocale::UnitedStates).toString(elapsedMs));
}

TDebugSQLForm* TDebugSQLForm::openForm() { return FindOpenForm<TDebugSQLForm>(); }

void TDebugSQLForm::AddDebugRow(const QString& TimeText, const QString& Kind, const QString& SQLText,
                                const QString& ExecTime)
{
    // One lock covers both the log and the tree, so the two stay row for row in step.
    QMutexLocker lock(&traceLock());
    m_log.add({TimeText, Kind, ExecTime, SQLText});
    auto* item = new QTreeWidgetItem(QStringList{TimeText, Kind, ExecTime, SQLText});
    const QColor back = SqlTraceLog::rowBackground(ExecTime);
    for (int c = 0; c < 4; ++c) item->setBackground(c, back);
    const QColor fore = SqlTraceLog::sqlColor(SQLText);
    if (fore.isValid()) item->setForeground(3, fore);
    // Inserting at index 0 matches the log's prepend, newest on top.
    dxTreeList1->insertTopLevelItem(0, item);
}

void TDebugSQLForm::CopytoClipboard1Click()
{
    const QList<QTreeWidgetItem*> sel = dxTreeList1->selectedItems();
    if (sel.isEmpty()) return;
    QStringList lines;
    // Items are walked in tree order, not selection order, so copied lines keep the displayed
    // order.
    for (int i = 0; i < dxTreeList1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = dxTreeList1->topLevelItem(i);
        if (!it->isSelected()) continue;
        lines.append(it->text(0) + QLatin1Char('\t') + it->text(1) + QLatin1Char('\t') + it->text(2) +
                     QLatin1Char('\t') + it->text(3));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void TDebugSQLForm::SaveTrace1Click()
{
    const QString path = GetTempDir() + QStringLiteral("debug_trace.txt");
    SqlTraceLog::writeLines(path, m_log.saveTraceLines());
    DialogService::instance().showMessage(QStringLiteral("Trace save to : ") + path);
}

void TDebugSQLForm::ExporttoFile1Click()
{
    // An empty log exports nothing and shows no message.
    if (m_log.rows().isEmpty()) return;
    const QString path = GetTempDir() + QStringLiteral("transact.txt");
    SqlTraceLog::writeLines(path, m_log.exportLines());
    DialogService::instance().showMessage(QStringLiteral("Save to ") + path);
}

void TDebugSQLForm::RunTrace1Click()
{
    // Events pumped during a replay can reach this menu again, so a running replay blocks a second
    // one.
    if (m_replaying) return;
    const QString path = DialogService::instance().openFileName(QStringLiteral("Open"), GetTempDir(),
                                                                QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    RunTraceFile(path);
}

int TDebugSQLForm::RunTraceFile(const QString& path)
{
    // Events are pumped between lines so the window stays live and Escape can stop the
    // replay; a second replay cannot start meanwhile.
    if (m_replaying || !znbdm) return 0;
    m_replaying = true;
    m_escape = false;
    // The title is saved because each sent line overwrites it with the line number.
    const QString caption = windowTitle();
    const QStringList lines = SqlTraceLog::readLines(path);
    {
        QMutexLocker lock(&traceLock());
        m_log.clear();
        dxTreeList1->clear();
    }
    const int sent = SqlTraceLog::replay(
        lines,
        [this](int number, const QString& line) {
            // The shared dataset is closed before each request. Errors are swallowed so one
            // failing line does not stop the pass.
            znbdm->fcds.close();
            setWindowTitle(QString::number(number));
            try {
                znbdm->OpenByRequest(znbdm->fcds, line);
            } catch (const std::exception&) {}
        },
        [this] {
            // The pause and event pump let an Escape key reach keyPressEvent and set m_escape.
            QThread::msleep(50);
            QCoreApplication::processEvents();
            return m_escape;
        });
    // The title and the flag are restored whether the pass ended or Escape stopped it.
    setWindowTitle(caption);
    m_replaying = false;
    return sent;
}

void TDebugSQLForm::keyPressEvent(QKeyEvent* e)
{
    // Escape only stops a running replay. Otherwise it goes to FormBase as usual.
    if (e->key() == Qt::Key_Escape && m_replaying) {
        m_escape = true;
        return;
    }
    FormBase::keyPressEvent(e);
}
