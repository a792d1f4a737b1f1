/*
 * Reads, writes and fetches the database connection settings kept in the SECURITY section of the
 * program's settings file, and edits them in a modal dialog. When it is created, the dialog fills
 * its five edits through ReadConnectionSettings. OK saves them with WriteConnectionSettings and
 * reconnects, while Auto set replaces the whole file from the typed host and then reads it again.
 * The file name comes from the global KevraDM object and is empty when that object is null.
 */
#include "core/ConnectionSettingU.h"

#include "core/KevraDMU.h"
#include "platform/text/Cp874.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HttpClient.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// Read, write and Auto set's check all use this one section name, so the values written are the
// ones read back.
const QString kSection = QStringLiteral("SECURITY");
// The settings file holds the encrypted database password: its owner alone reads it.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString iniFileName() { return KevraDM ? KevraDM->IniFileName : QString(); }
}  // namespace

ConnectionSettings ReadConnectionSettings(const QString& file)
{
    IniFile ini(file);
    ConnectionSettings s;
    s.host = ini.readString(kSection, QStringLiteral("DB_SERVER"), QStringLiteral("127.0.0.1"));
    s.database = ini.readString(kSection, QStringLiteral("DB_NAME"), QStringLiteral("kev"));
    s.user = ini.readString(kSection, QStringLiteral("USERNAME"), QString());
    s.port = ini.readString(kSection, QStringLiteral("DB_PORT"), QStringLiteral("3306"));
    const QString stored = ini.readString(kSection, QStringLiteral("PASSWORD"), QString());
    // Without a pass phrase the stored password cannot be shown; the edit stays empty.
    try {
        // An empty stored value skips DecryptString, so a file without a password yields an empty
        // edit instead of an exception.
        s.password = stored.isEmpty() ? QString() : KevraDMU::DecryptString(stored);
    } catch (const std::exception&) {
        s.password.clear();
    }
    return s;
}

// Permissions are set before any value is written. Only the password is encrypted; the other
// values are stored as typed, with no checking.
void WriteConnectionSettings(const QString& file, const ConnectionSettings& s)
{
    IniFile ini(file);
    ini.setPermissions(kOwnerOnly);  // it holds the database password
    ini.writeString(kSection, QStringLiteral("PASSWORD"), KevraDMU::EncryptString(s.password));
    ini.writeString(kSection, QStringLiteral("DB_SERVER"), s.host);
    ini.writeString(kSection, QStringLiteral("USERNAME"), s.user);
    ini.writeString(kSection, QStringLiteral("DB_NAME"), s.database);
    ini.writeString(kSection, QStringLiteral("DB_PORT"), s.port);
}

