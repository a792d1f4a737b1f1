#pragma once
// A date edit that shows and reads the Buddhist-era year ("15/12/2569"), with its calendar
// pop-up. The value (date()) is the ordinary date.
#include <QDateEdit>

class EraDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit EraDateEdit(QWidget* parent = nullptr);

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};
