// The commands on the buttons of the Schedule, Bookings and Contacts views.

#include "main/mainwindow/mainwindow.h"

#include "app/services.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datalist.h"
#include "data/datebox.h"
#include "data/flexgrid.h"
#include "platform/messages.h"
#include "platform/reportcomponent.h"
#include "platform/shell.h"

#include <QDate>
#include <QLabel>

namespace quorvik {

namespace {

const QString kDeleteTitle = QStringLiteral("Delete Information");

// Whether a window other than `except` is editing that row of that table.
bool editedElsewhere(WindowRegistry& windows, const QWidget* except, const QString& table, Bookmark row)
{
    if (row == 0)
        return false;
    const QList<QWidget*> loaded = windows.loadedWindows();
    for (const QWidget* window : loaded) {
        if (window == except)
            continue;
        const auto sources = window->findChildren<DataSource*>();
        for (const DataSource* source : sources)
            if (source->table() == table && source->editMode() == DataSource::EditMode::Editing &&
                source->bookmark() == row)
                return true;
    }
    return false;
}

} // namespace

void MainWindow::warnFailure(const QString& what, const DataSource* source)
{
    m_services.messages.warning(this, messageLines({what, source->lastError()}));
}

void MainWindow::storeTypedText(DataSource* source)
{
    // Another window or a report reads the row next; what could not be stored stays in its box.
    if (!source->writeChangedBoxes())
        m_services.messages.warning(this, source->lastError());
}

void MainWindow::makeCurrent(DataSource* source, DataList* list, Bookmark bookmark, const QString& what)
{
    if (source->setBookmark(bookmark))
        return;
    // Text typed here that could not be stored keeps its row: the message says so in full.
    if (source->hasTypedText())
        m_services.messages.warning(this, source->lastError());
    else
        warnFailure(what, source);
    if (RowLinesModel* lines = list->linesModel()) {
        const int line = lines->lineOf(source->bookmark());
        if (line >= 0)
            list->setCurrentIndex(lines->index(line, 0));
    }
}

QWidget* MainWindow::openEditor(const QString& window, const QString& source, DataSource** data)
{
    *data = nullptr;
    // An editor already open with its row pending comes to the front as it is; nothing new starts.
    if (QWidget* open = m_services.windows.find(window)) {
        const auto* pending = open->findChild<DataSource*>(source);
        if (pending && pending->isPending()) {
            m_services.windows.show(window);
            return nullptr;
        }
    }
    QWidget* editor = m_services.windows.load(window);
    if (!editor)
        return nullptr;
    *data = editor->findChild<DataSource*>(source);
    if (!*data)
        return nullptr;
    // An editor whose table could not be read is not shown: the command's next step fails and drops it.
    if ((*data)->isOpen())
        m_services.windows.show(window);
    return editor;
}

void MainWindow::dropWindow(QWidget* window, const QString& what, const DataSource* source)
{
    // A window that cannot show its row goes before the message, so that no other row's values stand in it.
    const QString why = source->lastError();
    window->close();
    m_services.messages.warning(this, messageLines({what, why}));
}

QWidget* MainWindow::loadPositioned(const QString& window, const QString& source)
{
    // Positioned before it shows, so that its first activation already sees the current booking.
    QWidget* opened = m_services.windows.load(window);
    if (!opened)
        return nullptr;
    auto* data = opened->findChild<DataSource*>(source);
    storeTypedText(m_bookings); // the other window reads the row as typed here
    if (data && !data->isPending() && !data->setBookmark(m_bookings->bookmark())) {
        if (data->isOpen()) {
            dropWindow(opened, QStringLiteral("This Booking could not be shown."), data);
        } else {
            opened->close(); // its own opening has said why
        }
        return nullptr;
    }
    m_services.windows.show(window);
    return opened;
}

void MainWindow::addContact()
{
    DataSource* data = nullptr;
    QWidget* editor = openEditor(QStringLiteral("frmAddcontact"), QStringLiteral("Data1"), &data);
    if (!editor)
        return;
    if (!data->addNew())
        dropWindow(editor, QStringLiteral("A new Contact could not be started."), data);
}

void MainWindow::editContact()
{
    DataSource* data = nullptr;
    QWidget* editor = openEditor(QStringLiteral("frmAddcontact"), QStringLiteral("Data1"), &data);
    if (!editor)
        return;
    if (auto* heading = editor->findChild<QLabel*>(QStringLiteral("Label1")))
        heading->setText(QStringLiteral("Editing this Contact"));
    storeTypedText(m_contacts); // the editor starts from the row as typed here
    if (!data->setBookmark(m_contacts->bookmark()) || !data->edit())
        dropWindow(editor, QStringLiteral("This Contact could not be opened for editing."), data);
}

void MainWindow::deleteContact()
{
    if (m_contacts->recordCount() == 1) {
        m_services.messages.warning(this, messageLines({QStringLiteral("This Contact can not be deleted."),
                                                        QStringLiteral("You can edit this Contact."),
                                                        QStringLiteral("At least one record has to be present at "
                                                                       "all times.")}));
        return;
    }
    if (!m_services.messages.askYesNo(
            this, QStringLiteral("Are you sure you want to delete ") + m_contactName->text() + QStringLiteral(" ?"),
            kDeleteTitle))
        return;
    if (editedElsewhere(m_services.windows, this, m_contacts->table(), m_contacts->bookmark())) {
        m_services.messages.warning(
            this, messageLines({QStringLiteral("This Contact is being edited in another window."),
                                QStringLiteral("Save or cancel the changes there before deleting it.")}));
        return;
    }
    if (!m_contacts->deleteRow()) {
        warnFailure(QStringLiteral("This Contact could not be deleted."), m_contacts);
        return;
    }
    m_contacts->moveNext();
    if (m_contacts->eof()) {
        m_contacts->movePrevious();
        m_contacts->refresh();
    }
    writeContactCount();
}

void MainWindow::emailContact()
{
    sendEmail(m_contactEmail->text(), m_contactName->text());
}

void MainWindow::emailCustomer()
{
    sendEmail(m_customerEmail->text(), m_customerName->text());
}

void MainWindow::sendEmail(const QString& address, const QString& name)
{
    if (address.isEmpty()) {
        m_services.messages.warning(this,
                                    QStringLiteral("There is no email address for ") + name + QStringLiteral("."));
        return;
    }
    if (!sendMail(m_services.shell, address))
        m_services.messages.warning(this,
                                    messageLines({QStringLiteral("Can't find Email program."),
                                                  QStringLiteral("This command may not work if you are not using "
                                                                 "MS Outlook.")}),
                                    QStringLiteral("Email Program not found"));
}

void MainWindow::addBooking()
{
    DataSource* data = nullptr;
    QWidget* editor = openEditor(QStringLiteral("frmBooking"), QStringLiteral("Data1"), &data);
    if (!editor)
        return;
    if (!data->addNew()) {
        dropWindow(editor, QStringLiteral("A new Booking could not be started."), data);
        return;
    }
    const QDate today = QDate::currentDate();
    for (const QString& name : {QStringLiteral("DTPicker1"), QStringLiteral("DTPicker2")})
        if (auto* picker = editor->findChild<DateBox*>(name))
            picker->setDate(today);
}

void MainWindow::editBooking()
{
    DataSource* data = nullptr;
    QWidget* editor = openEditor(QStringLiteral("frmBooking"), QStringLiteral("Data1"), &data);
    if (!editor)
        return;
    editor->setWindowTitle(QStringLiteral("Editing this Booking"));
    storeTypedText(m_bookings); // the editor starts from the row as typed here
    if (!data->setBookmark(m_bookings->bookmark()) || !data->edit())
        dropWindow(editor, QStringLiteral("This Booking could not be opened for editing."), data);
}

void MainWindow::addTripResults()
{
    DataSource* data = nullptr;
    QWidget* editor = openEditor(QStringLiteral("frmAddtrip"), QStringLiteral("Data1"), &data);
    if (!editor)
        return;
    storeTypedText(m_bookings); // the trip summary starts from the remarks as typed here
    if (!data->setBookmark(m_bookings->bookmark()) || !data->edit())
        dropWindow(editor, QStringLiteral("The trip results of this Booking could not be opened."), data);
}

void MainWindow::deleteBooking()
{
    if (m_bookings->recordCount() == 1) {
        m_services.messages.warning(this, messageLines({QStringLiteral("This Booking can not be deleted."),
                                                        QStringLiteral("You can edit this Booking."),
                                                        QStringLiteral("At least one record has to be present at "
                                                                       "all times.")}));
        return;
    }
    if (!m_services.messages.askYesNo(this,
                                      QStringLiteral("Are you sure you want to delete this Booking for ") +
                                          m_bookingDate->text() + QStringLiteral("?"),
                                      kDeleteTitle))
        return;
    if (editedElsewhere(m_services.windows, this, m_bookings->table(), m_bookings->bookmark())) {
        m_services.messages.warning(
            this, messageLines({QStringLiteral("This Booking is being edited in another window."),
                                QStringLiteral("Save or cancel the changes there before deleting it.")}));
        return;
    }
    if (!m_bookings->deleteRow()) {
        warnFailure(QStringLiteral("This Booking could not be deleted."), m_bookings);
        return;
    }
    m_bookings->moveNext();
    if (m_bookings->eof()) {
        m_bookings->movePrevious();
        m_bookings->refresh();
    }
    writeBookingCounts();
}

void MainWindow::viewPictures()
{
    loadPositioned(QStringLiteral("frmPicture"), QStringLiteral("Data1"));
}

void MainWindow::showInvoice()
{
    // Hidden only when the invoice window is there to show this one again.
    if (loadPositioned(QStringLiteral("frmInvoice"), QStringLiteral("Data2")))
        hide();
}

void MainWindow::sortByDate()
{
    if (m_grid->sortByDate(1) != 0)
        m_services.messages.stop(this, messageLines({QStringLiteral("One of the Dates is not in the proper format."),
                                                     QStringLiteral("Please check your schedule for an incorrect "
                                                                    "date."),
                                                     QStringLiteral("Close this form and check your Bookings.")}));
}

void MainWindow::sortByLake()
{
    m_grid->setCol(2);
    m_grid->sortGenericAscending();
}

void MainWindow::printReport(const QString& templateName, Bookmark selectedRow)
{
    if (!m_services.report)
        return;
    // Templates read the file: what was typed into the boxes is printed too.
    storeTypedText(m_bookings);
    storeTypedText(m_contacts);
    controls::printReport(m_services, templateName, selectedRow);
}

} // namespace quorvik
