#pragma once
// A control of a script form (or the form itself) as scripts see it: Caption/Text, position
// and size, Visible, Enabled, Items/Lines, ItemIndex, Checked, Date, and the methods
// SetFocus, Show, Hide, Click, Clear, Close, ShowModal.
#include "platform/script/ScriptStringList.h"
#include "platform/script/ScriptValue.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace script {

// A colour value of the class library ($00BBGGRR) as a colour; system colours (negative)
// give an invalid colour, which leaves the style's own.
QColor tcolor(long long c);
long long fromQColor(const QColor& c);

class ControlObject : public ScriptObject {
public:
    ControlObject(QString cls, QString name, QWidget* w) : m_class(std::move(cls)), m_name(std::move(name)), m_w(w) {}
    QString className() const override { return m_class; }
    bool inheritsFrom(const QString& c) const override;
    QWidget* widget() const { return m_w; }

    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;

    QString text() const;
    void setText(const QString& t);
    // Items of combo and list boxes and radio groups, lines of memos: a string list that reads
    // and writes the widget.
    std::shared_ptr<StringListObject> lines();

    bool m_form = false;              // the form itself
    std::function<void()> onRelease;  // Free of a form the script created
    void release() override
    {
        if (onRelease) onRelease();
    }

private:
    QString m_class, m_name;
    QPointer<QWidget> m_w;
    long long m_tag = 0;
    QString m_caption;
    std::shared_ptr<StringListObject> m_lines;
};

}  // namespace script
