#pragma once
// TStringList for scripts, and the base of every string list that a bridge shows
// (a memo's Lines, a query's SQL, a combo box's Items).
#include "platform/script/ScriptValue.h"

#include <QStringList>
#include <functional>

namespace script {

class StringListObject : public ScriptObject {
public:
    StringListObject() = default;
    explicit StringListObject(QStringList items) : m_items(std::move(items)) {}

    QString className() const override { return QStringLiteral("TStringList"); }
    bool inheritsFrom(const QString& lowerClass) const override;
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;

    // Lines joined with CR LF, each line ended by one (the class library's Text).
    QString text();
    void setText(const QString& text);
    QStringList items()
    {
        pull();
        return m_items;
    }
    // The lines as last set, without asking the source (for change handlers).
    const QStringList& current() const { return m_items; }
    void setItems(const QStringList& items)
    {
        m_items = items;
        changed();
    }
    // Called after every change (adapters push the lines to their widget or query).
    std::function<void()> onChange;
    // Called before every read (adapters fetch the lines from their widget).
    std::function<QStringList()> source;

    static QString commaText(const QStringList& items, QChar delimiter = QLatin1Char(','));
    static QStringList parseCommaText(const QString& text, QChar delimiter = QLatin1Char(','),
                                      bool strictDelimiter = false);

protected:
    void pull()
    {
        if (source) m_items = source();
    }
    void changed()
    {
        if (onChange) onChange();
    }
    int indexOf(const QString& s);
    int add(const QString& s);
    void sort();
    QString nameOf(const QString& line) const;

    QStringList m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    QChar m_delimiter = QLatin1Char(',');
    bool m_strictDelimiter = false;
    QString m_nameSeparator = QStringLiteral("=");
};

// Exceptions raised or caught by scripts.
class ExceptionObject : public ScriptObject {
public:
    ExceptionObject(QString cls, QString message) : m_class(std::move(cls)), m_message(std::move(message)) {}
    QString className() const override { return m_class; }
    bool inheritsFrom(const QString& lowerClass) const override;
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    const QString& message() const { return m_message; }

private:
    QString m_class;
    QString m_message;
};

}  // namespace script
