#pragma once
// The health-check questionnaire as data: every answer column of `healthcheck` with its
// control, caption and choices, grouped in the sections of the form. The window builds its
// controls from this list and the controller reads and writes answers through it, so no
// answer is wired by hand.
#include <QList>
#include <QString>
#include <QStringList>

struct HealthCheckField {
    enum Kind { Check, Choice, Text };
    QString field;
    Kind kind = Check;
    QString caption;
    // Choice: the stored texts in order (shown trimmed). Check: "" (unused).
    QStringList options;
    // Check: what a cleared box stores ("N" or "0"); a ticked box stores "Y".
    QString cleared = QStringLiteral("N");
    QString section;
};

const QList<HealthCheckField>& HealthCheckFields();
// The field of that column, or nullptr when the questionnaire has no such column.
const HealthCheckField* FindHealthCheckField(const QString& column);
// Columns that laboratory results may fill (the lab1_... values and the other lab answers).
bool IsHealthCheckLabColumn(const QString& column);
// Family-history columns that a chronic-clinic mapping may tick, of parents or siblings.
bool IsFamilyHistoryColumn(const QString& column, bool siblings);
