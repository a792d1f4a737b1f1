/*
 * Adds the shared pieces of the online windows to a box layout: a bold header that is a quarter
 * larger than the default font, and a left-aligned row of named buttons. Both are returned so
 * callers can connect or disable them.
 */
#include "clinical/OnlineFormParts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel* AddOnlineHeader(QBoxLayout* layout, const QString& text)
{
    auto* header = new QLabel(text);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    QFont f = header->font();
    f.setBold(true);
    // Scales the label's own size, so a 10 pt default becomes 12.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    header->setFont(f);
    layout->addWidget(header);
    return header;
}

QList<QPushButton*> AddOnlineButtons(QBoxLayout* layout, const QList<std::pair<QString, QString>>& buttons)
{
    auto* row = new QHBoxLayout;
    QList<QPushButton*> out;
    for (const auto& [name, caption] : buttons) {
        // Changes a copy, because the caption is const. "\r\n" becomes a line break inside the
        // button.
        auto* b = new QPushButton(QString(caption).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        b->setObjectName(name);
        row->addWidget(b);
        out << b;
    }
    // The trailing stretch keeps the buttons packed at the left.
    row->addStretch();
    layout->addLayout(row);
    return out;
}
