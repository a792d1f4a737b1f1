/*
 * Builds a fixed-size choice dialog: a coloured header line, a standard icon from the current
 * style, and a combo box the caller fills. OK accepts and Cancel rejects; the chosen text is
 * whatever dxPickEdit1 holds when the dialog closes.
 */
#include "core/PickupDialogU.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TPickupDialog::TPickupDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("กรุณาเลือกรายการ"));
    // Fixed size: the user cannot resize it, and the layout must fit 361 by 276.
    setFixedSize(361, 276);
    auto* outer = new QVBoxLayout(this);
    // No top or side margins, so the header band reaches the dialog's edges.
    outer->setContentsMargins(0, 0, 0, 8);
    auto* header = new QLabel(QStringLiteral(" เลือกรายการ"));
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setStyleSheet(QStringLiteral("background: #2f5d8a; color: white; font-weight: bold; padding: 8px;"));
    outer->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 0);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    body->addWidget(picture);
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("เลือกรายการ")));
    dxPickEdit1 = new QComboBox;
    dxPickEdit1->setObjectName(QStringLiteral("dxPickEdit1"));
    dxPickEdit1->setEditable(false);  // only values of the list
    column->addWidget(dxPickEdit1);
    column->addStretch(1);
    body->addLayout(column, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("ตกลง"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, Return anywhere in the dialog accepts.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ยกเลิก"));
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    outer->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}
