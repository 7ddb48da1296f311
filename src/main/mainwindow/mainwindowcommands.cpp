// The commands on the buttons of the Schedule, Bookings and Contacts views.

#include "main/mainwindow/mainwindow.h"

#include "app/services.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datalist.h"
#include "data/flexgrid.h"
#include "data/recordwindow.h"
#include "main/bookings/bookingeditor.h"
#include "main/bookings/tripsummary.h"
#include "main/contacts/contacteditor.h"
#include "main/invoice/invoicewindow.h"
#include "main/pictures/picturewindow.h"
#include "platform/messages.h"
#include "platform/reportcomponent.h"
#include "platform/shell.h"

#include <QDate>
#include <QLabel>

namespace quorvik {

namespace {

const QString kDeleteTitle = QStringLiteral("Delete Information");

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

template <typename Editor> Editor* MainWindow::openEditor()
{
    // An editor already open with its row pending comes to the front as it is; nothing new starts.
    if (const Editor* open = m_services.windows.find<Editor>()) {
        if (open->data()->isPending()) {
            m_services.windows.show<Editor>();
            return nullptr;
        }
    }
    auto* editor = m_services.windows.load<Editor>();
    if (!editor)
        return nullptr;
    // An editor whose table could not be read is not shown: the command's next step fails and drops it.
    if (editor->data()->isOpen())
        m_services.windows.show<Editor>();
    return editor;
}

void MainWindow::dropWindow(QWidget* window, const QString& what, const DataSource* source)
{
    // A window that cannot show its row goes before the message, so that no other row's values stand in it.
    const QString why = source->lastError();
    window->close();
    m_services.messages.warning(this, messageLines({what, why}));
}

template <typename Window> Window* MainWindow::loadPositioned()
{
    // Positioned before it shows, so that its first activation already sees the current booking.
    auto* opened = m_services.windows.load<Window>();
    if (!opened)
        return nullptr;
    storeTypedText(m_bookings); // the other window reads the row as typed here
    if (!opened->showBooking(m_bookings->bookmark())) {
        if (opened->data()->isOpen()) {
            dropWindow(opened, QStringLiteral("This Booking could not be shown."), opened->data());
        } else {
            opened->close(); // its own opening has said why
        }
        return nullptr;
    }
    m_services.windows.show<Window>();
    return opened;
}

void MainWindow::addContact()
{
    auto* editor = openEditor<ContactEditor>();
    if (!editor)
        return;
    if (!editor->startNew())
        dropWindow(editor, QStringLiteral("A new Contact could not be started."), editor->data());
}

void MainWindow::editContact()
{
    auto* editor = openEditor<ContactEditor>();
    if (!editor)
        return;
    editor->markEditing();
    storeTypedText(m_contacts); // the editor starts from the row as typed here
    if (!editor->startEdit(m_contacts->bookmark()))
        dropWindow(editor, QStringLiteral("This Contact could not be opened for editing."), editor->data());
}

void MainWindow::deleteContact()
{
    if (m_contacts->recordCount() == 1) {
        m_services.messages.warning(this, messageLines(RecordSet::deleteGuardOf(QStringLiteral("Contact"))));
        return;
    }
    if (!m_services.messages.askYesNo(
            this, QStringLiteral("Are you sure you want to delete ") + m_contactName->text() + QStringLiteral(" ?"),
            kDeleteTitle))
        return;
    if (m_contacts->editedInAnotherWindow()) {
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
    auto* editor = openEditor<BookingEditor>();
    if (!editor)
        return;
    if (!editor->startNew(QDate::currentDate()))
        dropWindow(editor, QStringLiteral("A new Booking could not be started."), editor->data());
}

void MainWindow::editBooking()
{
    auto* editor = openEditor<BookingEditor>();
    if (!editor)
        return;
    editor->markEditing();
    storeTypedText(m_bookings); // the editor starts from the row as typed here
    if (!editor->startEdit(m_bookings->bookmark()))
        dropWindow(editor, QStringLiteral("This Booking could not be opened for editing."), editor->data());
}

void MainWindow::addTripResults()
{
    auto* editor = openEditor<TripSummary>();
    if (!editor)
        return;
    storeTypedText(m_bookings); // the trip summary starts from the remarks as typed here
    if (!editor->startEdit(m_bookings->bookmark()))
        dropWindow(editor, QStringLiteral("The trip results of this Booking could not be opened."), editor->data());
}

void MainWindow::deleteBooking()
{
    if (m_bookings->recordCount() == 1) {
        m_services.messages.warning(this, messageLines(RecordSet::deleteGuardOf(QStringLiteral("Booking"))));
        return;
    }
    if (!m_services.messages.askYesNo(this,
                                      QStringLiteral("Are you sure you want to delete this Booking for ") +
                                          m_bookingDate->text() + QStringLiteral("?"),
                                      kDeleteTitle))
        return;
    if (m_bookings->editedInAnotherWindow()) {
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
    loadPositioned<PictureWindow>();
}

void MainWindow::showInvoice()
{
    // Hidden only when the invoice window is there to show this one again.
    if (loadPositioned<InvoiceWindow>())
        hide();
}

void MainWindow::sortByDate()
{
    m_grid->startSortByDate(1);
}

void MainWindow::sortByLake()
{
    m_grid->setCol(2);
    m_grid->startSortGenericAscending();
}

void MainWindow::sortDone(bool dateSort, int result, bool superseded)
{
    // A later press meanwhile wins: only the sort whose order is shown is told.
    if (dateSort && result != 0 && !superseded)
        m_services.messages.stop(this, messageLines({QStringLiteral("One of the Dates is not in the proper format."),
                                                     QStringLiteral("Please check your schedule for an incorrect "
                                                                    "date."),
                                                     QStringLiteral("Close this form and check your Bookings.")}));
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
