/*
 * Builds the shared pieces of the report input dialogs and places those dialogs on screen. The
 * pieces are a bold tinted header label, an era date edit, and a right-aligned OK/Cancel row whose
 * OK checks typed dates before accepting. Each builder creates its widgets with the given widget
 * or dialog as parent and returns them, so that parent owns them. ReportDialogOwner picks a window
 * for CentreOnOwner to centre a dialog over.
 */
#include "reporting/ReportDialogParts.h"

#include "platform/ui/FormRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

#include "platform/ui/EraDateEdit.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

QLabel* ReportDialogHeader(const QString& text, QWidget* parent)
{
    auto* header = new QLabel(text, parent);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    QFont big = header->font();
    // Scales whatever size the font already has, so a 9-point font becomes 11.7 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    header->setFont(big);
    // Without autofill the palette's Window colour is not painted behind the text.
    header->setAutoFillBackground(true);
    QPalette p = header->palette();
    p.setColor(QPalette::Window, QColor(0xE8, 0xEE, 0xF8));
    header->setPalette(p);
    header->setMinimumHeight(32);
    return header;
}

QDateEdit* ReportDateEdit(const QString& objectName, QWidget* parent)
{
    // Handed back through its QDateEdit base, so callers use only the standard date-edit
    // interface.
    auto* edit = new EraDateEdit(parent);
    edit->setObjectName(objectName);
    edit->setMinimumWidth(120);
    return edit;
}

std::pair<QPushButton*, QPushButton*> ReportOkCancel(QDialog* dialog, QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    // The stretch before the buttons pushes them to the right end of the row.
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("ตกลง"), dialog);
    ok->setObjectName(QStringLiteral("OkBtn"));
    // As the default button, Enter in the dialog triggers OK, and with it the typed-date check.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ยกเลิก"), dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // A date box holding a text that is no date keeps the dialog open, saying so.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] {
        if (EraDates::checkTypedDates(dialog)) dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

QWidget* ReportDialogOwner(QWidget* preferred)
{
    // The asking window, or the first window on screen that owns it.
    for (QWidget* w = preferred ? preferred->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isVisible()) return w;
    // Reached when no window in the preferred chain is visible, or when no preferred widget was
    // given.
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (QMdiArea* area = FormRegistry::mdiArea()) return area->window();
    return nullptr;
}

void CentreOnOwner(QDialog* dialog, QWidget* owner)
{
    // WA_Resized is set once the dialog has been sized explicitly. Only without it is the dialog
    // fitted to its layout, so the width and height used below are final.
    if (!dialog->testAttribute(Qt::WA_Resized)) dialog->adjustSize();
    QRect around;
    if (owner && owner->isVisible())
        around = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    // A hidden owner with no primary screen leaves `around` invalid, and the dialog keeps its
    // position.
    if (around.isValid()) dialog->move(around.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}
