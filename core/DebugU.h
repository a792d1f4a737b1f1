#pragma once
// The debug text window: one scrolling memo that ShowDebugText appends to. Closing it only
// minimises it, so what it gathered stays until the program ends.
#include "platform/ui/FormBase.h"

class QPlainTextEdit;

class TDebugForm : public FormBase {
    Q_OBJECT
public:
    explicit TDebugForm(QWidget* parent = nullptr);
    QPlainTextEdit* DebugMemo = nullptr;
    void AppendLine(const QString& text);
    QStringList Lines() const;

protected:
    void closeEvent(QCloseEvent* event) override;
};
