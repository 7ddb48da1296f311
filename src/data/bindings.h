#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace quorvik {

// One control bound to one field of a data source. It shows a stored value and reads back the value to
// store; `changed` records a change made while the data source was not filling it.
class FieldBinding
{
public:
    FieldBinding(QWidget* control, const QString& field) : m_control(control), m_field(field) {}
    virtual ~FieldBinding() = default;

    static std::unique_ptr<FieldBinding> make(QWidget* control, const QString& field, const bool* filling);

    virtual void show(const QString& stored, bool hasRow) = 0;
    virtual QString read() const = 0;
    virtual bool editable() const { return true; }

    QWidget* control() const { return m_control; }
    bool alive() const { return !m_control.isNull(); }
    const QString& field() const { return m_field; }
    // Changed by the user or the program since the data source last filled it.
    bool changed = false;
    // What read() gave right after the data source last filled the control.
    QString shown;
    // The control holds another value than the one it was filled with.
    bool differs() const { return alive() && editable() && read() != shown; }

protected:
    QPointer<QWidget> m_control;
    QString m_field;
};

} // namespace quorvik
