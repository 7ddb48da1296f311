/*
 * Builds the contacts entry window on top of RowEditor: a heading strip, ten boxes bound to fields
 * of the Phone table, and Cancel and Save beneath them. The constructor names the table, binds
 * every box and only then opens the data, so every bound box exists before a row is loaded. Saving
 * is handed to RowEditor together with MainWindow::refreshContacts. markEditing changes nothing
 * but the heading text.
 */
#include "main/contacts/contacteditor.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "controls/windowparts.h"
#include "main/mainwindow/mainwindow.h"
#include "platform/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvik {

ContactEditor::ContactEditor(Services& services, QWidget* parent)
    : RowEditor(services, QStringLiteral("The contact"), &MainWindow::refreshContacts, parent)
{
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QStringLiteral("Contacts Data Entry"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvik.png")));

    QWidget* strip = createHeader();
    // The data source must exist before createBoxes runs, because createBoxes binds each box
    // through m_data1.
    createDataSource(QStringLiteral("Phone"));
    auto [form, tabOrder] = createBoxes();
    const auto [cancelButton, saveButton] = createLayout(strip, form, tabOrder);
    applyTabOrder(tabOrder);
    // The data is opened only after all boxes are bound and the tab order is applied.
    m_data1->open();
    connectCommands(cancelButton, saveButton);

    controls::placeCentred(this, 4830, 6450);
    // The size is fixed to whatever placeCentred gave the window, so the user cannot resize it.
    setFixedSize(size());
}

QWidget* ContactEditor::createHeader()
{
    m_heading = new QLabel(QStringLiteral("Adding a new Contact"));
    m_heading->setObjectName(QStringLiteral("Label1"));
    QFont font = m_heading->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    m_heading->setFont(font);
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_heading->setPalette(palette);
    QWidget* strip =
        controls::headerStrip(this, m_heading, QStringLiteral(":/icons/x-office-address-book-32.png"), false);
    return strip;
}

std::pair<QFormLayout*, QList<QWidget*>> ContactEditor::createBoxes()
{
    // name is the object name, label is the form caption and field is the bound column. Label and
    // field need not match: "Cell Phone:" is bound to "Mobile Phone Number".
    struct Box
    {
        const char* name;
        const char* label;
        const char* field;
    };
    const Box boxes[] = {{"Text1", "Name:", "Name"},
                         {"Text2", "Address:", "Address"},
                         {"Text3", "City:", "City"},
                         {"Text4", "State:", "State"},
                         {"Text5", "Zip Code:", "Zip Code"},
                         {"Text6", "Home Phone:", "Home Telephone Number"},
                         {"Text7", "Work Phone:", "Work Telephone Number"},
                         {"Text8", "Cell Phone:", "Mobile Phone Number"},
                         {"Text9", "Email:", "Email"},
                         {"Text10", "Remarks:", "Remarks"}};
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setVerticalSpacing(5);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QList<QWidget*> tabOrder;
    for (const Box& box : boxes) {
        QWidget* control = nullptr;
        // Only Text10, Remarks, gets a multi-line box. Tab moves focus on instead of typing a tab
        // character, so keyboard users can leave the box by Tab.
        if (QLatin1String(box.name) == QLatin1String("Text10")) {
            auto* remarks = new QPlainTextEdit(this);
            remarks->setTabChangesFocus(true);
            remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            control = remarks;
        } else {
            control = new QLineEdit(this);
        }
        control->setObjectName(QLatin1String(box.name));
        form->addRow(QLatin1String(box.label), control);
        m_data1->bind(control, QLatin1String(box.field));
        // The tab order follows the table order, with Name first and Remarks last.
        tabOrder << control;
    }
    return {form, tabOrder};
}

std::pair<QPushButton*, QPushButton*> ContactEditor::createLayout(QWidget* strip, QFormLayout* form,
                                                                  QList<QWidget*>& tabOrder)
{
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addLayout(form, 1);
    body->addSpacing(6);
    return stackUnderStrip(strip, body, tabOrder);
}

ContactEditor::~ContactEditor() = default;

void ContactEditor::markEditing()
{
    m_heading->setText(QStringLiteral("Editing this Contact"));
}

QWidget* makeContactEditor(Services& services)
{
    return new ContactEditor(services);
}

} // namespace quorvik
