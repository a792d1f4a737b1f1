#pragma once
// A control tied to one field of a dataset. It shows the current record's value and follows
// the cursor; a change (typed, or set by code) puts the dataset in edit state and goes into
// the record when the control loses focus or the record is posted. Native windows and the
// data-aware controls of script forms share it.
//
//   new FieldBinding(NameEdit, &logic.rows(), "name");   // owned by the control
//
// Controls: QLineEdit, QPlainTextEdit and QComboBox (text), QCheckBox (a Boolean field, or
// the checked/unchecked texts of a text field), date boxes (EraDateEdit, EraDateTimeEdit;
// an empty field shows an empty box), QLabel (shows only). Dates show and are read as
// dd/mm/yyyy with the Buddhist-era year. An empty control writes NULL into a field that is
// not text.
//
// A choice box (a QComboBox the user cannot type into) shows a value its list does not hold,
// or no value, as nothing chosen (index -1), and nothing chosen writes NULL, or "" into a
// text column that takes no NULL; a window's own "nothing chosen" check then sees it.
//
// A value the field refuses (too long, not a date) goes to the error handler once; the
// control keeps what the user typed, and a post of the record fails with the same error, so
// the record is never stored without it.
//
// A post writes what is typed but not yet written through the dataset's beforePost hook:
// the binding puts itself in front of the hook the dataset has when it is bound, so give the
// dataset its own beforePost before binding controls to it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>

#include "platform/data/ClientDataSet.h"

class QComboBox;
class QWidget;

// Shows `text` in a choice box the way FieldBinding does: an item of the list, or nothing
// chosen. For windows that fill a choice box from a value themselves.
void ShowChoice(QComboBox* combo, const QString& text);

class FieldBinding : public QObject {
    Q_OBJECT
public:
    // The binding is a child of the control and goes with it. `dataSet` may be none.
    FieldBinding(QWidget* control, ClientDataSet* dataSet, const QString& field);

    QWidget* control() const { return m_control; }
    ClientDataSet* dataSet() const { return m_ds; }
    const QString& field() const { return m_field; }

    // Follows another dataset (or none) and shows its value.
    void setDataSet(ClientDataSet* dataSet);

    // The texts a check box writes into a text field: the first of each ";"-list is written,
    // any of the checked list (ignoring case) reads as checked. Default "True" / "False".
    void setCheckValues(const QString& checked, const QString& unchecked);

    // Writes a pending change into the record now (edit state first). False when the dataset
    // refuses it: the error handler hears of it (once for one typed value) and the control
    // keeps the typed value.
    bool write();

    // Where a refused change goes; default: DialogService::showException.
    void setErrorHandler(std::function<void(const std::exception&)> handler) { m_onError = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userChanged();
    void store();  // throws what the dataset throws
    void report(const std::exception& e);
    void refresh();
    QVariant controlValue(FieldType type) const;
    bool isChecked(const QVariant& value) const;

    QPointer<QWidget> m_control;
    QPointer<ClientDataSet> m_ds;
    QString m_field;
    QString m_checked = QStringLiteral("True"), m_unchecked = QStringLiteral("False");
    std::function<void(const std::exception&)> m_onError;
    bool m_modified = false;  // changed since shown or written
    bool m_refused = false;   // the pending value was refused and reported
    bool m_showing = false, m_writing = false;
};