bool AutoSetConnectionSettings(const QString& host, const QString& file)
{
    const QString h = host.trimmed();
    const QUrl url(QStringLiteral("http://") + h + QStringLiteral("/config/Kevmini-WIN32.ini"));
    if (h.isEmpty() || !url.isValid() || url.host().isEmpty())
        throw std::runtime_error(("Invalid host: " + h).toStdString());
    const HttpReply reply = HttpClient::instance().get(url, 10000);
    // Status 0 together with a failed reply means no HTTP answer arrived, and that case throws
    // with the reply's error. Any answer other than 200, such as 404, returns false and leaves the
    // file untouched.
    if (reply.status == 0 && !reply.ok()) throw std::runtime_error(reply.error.toStdString());
    if (reply.status != 200) return false;
    // The reply as lines, joined again with CR LF as the settings file is written.
    const QString text = Cp874::decode(reply.body);
    // Splits on CR LF, LF or CR, so mixed endings come out uniform: "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QString joined = lines.join(QStringLiteral("\r\n"));
    // The length is counted after joining, so a reply of 10 characters or fewer is rejected and
    // the file is left untouched.
    if (joined.size() <= 10) return false;
    // Case-insensitive, spaces are allowed around the name and inside the brackets, and the
    // multiline option lets ^ and $ match at any line; for example "[ security ]" matches.
    static const QRegularExpression section(QStringLiteral("^\\s*\\[\\s*SECURITY\\s*\\]\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    if (!section.match(joined).hasMatch()) return false;
    if (!joined.endsWith(QStringLiteral("\r\n"))) joined += QStringLiteral("\r\n");
    // Written whole through a temporary file: a shorter reply never leaves the tail of the
    // earlier file behind, and a failed write leaves the earlier file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error(("Cannot write " + file).toStdString());
    // The owner-only permissions are set on the save file before anything is written, and commit
    // carries the file over with them.
    out.setPermissions(kOwnerOnly);
    // Encoded back to CP874, the same encoding the reply was decoded from.
    out.write(Cp874::encode(joined));
    if (!out.commit()) throw std::runtime_error(("Cannot write " + file).toStdString());
    return true;
}

// The edits are created in the order host, database, user, password, port, while their member and
// object names keep Edit1 to Edit5 as declared. FormCreate runs last, so the dialog opens showing
// what the file currently holds.
TConnectionSettingForm::TConnectionSettingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionSettingForm"));
    setWindowTitle(QStringLiteral("Connection Setting"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("  ตั้งค่าการติดต่อกับระบบฐานข้อมูล"), this));
    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    auto* form = new QFormLayout(page);
    Edit2 = new QLineEdit(page);
    Edit1 = new QLineEdit(page);
    Edit3 = new QLineEdit(page);
    Edit4 = new QLineEdit(page);
    Edit4->setEchoMode(QLineEdit::Password);
    Edit5 = new QLineEdit(page);
    for (auto [edit, name] :
         {std::pair{Edit1, "Edit1"}, {Edit2, "Edit2"}, {Edit3, "Edit3"}, {Edit4, "Edit4"}, {Edit5, "Edit5"}})
        edit->setObjectName(QString::fromLatin1(name));
    form->addRow(QStringLiteral("Host"), Edit2);
    form->addRow(QStringLiteral("Database"), Edit1);
    form->addRow(QStringLiteral("User"), Edit3);
    form->addRow(QStringLiteral("Password"), Edit4);
    form->addRow(QStringLiteral("Port"), Edit5);
    pages->addTab(page, QStringLiteral("MySQL"));
    root->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("Auto set"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    Button1 = new QPushButton(QStringLiteral("ตกลง"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("ยกเลิก"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(cxButton1);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(CancelButton);
    root->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TConnectionSettingForm::Button1Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton1, &QPushButton::clicked, this, &TConnectionSettingForm::cxButton1Click);
    FormCreate();
    Edit2->setFocus();
}

void TConnectionSettingForm::FormCreate()
{
    const ConnectionSettings s = ReadConnectionSettings(iniFileName());
    Edit2->setText(s.host);
    Edit1->setText(s.database);
    Edit3->setText(s.user);
    Edit4->setText(s.password);
    Edit5->setText(s.port);
}

// If writing or connecting throws, the message is shown and the dialog stays open, and it closes
// only when both succeed. When the connection fails, the file has already been rewritten.
void TConnectionSettingForm::Button1Click()
{
    try {
        WriteConnectionSettings(iniFileName(),
                                {Edit2->text(), Edit1->text(), Edit3->text(), Edit4->text(), Edit5->text()});
        if (KevraDM) KevraDM->ConnectDatabase();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    accept();
}

// The exception is caught into a string, so the wait cursor is restored before any message box
// appears. FormCreate then reloads the edits from the file whether or not it was replaced, which
// discards unsaved typing. A false return, meaning the file was left unchanged, shows no message.
void TConnectionSettingForm::cxButton1Click()
{
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        AutoSetConnectionSettings(Edit2->text(), iniFileName());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QGuiApplication::restoreOverrideCursor();
    FormCreate();
    if (!error.isEmpty()) DialogService::instance().showError(error);
}
